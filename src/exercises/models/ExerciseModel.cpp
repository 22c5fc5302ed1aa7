// The exercise model base: region, visibility, origin, fonts and brushes, and drawing helpers.
#include "exercises/models/ExerciseModel.h"

#include "core/PictureLimit.h"
#include "exercises/models/DEXCtrls.h"
#include <QColor>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// A model's region at the origin. Sizes come from stored pages too: each side is kept within
// 0 .. 2^24 so that layouts can turn them into integers.
QRectF BoundedRegion(const QRectF& R)
{
    static constexpr double Largest = 1 << 24;
    // A side that is negative or not a number fails v > 0 and becomes 0, and 5e9 is cut to
    // 16777216.
    const auto side = [](double v) { return v > 0 ? std::min(v, Largest) : 0.0; };
    return QRectF(0, 0, side(R.width()), side(R.height()));
}

} // namespace

TExerciseModel::TExerciseModel(const QRectF& ARegion)
    : FChildren(std::make_unique<TExerciseEditList>()),
      FRegion(BoundedRegion(ARegion)),
      FDibCanvas(std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality))
{
    // A repaint request climbs from cell to list to model and leaves through OnRefreshEvent.
    FChildren->OnRepaint = [this](TObject*) { DoRefresh(); };
    // Gives the canvas its font before first use. The qualified name shows that an override in a
    // derived class does not run during construction.
    TExerciseModel::FontChanged();
}

TExerciseModel::~TExerciseModel()
{
    // The canvas goes first, so a handler that calls back during Clear finds it null, and the
    // methods that test for it return early.
    FDibCanvas.reset();
    // Clearing raises the host's control removal for every cell.
    FChildren->Clear();
    FChildren.reset();
    FRequestBitmap.reset();
}

// ---------------------------------------------------------------------------------------------
// Virtual operations

void TExerciseModel::SetOrigin(QPointF Value)
{
    // Positions are compared rounded: a move from 10.2 to 10.4 is ignored, one from 10.4 to 10.6
    // is accepted. The stored origin keeps its fraction.
    if (std::nearbyint(Value.x()) == std::nearbyint(FOrigin.x())
        && std::nearbyint(Value.y()) == std::nearbyint(FOrigin.y()))
        return;
    FOrigin = Value;
    DoRefresh();
    DoOriginChanged();
}

// Reports a fresh range with the view at the top. Without a listener the origin is not reset
// either.
void TExerciseModel::ReportVerticalScroll()
{
    if (!OnScrollbarUpdate) return;
    FOrigin.setY(0);
    const int h = GetExerciseHeight();
    // Content 900 high in a view of 600 reports a range of 300, position 0 and a needed scrollbar.
    OnScrollbarUpdate(this, h - RoundInt(Height()), 0, float(h) > Height());
}

void TExerciseModel::SetVerticalOrigin(double Y)
{
    const int range = GetExerciseHeight() - RoundInt(Height());
    // Content shorter than the view gives a negative range and does not move; std::clamp also
    // requires the lower bound not to exceed the upper.
    if (range < 0) return;
    // With a range of 300, a request for 350 stops at 300 and one for -20 at 0.
    const double y = std::clamp(Y, 0.0, double(range));
    if (y == FOrigin.y()) return;
    FOrigin = QPointF(0, y);
    DoRefresh();
    DoOriginChanged();
}

void TExerciseModel::DoOriginChanged()
{
    if (OnOriginChanged) OnOriginChanged(this);
}

void TExerciseModel::FontChanged()
{
    if (!FDibCanvas) return;
    FDibCanvas->SetUseDibFont(FUseDibFont);
    FDibCanvas->SetFont(FFont);
}

void TExerciseModel::DoRefresh()
{
    if (OnRefreshEvent) OnRefreshEvent(this);
}

void TExerciseModel::DoStopSwiping()
{
    if (OnStopSwiping) OnStopSwiping(this);
}

// Sizes the canvas in device pixels: a region of 300 by 200 at scale 2 asks for 600 by 400,
// subject to the bound.
void TExerciseModel::PrepareContext()
{
    if (!FDibCanvas) return;
    const double s = FDibCanvas->ScaleFactor();
    // Regions come from stored pages: each side is bounded before it becomes an int.
    const QSize size = BoundPictureSize(FRegion.width() * s, FRegion.height() * s);
    FDibCanvas->SetCanvasSize(size.width(), size.height());
}

