// The particle emitter: births, ageing and fading of its clones, the free-place search, and the
// stored and scripted forms.
#include "objects/effects/Particle.h"

#include "core/GeneralTypes.h"
#include "scene/Scene.h"
#include "scripting/FormulaRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pimoli {

namespace {

// Lets clones of named model objects appear at random places in a region and removes them when
// their time is up. Action ages the living clones first and then counts down to the next birth, so
// a newborn is not aged in its birth frame. The scene creates and deletes the clones; FObjs just
// holds pointers to them, which the deletion notice set in GiveBirth takes out again. That notice
// must be detached or find FLife expired before the emitter's memory is gone. GiveBirth makes the
// newborn the scene's current object, the one FreePlace searches a place for.
enum : uint16_t {
    pnMaximum = 90, pnInterval = 91, pnLifeTime = 233, pnFaded = 234, pnGetObjX = 408, pnGetObjY = 409,
};

int16_t ToInt16(int Value)
{
    // Limits the value first, as narrowing 40000 directly would give -25536.
    return int16_t(std::clamp<int>(Value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

TXQObjParticle::TXQObjParticle() : TXQEffectMover(QRectF(0, 0, 640, 400))
{
    FStyle = ParticleStyle;
    FID = -1;
    macroUserName = QStringLiteral("OnBorn");
}

// The clones may already be gone (the scene frees all its objects at once without notices); their
// notices see the emitter gone through FLife.
TXQObjParticle::~TXQObjParticle() = default;

std::unique_ptr<TXQObjBase> TXQObjParticle::NewInstance() const { return std::make_unique<TXQObjParticle>(); }

void TXQObjParticle::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the emitter keeps its own type and event name whatever
    // kind of object it was copied from.
    FStyle = ParticleStyle;
    macroUserName = QStringLiteral("OnBorn");
    const auto* src = dynamic_cast<const TXQObjParticle*>(AObj);
    if (!src || src == this) return;
    FObjNames = src->FObjNames;
    FInterval = src->FInterval;
    FMax = src->FMax;
    FRegion = src->FRegion;
    FLifeTime = src->FLifeTime;
    FFade = src->FFade;
    // The source's clones and countdown stay with the source; the copy waits a whole interval.
    FCount = FInterval;
}

void TXQObjParticle::SetInterval(int Value) { FInterval = Value <= 0 ? int16_t(1) : ToInt16(Value); }
// At least 2 through this setter; SetPropText stores smaller numbers as they are, and 0 then stops
// all births.
void TXQObjParticle::SetMaximum(int Value) { FMax = Value < 2 ? int16_t(2) : ToInt16(Value); }
// Zero is allowed and means no ageing: Action skips AgeClones, so clones neither fade nor expire.
void TXQObjParticle::SetLifeTime(int Value) { FLifeTime = Value < 0 ? int16_t(0) : ToInt16(Value); }

// ---------------------------------------------------------------------------------------------
// Clones

void TXQObjParticle::ReleaseClones()
{
    // A clone may outlive the emitter; its deletion notice must not reach a freed emitter.
    for (TXQObjBase* clone : FObjs) clone->SetOnDeleted(nullptr);
    // Forgets the clones without deleting them; they stay in the scene. ClearAll is the one that
    // deletes.
    FObjs.Clear();
}

void TXQObjParticle::ClearAll()
{
    if (!FParent) return;
    // The list is not emptied here. Each clone leaves it through its own deletion notice.
    for (TXQObjBase* clone : FObjs) FParent->DeleteThis(clone);
}

void TXQObjParticle::SetActive(bool Value)
{
    const bool wasActive = FActive;
    TXQObjBase::SetActive(Value);
    // Compared with the earlier state, so setting an active emitter active again leaves its clones
    // alone. Just the change from off to on clears them.
    if (FActive && !wasActive) ClearAll();
}

void TXQObjParticle::SetVisible(bool Value)
{
    TXQObjBase::SetVisible(Value);
    // A clone's show or hide macro may delete it; walk a snapshot.
    const std::vector<TXQObjBase*> clones(FObjs.begin(), FObjs.end());
    for (TXQObjBase* clone : clones)
        if (FObjs.Contains(clone)) clone->SetVisible(Value);
}

// Needs a parent, which Action has checked. A clone's InternalData holds the frames it has left:
// born with 5, it counts 4, 3, 2, 1, 0 and is deleted on the fifth pass.
void TXQObjParticle::AgeClones()
{
    for (TXQObjBase* clone : FObjs) {
        const int left = clone->InternalData() - 1;
        clone->SetInternalData(left);
        // Ties the opacity to the remaining frames, ten for each: 3 left gives 30. The lower bound
        // stops a negative count from producing a negative value.
        if (FFade && left < FadeFrames) clone->SetTransparent(std::max(left, 0) * 10);
        if (left <= 0) FParent->DeleteThis(clone);
    }
}

void TXQObjParticle::GiveBirth()
{
    // The list must not be empty, which Action ensures. If the chosen name has no object in the
    // scene, this birth is dropped and Action still waits a full interval before the next attempt.
    TXQObjBase* model = FParent->GetObjectName(FObjNames[Random(int(FObjNames.size()))]);
    if (!model) return;
    TXQObjBase* clone = FParent->NewFrom(model);
    if (!clone) return;
    clone->SetObjName(model->ObjName() + QStringLiteral("_particle"));
    // Holds the emitter's life token weakly. Once the emitter is gone the lock fails and the
    // notice ends without touching it.
    clone->SetOnDeleted([this, life = std::weak_ptr<int>(FLife)](TObject* Sender) {
        if (life.lock()) FObjs.Remove(static_cast<TXQObjBase*>(Sender));
    });
    // Places the top left corner inside the region, so the clone's body may reach past the right
    // or bottom edge.
    clone->Fx = float(FRegion.left() + Random() * RoundInt(FRegion.width()));
    clone->Fy = float(FRegion.top() + Random() * RoundInt(FRegion.height()));
    clone->SetVisible(true);
    clone->SetActive(true);
    clone->SetInternalData(FLifeTime);
    // Listed before the macro runs, so a clone deleted by its own birth macro is properly taken
    // out of the list.
    FObjs.Add(clone);
    if (macroOnUser) {
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
        FParent->CurrentObj = clone;
        RunEventMacro(macroOnUser.get(), 10);
    }
}

void TXQObjParticle::Action(TXQDibContext* /*ADib*/)
{
    if (FObjNames.isEmpty() || !FParent || !FActive || !FEnabled) return;
    if (FLifeTime > 0) AgeClones();
    // Held, not wrapped; a stored interval of 0 or less gives a birth attempt every frame.
    FCount = int16_t(std::max(FCount - 1, -32768));
    // With an interval of 3 the counter runs 2, 1, 0 and the third frame attempts a birth.
    if (FCount > 0) return;
    if (FObjs.Count() < FMax) GiveBirth();
    // Restarts even when the maximum was reached, so a place that becomes free waits for the end
    // of the running interval.
    FCount = FInterval;
}

void TXQObjParticle::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // The first birth comes after one whole interval, not on the first frame.
    FCount = FInterval;
    ReleaseClones();
}

// Searches one axis for a strip that no other clone touches. The strip is as thick as the current
// object and spans the whole scene the other way, so a clone blocks it however far off it lies.
// With a height of 20 at y 100 the strip covers 100 to 120: a clone starting at 110 blocks it, one
// starting at 120 does not.
int TXQObjParticle::FreePlace(bool Vertical) const
{
    const double from = Vertical ? FRegion.top() : FRegion.left();
    const double to = Vertical ? FRegion.bottom() : FRegion.right();
    const int span = RoundInt(Vertical ? FRegion.height() : FRegion.width());
    const TXQObjBase* c = FParent ? FParent->CurrentObj : nullptr;
    // With no current object there is no size to test, so a plain random place is returned.
    if (!c) return RoundInt(from + Random() * span);
    const double across = Vertical ? FParent->Width() : FParent->Height();
    auto band = [&](double At) {
        return Vertical ? QRectF(0, At, across, c->Height()) : QRectF(At, 0, c->Width(), across);
    };
    auto blocked = [&](double At) {
        // A start position outside the region counts as blocked, which forces a draw.
        if (At < from || At > to) return true;
        const QRectF b = band(At);
        return std::any_of(FObjs.begin(), FObjs.end(),
                           [&](const TXQObjBase* o) { return o != c && b.intersects(o->ObjRect()); });
    };
    // Begins with the present position, so an object that already stands free stays there.
    double at = Vertical ? c->YPos() : c->XPos();
    // A full region has no free place: after a bounded number of draws the last one stands.
    for (int tries = 0; tries < FreePlaceTries && blocked(at); ++tries) at = from + Random() * span;
    return RoundInt(at);
}

// ---------------------------------------------------------------------------------------------
// Stored and scripted forms

QString TXQObjParticle::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "ObjNames", StringsToEscText(FObjNames));
    AddPropLine(out, "Max", QString::number(FMax));
    AddPropLine(out, "Interval", QString::number(FInterval));
    AddPropLine(out, "LifeTime", QString::number(FLifeTime));
    AppendRegionLine(out);
    AddPropLine(out, "Fade", PropBoolToText(FFade));
    return out;
}

