// The self-drawn glyph button, the painted panel and the rounded shapes they share.
#pragma once

#include "canvas/CanvasTypes.h"
#include "core/GeneralTypes.h"
#include "exercises/models/DEXCtrls.h"
#include <QAbstractButton>
#include <QBrush>
#include <QFlags>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace pimoli {

class TDibFont;

// ---------------------------------------------------------------------------------------------
// Shapes shared by the panel and the button.
// ---------------------------------------------------------------------------------------------

// The outline of R with the chosen corners shaped; radii above half the side are cut to it, and
// a radius of 0 on either axis leaves the corners square.
QPainterPath ShapeRectPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners, TCornerType CornerType);
// The open path of the chosen sides of that outline; a shaped corner is part of it only when
// both its sides are.
QPainterPath ShapeSidesPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners, TCornerType CornerType,
                            TSides Sides);

// ---------------------------------------------------------------------------------------------
// The painted panel: a rectangle shape that holds child widgets. Fill is any brush (a texture
// brush tiles its picture from the top-left corner), the stroke any pen (Qt::NoPen for none).
// Opacity fades the panel together with its children. A panel takes the mouse presses that land
// on it unless HitTest is off.
// ---------------------------------------------------------------------------------------------

using TAdvPanelPaintEvent = std::function<void(TObject* Sender, QPainter& Canvas, const QRectF& ARect)>;

class TAdvPanel : public QWidget, public TObject {
public:
    explicit TAdvPanel(QWidget* AOwner = nullptr);

    const QBrush& Fill() const { return FFill; }
    void SetFill(const QBrush& Value);
    void SetFillColor(const QColor& Value) { SetFill(QBrush(Value)); }
    const QPen& Stroke() const { return FStroke; }
    void SetStroke(const QPen& Value);
    float XRadius() const { return FXRadius; }
    void SetXRadius(float Value);
    float YRadius() const { return FYRadius; }
    void SetYRadius(float Value);
    TCorners Corners() const { return FCorners; }
    void SetCorners(TCorners Value);
    TCornerType CornerType() const { return FCornerType; }
    void SetCornerType(TCornerType Value);
    TSides Sides() const { return FSides; }
    void SetSides(TSides Value);
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value);
    bool HitTest() const { return FHitTest; }
    void SetHitTest(bool Value);
    // Replaces the panel's own painting altogether.
    TAdvPanelPaintEvent OnPaint;

    // The rectangle inside which the stroke is centred: the local rectangle, inset by half the
    // stroke width when there is a stroke.
    QRectF ShapeRect() const;
    // The panel's painting with a tiled bitmap fill.
    void DoDefaultPaint(QPainter& ACanvas);
    bool Preparing() const { return FPreparing; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void PaintShape(QPainter& ACanvas, bool Tiled);
    void StrokeChanged();

    QBrush FFill{QColor(255, 255, 255)};
    QPen FStroke;
    float FXRadius = 0;
    float FYRadius = 0;
    TCorners FCorners = AllCorners;
    TCornerType FCornerType = TCornerType::Round;
    TSides FSides = AllSides;
    float FOpacity = 1.0f;
    bool FHitTest = true;
    bool FPreparing = false;
};

// ---------------------------------------------------------------------------------------------
// The glyph button.
// ---------------------------------------------------------------------------------------------

enum class TPicButtonLayout : uint8_t { blTwoPic, blLeft, blRight, blTop, blBottom, blWrapLeft, blWrapRight };
enum class TButtonTextAlign : uint8_t { baLeft, baCenter, baRight, baTop, baBottom };

// Button states, as the state pictures and OnDrawItem number them.
inline constexpr uint8_t dbsNormal = 0;
inline constexpr uint8_t dbsPressed = 1;
inline constexpr uint8_t dbsDisabled = 2;
inline constexpr uint8_t dbsHot = 3;