void TExerciseModel::Resize(const QRectF& ARegion)
{
    const QRectF r = BoundedRegion(ARegion);
    // BoundedRegion drops the position, so a region that has only moved compares equal and causes
    // no work.
    if (r == FRegion) return;
    FRegion = r;
    if (FVisible) {
        // The canvas gets its new size before the layout and the scrollbar are updated.
        PrepareContext();
        UpdateControl();
        UpdateScrollbar();
    } else {
        // A hidden model does no layout; VisibleChanged catches up when it is shown, once for
        // however many resizes.
        FSizeChanged = true;
    }
}

void TExerciseModel::ClearCaches()
{
    // Shrinks the canvas while the model is hidden; PrepareContext must restore the size before
    // the next painting.
    if (FDibCanvas) FDibCanvas->SetCanvasSize(256, 256);
}

void TExerciseModel::VisibleChanged()
{
    if (!FDibCanvas) return;
    if (!FVisible) {
        ClearCaches();
        return;
    }
    // Needed even when the region has not changed, because hiding has shrunk the canvas.
    PrepareContext();
    if (FSizeChanged) {
        UpdateControl();
        UpdateScrollbar();
        FSizeChanged = false;
    }
    DoRefresh();
}

void TExerciseModel::Changed()
{
    if (OnChanged) OnChanged(this);
}

// Updates layout and scrollbar only; OnRefreshEvent is not raised here.
void TExerciseModel::Refresh()
{
    UpdateControl();
    UpdateScrollbar();
}

// ---------------------------------------------------------------------------------------------
// Setters

void TExerciseModel::SetFont(const QFont& Value)
{
    if (Value == FFont) return;
    FFont = Value;
    FontChanged();
}

void TExerciseModel::SetUseDibFont(bool Value)
{
    if (Value == FUseDibFont) return;
    FUseDibFont = Value;
    // Passes on the flag alone, whereas FontChanged also sets the font again.
    if (FDibCanvas) FDibCanvas->SetUseDibFont(Value);
}

void TExerciseModel::SetEnableUpdate(bool Value)
{
    if (Value == FUpdated) return;
    FUpdated = Value;
    // Switching updates back on runs the layout once, to pick up changes made in between;
    // switching off only stores the flag.
    if (Value) UpdateControl();
}

void TExerciseModel::SetVisible(bool Value)
{
    if (Value == FVisible) return;
    FVisible = Value;
    VisibleChanged();
}

void TExerciseModel::SetFill(const TExerciseBrush& Value)
{
    if (Value == FFill) return;
    FFill = Value;
    FillChanged();
}

void TExerciseModel::SetStroke(const TExerciseBrush& Value)
{
    if (Value == FStroke) return;
    FStroke = Value;
    StrokeChanged();
}

// Takes ownership and frees the former picture. Null removes it, and RequestHeight then returns 0.
// RequestChanged runs on each call, without a comparison.
void TExerciseModel::SetRequestBitmap(std::unique_ptr<QImage> Value)
{
    FRequestBitmap = std::move(Value);
    RequestChanged();
}

int TExerciseModel::RequestHeight() const
{
    if (!FRequestBitmap || FRequestBitmap->isNull()) return 0;
    // The height is in logical units plus 16: an image 400 pixels high with ratio 2 gives 200 + 16
    // = 216.
    return RoundInt(FRequestBitmap->height() / FRequestBitmap->devicePixelRatio()) + 16;
}

// ---------------------------------------------------------------------------------------------
// Drawing helpers

namespace {

TColor AlphaColorToColor(TAlphaColor C)
{
    // Alpha is dropped: 0xFF102030 becomes MakeRGB(16, 32, 48).
    return MakeRGB(int((C >> 16) & 0xFF), int((C >> 8) & 0xFF), int(C & 0xFF));
}

void SetStyleAndColor(TDibCanvas& ACanvas, TFontStyles AStyle, TAlphaColor AColor)
{
    // Style and colour stay set on the canvas after the drawing, so the next caller has to set its
    // own.
    ACanvas.SetFontStyle(AStyle);
    ACanvas.SetTextColor(AlphaColorToColor(AColor));
}

} // namespace

float TExerciseModel::TextOut(TDibCanvas& ACanvas, float x, float y, const QString& st, TFontStyles AStyle,
                              TAlphaColor AColor)
{
    SetStyleAndColor(ACanvas, AStyle, AColor);
    return ACanvas.TextOut(x, y, st);
}