void TXQObjParticle::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"ObjNames") {
        // Emptied first, so the names read replace the earlier ones.
        FObjNames.clear();
        EscTextToStrings(Value, FObjNames);
    } else if (Key == u"Max") {
        FMax = ToInt16(PropTextToInt(Value, 0));
    } else if (Key == u"Interval") {
        // Stored without SetInterval's lower bound; text that is not a number gives 0.
        FInterval = ToInt16(PropTextToInt(Value, 0));
    } else if (Key == u"LifeTime") {
        FLifeTime = ToInt16(PropTextToInt(Value, 0));
    } else if (Key == u"Region") {
        FRegion = PropTextToRectSides(Value);
    } else if (Key == u"Fade") {
        FFade = PropTextToBool(Value);
    } else {
        TXQObjBase::SetPropText(Key, Value);
    }
}

void TXQObjParticle::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnMaximum: SetMaximum(RoundInt(IValue)); break;
    case pnInterval: SetInterval(RoundInt(IValue)); break;
    case pnFaded: FFade = IValue != 0; break;
    case pnLifeTime: SetLifeTime(RoundInt(IValue)); break;
    case pnGetObjX:
    // Caught here so that a write to these ids is dropped and does not reach the base class.
    case pnGetObjY: break; // read only
    default:
        if (!SetEffectRegionValue(FRegion, pn, IValue)) TXQObjBase::SetValue(pn, IValue, SValue, ObjValue);
        break;
    }
}

