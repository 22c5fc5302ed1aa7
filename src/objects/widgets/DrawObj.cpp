// The picture object: settings, property text and script properties, per-frame step, tiled drawing,
// the hand-back of pictures out of view and the hit tests over tiles.
#include "objects/widgets/DrawObj.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"

#include <QPoint>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pimoli {

namespace {

// These ids are matched before the base class sees them in SetValue and GetValue, so a number used
// here hides the same number in TXQObjBase.
enum : uint16_t {
    pnAutoDie = 49, pnRepeat = 184, pnOrientation = 213, pnSpacing = 297,
    pnMarginLeft = 422, pnMarginTop = 423, pnMarginRight = 424, pnMarginBottom = 425,
};

// Out-of-range values are held at the field's limits rather than wrapped into another number.
int16_t ToRepeat(int Value)
{
    // The clamp comes before the narrowing cast: 40000 becomes 32767, where a bare cast would give
    // a negative count. Zero and negative counts pass through, so callers that need at least 1
    // must see to it themselves.
    return int16_t(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}
// Zero lays the tiles out in a row and any other value in a column, so -5 ends up as a row and 300
// as a column (255).
uint8_t ToOrient(int Value) { return uint8_t(std::clamp(Value, 0, 255)); }

// A strip length: never negative (a gap at or below minus the picture size leaves no strip) and
// within the int range.
int StripLength(int64_t Tile, int64_t Spacing, int64_t Count)
{
    // Each tile brings its gap along, the last one too: a 50 pixel tile with spacing 10, three
    // times, gives 180 and not 170. With spacing -60 the product is -30, which is held at 0. The
    // 64-bit operands keep the sum and product from overflowing.
    const int64_t n = (Tile + Spacing) * Count;
    return int(std::clamp<int64_t>(n, 0, std::numeric_limits<int>::max()));
}

} // namespace

TXQObjDraw::TXQObjDraw()
{
    FStyle = DrawStyle;
    FDibStyle = 0;
}

std::unique_ptr<TXQObjBase> TXQObjDraw::NewInstance() const { return std::make_unique<TXQObjDraw>(); }

void TXQObjDraw::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the object keeps its own kind whatever the source was.
    FStyle = DrawStyle;
    const auto* src = dynamic_cast<const TXQObjDraw*>(AObj);
    // A source of another kind shares just the base fields, so the picture settings here keep
    // their values.
    if (!src || src == this) return;
    FAutoDie = src->FAutoDie;
    FRepeat = src->FRepeat;
    FRepSpace = src->FRepSpace;
    FOrient = src->FOrient;
    FCollideRect = src->FCollideRect;
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjDraw::SetRepeatTime(int Value)
{
    // Counts below 1 are raised to 1 here. A single picture then takes its full size again, which
    // drops any earlier crop, while two or more take the strip size. Without a picture the size is
    // left as it is.
    FRepeat = ToRepeat(std::max(Value, 1));
    if (FRepeat < 2) {
        if (FDib) {
            FWidth = FDib->Width();
            FHeight = FDib->Height();
        }
    } else {
        UpdateTileSize();
    }
}

void TXQObjDraw::SetOrientation(int Value)
{
    const uint8_t v = ToOrient(Value);
    if (v == FOrient) return;
    FOrient = v;
    if (FRepeat > 1) UpdateTileSize();
}

void TXQObjDraw::UpdateTileSize()
{
    // The size depends on the picture, so the old one stays until a picture is present; Draw calls
    // this again for every repeated drawing.
    if (!FDib) return;
    // SetPropText can store zero or a negative count, which would otherwise give an empty strip.
    if (FRepeat < 1) FRepeat = 1;
    const int w = FDib->Width(), h = FDib->Height();
    if (FOrient == 0) {
        FWidth = StripLength(w, FRepSpace, FRepeat);
        FHeight = h;
    } else {
        FWidth = w;
        FHeight = StripLength(h, FRepSpace, FRepeat);
    }
}

void TXQObjDraw::ReleaseResource()
{
    // The picture is offered back to the scene just while the scene is playing; in design mode it
    // is kept even with AutoDie on.
    if (FAutoDie && FDib && FParent && !FParent->Designing) FParent->TryRemoveDib(FID, this);
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjDraw::GetPropText()
{
    // The keys written below must match those compared in SetPropText, or a saved setting is lost
    // on reading.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("AutoDie", PropBoolToText(FAutoDie));
    line("Repeat", QString::number(FRepeat));
    line("Spacing", QString::number(FRepSpace));
    line("Orient", QString::number(FOrient));
    line("MarginLeft", QString::number(FCollideRect.left()));
    line("MarginTop", QString::number(FCollideRect.top()));
    line("MarginRight", QString::number(FCollideRect.right()));
    line("MarginBottom", QString::number(FCollideRect.bottom()));
    return out;
}

void TXQObjDraw::SetPropText(const QString& Key, const QString& Value)
{
    // Straight into the fields: the size is not brought up to date while a record is read.
    if (Key == u"AutoDie")
        FAutoDie = PropTextToBool(Value);
    else if (Key == u"Repeat")
        FRepeat = ToRepeat(PropTextToInt(Value, 1));
    else if (Key == u"Spacing")
        FRepSpace = PropTextToInt(Value, 1);
    else if (Key == u"Orient")
        FOrient = ToOrient(PropTextToInt(Value, 10));
    else if (Key == u"MarginLeft")
        FCollideRect.setLeft(PropTextToInt(Value, 0));
    else if (Key == u"MarginTop")
        FCollideRect.setTop(PropTextToInt(Value, 0));
    else if (Key == u"MarginRight")
        FCollideRect.setRight(PropTextToInt(Value, 0));
    else if (Key == u"MarginBottom")
        FCollideRect.setBottom(PropTextToInt(Value, 0));
    else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjDraw::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnAutoDie: FAutoDie = IValue != 0; break;
    // Repeat, orientation and spacing go through their setters because they affect the object's
    // size; the margins are stored directly, as CollidedRect reads them on demand.
    case pnRepeat: SetRepeatTime(RoundInt(IValue)); break;
    case pnOrientation: SetOrientation(RoundInt(IValue)); break;
    case pnSpacing: SetSpacing(RoundInt(IValue)); break;
    case pnMarginLeft: FCollideRect.setLeft(RoundInt(IValue)); break;
    case pnMarginTop: FCollideRect.setTop(RoundInt(IValue)); break;
    case pnMarginRight: FCollideRect.setRight(RoundInt(IValue)); break;
    case pnMarginBottom: FCollideRect.setBottom(RoundInt(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjDraw::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    double v = 0;
    switch (pn) {
    case pnAutoDie: v = FAutoDie ? 1 : 0; break;
    case pnRepeat: v = FRepeat; break;
    case pnOrientation: v = FOrient; break;
    case pnSpacing: v = FRepSpace; break;
    case pnMarginLeft: v = FCollideRect.left(); break;
    case pnMarginTop: v = FCollideRect.top(); break;
    case pnMarginRight: v = FCollideRect.right(); break;
    case pnMarginBottom: v = FCollideRect.bottom(); break;
    // Ids not handled here leave at once with the base class's own value kind, so the numeric
    // result below applies to this class's properties alone.
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjDraw::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnAutoDie, pnRepeat, pnSpacing, pnOrientation, pnMarginLeft, pnMarginTop,
                        pnMarginRight, pnMarginBottom})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Play cycle and drawing

void TXQObjDraw::Action(TXQDibContext* /*ADib*/)
{
    if (FParentSetPos) {
        // The flag holds for one frame: clearing it lets the path resume at the next Action, and
        // returning keeps the path from moving the object off the place its parent gave it.
        FParentSetPos = false; // the parent object placed it this frame
        return;
    }
    if (FPathMoving) PathStep();
}

void TXQObjDraw::Draw(TXQDibContext* ADib)
{
    if (!FEnabled) return;
    // This test must stand before the Reload below; otherwise an object out of view would fetch
    // its picture again each frame just to hand it back.
    if (FAutoDie && FParent && !FParent->Designing
        && !ObjRect().intersects(QRectF(0, 0, FParent->ViewWidth(), FParent->ViewHeight()))) {
        ReleaseResource();
        return;
    }
    if (!FDib && FParent) FDib = FParent->Reload(FID); // handed back earlier, or never assigned
    if (!FDib || FDib->IsEmpty()) return;

    const int w = FDib->Width(), h = FDib->Height();
    // An origin past the last pixel leaves nothing to show: at width 64, 63 still draws and 64
    // does not. Negative origins are pulled to 0 afterwards.
    if (FOriginX > w - 1 || FOriginY > h - 1) return;
    FOriginX = std::max(FOriginX, 0);
    FOriginY = std::max(FOriginY, 0);

    if (FRepeat < 2) {
        // Only ever smaller: a smaller size crops the picture.
        FWidth = std::min(FWidth, w);
        FHeight = std::min(FHeight, h);
        DrawImage(ADib);
        return;
    }
    // Recomputed at each drawing, since property text changes the fields without touching the size
    // and a reloaded picture may differ from the last.
    UpdateTileSize();
    float x = Fx, y = Fy;
    // Tiles start one picture plus one gap apart: at x 100, width 50 and spacing 10 they lie at
    // 100, 160 and 220. A negative spacing makes them overlap, later ones drawn over earlier ones.
    for (int i = 0; i < FRepeat; ++i) {
        DrawTileAt(ADib, x, y);
        if (FOrient == 0)
            x += float(int64_t(w) + FRepSpace);
        else
            y += float(int64_t(h) + FRepSpace);
    }
}

// Draws one copy at the object's position, whatever Repeat says.
void TXQObjDraw::DrawOriginDib(TXQDibContext* ADib) { DrawTileAt(ADib, Fx, Fy); }

void TXQObjDraw::DrawTileAt(TXQDibContext* ADib, float X, float Y)
{
    if (!ADib || !FDib || FDib->IsEmpty()) return;
    const QSizeF size(FDib->Width(), FDib->Height());
    // Tiles wholly outside the target are skipped one by one, so a long strip costs drawing time
    // just for its visible part.
    if (!QRectF(QPointF(X, Y), size).intersects(QRectF(0, 0, ADib->Width(), ADib->Height()))) return;
    // A negative FTrans is raised to 0 before the unsigned cast, which would turn -1 into 65535.
    ADib->DrawDib(FDib, QPointF(X, Y), QPointF(FOriginX, FOriginY), size, QPointF(FFlipX, FFlipY),
                  uint16_t(std::max<int16_t>(FTrans, 0)));
}

// ---------------------------------------------------------------------------------------------
// Geometry and hit tests

QRectF TXQObjDraw::CollidedRect() const
{
    // FCollideRect holds four distances inward from the edges, not a rectangle. With Fx 10, width
    // 100, left margin 5 and right margin 20, the result spans x 15 to 90. Negative margins widen
    // it.
    return QRectF(QPointF(Fx + FCollideRect.left(), Fy + FCollideRect.top()),
                  QPointF(Fx + FWidth - FCollideRect.right(), Fy + FHeight - FCollideRect.bottom()));
}

bool TXQObjDraw::PtInObject(float X, float Y)
{
    // Turns the point into one relative to the object's top left corner, as IsSolidAt expects; the
    // subtraction is done in double to keep precision.
    return IsSolidAt(float(double(X) - Fx), float(double(Y) - Fy));
}

bool TXQObjDraw::IsSolidAt(float X, float Y)
{
    // An object whose picture is absent is never hit, even inside its rectangle.
    if (!FDib) return false;
    // Written as a negated condition so that NaN coordinates are refused too, before they reach
    // the rounding.
    if (!(X >= 0 && X < FWidth && Y >= 0 && Y < FHeight)) return false;
    int x = RoundInt(X), y = RoundInt(Y);
    // Into the tile under the point. A period of zero or less (the gap swallows the picture)
    // leaves the point where it is.
    if (FOrient == 0) {
        // With width 50 and spacing 10 the period is 60: x 130 maps to 10 in the third tile, while
        // x 175 maps to 55, which lies in the gap after it.
        const int64_t period = int64_t(FDib->Width()) + FRepSpace;
        if (period > 0) x = int(x % period);
    } else {
        const int64_t period = int64_t(FDib->Height()) + FRepSpace;
        if (period > 0) y = int(y % period);
    }
    QPoint des;
    if (!FDib->PosInFrame(QPoint(x, y), -1, 0, false, FFlipX, FFlipY, des)) return false;
    // Any alpha above zero counts as solid, however faint; the object's own FTrans plays no part.
    return FDib->AlphaAt(des.x(), des.y()) != 0;
}

// ---------------------------------------------------------------------------------------------

void RegisterDrawObject()
{
    // Registers the same DrawStyle that the constructor and CopyFrom store in FStyle; the three
    // must agree.
    RegisterSceneObjectKind(TXQObjDraw::DrawStyle, SceneObjectKindOf<TXQObjDraw>("TXQObjDraw", true));
}

} // namespace pimoli
