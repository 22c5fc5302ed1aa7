// Wrapped text drawing and the pictures the exercises share.
#include "exercises/models/GenResources.h"

#include <QCoreApplication>
#include <cmath>

namespace pimoli {

namespace {

// Makes the one shared set of pictures on demand and breaks text into lines for drawing.
// GeneralResources builds the set on its first call, and the destructor clears the pointer kept
// here, so the set is not used after it is gone. DrawWrappedText leaves the splitting to
// WrapTextLines and only places the lines, and both measure with the font the caller has already
// selected in the canvas.
TGeneralResources* Shared = nullptr;

} // namespace

TDEXImage* NewResourceImage(QObject* Owner, const TGenResourceData* Data, int Count)
{
    auto* image = new TDEXImage(Owner);
    if (Data) {
        TDibObject dib(false);
        // fromRawData copies nothing, so the stored bytes must outlive this call. When decoding
        // fails, the image stays without a picture but still gets its count and scale.
        if (dib.LoadFromBytes(
                QByteArray::fromRawData(reinterpret_cast<const char*>(Data->Data), qsizetype(Data->Size))))
            image->AssignDib(&dib);
    }
    image->SetCount(Count);
    image->SetScale(2);
    return image;
}

TGeneralResources::TGeneralResources(QObject* AOwner)
    : QObject(AOwner),
      dexCombo(NewResourceImage(this, &genresourcedata::Combo, 1)),
      dexRedArrow(NewResourceImage(this, &genresourcedata::RedArrow, 1)),
      dexSelector(NewResourceImage(this, &genresourcedata::Selector, 2)),
      dexCheck(NewResourceImage(this, &genresourcedata::Check, 1)),
      dexQuestion(NewResourceImage(this, &genresourcedata::Question, 1)),
      dexConnect(NewResourceImage(this, &genresourcedata::Connect, 2)),
      dexWrong(NewResourceImage(this, &genresourcedata::Wrong, 1)),
      dexCheckBox(NewResourceImage(this, &genresourcedata::CheckBox, 4)),
      dexOption(NewResourceImage(this, &genresourcedata::OptionMark, 3))
{
}

TGeneralResources::~TGeneralResources()
{
    if (Shared == this) Shared = nullptr;
}

TGeneralResources* GeneralResources()
{
    if (!Shared) Shared = new TGeneralResources(QCoreApplication::instance());
    return Shared;
}

std::unique_ptr<TDataStringList> WrapTextLines(TDibCanvas& Canvas, const QString& Text, const QRect& Rect,
                                               int Margin)
{
    const float W = float(Rect.width() - 2 * Margin), S = Canvas.SpaceWidth();
    auto lines = std::make_unique<TDataStringList>();
    lines->AddData(QString(), 0);
    QString L, w;
    float x = 0;
    qsizetype wStart = 0; // where w's first letter is (or would be)
    const auto setLast = [&](const QString& s) { lines->SetItems(lines->Count() - 1, s); };
    // Closes the line without the word that did not fit and begins the next one with it. wStart
    // still points at that word's first letter, which becomes the new line's number.
    const auto openLine = [&](float ww) {
        setLast(L);
        lines->AddData(QString(), int32_t(wStart));
        L = w + u' ';
        x = ww + S;
        w.clear();
    };
    // Runs one step past the last character, so the final word is placed although no blank ends
    // it.
    for (qsizetype i = 0; i <= Text.size(); ++i) {
        if (w.isEmpty()) wStart = i;
        if (i == Text.size()) {
            const float ww = Canvas.TextWidth(w);
            if (x + ww > W) {
                setLast(L);
                lines->AddData(w, int32_t(wStart));
            } else {
                setLast(L + w);
            }
            break;
        }
        const QChar c = Text[i];
        if (c == u'\n') continue;
        if (c == u' ') {
            const float ww = Canvas.TextWidth(w);
            // The blank after the word is not tested: with W 100 and x 70, a word 30 wide stays on
            // the line.
            if (x + ww > W) {
                openLine(ww);
            } else {
                L += w + u' ';
                x += ww + S;
                w.clear();
            }
        } else if (c == u'\r') {
            const float ww = Canvas.TextWidth(w);
            if (x + ww > W) openLine(ww);
            setLast(L + w + QStringLiteral("\r\n"));
            L.clear();
            w.clear();
            x = 0;
            // Counts CR and LF as two characters: a CR at position 10 gives a next line starting
            // at 12.
            lines->AddData(QString(), int32_t(i + 2));
        } else {
            w += c;
        }
    }
    return lines;
}

void DrawWrappedText(TDibCanvas& Canvas, const QRect& Rect, int Margin, int LineHeightPts, const QString& Text,
                     TTextAlign Align)
{
    const auto lines = WrapTextLines(Canvas, Text, Rect, Margin);
    // Points become pixels at 96 per inch: 12 points give 16, and 10 points give 13.
    const float h = LineHeightPts != 0 ? float(std::nearbyint(LineHeightPts * 96.0 / 72.0))
                                       : float(std::nearbyint(Canvas.TextHeight()));
    float y = float(Rect.top());
    for (int i = 0; i < lines->Count(); ++i) {
        // The break characters go before measuring, so they cannot shift centred or right-aligned
        // lines.
        QString line = lines->GetItems(i);
        while (line.endsWith(u'\r') || line.endsWith(u'\n')) line.chop(1);
        const float lw = Canvas.TextWidth(line);
        float x = float(Rect.left() + Margin);
        if (Align == TTextAlign::Center)
            x += (float(Rect.width() - 2 * Margin) - lw) / 2;
        else if (Align == TTextAlign::Trailing)
            x = float(Rect.left() + Rect.width() - Margin) - lw;
        Canvas.TextOut(x, y, line);
        y += h;
    }
}

} // namespace pimoli
