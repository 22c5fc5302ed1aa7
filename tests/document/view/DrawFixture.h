// Documents laid out by the engine and drawn at scale 1 with a fixed-width bitmap font,
// "Mono": glyphs 6 wide, the space 4, cells 10 high with the baseline at 8, every glyph a solid
// box over rows 3 to 9 of its cell. Embedded boxes stand in for objects.
#pragma once

#include "LayoutFixture.h"
#include "document/FormatFixture.h"
#include "document/model/FEObjects.h"
#include "document/view/FEDraw.h"
#include "document/view/FEMain.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <memory>
#include <vector>

namespace pimoli::test {

// Colours as the formats store them ($00BBGGRR) and as the image holds them.
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x00FF00;

// An object that paints a solid box standing on the baseline it is given.
class TBoxObject : public TObjectItem {
public:
    TBoxObject(TEditorInfo* AInfo, uint8_t AID, uint16_t W, uint16_t H, QRgb AColour)
        : TObjectItem(AInfo, AID), Colour(AColour)
    {
        Info.oiStyle = osPicture;
        Info.oiWidth = W;
        Info.oiHeight = H;
        Info.oiScale = 1;
        TakeOriginSize();
    }
    void DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint) override
    {
        TObjectItem::DrawObject(ACanvas, x, y, IsPrint);
        ACanvas->fillRect(QRect(x, y - Height(), Width(), Height()), QColor::fromRgb(Colour));
        ++Draws;
    }
    QRgb Colour;
    int Draws = 0;
};

inline QImage WhiteImage(int W, int H)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

// Painted column ranges of row Y as "a-b c-d" (inclusive); a pixel counts when it is neither
// transparent nor white.
inline QString InkRanges(const QImage& Img, int Y)
{
    QString s;
    int start = -1;
    for (int x = 0; x <= Img.width(); ++x) {
        const QRgb p = x < Img.width() ? Img.pixel(x, Y) : 0;
        const bool ink = qAlpha(p) != 0 && (p & 0xFFFFFF) != 0xFFFFFF;
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            if (!s.isEmpty()) s += u' ';
            s += QString::number(start) + u'-' + QString::number(x - 1);
            start = -1;
        }
    }
    return s;
}

// One letter per colour: k black, r red, b blue, g green, w white, y yellow, . nothing, ? other.
inline QChar ColourLetter(QRgb P)
{
    if (qAlpha(P) == 0) return u'.';
    switch (P & 0xFFFFFF) {
    case 0x000000: return u'k';
    case 0xFF0000: return u'r';
    case 0x0000FF: return u'b';
    case 0x00FF00: return u'g';
    case 0xFFFFFF: return u'w';
    case 0xFFFF00: return u'y';
    default: return u'?';
    }
}

class TDrawDoc {
public:
    explicit TDrawDoc(int BoundWidth = 200) : Registry({14, 28})
    {
        Doc = std::make_unique<TEditorProcessor>(&Editor, QRectF(0, 0, BoundWidth, 1000));
        Doc->eiScale = 1;
        Doc->eiUseDibFont = true;
        Doc->SetEnableFitObjs(false);
        Doc->SetDefaultCharFormat(CharFormat("Mono", 14));
    }

    // Draws at Scale device pixels per unit from now on (the registry holds the fonts for 2).
    void SetScale(float Scale)
    {
        Doc->eiScale = Scale;
        Doc->eiFonts->RecreateFonts();
    }
    TFontItem* Font(uint8_t Format) const { return Doc->eiFonts->GetFormatItem(Format & 0x7F); }
    uint8_t AddFont(TColor Color, uint16_t Underline = 0)
    {
        TCharFormat f = CharFormat("Mono", 14);
        f.ftColor = Color;
        f.ftUnderline = Underline;
        return uint8_t(Doc->eiFonts->AddFontFormat(&f));
    }
    void Add(const QString& Text, uint8_t Format = 0) { Append(*Doc->eiBuffers, Text, Format); }
    // An object anchor; a box of W x H is added to the object list unless Missing.
    TBoxObject* AddObject(uint8_t ID, uint16_t W, uint16_t H, QRgb Colour, bool Missing = false)
    {
        const QString anchor{QChar(chObject)};
        Append(*Doc->eiBuffers, anchor, 0);
        Doc->eiBuffers->FormatData()[Doc->TextLength() - 1] = ID;
        if (Missing) return nullptr;
        auto box = std::make_unique<TBoxObject>(Doc.get(), ID, W, H, Colour);
        TBoxObject* raw = box.get();
        Doc->eiObjects->Add(std::move(box));
        return raw;
    }
    // Every paragraph gets the format P and the alignment Align (kept with the paragraph's
    // break, not in the format).
    void Paras(const TParaFormat& P, uint8_t Align = 0)
    {
        SetAllParas(*Doc, P);
        for (uint32_t i = 0; i <= Doc->TextLength(); ++i)
            if (i == 0 || Doc->TextBuffer()[i - 1] == chLF) Doc->eiParas->SetParaAlign(i, Align);
    }

    void Layout() { Doc->CalculateLines(); }
    int LineCount() const { return Doc->eiLines->Count(); }
    TLineItem* Line(int I) const { return Doc->eiLines->GetItems(I); }
    // Loads line I into the engine, placed at y Y; its paragraph.
    TParagraphItem* Load(int I, int32_t Y = 0) { return Doc->eiLines->GetLineInfoEx(I, Y); }
    const QChar* TextAt(uint32_t I) const { return reinterpret_cast<const QChar*>(Doc->TextBuffer()) + I; }
    const uint8_t* FormatAt(uint32_t I) const { return Doc->FormatBuffer() + I; }

    // Every line drawn, stacked from y 0; Tops receives each line's top.
    QImage DrawAll(int W = 200, int H = 80, std::vector<int>* Tops = nullptr, QImage Img = QImage())
    {
        if (Img.isNull()) Img = WhiteImage(W, H);
        QPainter p(&Img);
        int32_t y = 0;
        for (int i = 0; i < LineCount(); ++i) {
            if (Tops) Tops->push_back(y);
            y += DrawTextLine(p, y, Load(i, y), *Doc);
        }
        return Img;
    }
    float PosIn(int LineIdx, int32_t Count)
    {
        TParagraphItem* para = Load(LineIdx);
        const uint32_t at = Line(LineIdx)->At;
        return CharPosInLine(TextAt(at), FormatAt(at), Count, para, *Doc);
    }
    int32_t IndexIn(int LineIdx, float X)
    {
        TParagraphItem* para = Load(LineIdx);
        const uint32_t at = Line(LineIdx)->At;
        return CharIndexInLine(TextAt(at), FormatAt(at), X, para, *Doc);
    }

    TMonoFontRegistry Registry;
    TAbstractFormatEditor Editor;
    std::unique_ptr<TEditorProcessor> Doc;
};

// A paragraph format whose first tab stop lies at Inches with the given alignment and leader;
// every other stop is far beyond the lines.
inline TParaFormat ParaWithTab(double Inches, uint8_t Align, uint8_t Leader = 0)
{
    TParaFormat p = TParagraphItem::DefaultFormat();
    for (int i = 0; i < MaxTabs; ++i) p.ptTabs[i] = TTab{10.0 + i, 0, 0, 1};
    p.ptTabs[0] = TTab{Inches, Align, Leader, 0};
    return p;
}

} // namespace pimoli::test
