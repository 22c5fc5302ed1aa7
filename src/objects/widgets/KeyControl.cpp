// The key control object: key regions, their property text and the press and release of scene keys.
#include "objects/widgets/KeyControl.h"

#include "core/GeneralTypes.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

namespace pimoli {

namespace {

// The keys a key pad may hold: Left, Right, Up, Down and Space.
bool PadKey(int Key) { return Key >= 1 && Key <= 5; }

} // namespace

bool TKeyRegionInfo::Contains(QPoint Pt) const
{
    // Compared as stored (right and bottom excluded): a region whose right or bottom is not past
    // its left or top contains nothing.
    const qint64 right = qint64(kriRect.right()) + 1, bottom = qint64(kriRect.bottom()) + 1;
    return Pt.x() >= kriRect.left() && Pt.x() < right && Pt.y() >= kriRect.top() && Pt.y() < bottom;
}

QString TKeyRegionInfo::ToString() const
{
    return RectToPropText(kriRect) + QLatin1Char('\t') + QString::number(kriKey);
}

TXQObjKeyControl::TXQObjKeyControl()
{
    FStyle = KeyControlStyle;
    FIgnoreClick = false;
}

// Freed with its scene's objects (the scene emptied, a sub scene cleared): the key it holds in the
// target scene goes up. Its scene, and a sub scene's main scene, outlive the objects they free.
TXQObjKeyControl::~TXQObjKeyControl() { PressKey(FCurrentKey, false); }

std::unique_ptr<TXQObjBase> TXQObjKeyControl::NewInstance() const { return std::make_unique<TXQObjKeyControl>(); }

void TXQObjKeyControl::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = KeyControlStyle;
    if (const auto* src = dynamic_cast<const TXQObjKeyControl*>(AObj); src && src != this) FRegions = src->FRegions;
    FCurrentKey = 0;
    FNextKey = 0;
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjKeyControl::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    for (const TKeyRegionInfo& r : FRegions) AddPropLine(out, "Region", r.ToString());
    return out;
}

void TXQObjKeyControl::SetPropText(const QString& Key, const QString& Value)
{
    if (Key != u"Region") {
        TXQObjBase::SetPropText(Key, Value);
        return;
    }
    if (Value.isEmpty()) return;
    const qsizetype tab = Value.indexOf(QLatin1Char('\t'));
    TKeyRegionInfo region;
    region.kriRect = PropTextToRect(tab < 0 ? Value : Value.left(tab));
    if (tab >= 0) region.kriKey = PropTextToInt(Value.mid(tab + 1), 0);
    FRegions.push_back(region);
}

// ---------------------------------------------------------------------------------------------
// Keys

TXQScene* TXQObjKeyControl::TargetScene() const
{
    if (FParent && FParent->ThisIsSubScene && FParent->MainScene) return FParent->MainScene;
    return FParent;
}

void TXQObjKeyControl::PressKey(int Key, bool Down) const
{
    if (!PadKey(Key)) return;
    if (TXQScene* scene = TargetScene()) scene->SetKeyState(Key, Down);
}

void TXQObjKeyControl::SetCurrentKey(int Key)
{
    if (Key == FCurrentKey) return;
    PressKey(FCurrentKey, false);
    FCurrentKey = Key;
    FNextKey = Key;
}

void TXQObjKeyControl::SelectRegionAt(float X, float Y)
{
    const QPoint local(RoundInt(double(X) - Fx), RoundInt(double(Y) - Fy));
    for (const TKeyRegionInfo& r : FRegions) {
        if (!r.Contains(local)) continue;
        SetCurrentKey(r.kriKey);
        return;
    }
    // Over a gap between regions the key held so far stays down.
}

void TXQObjKeyControl::Action(TXQDibContext* ADib)
{
    TXQObjBase::Action(ADib);
    if (FNextKey == 0) return;
    PressKey(FNextKey, true);
    FNextKey = 0;
}

void TXQObjKeyControl::SetVisible(bool Value)
{
    if (FEnabled && !Value) SetCurrentKey(0);
    TXQObjBase::SetVisible(Value);
}

// A control buried while it holds a key lets go of it at once, before the key step of the scene
// it holds it in can see it again.
void TXQObjKeyControl::BeforeFree()
{
    SetCurrentKey(0);
    FNextKey = 0;
    TXQObjBase::BeforeFree();
}

// ---------------------------------------------------------------------------------------------
// Drawing and input

void TXQObjKeyControl::Draw(TXQDibContext* ADib)
{
    if (!FEnabled) return;
    if (!FDib && FParent) FDib = FParent->Reload(FID);
    if (FDib && !FDib->IsEmpty()) TXQObjBase::Draw(ADib);
}

void TXQObjKeyControl::BeforePlay()
{
    TXQObjBase::BeforePlay();
    FIgnoreClick = false;
}

bool TXQObjKeyControl::PtInObject(float X, float Y)
{
    const int x = RoundInt(double(X) - Fx), y = RoundInt(double(Y) - Fy);
    return x >= 0 && y >= 0 && x < FWidth && y < FHeight;
}

bool TXQObjKeyControl::IsSolidAt(float X, float Y) { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }

bool TXQObjKeyControl::MouseMove(float X, float Y)
{
    const bool result = TXQObjBase::MouseMove(X, Y);
    if (result && FLeftDown) SelectRegionAt(X, Y);
    return result;
}

bool TXQObjKeyControl::MouseDown(float X, float Y)
{
    if (!FEnabled || !FActive) return false;
    const bool result = TXQObjBase::MouseDown(X, Y);
    if (result) SelectRegionAt(X, Y);
    return result;
}

bool TXQObjKeyControl::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    // Every key goes up on release, wherever it happens.
    SetCurrentKey(0);
    return TXQObjBase::MouseUp(X, Y, info);
}

void RegisterKeyControlObject()
{
    RegisterSceneObjectKind(TXQObjKeyControl::KeyControlStyle,
                            SceneObjectKindOf<TXQObjKeyControl>("TXQObjKeyControl", true));
}

} // namespace pimoli
