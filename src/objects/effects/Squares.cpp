// The squares: settings, property text and script properties, each square's rebirth, growth and
// outline, and the field's per-frame step.
#include "objects/effects/Squares.h"

#include "core/GeneralTypes.h"
#include "core/XQContext.h"
#include "scene/SceneKinds.h"
#include "scripting/FormulaRandom.h"

#include <QPointF>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Fills the object's area with outlined squares that grow or shrink by FSpeed a frame and start
// again elsewhere once their size leaves the allowed range. The object owns the squares, and each
// reads its settings back through Parent, so changes to speed or merging reach existing squares at
// their next step. Action calls Move on each square, which may call Rebirth, and Draw paints them.
// BuildSquares makes the whole set anew and is the place where the count is brought into range.
enum : uint16_t {
    pnRandom = 29, pnSpeed = 30, pnMaximum = 90, pnColor = 136, pnThickness = 228, pnHasShading = 229,
};

// A SmallInt field keeps the value's low 16 bits.
int16_t ToSmallInt(int Value) { return int16_t(Value); }

} // namespace

// ---------------------------------------------------------------------------------------------
// A square

void TXQObjSquareItem::Rebirth()
{
    const TXQObjSquares& o = *Parent;
    // The position includes the object's own, so a square follows a move of the object only from
    // its next Rebirth.
    Fx = ToSmallInt(RoundInt(o.Fx + Random(o.FWidth)));
    Fy = ToSmallInt(RoundInt(o.Fy + Random(o.FHeight)));
    // Growing squares start in the lower half of the width, leaving room to grow; the others may
    // start at full width. The 1 added keeps a zero draw from giving size 0, which Move would
    // reject.
    FSize = ToSmallInt((o.FSpeed > 0 ? Random(o.FWidth / 2) : Random(o.FWidth)) + 1);
    if (o.FRandomColor) {
        const int r = Random(256);
        const int g = Random(256);
        const int b = Random(256);
        // Red takes the low byte: r 255, g 128, b 0 gives 255 + 32768 = 33023.
        FColor = TColor(r | (g << 8) | (b << 16));
    }
    if (o.FMerge) FOpacity = o.FSpeed > 0 ? 20 : 100;
}

void TXQObjSquareItem::Move()
{
    const TXQObjSquares& o = *Parent;
    // Stepped before the size test, so a square reborn in this frame keeps the opacity Rebirth
    // gave it. Growing from 20 by 2 reaches 100 after 40 frames; shrinking stops at 5.
    if (o.FMerge)
        FOpacity = int16_t(std::clamp(FOpacity + (o.FSpeed > 0 ? 2 : -2), 5, 100));
    else
        FOpacity = 100;
    // With a width of 100, size 98 and speed 5 give 103 and a rebirth, as do size 4 and speed -5
    // with -1. The sum is tested as int before it is narrowed.
    const int size = FSize + o.FSpeed;
    if (size < 1 || size > o.FWidth)
        Rebirth();
    else
        FSize = int16_t(size);
}

void TXQObjSquareItem::Draw(TXQDibContext* ADib) const
{
    ADib->Rectangle(QPointF(Fx - FSize, Fy - FSize), FSize, FSize, Parent->FThick, FColor,
                    uint16_t(std::max<int16_t>(FOpacity, 0)));
}

// ---------------------------------------------------------------------------------------------
// The object

TXQObjSquares::TXQObjSquares()
{
    FStyle = SquaresStyle;
    FID = -1;
    BuildSquares();
}

std::unique_ptr<TXQObjBase> TXQObjSquares::NewInstance() const { return std::make_unique<TXQObjSquares>(); }

void TXQObjSquares::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the type stays this one whatever the source was.
    FStyle = SquaresStyle;
    if (const auto* src = dynamic_cast<const TXQObjSquares*>(AObj); src && src != this) {
        FNumSquare = src->FNumSquare;
        FColor = src->FColor;
        FSpeed = src->FSpeed;
        FRandomColor = src->FRandomColor;
        FMerge = src->FMerge;
        FThick = src->FThick;
    }
    // The squares themselves are not copied, since each points to its own parent; new ones are
    // made from the settings.
    BuildSquares();
}

