// The key control object (module Talvo.KeyControl, scene type 61): an on-screen key pad, a picture
// with rectangular key regions. Pressing or dragging over a region holds one of the scene keys 1 to
// 5 down, so that a touch screen drives the same key macros as a keyboard.
#pragma once

#include "scene/ObjBase.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

// One key region: a rectangle in object pixels (relative to the object's top-left corner) and the
// key id it presses.
struct TKeyRegionInfo {
    QRect kriRect;   // left, top, right, bottom as stored; right and bottom lie outside
    int kriKey = 0;

    bool Contains(QPoint Pt) const;
    // "left,top,right,bottom" TAB key.
    QString ToString() const;
};

// Property text, after the base lines, one line per region in list order:
//   key      value                                 read when not well-formed
//   Region   left,top,right,bottom TAB key id      missing parts 0; an empty value adds nothing
// Nothing is appended after the base record; no script properties of its own.
//
// States: idle (current 0, next 0), press pending (next = current != 0), holding (current != 0,
// next 0). A key goes down at the control's next logic step and up at once in the input event.
class TXQObjKeyControl : public TXQObjBase {
public:
    static constexpr uint8_t KeyControlStyle = 61;

    TXQObjKeyControl(); // Create: no regions, no key, takes clicks
    ~TXQObjKeyControl() override;

    const std::vector<TKeyRegionInfo>& Regions() const { return FRegions; }
    void AddRegion(const QRect& Rect, int Key) { FRegions.push_back({Rect, Key}); }
    int CurrentKey() const { return FCurrentKey; }
    int NextKey() const { return FNextKey; }

    // ---- overrides ----
    void SetVisible(bool Value) override;
    void BeforeFree() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;

private:
    // The scene whose keys this control holds: a sub scene ignores keys 1 to 5 in its own key
    // step, so a control there holds the main scene's.
    TXQScene* TargetScene() const;
    void PressKey(int Key, bool Down) const;
    void SetCurrentKey(int Key);
    void SelectRegionAt(float X, float Y);

    std::vector<TKeyRegionInfo> FRegions;
    int FCurrentKey = 0;
    int FNextKey = 0;
};

void RegisterKeyControlObject();

} // namespace pimoli
