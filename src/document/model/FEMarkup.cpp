// Markup text of a document: writing the text and its format bytes as tags, and reading them
// back within the capacity the caller has sized.
#include "document/model/FEMarkup.h"

#include "document/model/FELinks.h"
#include "document/model/FEObjects.h"

#include <QStringView>

namespace pimoli {

namespace {

constexpr char16_t chLess = u'<';
constexpr char16_t chGreater = u'>';
constexpr char16_t chSlash = u'/';
constexpr char16_t chBackslash = u'\\';

void AppendTag(QString& Out, char16_t Letter, uint8_t A)
{
    Out += QChar(chLess);
    Out += QChar(Letter);
    Out += QString::number(A);
    Out += QChar(chGreater);
}

void AppendPairTag(QString& Out, char16_t Letter, uint8_t A, uint8_t B)
{
    Out += QChar(chLess);
    Out += QChar(Letter);
    Out += QString::number(A);
    Out += QChar(u':');
    Out += QString::number(B);
    Out += QChar(chGreater);
}

// A tag number: decimal, 0 when it is none, its low eight bits kept.
uint8_t TagByte(QStringView S)
{
    bool ok = false;
    const qlonglong v = S.trimmed().toLongLong(&ok);
    return ok ? uint8_t(v & 0xFF) : 0;
}

bool IsTagLetter(char16_t c)
{
    return c == u'e' || c == u'f' || c == u'h' || c == u'j' || c == u'o' || c == u'p';
}

bool IsEscapeAt(const QString& M, qsizetype k)
{
    return k + 2 < M.size() && M[k].unicode() == chLess
           && (M[k + 1].unicode() == chSlash || M[k + 1].unicode() == chBackslash)
           && M[k + 2].unicode() == chGreater;
}

// End of a number tag's content: the next ">" after its first unit, or the end of the markup.
qsizetype TagEnd(const QString& M, qsizetype Start)
{
    if (Start >= M.size()) return M.size();
    const qsizetype end = M.indexOf(QChar(chGreater), Start + 1);
    return end < 0 ? M.size() : end;
}

// Content of an object or link tag from Start, escapes resolved; Next receives the index after
// its closing ">". The first unit always belongs to the content.
QString ReadTagText(const QString& M, qsizetype Start, qsizetype& Next)
{
    QString out;
    qsizetype k = Start;
    while (k < M.size()) {
        if (IsEscapeAt(M, k)) {
            out += QChar(M[k + 1].unicode() == chSlash ? chLess : chGreater);
            k += 3;
            continue;
        }
        if (M[k].unicode() == chGreater && k > Start) {
            Next = k + 1;
            return out;
        }
        out += M[k];
        ++k;
    }
    Next = M.size();
    return out;
}

} // namespace

QString EscapeTagText(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        if (c.unicode() == chLess) out += QStringLiteral("</>");
        else if (c.unicode() == chGreater) out += QStringLiteral("<\\>");
        else out += c;
    }
    return out;
}

QString GetMarkupText(const TEditorBuffer& Buffer)
{
    const uint32_t len = Buffer.TextLength();
    if (len == 0) return {};
    const char16_t* t = Buffer.TextBuffer();
    const uint8_t* f = Buffer.FormatBuffer();
    QString out;
    out.reserve(qsizetype(len) + 16);
    uint8_t current = f[0];
    AppendTag(out, u'f', current);
    // The buffer always holds the end pair after TextLength, so i + 1 stays inside it.
    for (uint32_t i = 0; i <= len; ++i) {
        const char16_t c = t[i];
        if (c != chObject && c != chLF && c != chCR && f[i] != current) {
            current = f[i];
            AppendTag(out, u'f', current);
        }
        switch (c) {
        case chNull:
            AppendPairTag(out, u'e', f[i], f[i + 1]);
            return out;
        case chObject:
            AppendTag(out, u'j', f[i]);
            break;
        case chCR:
            // A CR without its LF is kept as a character: taking the next unit as its LF would
            // swallow the end of the text.
            if (t[i + 1] == chLF) {
                AppendPairTag(out, u'p', f[i], f[i + 1]);
                ++i;
            } else {
                out += QChar(c);
            }
            break;
        case chLess:
            out += QStringLiteral("</>");
            break;
        case chGreater:
            out += QStringLiteral("<\\>");
            break;
        default:
            out += QChar(c);
        }
    }
    return out;
}

