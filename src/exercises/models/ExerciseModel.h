// The exercise model base: a window-less exercise that lays itself out in its own region, paints on
// its own text canvas, keeps answers, hints, reveals and scores, and reports through five events.
#pragma once

#include "canvas/DibCanvas.h"
#include "core/GeneralTypes.h"
#include "exercises/models/ExerTypes.h"
#include "exercises/models/WaveItems.h"
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace pimoli {

class TDEXImage;

enum class TExerciseState : uint8_t { esDoing = 0, esAnswered = 1, esDone = 2 };

using TExerciseScrollbarUpdate = std::function<void(TObject* Sender, int AMax, int APos, bool AVisible)>;
using TExerciseMeasureItem = std::function<void(TObject* Sender, QRectF& Rt, const QString& Content, float& AHeight)>;
using TExerciseDrawItem =
    std::function<void(TObject* Sender, TDibCanvas& ACanvas, QRectF& Rt, const QString& Content, float& AHeight)>;

// Background fill and frame stroke of a model.
enum class TBrushKind : uint8_t { None, Solid };
struct TExerciseBrush {
    TBrushKind Kind = TBrushKind::None;
    TAlphaColor Color = 0xFFFFFFFF;
    float Thickness = 1; // strokes only
    bool operator==(const TExerciseBrush&) const = default;
};

// Geometry is in logical units; the canvas works in logical units times its scale (1 inside scenes).
// Hosts paint it by clearing the canvas (or clipping to ValidateRect while Validating) between the
// canvas's BeginScene and EndScene and calling DrawControl.
class TExerciseModel : public TObject {
public:
    explicit TExerciseModel(const QRectF& ARegion);
    ~TExerciseModel() override;
    TExerciseModel(const TExerciseModel&) = delete;
    TExerciseModel& operator=(const TExerciseModel&) = delete;

    // ---- virtual operations, in the order kinds override them ----
    // Whole-number changes only; kinds that scroll clamp and call DoStopSwiping at their limit.
    virtual void SetOrigin(QPointF Value);
    virtual void DoOriginChanged();
    virtual void FontChanged();
    virtual void DoRefresh();
    virtual void DoStopSwiping();
    virtual void FillChanged() { DoRefresh(); }
    virtual void StrokeChanged() { DoRefresh(); }
    virtual void PrepareContext();
    virtual void UpdateData() {}
    virtual void UpdateScrollbar() {}
    virtual void DrawControl(TDibCanvas& /*ACanvas*/) {}
    virtual void Resize(const QRectF& ARegion);
    virtual void ClearCaches();
    virtual void VisibleChanged();
    virtual void Changed();
    virtual void RequestChanged() {}
    virtual int GetExerciseHeight() { return 0; }
    virtual int GetExerciseWidth() { return 0; }
    virtual void UpdateControl() {}
    virtual void Hint() {}
    virtual void ReDo() {}
    virtual float Done() { return 0; }
    virtual void Answer() {}
    virtual bool CanHint() const { return FHintCount < FMaxHint && FState == TExerciseState::esDoing; }
    virtual bool CanDone() const { return FState == TExerciseState::esDoing; }
    virtual void Refresh();
    // A new list the caller owns; none in the base.
    virtual std::unique_ptr<TSentenceList> GetSentences() { return nullptr; }

    // ---- drawing helpers for the kinds ----
    float TextOut(TDibCanvas& ACanvas, float x, float y, const QString& st, TFontStyles AStyle, TAlphaColor AColor);
    float DrawText(TDibCanvas& ACanvas, QRectF Rt, const QString& st, TFontStyles AStyle, TAlphaColor AColor,
                   TTextAlign AAlign, bool ASpecial, bool AWordWrap);
    float MeasureText(TDibCanvas& ACanvas, QRectF Rt, const QString& st, TFontStyles AStyle, bool ASpecial);
    void DrawDexBitmap(TDibCanvas& ACanvas, float x, float y, const TDEXImage* bm, int AIndex, uint16_t AOpacity);
    void SetSpecialTextColor(TDibCanvas& ACanvas, TColor NColor, TColor MColor);
    void DoFillBackground(QPainter& ACanvas, float AOpacity);
    void DoDrawFrame(QPainter& ACanvas, float AOpacity);
    void DrawRequest(TDibCanvas& ACanvas);

    // ---- properties ----
    TExerciseEditList& Children() { return *FChildren; }
    TDibCanvas* DibCanvas() const { return FDibCanvas.get(); }
    const QFont& Font() const { return FFont; }
    void SetFont(const QFont& Value);
    TExerciseState Status() const { return FState; }
    int ExerciseHeight() { return GetExerciseHeight(); }
    int ExerciseWidth() { return GetExerciseWidth(); }
    QPointF Origin() const { return FOrigin; }
    bool UseDibFont() const { return FUseDibFont; }
    void SetUseDibFont(bool Value);
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor Value) { FTextColor = Value; }
    bool EnableUpdate() const { return FUpdated; }
    void SetEnableUpdate(bool Value);
    bool Doing() const { return FState == TExerciseState::esDoing; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    float Width() const { return float(FRegion.width()); }
    float Height() const { return float(FRegion.height()); }
    const QRectF& Region() const { return FRegion; }
    bool Editable() const { return FEditable; }
    const TExerciseBrush& Fill() const { return FFill; }
    void SetFill(const TExerciseBrush& Value);
    const TExerciseBrush& Stroke() const { return FStroke; }
    void SetStroke(const TExerciseBrush& Value);
    bool Validating() const { return FValidating; }
    void SetValidating(bool Value) { FValidating = Value; }
    const QRectF& ValidateRect() const { return FValidateRect; }
    // The request picture; its devicePixelRatio is its scale (pixels per logical unit).
    const QImage* RequestBitmap() const { return FRequestBitmap.get(); }
    void SetRequestBitmap(std::unique_ptr<QImage> Value);
    int RequestHeight() const;
    int HintCount() const { return FHintCount; }
    int MaxHint() const { return FMaxHint; }
    bool SizeChangePending() const { return FSizeChanged; }

    TNotifyEvent OnChanged;
    TNotifyEvent OnRefreshEvent;
    TExerciseScrollbarUpdate OnScrollbarUpdate;
    TNotifyEvent OnOriginChanged;
    TNotifyEvent OnStopSwiping;

protected:
    // Vertical-only scrolling of the row kinds over GetExerciseHeight: the scroll bar report
    // (the origin back at the top, the range, whether the content is taller than the model) and
    // the origin setter (whole units, clamped to the range; nothing while the content fits).
    void ReportVerticalScroll();
    void SetVerticalOrigin(double Y);

    std::unique_ptr<QImage> FRequestBitmap;
    bool FVisible = true;
    std::unique_ptr<TExerciseEditList> FChildren;
    QRectF FRegion;
    bool FSizeChanged = false;
    QPointF FOrigin;
    std::unique_ptr<TDibCanvas> FDibCanvas;
    QFont FFont;
    TColor FTextColor = 0;
    bool FUseDibFont = false;
    bool FEditable = true;
    TExerciseBrush FFill{TBrushKind::None, 0xFFFFFFFF, 1};
    TExerciseBrush FStroke{TBrushKind::None, 0xFF000000, 1};
    bool FValidating = false;
    QRectF FValidateRect;
    bool FUpdated = true;
    int FMaxHint = 2;
    int FHintCount = 0;
    TExerciseState FState = TExerciseState::esDoing;
};

} // namespace pimoli
