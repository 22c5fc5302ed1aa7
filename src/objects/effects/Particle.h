// The particle emitter (module Talvo.Particle, scene type 32): an invisible object that every
// Interval frames clones one of its template objects (named in ObjNames) at a random point of its
// region, gives the clone LifeTime frames, fades it over its last ten and hands it back to the
// scene for deletion. After each birth its OnUser list ("OnBorn") runs with the newborn clone as
// the scene's current object; script values 408 and 409 find it a free place.
#pragma once

#include "objects/effects/EffectMotion.h"
#include "scene/SceneKinds.h"

#include <QStringList>
#include <cstdint>
#include <memory>

namespace pimoli {

class TXQDibContext;

// Stored as the base record; its property text goes on after the base lines with, in this order:
//   ObjNames   the template names, each followed by ESC (code 27)
//   Max        integer   0 when not a number; stored as read
//   Interval   integer   0 when not a number; stored as read
//   LifeTime   integer   0 when not a number; stored as read
//   Region     left,top,right,bottom (EffectMotion.h)
//   Fade       "1" / "0"
// The clones belong to the scene; the emitter only names the live ones. They are not its
// children: the scene's container walks never reach them through the emitter.
class TXQObjParticle : public TXQEffectMover<TXQObjBase>, public IXQParticleKind {
public:
    static constexpr uint8_t ParticleStyle = 32;
    // Frames over which a clone fades out at the end of its life.
    static constexpr int FadeFrames = 10;
    // Places a free-position search draws before it settles for the last one.
    static constexpr int FreePlaceTries = 64;

    TXQObjParticle(); // Create: type 32, no picture, a birth every 10 frames, at most 5 alive
    ~TXQObjParticle() override;

    const QStringList& ObjNames() const { return FObjNames; }
    void SetObjNames(const QStringList& Value) { FObjNames = Value; }
    const TXQObjList& LiveClones() const { return FObjs; }
    int16_t Interval() const { return FInterval; }
    void SetInterval(int Value); // 0 or less becomes 1
    int16_t Maximum() const { return FMax; }
    void SetMaximum(int Value); // below 2 becomes 2
    int16_t LifeTime() const { return FLifeTime; }
    void SetLifeTime(int Value); // negative becomes 0: clones live until deleted otherwise
    bool Faded() const { return FFade; }
    int16_t BirthCountdown() const { return FCount; }

    // Asks the scene to delete every live clone at its next logic step.
    void ClearAll() override;
    // A free place for the scene's current object: a column (x) or row (y) of the scene, inside
    // the region, that no other live clone overlaps.
    int FreeX() const { return FreePlace(false); }
    int FreeY() const { return FreePlace(true); }

    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetActive(bool Value) override;
    void SetVisible(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    void BeforePlay() override;
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }

private:
    void AgeClones();
    void GiveBirth();
    // Lets go of every live clone, their deletion notices included.
    void ReleaseClones();
    int FreePlace(bool Vertical) const;

    QStringList FObjNames;
    TXQObjList FObjs{false};
    // Lives as long as the emitter: a clone's deletion notice reaches the emitter only while it does,
    // so neither needs the other to be alive when the scene frees both.
    std::shared_ptr<int> FLife = std::make_shared<int>(0);
    int16_t FInterval = 10;
    int16_t FMax = 5;
    int16_t FLifeTime = 100;
    bool FFade = true;
    int16_t FCount = 10;
};

// The registration line of the scene's kind list: type byte 32, which has no picture.
void RegisterParticleObject();

} // namespace pimoli