uint8_t TXQObjParticle::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnMaximum: Value = FMax; break;
    case pnInterval: Value = FInterval; break;
    case pnFaded: Value = FFade ? 1 : 0; break;
    case pnLifeTime: Value = FLifeTime; break;
    // Worked out at each read, with no stored value behind it, so two reads may give different
    // places.
    case pnGetObjX: Value = FreeX(); break;
    case pnGetObjY: Value = FreeY(); break;
    default:
        if (!GetEffectRegionValue(FRegion, pn, Value)) return TXQObjBase::GetValue(pn, Value, SValue, retObj);
        break;
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjParticle::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // The casts give the list one element type. The ids come from different declarations, and a
    // braced list of mixed types could not be looped over.
    for (uint16_t id : {uint16_t(effectprop::pnRegionLeft), uint16_t(effectprop::pnRegionTop),
                        uint16_t(effectprop::pnRegionRight), uint16_t(effectprop::pnRegionBottom), uint16_t(pnMaximum),
                        uint16_t(pnInterval), uint16_t(pnFaded), uint16_t(pnLifeTime), uint16_t(pnGetObjX),
                        uint16_t(pnGetObjY)})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------

void RegisterParticleObject()
{
    RegisterSceneObjectKind(TXQObjParticle::ParticleStyle,
                            SceneObjectKindOf<TXQObjParticle>("TXQObjParticle", false));
}

} // namespace pimoli