// Colours are TColor ($00BBGGRR).
class TDexButtonColorSettings : public TObject {
public:
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value) { Set(FBackColor, Value); }
    TColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TColor Value) { Set(FOutlineColor, Value); }
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value) { Set(FHighlightColor, Value); }
    TColor HighOutlineColor() const { return FHighOutlineColor; }
    void SetHighOutlineColor(TColor Value) { Set(FHighOutlineColor, Value); }
    TColor TextNormal() const { return FNormalColor; }
    void SetTextNormal(TColor Value) { Set(FNormalColor, Value); }
    TColor TextPressed() const { return FPressedColor; }
    void SetTextPressed(TColor Value) { Set(FPressedColor, Value); }
    TColor TextHot() const { return FHotColor; }
    void SetTextHot(TColor Value) { Set(FHotColor, Value); }
    TColor TextDisabled() const { return FDisableColor; }
    void SetTextDisabled(TColor Value) { Set(FDisableColor, Value); }
    TNotifyEvent OnChanged;

    void Assign(const TDexButtonColorSettings& Source); // every colour, then one OnChanged

private:
    void Set(TColor& Field, TColor Value);

    TColor FBackColor = 0xFFFFFF;
    TColor FOutlineColor = 0;
    TColor FHighlightColor = 0xC00000;
    TColor FHighOutlineColor = 0xC00000;
    TColor FNormalColor = 0;
    TColor FPressedColor = 0xFFFFFF;
    TColor FHotColor = 0xE00000;
    TColor FDisableColor = 0xC0C0C0;
};

using TDexButtonDrawItem = std::function<void(TObject* Sender, QPainter& ACanvas, uint8_t State)>;
using TDexButtonPaintingEvent = std::function<void(TObject* Sender, QPainter& Canvas, const QRectF& ARect)>;
using TDexButtonMouseEvent =
    std::function<void(TObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y)>;

// A flat button that draws everything itself: background shape, a glyph frame per state from its
// own Glyph or a linked TDEXImage, and text with a bitmap font or the platform's text. Anything
// beyond a bare glyph is cached as four state pictures at ContentScale device pixels per unit,
// rebuilt after every visual change. StaysPressed makes it latch: pressed by a click, released
// only by SetIsPressed(false).
class TDexButton : public QAbstractButton, public TObject {
public:
    explicit TDexButton(QWidget* AOwner = nullptr);
    ~TDexButton() override;

    QSize sizeHint() const override { return QSize(64, 25); }

