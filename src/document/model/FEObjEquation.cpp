// Embedded equation: set-up, sizes, cached picture and stored form.
#include "document/model/FEObjEquation.h"

#include "canvas/DibCanvas.h"
#include "core/GeneralTypes.h"
#include "document/model/FEFonts.h"

#include <QPainter>
#include <cmath>
#include <cstring>

namespace pimoli {

// Keeps an equation with its font, measures it on a small scratch canvas and paints it from a
// picture made at the first drawing. Each way in fills FEQ and FFontID, then runs SetUp to lay the
// equation out, then ComputeSizes to put the results into the header. That order matters, because
// SetUp reads the font and ComputeSizes reads the layout. FBm caches the picture and has to be
// dropped when the equation, its font or the scale changes.
TFEEquationObj::TFEEquationObj(TEditorInfo* AInfo) : TObjectItem(AInfo, 0), FFontID(ZeroedRecord<TFontID>()) {}

// AEQ is taken over and may be null; the object then measures 10 by 10 pixels and has no kind
// data.
TFEEquationObj::TFEEquationObj(TEditorInfo* AInfo, uint8_t AID, std::unique_ptr<TEquation> AEQ, const QFont& AFont)
    : TObjectItem(AInfo, AID), FEQ(std::move(AEQ)), FFontID(ZeroedRecord<TFontID>())
{
    Info.oiStyle = osEquation;
    Info.oiAction = 0;
    TEquation::FontToFontID(AFont, FFontID);
    SetUp();
    ComputeSizes();
}

TFEEquationObj::~TFEEquationObj() = default;

QFont TFEEquationObj::MakeFont() const
{
    QFont f;
    TEquation::SetFontIDToFont(FFontID, f);
    return f;
}

// An above part of 20.6 rounds to 21 and is stored as 20. One of 0.3 rounds to 0, and the -1 that
// follows is held at 0.
void TFEEquationObj::SizesOf(float AWidth, float AAbove, float ABelow, uint16_t& W, uint16_t& H, uint16_t& B)
{
    W = RoundBounded<uint16_t>(AWidth);
    H = RoundBounded<uint16_t>(std::nearbyint(AAbove) - 1);
    B = RoundBounded<uint16_t>(ABelow);
}

// The 20 by 20 canvas serves for measuring only and goes when the method ends. It needs its scale
// and font before SpaceWidth is asked for, since the spacing is taken from them.
void TFEEquationObj::SetUp()
{
    if (!FEQ) return;
    TDibCanvas canvas(TCanvasQuality::HighQuality);
    canvas.SetScaleFactor(Scale());
    canvas.SetCanvasSize(20, 20);
    canvas.SetUseDibFont(FEditorInfo && FEditorInfo->eiUseDibFont);
    canvas.SetFont(MakeFont());
    FEQ->SetFontSize(float(FFontID.ftSize));
    FEQ->UpdateSpacing(canvas.SpaceWidth());
    FEQ->Invalidate(&canvas);
}

void TFEEquationObj::ComputeSizes()
{
    if (FEQ) {
        // The header is packed: its 16-bit fields cannot be bound to references.
        uint16_t w = 0, h = 0, below = 0;
        SizesOf(FEQ->Width(), FEQ->AboveHeight(), FEQ->BelowHeight(), w, h, below);
        Info.oiWidth = w;
        Info.oiHeight = h;
        Info.oiBelowHeight = below;
        Info.oiSize = FEQ->GetSize();
    } else {
        Info.oiWidth = Info.oiHeight = 10;
        Info.oiBelowHeight = 0;
        Info.oiSize = 0;
    }
    // Makes the measured size the one that Fit and Reset return to.
    TakeOriginSize();
}

// Lets the host's font handler replace the equation's font. FFontID is translated into a
// TCharFormat, the handler may change that record, and the result is translated back. Without a
// handler FFontID stays as it is.
void TFEEquationObj::RaiseFontHook()
{
    if (!FEditorInfo || !FEditorInfo->eiFonts || !FEditorInfo->eiFonts->OnCreateFont()) return;
    TCharFormat f = ZeroedRecord<TCharFormat>();
    StringToAnsiField(AnsiBufferToString(FFontID.ftFaceName).left(50), f.ftFaceName);
    f.ftHeight = int16_t(FFontID.ftSize);
    f.ftAttr = uint8_t((FFontID.ftBold ? faBold : 0) | (FFontID.ftItalic ? faItalic : 0));
    FEditorInfo->eiFonts->OnCreateFont()(FEditorInfo->eiDocument, &f, nullptr);
    // Clears the whole field so that no bytes of a longer old name remain behind a shorter new
    // one.
    std::memset(FFontID.ftFaceName, 0, sizeof FFontID.ftFaceName);
    StringToAnsiField(AnsiBufferToString(f.ftFaceName), FFontID.ftFaceName);
    FFontID.ftSize = f.ftHeight;
    FFontID.ftBold = (f.ftAttr & faBold) != 0;
    FFontID.ftItalic = (f.ftAttr & faItalic) != 0;
}

std::unique_ptr<TFEEquationObj> TFEEquationObj::CreateFrom(TEditorInfo* AInfo, const uint8_t* Buf, uint64_t Size,
                                                           int64_t Index, uint64_t& Used)
{
    TObjectInfo h;
    if (!ReadObjectInfo(Buf, Size, Index, h)) return nullptr;
    // ReadObjectInfo has proved that the header fits, so this subtraction cannot wrap.
    if (Size - uint64_t(Index) - ObjectInfoSize < h.oiSize) return nullptr;
    std::unique_ptr<TFEEquationObj> r(new TFEEquationObj(AInfo));
    r->Info = h;
    // A size of 0 is valid and gives an object without an equation.
    if (h.oiSize > 0) {
        auto eq = std::make_unique<TEquation>();
        QFont font;
        // A buffer form that ends early or nests too deep disagrees with its size: refused.
        if (!eq->LoadFromBuffer(Buf + Index + ObjectInfoSize, h.oiSize, &font)) return nullptr;
        r->FEQ = std::move(eq);
        TEquation::FontToFontID(font, r->FFontID);
        // Runs before SetUp so that the layout is measured with the font the handler chose.
        r->RaiseFontHook();
        r->SetUp();
    }
    // Replaces the stored width and height with sizes measured using the fonts at hand.
    r->ComputeSizes();
    // Uses the size read from the block, because ComputeSizes has just set Info.oiSize anew.
    Used = ObjectInfoSize + uint64_t(h.oiSize);
    return r;
}

// Copies an equation by writing it out as text and reading that into a new one, so the two share
// no elements.
void TFEEquationObj::CopyThroughText(const TEquation& Source)
{
    QString text;
    int index = 0;
    Source.ExportTo(text, index);
    auto eq = std::make_unique<TEquation>();
    index = 0;
    eq->ImportFrom(text, index);
    // The old equation goes only now, after the text was taken, so Source may be this object's own
    // equation.
    FEQ = std::move(eq);
}

std::unique_ptr<TFEEquationObj> TFEEquationObj::InitFrom(TEditorInfo* AInfo, uint8_t AID, const TObjectItem& Obj)
{
    std::unique_ptr<TFEEquationObj> r(new TFEEquationObj(AInfo));
    r->CopyHeaderFrom(AID, Obj);
    // A source of another kind, or one without an equation, yields an empty object of 10 by 10
    // pixels.
    if (auto e = dynamic_cast<const TFEEquationObj*>(&Obj); e && e->FEQ) {
        r->CopyThroughText(*e->FEQ);
        r->FFontID = e->FFontID;
        r->SetUp();
    }
    r->ComputeSizes();
    return r;
}

void TFEEquationObj::ResetEquation(const TEquation* Value, const QFont& AFont)
{
    // A null Value leaves the equation, font and picture untouched.
    if (!Value) return;
    CopyThroughText(*Value);
    TEquation::FontToFontID(AFont, FFontID);
    SetUp();
    ComputeSizes();
    // Without this, DrawObject would go on showing the picture of the former equation.
    FBm.reset();
}

// Measures on a small canvas first, then enlarges the same canvas to the equation's size times the
// scale and draws on it. The width gets one extra space.
void TFEEquationObj::MakePicture()
{
    if (!FEQ) return;
    const float s = Scale();
    TDibCanvas canvas(TCanvasQuality::HighQuality);
    canvas.SetScaleFactor(s);
    canvas.SetCanvasSize(20, 20);
    canvas.SetUseDibFont(FEditorInfo && FEditorInfo->eiUseDibFont);
    canvas.SetFont(MakeFont());
    FEQ->SetBasePoint(QPointF(0, FEQ->AboveHeight()));
    FEQ->UpdateSpacing(canvas.SpaceWidth());
    FEQ->SetFontSize(float(FFontID.ftSize));
    FEQ->Invalidate(&canvas);
    // A stored element may measure beyond any picture (the canvas holds the size to its limit).
    canvas.SetCanvasSize(RoundInt((FEQ->Width() + canvas.SpaceWidth()) * s), RoundInt(FEQ->Height() * s));
    canvas.SetFont(MakeFont());
    canvas.Clear();
    FEQ->Draw(&canvas);
    // The deep copy outlives the local canvas. A canvas without a bitmap leaves a null image, so
    // FBm is set all the same and DrawObject does not try again at each call.
    FBm = std::make_unique<QImage>(canvas.Bitmap() ? canvas.Bitmap()->copy() : QImage());
}

void TFEEquationObj::DrawObject(QPainter* ACanvas, int32_t x, int32_t y, bool IsPrint)
{
    // The picture keeps the scale of this moment; after a change of scale Invalidate has to be
    // called.
    if (FEQ && !FBm) MakePicture();
    TObjectItem::DrawObject(ACanvas, x, y, IsPrint);
    if (!ACanvas || !ACanvas->isActive() || !FBm || FBm->isNull()) return;
    // An inline y is the baseline, a floated y the top. With y 100 and oiHeight 20 an inline
    // equation starts at 80, which at scale 2 is device row 160.
    const double top = IsFloated() ? double(y) : double(y) - Info.oiHeight;
    const double s = Scale();
    ACanvas->drawImage(QPointF(x * s, top * s), *FBm);
}

uint32_t TFEEquationObj::GetDataSize() const { return ObjectInfoSize + (FEQ ? FEQ->GetSize() : 0); }

void TFEEquationObj::WriteTo(uint8_t* Buf, int64_t Index)
{
    // The equation is reachable through Equation() and may have changed, so its size is taken
    // again before the header goes out.
    Info.oiSize = FEQ ? FEQ->GetSize() : 0;
    WriteInfo(Buf, Index, Info);
    if (FEQ) FEQ->SaveToBuffer(Buf + Index + ObjectInfoSize, Info.oiSize, MakeFont());
}

} // namespace pimoli
