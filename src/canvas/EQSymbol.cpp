// Symbol elements of equations.
#include "canvas/EQSymbol.h"

#include "canvas/DibCanvas.h"
#include "canvas/Symbols.h"

#include <array>

namespace pimoli {

namespace {

// Symbol-font character code -> glyph number; 0 where the code has no glyph.
constexpr std::array<uint8_t, 256> CharGlyphs = [] {
    // Starts as all zeros, so a code missing from the pairs maps to 0, which BuildSymbol takes as
    // no glyph.
    std::array<uint8_t, 256> t{};
    constexpr std::pair<uint8_t, uint8_t> pairs[] = {
        {34, 115}, {35, 73}, {36, 116}, {37, 129}, {38, 75}, {39, 74}, {42, 92}, {43, 89}, {45, 90},
        {47, 93}, {58, 94}, {60, 124}, {61, 125}, {62, 123}, {64, 127}, {68, 84}, {70, 66}, {71, 67},
        {81, 68}, {84, 70}, {86, 69}, {88, 71}, {89, 72}, {94, 87}, {126, 128}, {137, 130}, {163, 119},
        {165, 76}, {171, 23}, {172, 22}, {173, 24}, {174, 21}, {175, 25}, {176, 77}, {177, 134},
        {179, 120}, {180, 91}, {184, 135}, {185, 121}, {186, 126}, {187, 122}, {198, 118}, {199, 105},
        {200, 106}, {201, 117}, {202, 112}, {203, 108}, {204, 107}, {205, 111}, {206, 109}, {207, 110},
        {208, 86}, {209, 85}, {217, 113}, {218, 114}, {219, 102}, {220, 101}, {221, 103}, {222, 100},
        {223, 104},
    };
    for (auto [code, glyph] : pairs) t[code] = glyph;
    // Consecutive codes map to consecutive glyphs: 97 gives 40 and 122 gives 65.
    for (int c = 97; c <= 122; ++c) t[size_t(c)] = uint8_t(c - 57); // lower-case Greek
    return t;
}();

// Indexed by style. Styles 0 to 5 have a glyph each; 6 to 8 repeat glyph 95, which is also the
// fallback for styles past the end.
constexpr int ArrowGlyphs[] = {95, 96, 97, 98, 99, 100, 95, 95, 95};
constexpr int SignGlyphs[] = {131, 132, 133, 78, 79, 80, 81, 82, 83};

} // namespace

// ---- character symbol ----

// The glyph type is complete only here, so the constructors and the destructor live here too.
TEQSymbolChar::TEQSymbolChar() { TEQSymbolChar::InitItem(); }
// The base constructor has already run its own InitItem, since a virtual call there could not
// reach this class. This call goes through the chain again and then sets the values of the arrow.
TEQSpecialArrow::TEQSpecialArrow() { TEQSpecialArrow::InitItem(); }
TEQSign::TEQSign() { TEQSign::InitItem(); }
TEQSymbolChar::~TEQSymbolChar() = default;

void TEQSymbolChar::InitItem()
{
    TEquationItem::InitItem();
    FEQStyle = eqSymbolChar;
    FSymbol.reset();
    // Code 32 has no glyph in the table, which agrees with FCharID = 0 below: a new element is
    // blank until it gets a code or is loaded.
    FCharCode = 32;
    FScaleFactor = 2;
    FFontHeight = 16;
    FLockFontSize = true;
    FScale = 0;
    LockPosition = false;
    FCharID = 0;
}

int TEQSymbolChar::GlyphOfCharCode(uint8_t Code)
{
    return CharGlyphs[Code];
}

// The step by which the subclasses differ: each override turns its own stored field into a glyph
// number, while building, measuring and painting work from FCharID alone. Call it after any change
// of that field and before BuildSymbol.
void TEQSymbolChar::UpdateCharID()
{
    FCharID = GlyphOfCharCode(FCharCode);
}

void TEQSymbolChar::BuildSymbol()
{
    // Dropped before the number is checked, so a change to a code without a glyph does not leave
    // the old one on show.
    FSymbol.reset();
    if (FCharID <= 0) return;
    // Built in device pixels, so sizes taken from the glyph have to be divided by FScaleFactor to
    // become logical.
    FSymbol = CreateSymbolObject(FCharID, FFontSize * FScaleFactor);
    if (FSymbol) FSymbol->AlignHorizonToZero();
}

float TEQSymbolChar::SymbolWidth() const
{
    return FSymbol && FScaleFactor != 0 ? FSymbol->Width() / FScaleFactor : 0;
}

void TEQSymbolChar::SetCharCode(uint8_t Value)
{
    if (Value == FCharCode) return;
    FCharCode = Value;
    UpdateCharID();
    BuildSymbol();
}

void TEQSymbolChar::SetFontSize(float Value)
{
    if (Value == FFontSize) return;
    TEquationItem::SetFontSize(Value);
    // The glyph is tied to the font size it was built for, so it is rebuilt at once, with the
    // scale of the last Measure or the initial 2.
    BuildSymbol();
}

void TEQSymbolChar::Measure(TDibCanvas& ACanvas)
{
    // Also true on each Measure of an element without a glyph; BuildSymbol then returns early and
    // the fallback rectangle below is used.
    if (ACanvas.ScaleFactor() != FScaleFactor || !FSymbol) {
        FScaleFactor = ACanvas.ScaleFactor();
        BuildSymbol();
    }
    const double left = FBasePoint.x();
    if (FSymbol && FScaleFactor != 0) {
        // Puts the glyph's baseline on the row's baseline: with a base point at y 50, a glyph
        // baseline of 24 pixels and scale 2, the top is 38.
        const double top = FBasePoint.y() - FSymbol->Baseline() / FScaleFactor;
        FRect = QRectF(QPointF(left, top),
                       QPointF(left + SymbolWidth() + FSpace, top + FSymbol->Height() / FScaleFactor));
    } else {
        // Without a glyph the element still takes up one spacing in width and a text line in
        // height, so the row keeps a place for it.
        const double top = FBasePoint.y() - ACanvas.BaselineLocal();
        FRect = QRectF(QPointF(left, top), QPointF(left + FSpace, top + ACanvas.TextHeight()));
    }
}

void TEQSymbolChar::Paint(TDibCanvas& ACanvas)
{
    if (!FSymbol) {
        if (FOnDrawRegion) FOnDrawRegion(this, FRect);
        return;
    }
    // FRect is logical and the glyph is drawn in pixels, so the corner is scaled by the factor the
    // glyph was built with.
    const QPointF at = FRect.topLeft() * FScaleFactor;
    const TAlphaColor color = ColorToAlphaColor(FColor);
    PaintOnDevice(ACanvas, [&](QPainter& p) { FSymbol->Draw(&p, at, color, 1); });
}

void TEQSymbolChar::Read(TEQStreamIn& S)
{
    TEquationItem::Read(S);
    ReadSymbolFields(S);
    // Only the number is refreshed here. A new element has no glyph yet, so the next Measure
    // builds it at the scale of its canvas.
    UpdateCharID();
}

void TEQSymbolChar::Write(TEQStreamOut& S) const
{
    TEquationItem::Write(S);
    WriteSymbolFields(S);
}

void TEQSymbolChar::LoadObj(TEQBufferIn& B)
{
    TEquationItem::LoadObj(B);
    LoadSymbolFields(B);
    UpdateCharID();
}

void TEQSymbolChar::SaveObj(TEQBufferOut& B)
{
    TEquationItem::SaveObj(B);
    SaveSymbolFields(B);
}

void TEQSymbolChar::ExportObj(TEQTextOut& T) const
{
    TEquationItem::ExportObj(T);
    ExportSymbolFields(T);
}

void TEQSymbolChar::ImportObj(TEQTextIn& T)
{
    TEquationItem::ImportObj(T);
    ImportSymbolFields(T);
    UpdateCharID();
}

// The order and widths must match WriteSymbolFields: 1 + 4 + 1 bytes, the 6 that SymbolFieldsSize
// reports.
void TEQSymbolChar::ReadSymbolFields(TEQStreamIn& S)
{
    FCharCode = S.Byte();
    FFontHeight = S.Int32();
    FLockFontSize = S.Byte() != 0;
}

void TEQSymbolChar::WriteSymbolFields(TEQStreamOut& S) const
{
    S.Byte(FCharCode);
    S.Int32(FFontHeight);
    S.Byte(FLockFontSize ? 1 : 0);
}

void TEQSymbolChar::LoadSymbolFields(TEQBufferIn& B)
{
    FCharCode = B.Byte();
    FFontHeight = B.Int32();
    FLockFontSize = B.Byte() != 0;
}

void TEQSymbolChar::SaveSymbolFields(TEQBufferOut& B) const
{
    B.Put<uint8_t>(FCharCode);
    B.Put<int32_t>(FFontHeight);
    B.Put<uint8_t>(FLockFontSize ? 1 : 0);
}

void TEQSymbolChar::ExportSymbolFields(TEQTextOut& T) const
{
    T.Int(FCharCode);
    T.Int(FFontHeight);
    T.Int(FLockFontSize ? 1 : 0);
}

void TEQSymbolChar::ImportSymbolFields(TEQTextIn& T)
{
    // Keeps the low eight bits, so a text value of 290 is taken as code 34.
    FCharCode = uint8_t(T.Int());
    FFontHeight = T.Int();
    FLockFontSize = uint8_t(T.Int()) != 0;
}

// ---- special arrow ----

void TEQSpecialArrow::InitItem()
{
    TEQSymbolChar::InitItem();
    FEQStyle = eqSpecialArrow;
    FStyle = 1;
}

int TEQSpecialArrow::GlyphOfArrowStyle(int Style)
{
    // The index is checked because a style from a file can be any byte: 3 gives glyph 98, 200
    // gives 95.
    return Style >= 0 && Style < int(std::size(ArrowGlyphs)) ? ArrowGlyphs[Style] : 95;
}

void TEQSpecialArrow::UpdateCharID()
{
    FCharID = GlyphOfArrowStyle(FStyle);
}

void TEQSpecialArrow::SetStyle(uint8_t Value)
{
    // No early return for an equal value: InitItem sets style 1 but leaves FCharID at 0, so
    // SetStyle(1) on a new arrow still has to pick and build its glyph.
    FStyle = Value;
    UpdateCharID();
    BuildSymbol();
}

void TEQSpecialArrow::ReadSymbolFields(TEQStreamIn& S)
{
    // Replaces the base fields instead of adding to them: an arrow stores this one byte and no
    // character code, font height or lock flag. SymbolFieldsSize has to stay in step.
    FStyle = S.Byte();
}

void TEQSpecialArrow::WriteSymbolFields(TEQStreamOut& S) const
{
    S.Byte(FStyle);
}

void TEQSpecialArrow::LoadSymbolFields(TEQBufferIn& B)
{
    FStyle = B.Byte();
}

void TEQSpecialArrow::SaveSymbolFields(TEQBufferOut& B) const
{
    B.Put<uint8_t>(FStyle);
}

void TEQSpecialArrow::ExportSymbolFields(TEQTextOut& T) const
{
    T.Int(FStyle);
}

void TEQSpecialArrow::ImportSymbolFields(TEQTextIn& T)
{
    FStyle = uint8_t(T.Int());
}

// ---- sign ----

void TEQSign::InitItem()
{
    TEQSpecialArrow::InitItem();
    FEQStyle = eqSign;
}

int TEQSign::GlyphOfSignStyle(int Style)
{
    // The fallback is glyph 79, the entry for style 4, and not the first entry: style 0 gives 131,
    // style 9 gives 79.
    return Style >= 0 && Style < int(std::size(SignGlyphs)) ? SignGlyphs[Style] : 79;
}

void TEQSign::UpdateCharID()
{
    // With this override the inherited SetStyle and loaders choose from the sign table, so a sign
    // needs no storage code of its own.
    FCharID = GlyphOfSignStyle(FStyle);
}

} // namespace pimoli