bool TXQObjSquares::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = SquaresStyle;
    return ok;
}

void TXQObjSquares::BuildSquares()
{
    FNumSquare = int16_t(std::clamp<int>(FNumSquare, MinSquares, MaxSquares));
    FSquares.clear();
    for (int i = 0; i < FNumSquare; ++i) {
        auto square = std::make_unique<TXQObjSquareItem>(this);
        // Set before Rebirth, which leaves the colour alone unless colours are random.
        if (!FRandomColor) square->FColor = FColor;
        square->Rebirth();
        FSquares.push_back(std::move(square));
    }
}

void TXQObjSquares::SetNumSquare(int Value)
{
    // Only the low 16 bits count: 70000 becomes 4464 before BuildSquares limits it.
    const int16_t v = ToSmallInt(Value);
    if (v == FNumSquare) return;
    FNumSquare = v;
    BuildSquares();
}

void TXQObjSquares::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    // With random colours the new one is only stored, and BuildSquares uses it once they are off.
    if (!FRandomColor)
        for (const auto& square : FSquares) square->FColor = Value;
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjSquares::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "NumSquare", QString::number(FNumSquare));
    AddPropLine(out, "Color", ColorToPropText(FColor));
    AddPropLine(out, "Speed", QString::number(FSpeed));
    AddPropLine(out, "Random", PropBoolToText(FRandomColor));
    AddPropLine(out, "Merge", PropBoolToText(FMerge));
    AddPropLine(out, "Thick", QString::number(FThick));
    return out;
}

void TXQObjSquares::SetPropText(const QString& Key, const QString& Value)
{
    // Keys only fill the fields; the count is limited and the squares are made at the next
    // BuildSquares, such as the one in BeforePlay.
    if (Key == u"NumSquare")
        FNumSquare = ToSmallInt(PropTextToInt(Value, 0));
    else if (Key == u"Color")
        FColor = PropTextToColor(Value);
    else if (Key == u"Speed")
        FSpeed = ToSmallInt(PropTextToInt(Value, 0));
    else if (Key == u"Random")
        FRandomColor = PropTextToBool(Value);
    else if (Key == u"Merge")
        FMerge = PropTextToBool(Value);
    else if (Key == u"Thick")
        FThick = ToSmallInt(PropTextToInt(Value, 0));
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties (none listed, all answered)

void TXQObjSquares::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnRandom: FRandomColor = IValue != 0; break;
    case pnSpeed: FSpeed = ToSmallInt(RoundInt(IValue)); break;
    case pnMaximum: SetNumSquare(RoundInt(IValue)); break;
    // Rounded in 64 bits because a colour with its top byte set, such as 0xFF000000 (4278190080),
    // exceeds a signed 32-bit integer.
    case pnColor: SetColor(TColor(uint32_t(RoundBounded<int64_t>(IValue)))); break;
    case pnThickness: FThick = ToSmallInt(RoundInt(IValue)); break;
    case pnHasShading: FMerge = IValue != 0; break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjSquares::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // A local result leaves the caller's Value untouched when the id goes on to the base.
    double v = 0;
    switch (pn) {
    case pnRandom: v = FRandomColor; break;
    case pnSpeed: v = FSpeed; break;
    case pnMaximum: v = FNumSquare; break;
    case pnColor: v = FColor; break;
    case pnThickness: v = FThick; break;
    case pnHasShading: v = FMerge; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQObjSquares::BeforePlay()
{
    TXQObjBase::BeforePlay();
    BuildSquares();
}

void TXQObjSquares::Changed()
{
    // A thickness text that is not a number is read as 0, which is raised to 1 here.
    if (FThick <= 0) FThick = 1;
    BuildSquares();
}

void TXQObjSquares::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    for (const auto& square : FSquares) square->Move();
    FParentSetPos = false;
}

void TXQObjSquares::Draw(TXQDibContext* ADib)
{
    if (!ADib) return;
    for (const auto& square : FSquares) square->Draw(ADib);
}

// ---------------------------------------------------------------------------------------------

void RegisterSquaresObject()
{
    RegisterSceneObjectKind(TXQObjSquares::SquaresStyle, SceneObjectKindOf<TXQObjSquares>("TXQObjSquares", false));
}

} // namespace pimoli