void ParseMarkupText(TEditorBuffer& Buffer, const QString& Markup)
{
    const uint32_t cap = Buffer.CurrentSize();
    if (Markup.isEmpty() || cap < 2) return;
    char16_t* text = Buffer.TextData();
    uint8_t* fmt = Buffer.FormatData();
    TEditorInfo* info = Buffer.EditorInfo();
    // Units before the end pair; the pair itself always fits after them.
    const uint32_t room = cap - 2;
    uint8_t font = 0;
    uint32_t j = 0;
    bool ended = false;
    auto put = [&](char16_t c, uint8_t b) {
        if (ended || j >= room) return;
        text[j] = c;
        fmt[j] = b;
        ++j;
    };

    const qsizetype n = Markup.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = Markup[i].unicode();
        if (c != chLess) {
            // A NUL would end the text before its end pair; it carries nothing.
            if (c != chNull) put(c, font);
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const char16_t letter = Markup[i + 1].unicode();
        if (letter == chSlash || letter == chBackslash) {
            put(letter == chSlash ? chLess : chGreater, font);
            i += 3;
            continue;
        }
        if (!IsTagLetter(letter)) {
            ++i; // the "<" is dropped, the letter is text
            continue;
        }
        const qsizetype start = i + 2;
        if (letter == u'o' || letter == u'h') {
            const QString content = ReadTagText(Markup, start, i);
            if (!info) continue;
            if (letter == u'h') {
                if (info->eiLinks) info->eiLinks->NewLinkFromText(content);
            } else if (info->eiObjects) {
                info->eiObjects->NewObjectFromText(content);
            }
            continue;
        }
        const qsizetype end = TagEnd(Markup, start);
        const QStringView content = QStringView(Markup).mid(start, std::max<qsizetype>(0, end - start));
        i = end + 1;
        if (letter == u'f') {
            font = TagByte(content);
        } else if (letter == u'j') {
            put(chObject, TagByte(content));
        } else {
            const qsizetype colon = content.indexOf(u':');
            const uint8_t a = TagByte(colon < 0 ? content : content.left(colon));
            const uint8_t b = colon < 0 ? 0 : TagByte(content.mid(colon + 1));
            if (letter == u'p') {
                // A break is written whole or not at all.
                if (!ended && j + 2 <= room) {
                    put(chCR, a);
                    put(chLF, b);
                }
            } else if (!ended) {
                text[j] = chNull;
                text[j + 1] = chNull;
                fmt[j] = a;
                fmt[j + 1] = b;
                ended = true;
            }
        }
    }
    if (!ended) {
        text[j] = chNull;
        text[j + 1] = chNull;
        fmt[j] = 0;
        fmt[j + 1] = 0;
    }
    Buffer.UpdateLength();
}

uint32_t MarkupUnitCount(const QString& Markup)
{
    uint64_t count = 0;
    const qsizetype n = Markup.size();
    qsizetype i = 0;
    while (i < n) {
        if (Markup[i].unicode() != chLess) {
            ++count;
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const char16_t letter = Markup[i + 1].unicode();
        if (letter == chSlash || letter == chBackslash) {
            ++count;
            i += 3;
        } else if (letter == u'e') {
            break;
        } else if (letter == u'p' || letter == u'f') {
            count += letter == u'p' ? 2 : 0;
            i = TagEnd(Markup, i + 2) + 1;
        } else {
            ++i; // the rest of any other tag counts as characters
        }
    }
    return uint32_t(std::min<uint64_t>(count, UINT32_MAX - 2));
}

QString GetFormatText(const TEditorBuffer& Buffer)
{
    QString out = GetMarkupText(Buffer);
    const TEditorInfo* info = Buffer.EditorInfo();
    if (!info) return out;
    if (info->eiObjects)
        for (int k = 0; k < info->eiObjects->Count(); ++k)
            out += QStringLiteral("<o") + EscapeTagText(info->eiObjects->GetObject(k)->GetTextData())
                   + QChar(chGreater);
    if (info->eiLinks)
        for (int k = 0; k < info->eiLinks->Count(); ++k)
            out += QStringLiteral("<h") + EscapeTagText(info->eiLinks->GetItems(k)->GetTextData())
                   + QChar(chGreater);
    return out;
}

void SetFormatText(TEditorBuffer& Buffer, const QString& Markup)
{
    Buffer.Clear();
    const uint32_t units = MarkupUnitCount(Markup);
    if (units > 0) {
        // Under a size limit the cleared buffer takes what fits.
        Buffer.PrepareLoad(units + 2);
        ParseMarkupText(Buffer, Markup);
    }
    Buffer.UpdateLength();
}

} // namespace pimoli
