// Loose comparison of typed English answers.
#include "exercises/models/EnglishAnswer.h"

#include <array>

namespace pimoli {

namespace {

struct TContraction {
    const char16_t* Short;
    const char16_t* Long;
};

// Searched in this order; the first row found wins, so the repeated short forms of rows 9 and 14
// never apply and the bare "'s" and "'m" rows catch whatever the words before them left.
constexpr std::array<TContraction, 38> Contractions{{
    {u"i'm", u"i am"},           {u"you're", u"you are"},     {u"we're", u"we are"},
    {u"he's", u"he is"},         {u"she's", u"she is"},       {u"it's", u"it is"},
    {u"they're", u"they are"},   {u"i'll", u"i will"},        {u"i'll", u"i shall"},
    {u"he'll", u"he will"},      {u"she'll", u"she will"},    {u"it'll", u"it will"},
    {u"we'll", u"we will"},      {u"we'll", u"we shall"},     {u"you'll", u"you will"},
    {u"they'll", u"they will"},  {u"i've", u"i have"},        {u"we've", u"we have"},
    {u"you've", u"you have"},    {u"they've", u"they have"},  {u"haven't", u"have not"},
    {u"hasn't", u"has not"},     {u"hadn't", u"had not"},     {u"what's", u"what is"},
    {u"where's", u"where is"},   {u"that's", u"that is"},     {u"amn't", u"am not"},
    {u"isn't", u"is not"},       {u"aren't", u"are not"},     {u"doesn't", u"does not"},
    {u"didn't", u"did not"},     {u"shouldn't", u"should not"}, {u"wouldn't", u"would not"},
    {u"'s", u" is"},             {u"'m", u" am"},             {u"can't", u"can not"},
    {u"cannot", u"can not"},     {u"couldn't", u"could not"},
}};

bool IsAsciiCapital(QChar c) { return c >= u'A' && c <= u'Z'; }
bool IsBlankOrBreak(QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; }

} // namespace

QString AsciiLower(const QString& Text)
{
    QString s = Text;
    for (QChar& c : s)
        if (IsAsciiCapital(c)) c = QChar(c.unicode() + 32);
    return s;
}

QString AsciiUpper(const QString& Text)
{
    QString s = Text;
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return s;
}

QString TrimControls(const QString& Text)
{
    qsizetype b = 0, e = Text.size();
    while (b < e && Text[b].unicode() <= 32) ++b;
    while (e > b && Text[e - 1].unicode() <= 32) --e;
    return Text.mid(b, e - b);
}

QString RemoveSigns(const QString& Text)
{
    const QString t = TrimControls(Text);
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        switch (c.unicode()) {
        case u' ':
            if (i + 1 >= t.size() || t[i + 1] != u' ') r += c;
            break;
        case u'!': case u'"': case u'(': case u')': case u',': case u'.': case u':': case u';':
        case u'?': case u'[': case u']': case 0x201C: case 0x201D:
            break;
        case 0x2018: case 0x2019:
            r += u'\'';
            break;
        default:
            r += c;
        }
    }
    return TrimControls(r);
}

QString ExpandContraction(const QString& Text)
{
    const QString lower = AsciiLower(Text);
    for (const TContraction& row : Contractions) {
        const QString shortForm = QString::fromUtf16(row.Short);
        const qsizetype p = lower.indexOf(shortForm);
        if (p < 0) continue;
        QString longForm = QString::fromUtf16(row.Long);
        if (IsAsciiCapital(Text[p]) && longForm[0] >= u'a' && longForm[0] <= u'z')
            longForm[0] = QChar(longForm[0].unicode() - 32);
        QString s = Text;
        s.replace(p, shortForm.size(), longForm);
        return s;
    }
    return Text;
}

QString ExpandContractions(const QString& Text)
{
    // Every expansion removes an apostrophe or a "cannot", so this ends.
    QString s = Text;
    for (QString next = ExpandContraction(s); next != s; next = ExpandContraction(s))
        s = next;
    return s;
}

bool SameAnswerText(const QString& Typed, const QString& Expected)
{
    // Only the texts as given must be non-empty: two texts of signs alone are the same answer,
    // so a blank whose answer is a punctuation mark can be answered.
    if (Typed.isEmpty() || Expected.isEmpty()) return false;
    const auto normal = [](const QString& s) { return TrimControls(ExpandContractions(AsciiLower(RemoveSigns(s)))); };
    return normal(Typed) == normal(Expected);
}

QString NormalizeEnglishAnswer(const QString& Text)
{
    QString t = Text;
    t.replace(u'\r', u' ').replace(u'\n', u' ');
    t = TrimControls(t);
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool last = i + 1 == t.size();
        switch (c.unicode()) {
        case u' ':
            if (!last && !IsBlankOrBreak(t[i + 1])) r += c;
            break;
        case u'!': case u',': case u'.':
            if (!last && !r.isEmpty() && !r.endsWith(u' ')) r += u' ';
            break;
        case u'\'': case 0x2019:
            r += u'\'';
            break;
        case u':': case u';':
            if (!last && !IsBlankOrBreak(t[i + 1])) r += u' ';
            break;
        default:
            r += c;
        }
    }
    // Join a detached possessive to its word; only a lower-case s joins, so an answer upper-cased
    // before this keeps its " 'S" apart.
    r.replace(QStringLiteral(" 's"), QStringLiteral("'s"));
    return TrimControls(r);
}

QStringList SplitAnswerAlternatives(const QString& Expected)
{
    QString t = Expected;
    t.replace(u'\\', QStringLiteral("\r\n"));
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u'\r' && t[i] != u'\n') continue;
        lines << t.mid(start, i - start);
        if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < t.size()) lines << t.mid(start);
    return lines;
}

bool IsAnswerTextEqual(const QString& Typed, const QString& Expected, bool CaseSensitive, bool IgnoreSigns,
                       bool English)
{
    if (Typed.isEmpty()) return false;
    if (!English) {
        QString t = CaseSensitive ? Typed : AsciiUpper(Typed);
        QString e = CaseSensitive ? Expected : AsciiUpper(Expected);
        if (IgnoreSigns) {
            // A typed text of signs alone equals an expected text that is empty or signs alone.
            t = RemoveSigns(t);
            e = RemoveSigns(e);
        }
        return t == e;
    }
    const QString t = NormalizeEnglishAnswer(CaseSensitive ? Typed : AsciiUpper(Typed));
    for (const QString& alternative : SplitAnswerAlternatives(Expected)) {
        const QString n = NormalizeEnglishAnswer(alternative);
        if (SameAnswerText(t, CaseSensitive ? n : AsciiUpper(n))) return true;
    }
    return false;
}

} // namespace pimoli
