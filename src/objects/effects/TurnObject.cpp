// The shared settings and hit tests of the rotation and scale-rotate objects.
#include "objects/effects/TurnObject.h"

#include "core/GeneralTypes.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"

#include <QPoint>

namespace pimoli {

namespace {

// Ids matched by SetTurnValue and GetTurnValue; an id added to one needs a case in the other, or
// it can be written but not read back.
enum : uint16_t {
    pnMinAngle = 214, pnMaxAngle = 215, pnRocking = 218, pnCenterX = 355, pnCenterY = 356, pnTransChilds = 411,
};

} // namespace

// The centre is stored first because the children's centres and the bounds are both worked out
// after it has changed.
void TXQTurnObject::SetCenterX(float Value)
{
    FCenterPos.setX(Value);
    if (FTransformChildren) UpdateChildCenters();
    UpdateLocalRect();
}

void TXQTurnObject::SetCenterY(float Value)
{
    FCenterPos.setY(Value);
    if (FTransformChildren) UpdateChildCenters();
    UpdateLocalRect();
}

// The result can still be null, when there is no parent or the reload finds no picture, so a
// caller has to test it.
TDibObject* TXQTurnObject::EnsurePicture()
{
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    return FDib;
}

// Works on the picture already held and does not reload one, so an object without a picture is
// missed at any point.
bool TXQTurnObject::PtInObject(float X, float Y)
{
    if (!FDib) return false;
    const QPointF local = AbsolutePoint(X, Y);
    // Rounding comes before the range test: with a width of 100, a local x of 99.4 becomes 99 and
    // counts as inside, while 99.6 becomes 100 and is outside.
    const int x = RoundInt(local.x()), y = RoundInt(local.y());
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return false;
    QPoint des;
    if (!FDib->PosInFrame(QPoint(x, y), -1, 0, false, 1, 1, des)) return false;
    return FDib->AlphaAt(des.x(), des.y()) != 0;
}

// The sum is formed in double and narrowed once, which keeps precision when the position is large.
bool TXQTurnObject::IsSolidAt(float X, float Y) { return PtInObject(float(double(X) + Fx), float(double(Y) + Fy)); }

// Values go straight into the fields, without the child and bounds updates of SetCenterX and
// SetCenterY. The result tells the caller whether the key was used up here.
bool TXQTurnObject::ReadTurnKey(const QString& Key, const QString& Value)
{
    if (Key == u"CenterX")
        FCenterPos.setX(PropTextToFloat(Value, 0.5));
    else if (Key == u"CenterY")
        FCenterPos.setY(PropTextToFloat(Value, 0.5));
    else if (Key == u"Rocking")
        FRocking = PropTextToBool(Value);
    else if (Key == u"MinAngle")
        FMinAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"MaxAngle")
        FMaxAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"TransChilds")
        FTransformChildren = PropTextToBool(Value);
    else
        return false;
    return true;
}

// The centre goes through its setters so that children and bounds follow; the other settings are
// plain stores. Switching pnTransChilds on does not move the children by itself.
bool TXQTurnObject::SetTurnValue(uint16_t pn, double Value)
{
    switch (pn) {
    case pnMinAngle: FMinAngle = float(Value); break;
    case pnMaxAngle: FMaxAngle = float(Value); break;
    case pnRocking: FRocking = Value != 0; break;
    case pnCenterX: SetCenterX(float(Value)); break;
    case pnCenterY: SetCenterY(float(Value)); break;
    case pnTransChilds: FTransformChildren = Value != 0; break;
    default: return false;
    }
    return true;
}

// Value is left untouched when the id is not one of these, so the caller can pass the same
// variable on to another reader.
bool TXQTurnObject::GetTurnValue(uint16_t pn, double& Value) const
{
    switch (pn) {
    case pnMinAngle: Value = FMinAngle; break;
    case pnMaxAngle: Value = FMaxAngle; break;
    case pnRocking: Value = FRocking ? 1 : 0; break;
    case pnCenterX: Value = FCenterPos.x(); break;
    case pnCenterY: Value = FCenterPos.y(); break;
    case pnTransChilds: Value = FTransformChildren ? 1 : 0; break;
    default: return false;
    }
    return true;
}

// Src must not be null. The fields are copied directly, so this step itself neither moves children
// nor refreshes the bounds.
void TXQTurnObject::CopyTurnFrom(const TXQTurnObject* Src)
{
    CopyMoveFrom(Src);
    FCenterPos = Src->FCenterPos;
    FRocking = Src->FRocking;
    FMinAngle = Src->FMinAngle;
    FMaxAngle = Src->FMaxAngle;
    FTransformChildren = Src->FTransformChildren;
}

} // namespace pimoli