    float GlyphScale() const { return FDexScale; }
    void SetGlyphScale(float Value);
    float ContentScale() const { return FContentScale; }
    void SetContentScale(float Value);
    TDexButtonColorSettings* Colors() const { return FColors.get(); }
    void SetColors(const TDexButtonColorSettings& Value) { FColors->Assign(Value); }
    int OutlineWidth() const { return FLineWidth; }
    void SetOutlineWidth(int Value);
    bool Fill() const { return FFill; }
    void SetFill(bool Value);
    bool Outline() const { return FHasOutline; }
    void SetOutline(bool Value);
    bool CircleShape() const { return FCircle; }
    void SetCircleShape(bool Value);
    float XRadius() const { return FXRadius; }
    void SetXRadius(float Value);
    float YRadius() const { return FYRadius; }
    void SetYRadius(float Value);
    TCorners Corners() const { return FCorners; }
    void SetCorners(TCorners Value);
    TCornerType CornerType() const { return FCornerType; }
    void SetCornerType(TCornerType Value);
    TDEXBitmap* Glyph() const { return FBitmap.get(); }
    void SetGlyph(const TDEXBitmap* Value) { FBitmap->Assign(Value); }
    TDEXImage* Image() const { return FImage; }
    void SetImage(TDEXImage* Value);
    int GlyphCount() const { return FNumGlyph; }
    void SetGlyphCount(int Value);
    TButtonTextAlign Alignment() const { return FAlign; }
    void SetAlignment(TButtonTextAlign Value);
    int GlyphMargin() const { return FMargin; }
    void SetGlyphMargin(int Value);
    TPicButtonLayout GlyphLayout() const { return FLayout; }
    void SetGlyphLayout(TPicButtonLayout Value);
    bool AlphaSensitive() const { return FAlphaSensitive; }
    void SetAlphaSensitive(bool Value) { FAlphaSensitive = Value; }
    QRect SensitiveRegion() const { return FSensitiveRegion; }
    void SetSensitiveRegion(const QRect& Value) { FSensitiveRegion = Value; }
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool Value);
    bool UseDibFont() const { return FUseDibFont; }
    void SetUseDibFont(bool Value);
    float TextOpacity() const { return FFontOpacity; }
    void SetTextOpacity(float Value);
    bool DisableNeeded() const { return FDisableNeeded; }
    void SetDisableNeeded(bool Value) { FDisableNeeded = Value; }
    float DisabledOpacity() const { return FDisabledOpacity; }
    void SetDisabledOpacity(float Value);
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value);
    // The text's size in logical units: the font's pixel size, or its point size when it has none.
    float FontSize() const;
    void SetFontSize(float Value);

    bool StaysPressed() const { return isCheckable(); }
    void SetStaysPressed(bool Value) { setCheckable(Value); }
    bool IsPressed() const { return isDown() || (isCheckable() && isChecked()); }
    void SetIsPressed(bool Value);
    bool IsTouchedDown() const { return FLeftDown; }
    bool IsMouseOver() const { return FMouseOver; }
    uint8_t State() const; // the state the next paint shows

    TDexButtonDrawItem OnDrawItem;
    TDexButtonPaintingEvent OnPainting; // replaces all painting; no state pictures are kept
    TDexButtonMouseEvent OnMouseDown;
    TDexButtonMouseEvent OnMouseUp;
    TNotifyEvent OnClick;

    void Refresh(); // drops the state pictures and repaints
    void ReleaseResources();
    bool HasStatePictures() const { return !FStatePictures[0].isNull(); }
    // The cached picture of a state (dbsNormal..dbsHot); null until the next paint builds it.
    const QImage& StatePicture(uint8_t AState) const { return FStatePictures[AState & 3]; }
    // Which glyph frame a state shows for a glyph of ACount frames.
    static int GlyphFrameOfState(uint8_t AState, int ACount);
    QSizeF GlyphSize() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void GlyphChanged();
    void ImageMessage(TDEXImage* Sender);
    void LinkImage(TDEXImage* Value);
    const TDEXBitmap* SourcePicture() const; // the linked image's, else the own glyph, else null
    void BuildStatePictures();
    void RenderState(QImage& Img, uint8_t AState);
    void DrawBackground(QPainter& P, uint8_t AState) const;
    void DrawGlyph(QPainter& P, const TDEXBitmap& Pic, int Frame, float X, float Y, float Scale,
                   float AOpacity) const;
    void DrawCaption(QPainter& P, uint8_t AState, QRectF Rt, float GlyphHeight);
    void ReleaseDibFont();

    TDibFont* FDibFont = nullptr;
    float FDexScale = 1.0f;
    float FContentScale = DefaultScaleFactor;
    std::unique_ptr<TDexButtonColorSettings> FColors;
    int FLineWidth = 1;
    bool FFill = false;
    bool FHasOutline = true;
    bool FCircle = false;
    float FYRadius = 0;
    float FXRadius = 0;
    TCorners FCorners = AllCorners;
    TCornerType FCornerType = TCornerType::Round;
    std::unique_ptr<TDEXBitmap> FBitmap;
    TDEXImage* FImage = nullptr;
    int FImageListener = 0;
    QMetaObject::Connection FImageGone;
    int FNumGlyph = 1;
    bool FHotTrack = true;
    TButtonTextAlign FAlign = TButtonTextAlign::baCenter;
    int FMargin = 4;
    TPicButtonLayout FLayout = TPicButtonLayout::blTwoPic;
    bool FAlphaSensitive = true;
    QRect FSensitiveRegion;
    bool FOwnerDraw = false;
    bool FUseDibFont = false;
    float FFontOpacity = 1.0f;
    bool FLeftDown = false;
    bool FMouseOver = false;
    std::array<QImage, 4> FStatePictures; // indexed by state
    QString FPicturesText;                // the text the state pictures show
    bool FDisableNeeded = false;
    bool FEnableBitmapChanged = true;
    float FDisabledOpacity = 1.0f;
    float FOpacity = 1.0f;
};

} // namespace pimoli
