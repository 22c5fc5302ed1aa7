// The moving button (module Talvo.ButtonEx, scene type 27): a button that also moves like a
// sprite, freely inside a region, to given or random targets, and along walked paths.
#pragma once

#include "objects/motion/Button.h"
#include "objects/motion/SpriteMotion.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Stored as the button's record; its property text goes on after the button's lines with, in this
// order: DX, DY, Region, Flip, EnableFlipX, EnableFlipY, UpDown (a second time, the same value),
// AutoMove, AutoRotate, Step, Turbulent, Freq, Amplify (see SpriteMotion.h).
//
// A moving button moves in every logic step, except while it is held down or turning; a path walk
// takes two points a step (one in the button's own step, one in the move).
class TXQObjButtonEx : public TXQMotion<TXQObjButton>, public IXQMoveToKind, public IXQPathToKind {
public:
    static constexpr uint8_t ButtonExStyle = 27;

    TXQObjButtonEx(); // Create: the button's, then type 27 and region (0, 0, 0, 0)

    void MoveTo(float X, float Y) override { TXQMotion::MoveTo(X, Y); }
    void PathTo(float X, float Y) override { TXQMotion::PathTo(X, Y); }

    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void BeforePlay() override;
    void Action(TXQDibContext* ADib) override;
    void SetActive(bool Value) override;
};

// The registration line of the scene's kind list: type byte 27, which receives its picture.
void RegisterButtonExObject();

} // namespace pimoli
