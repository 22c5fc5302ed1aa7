// The scene object base of every exercise kind: hosts one exercise model, copies its painting into
// an object-sized picture drawn rotated or skewed, maps points, pans and swipes the model, keeps a
// linked scroll bar in step, resolves fonts and runs the "Status" commands of scripts.
#pragma once

#include "core/GeneralTypes.h"
#include "exercises/models/ExerciseModel.h"
#include "exercises/models/WaveItems.h"
#include "scene/ObjBase.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TDibCanvas;
class TDibFont;
class TDibObject;
class TXQObjScrollbar;

// Script property ids of the exercise kinds.
namespace exerprop {
enum : uint16_t {
    pnFontName = 92, pnBold = 93, pnItalic = 94, pnSize = 96, pnUseDibFont = 98, pnAngle = 125,
    pnFontColor = 137, pnOrientation = 213, pnScrollbar = 240, pnEnableUpdate = 257, pnSkew = 271,
    pnSkewDistance = 272, pnStatus = 312, pnResultMark = 314, pnCanHint = 317, pnCanDone = 318,
};
} // namespace exerprop

// Property text after the base lines:
//   key         value                       read default (value that is not a number)
//   Fontname    font family or bitmap-font object name
//   Size        decimal                     10
//   Bold        "1" / "0"
//   Italic      "1" / "0"
//   FontColor   colour text
//   UseDibFont  "1" / "0" (the model's flag)
//   Scrollbar   the linked scroll bar's name
//   Angle       number, two decimals        0
//   Skew        "1" / "0"
//   Orient      decimal (1 vertical shear)  0
//   SkewDis     number, two decimals        0 (not clamped when read)
// No class data follows the base record.
//
// The base is never placed by itself (its CreateModel gives none). A kind overrides CreateModel
// and ends each of its constructors with InitModel(), which creates and binds the model.
class TXQObjExercise : public TXQObjBase {
public:
    TXQObjExercise();
    ~TXQObjExercise() override;