float TExerciseModel::DrawText(TDibCanvas& ACanvas, QRectF Rt, const QString& st, TFontStyles AStyle,
                               TAlphaColor AColor, TTextAlign AAlign, bool ASpecial, bool AWordWrap)
{
    SetStyleAndColor(ACanvas, AStyle, AColor);
    // Every alignment other than Center and Trailing falls to the left.
    TDibFontDrawTextOptions flags = AAlign == TTextAlign::Center ? TDibFontDrawTextOptions{dtoCenter}
        : AAlign == TTextAlign::Trailing                         ? TDibFontDrawTextOptions{dtoRight}
                                                                 : TDibFontDrawTextOptions{dtoLeft};
    if (AWordWrap) flags = flags + dtoWordBreak;
    if (ASpecial) return ACanvas.DrawFormatText(Rt, st, flags, nullptr);
    return ACanvas.DrawText(Rt, st, flags);
}

float TExerciseModel::MeasureText(TDibCanvas& ACanvas, QRectF Rt, const QString& st, TFontStyles AStyle,
                                  bool ASpecial)
{
    // The style affects the text width, so it is set before measuring; the colour does not and is
    // left alone.
    ACanvas.SetFontStyle(AStyle);
    if (ASpecial) return ACanvas.DrawFormatText(Rt, st, {dtoLeft, dtoWordBreak, dtoCalculate}, nullptr);
    return ACanvas.CalcText(Rt, st.constData(), uint32_t(st.size()));
}

void TExerciseModel::DrawDexBitmap(TDibCanvas& ACanvas, float x, float y, const TDEXImage* bm, int AIndex,
                                   uint16_t AOpacity)
{
    QPainter* p = ACanvas.Canvas();
    if (!bm || !p) return;
    const float s = ACanvas.ScaleFactor();
    // Position and size are both scaled, so bitmap pixels count as logical units: a bitmap 20 wide
    // covers 40 device pixels at scale 2.
    bm->DrawInRect(*p, QRectF(x * s, y * s, bm->Width() * s, bm->Height() * s), AOpacity, AIndex, 1, 1);
}

void TExerciseModel::SetSpecialTextColor(TDibCanvas& ACanvas, TColor NColor, TColor MColor)
{
    ACanvas.SetSpecialDibTextColor(NColor, MColor);
}

void TExerciseModel::DoFillBackground(QPainter& ACanvas, float AOpacity)
{
    if (FFill.Kind == TBrushKind::None) return;
    const qreal old = ACanvas.opacity();
    // Multiplied with the painter's opacity, so an outer fade still applies: 0.5 on a painter at
    // 0.5 fills at 0.25.
    ACanvas.setOpacity(old * AOpacity);
    ACanvas.fillRect(QRectF(0, 0, Width(), Height()), QColor::fromRgba(FFill.Color));
    ACanvas.setOpacity(old);
}

void TExerciseModel::DoDrawFrame(QPainter& ACanvas, float AOpacity)
{
    if (FStroke.Kind == TBrushKind::None) return;
    const qreal half = FStroke.Thickness / 2.0;
    QPen pen(QColor::fromRgba(FStroke.Color));
    pen.setWidthF(FStroke.Thickness);
    pen.setJoinStyle(Qt::MiterJoin);
    const qreal old = ACanvas.opacity();
    ACanvas.save();
    ACanvas.setOpacity(old * AOpacity);
    ACanvas.setPen(pen);
    ACanvas.setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the rectangle moves in by half the thickness: a stroke of 4
    // runs along 2 and covers 0 to 4, wholly inside the region.
    ACanvas.drawRect(QRectF(0, 0, Width(), Height()).adjusted(half, half, -half, -half));
    ACanvas.restore();
}

void TExerciseModel::DrawRequest(TDibCanvas& ACanvas)
{
    QPainter* p = ACanvas.Canvas();
    if (!FRequestBitmap || FRequestBitmap->isNull() || !p) return;
    const double bs = FRequestBitmap->devicePixelRatio();
    // The pixel size is divided by the image's ratio, so 600 pixels at ratio 2 take 300 units.
    // Only the vertical scroll moves the picture.
    const QRectF logical(0, -FOrigin.y(), FRequestBitmap->width() / bs, FRequestBitmap->height() / bs);
    if (!logical.intersects(FRegion)) return;
    const float s = ACanvas.ScaleFactor();
    const QRectF device(logical.left() * s, logical.top() * s, logical.width() * s, logical.height() * s);
    // The copy shares its pixels until the ratio is changed, and the stored image keeps its own
    // ratio, which RequestHeight needs.
    QImage plain = *FRequestBitmap;
    plain.setDevicePixelRatio(1);
    p->drawImage(device, plain, QRectF(plain.rect()));
}

} // namespace pimoli
