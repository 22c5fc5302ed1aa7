// The zoomer object (module Talvo.Zoomer, scene type 60): shows nothing; while it is active its
// scene is zoomed by its factor about the zoomer's position.
#pragma once

#include "scene/ObjBase.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

// Property text, after the base lines:
//   key    value                 read when not well-formed
//   Zoom   number, two decimals  1 (a stored value below 1 is kept; the scene raises it to 1)
// Nothing is appended after the base record. Script property 407 is the factor. A zoomer read
// from a scene, and a copy, are inactive whatever the stored state: a script switches them on.
class TXQObjZoomer : public TXQObjBase {
public:
    static constexpr uint8_t ZoomerStyle = 60;

    TXQObjZoomer(); // Create: inactive, no picture, factor 1

    float Zoom() const { return FZoom; }
    void SetZoom(float Value); // below 1 becomes 1; an active zoomer zooms its scene at once
    // An active zoomer's scene zooms about the zoomer's position (in the content in design mode).
    void UpdateZoomCenter();

    // ---- overrides ----
    void Moved(float OldX, float OldY, float NewX, float NewY) override;
    // Runs on every call, also when the value does not change: the scene follows the zoomer.
    void SetActive(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;

private:
    float FZoom = 1.0f;
};

void RegisterZoomerObject();

} // namespace pimoli