    // ---- overrides of the object base ----
    void Moved(float OldX, float OldY, float NewX, float NewY) override;
    void SizeChanged() override;
    void UpdateLocalRect() override;
    void SetVisible(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    bool ControlKeysNeeded() const override { return true; }
    void CopyFrom(const TXQObjBase* AObj) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void SetNullImage() override {}
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    bool MouseMove(float X, float Y) override;
    bool MouseDown(float X, float Y) override;
    bool MouseUp(float X, float Y, TMouseGestureInfo* info) override;
    bool MouseWheel(int, float, float) override { return false; }
    void DibFontChanged() override;
    void BeforeFree() override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 1; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    // ---- operations the kinds override ----
    virtual void SetUseDibFont(bool Value);
    virtual std::unique_ptr<TExerciseModel> CreateModel() { return nullptr; }
    virtual void DoModelRefresh();
    virtual void ModelScrollbarUpdate(TObject* Sender, int AMax, int APos, bool AVisible);
    virtual void ModelOriginChanged() {}
    virtual void StartHorzSwipe(float V);
    virtual void StartVertSwipe(float V);
    virtual void StopSwiping() { FSwiping = false; }
    virtual void SwipeStep();
    virtual void TapAt(float X, float Y); // an object point
    virtual void DoChanged();
    virtual void RefreshContent();
    virtual void UpdateControl();
    virtual void Hint();
    virtual void ReDo();
    virtual float Done();
    virtual void Answer();
    virtual bool CanHint() const;
    virtual bool CanDone() const;
    virtual std::unique_ptr<TSentenceList> GetSentences(); // the model's, for the caller to own

    // ---- operations ----
    void Refresh();
    // A scene point in the object's own unrotated, unskewed frame, relative to its top-left corner.
    QPointF AbsolutePoint(float X, float Y) const;
    // An object point given in scene units (position plus the point) where it shows in the scene,
    // relative to the top-left corner.
    QPointF LocalPoint(float X, float Y) const;
    // The design look of kinds without a scene: a light box with Caption in a dark label.
    void DrawDesignPlaceholder(const QString& Caption);
    void RunStatusCommand(const QString& Command);
    QString StatusText() const;
    bool CanPan() const { return FEnablePanning && FMaxScrolling > 0; }

    // ---- properties ----
    TExerciseModel* Model() const { return FModel.get(); }
    TDibCanvas* DibCanvas() const { return FModel ? FModel->DibCanvas() : nullptr; }
    float Scale() const;
    TExerciseState Status() const { return FModel ? FModel->Status() : TExerciseState::esDoing; }
    int ExerciseHeight() const { return FModel ? FModel->ExerciseHeight() : 0; }
    int ExerciseWidth() const { return FModel ? FModel->ExerciseWidth() : 0; }
    QPointF Origin() const { return FModel ? FModel->Origin() : QPointF(); }
    void SetOrigin(QPointF Value);
    bool Captured() const;
    void SetCaptured(bool Value);
    const QString& FontName() const { return FFontname; }
    void SetFontName(const QString& Value);
    int FontSize() const { return FFontSize; }
    void SetFontSize(int Value);
    bool FontBold() const { return FFontBold; }
    void SetFontBold(bool Value);
    bool FontItalic() const { return FFontItalic; }
    void SetFontItalic(bool Value);
    TColor FontColor() const { return FTextColor; }
    void SetFontColor(TColor Value);
    const QString& ScrollbarName() const { return FScrollbarName; }
    void SetScrollbarName(const QString& Value);
    // The linked bar while it is still in the scene.
    TXQObjScrollbar* Scrollbar() const;
    bool EnableUpdate() const { return FModel && FModel->EnableUpdate(); }
    void SetEnableUpdate(bool Value);
    bool Doing() const { return !FModel || FModel->Doing(); }
    bool Editable() const { return FModel && FModel->Editable(); }
    bool UseDibFont() const { return FUseDibFont; }
    bool EnablePanning() const { return FEnablePanning; }
    void SetEnablePanning(bool Value) { FEnablePanning = Value; }
    float Angle() const { return FAngle; }
    void SetAngle(float Value);
    bool Skew() const { return FSkew; }
    void SetSkew(bool Value);
    uint8_t SkewOrientation() const { return FSkewOrient; }
    void SetSkewOrientation(uint8_t Value);
    float SkewDistance() const { return FSkewDistance; }
    void SetSkewDistance(float Value); // kept in -89 .. 89
    int MaxScrolling() const { return FMaxScrolling; }
    float ResultMark() const { return FResultMark; }
    bool Initialized() const { return FInitialized; }
    bool Swiping() const { return FSwiping; }
    double SwipeDistance() const { return FSwipeDistance; }
    int SwipeDirection() const { return FSwipeDirection; }
    int SwipeOrientation() const { return FSwipeOrientation; }
    TDibObject* ContentDib() const { return FContentDib.get(); }
    TDibFont* CurrentDibFont() const { return FFont; }
    bool UseExternalDibFont() const { return FUseExternalDibFont; }
    void SetUseExternalDibFont(bool Value) { FUseExternalDibFont = Value; }
    TMacroList* MacroOnChanged() const { return macroOnChanged.get(); }

    TNotifyEvent OnChanged;

protected:
    // Creates the kind's model and binds its events; every kind's constructor ends with it.
    void InitModel();
    void CreateContentDib();
    void AlignScrollbar();
    void EnsureFont();
    void FindFontObject();
    void ApplyVectorFont();
    void ApplyFont();
    void FontSettingsChanged();
    void LinkScrollbar();
    void UnlinkScrollbar();
    bool InPlayedScene() const;

    bool FInitialized = false;
    std::unique_ptr<TDibObject> FContentDib;
    bool FUseDibFont = false;
    int FMaxScrolling = 0;
    float FAngle = 0;
    bool FSkew = false;
    uint8_t FSkewOrient = 0;
    float FSkewDistance = 0;
    std::unique_ptr<TMacroList> macroOnChanged;
    std::unique_ptr<TExerciseModel> FModel;
    TDibFont* FFont = nullptr;
    bool FUseExternalDibFont = true;
    QString FFontname = QStringLiteral("Arial");
    int FFontSize = 12;
    bool FFontBold = false;
    bool FFontItalic = false;
    TColor FTextColor = 0;
    QString FScrollbarName;
    TXQObjRef<TXQObjScrollbar> FScrollbar;
    bool FEnablePanning = true;
    float Fx0 = 0;
    float Fy0 = 0;
    float FMouseX = 0;
    float FMouseY = 0;
    double FSwipeDistance = 0;
    int FSwipeDirection = 0;
    int FSwipeOrientation = 0;
    bool FSwiping = false;
    float FResultMark = 0;
};

} // namespace pimoli
