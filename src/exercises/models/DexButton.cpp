// The glyph button, the painted panel and their shapes.
#include "exercises/models/DexButton.h"

#include "core/DibFont.h"
#include "core/PictureLimit.h"
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Paints shaped panels and a push button that shows a glyph, a caption or both. The button renders
// one picture per state into a cache; paintEvent picks the one for the current state and first
// rebuilds the cache when it is empty or no longer fits the caption or size. Setters that alter
// what is baked into those pictures go through Refresh, which empties the cache, while changes
// applied at paint time only call update. The glyph comes from the button's own bitmap or, when
// that is empty, from a linked image, and changes of either arrive in GlyphChanged. Panel and
// button share the path functions for their outlines.
QColor ToQColor(TColor Color) { return QColor::fromRgba(ColorToAlphaColor(Color)); }

} // namespace

// ---- shapes -----------------------------------------------------------------------------------

namespace {

// The corners in clockwise order from the top-left, each with where its curve meets the edge
// before it (In) and after it (Out).
struct TCornerGeometry {
    TCorner Flag;
    // For the top-left corner of a rectangle at (0, 0) with radii 5 and 3, In is (0, 3) on the
    // left edge and Out is (5, 0) on the top edge.
    QPointF Corner, In, Out;
    QRectF RoundBox;  // the quarter ellipse of a Round corner
    qreal RoundStart; // degrees, Qt's counter-clockwise convention; sweep -90
    QRectF InnerBox;  // the ellipse about the corner point of an InnerRound corner
    qreal InnerStart; // sweep +90
};

// Expects radii already limited by ClampRadii. The order of the array matters: ShapeSidesPath
// takes corner i as the start of side i. Both arcs of a corner run from In to Out. At the
// top-left, Round goes from 180 degrees (the left point of its box) to 90 (the top point), and
// InnerRound goes from 270 (the bottom point) to 360 (the right point).
std::array<TCornerGeometry, 4> CornerGeometry(const QRectF& R, qreal x, qreal y)
{
    const qreal l = R.left(), t = R.top(), r = R.right(), b = R.bottom();
    return {{
        {crTopLeft, {l, t}, {l, t + y}, {l + x, t}, {l, t, 2 * x, 2 * y}, 180, {l - x, t - y, 2 * x, 2 * y}, 270},
        {crTopRight, {r, t}, {r - x, t}, {r, t + y}, {r - 2 * x, t, 2 * x, 2 * y}, 90,
         {r - x, t - y, 2 * x, 2 * y}, 180},
        {crBottomRight, {r, b}, {r, b - y}, {r - x, b}, {r - 2 * x, b - 2 * y, 2 * x, 2 * y}, 0,
         {r - x, b - y, 2 * x, 2 * y}, 90},
        {crBottomLeft, {l, b}, {l + x, b}, {l, b - y}, {l, b - 2 * y, 2 * x, 2 * y}, 270,
         {l - x, b - y, 2 * x, 2 * y}, 0},
    }};
}

// From the corner's In point (the path is there) to its Out point.
void AppendCorner(QPainterPath& Path, const TCornerGeometry& C, TCornerType Type)
{
    // Every case must end exactly at Out, because the callers continue with a straight line from
    // the path's current point.
    switch (Type) {
    case TCornerType::Round:
        Path.arcTo(C.RoundBox, C.RoundStart, -90);
        break;
    case TCornerType::Bevel:
        Path.lineTo(C.Out);
        break;
    case TCornerType::InnerRound:
        Path.arcTo(C.InnerBox, C.InnerStart, 90);
        break;
    case TCornerType::InnerLine:
        // In + Out - Corner is the inner corner of the notch. For Corner (0, 0), In (0, 3) and Out
        // (5, 0) it is (5, 3), so the path steps in at a right angle and back out to Out.
        Path.lineTo(C.In + C.Out - C.Corner);
        Path.lineTo(C.Out);
        break;
    }
}

// Half the side is the largest radius at which two neighbouring curves still meet without
// crossing: radii of 15 on a 40 by 20 rectangle become 15 and 10. Zero and negative radii pass
// through, so callers test for them.
void ClampRadii(const QRectF& R, float XRadius, float YRadius, qreal& x, qreal& y)
{
    x = std::min<qreal>(XRadius, R.width() / 2);
    y = std::min<qreal>(YRadius, R.height() / 2);
}

} // namespace

// Builds a closed outline, suited to filling as well as stroking. Without a usable radius in both
// directions, or without any corner selected, it is the plain rectangle.
QPainterPath ShapeRectPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners, TCornerType CornerType)
{
    QPainterPath path;
    qreal x, y;
    ClampRadii(R, XRadius, YRadius, x, y);
    if (x <= 0 || y <= 0 || !Corners) {
        path.addRect(R);
        return path;
    }
    const auto corners = CornerGeometry(R, x, y);
    const TCornerGeometry& first = corners[0];
    // Starts just behind the top-left corner, so that the loop can finish with that corner's own
    // curve.
    path.moveTo(((Corners & first.Flag) != 0) ? first.Out : first.Corner);
    for (int i = 1; i <= 4; ++i) {
        // The index wraps, so the fourth step handles the top-left corner again and brings the
        // path back to its start.
        const TCornerGeometry& c = corners[size_t(i % 4)];
        if (((Corners & c.Flag) != 0)) {
            path.lineTo(c.In);
            AppendCorner(path, c, CornerType);
        } else {
            path.lineTo(c.Corner);
        }
    }
    path.closeSubpath();
    return path;
}

// Builds the outline of the drawn sides only, as open runs meant for stroking. Adjacent sides form
// one run joined by their corner, and a gap starts a new run with moveTo. A corner is curved only
// when both sides meeting there are drawn.
QPainterPath ShapeSidesPath(const QRectF& R, float XRadius, float YRadius, TCorners Corners, TCornerType CornerType,
                            TSides Sides)
{
    if (Sides == AllSides)
        return ShapeRectPath(R, XRadius, YRadius, Corners, CornerType);
    QPainterPath path;
    if (!Sides)
        return path;
    qreal x, y;
    ClampRadii(R, XRadius, YRadius, x, y);
    const bool shaped = x > 0 && y > 0;
    const auto corners = CornerGeometry(R, x, y);
    // Side i runs from corner i to corner i + 1.
    const TSide sides[4] = {sdTop, sdRight, sdBottom, sdLeft};
    auto has = [&](int i) { return ((Sides & sides[i % 4]) != 0); };
    auto curved = [&](int i) { return shaped && ((Corners & corners[size_t(i % 4)].Flag) != 0); };
    int start = 0;
    // Starting at the beginning of a run keeps that run in one piece. With top and left drawn,
    // start becomes 3 (left), and the loop then goes from left through the top-left corner to top.
    // The two early returns above matter here: with all sides or none there is no such beginning
    // and the search would not end.
    while (has(start + 3) || !has(start)) // a side whose predecessor is not drawn
        ++start;
    for (int k = 0; k < 4; ++k) {
        const int i = (start + k) % 4;
        if (!has(i))
            continue;
        // The run begins where the corner's curve would have ended, so a side next to an undrawn
        // one is still shortened by the radius.
        if (!has(i + 3))
            path.moveTo(curved(i) ? corners[size_t(i)].Out : corners[size_t(i)].Corner);
        const TCornerGeometry& next = corners[size_t((i + 1) % 4)];
        path.lineTo(curved(i + 1) ? next.In : next.Corner);
        if (has(i + 1) && curved(i + 1))
            AppendCorner(path, next, CornerType);
    }
    return path;
}

// ---- TAdvPanel --------------------------------------------------------------------------------

TAdvPanel::TAdvPanel(QWidget* AOwner)
    : QWidget(AOwner), FStroke(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin)
{
}

void TAdvPanel::SetFill(const QBrush& Value)
{
    FFill = Value;
    update();
}

void TAdvPanel::SetStroke(const QPen& Value)
{
    FStroke = Value;
    StrokeChanged();
}

// While DoDefaultPaint is running, a stroke change schedules no repaint, as that would make
// painting trigger the next paint.
void TAdvPanel::StrokeChanged()
{
    if (!FPreparing)
        update();
}

void TAdvPanel::SetXRadius(float Value)
{
    FXRadius = Value;
    update();
}

void TAdvPanel::SetYRadius(float Value)
{
    FYRadius = Value;
    update();
}

void TAdvPanel::SetCorners(TCorners Value)
{
    FCorners = Value;
    update();
}

void TAdvPanel::SetCornerType(TCornerType Value)
{
    FCornerType = Value;
    update();
}

void TAdvPanel::SetSides(TSides Value)
{
    FSides = Value;
    update();
}

// Values outside 0 to 1 are clamped. The widget owns its graphics effect, and setting another one
// or null deletes the old one, so nothing is freed here.
void TAdvPanel::SetOpacity(float Value)
{
    FOpacity = std::clamp(Value, 0.0f, 1.0f);
    // The effect fades the children with the panel, as the opacity of a container does.
    if (FOpacity >= 1.0f) {
        setGraphicsEffect(nullptr);
    } else {
        // The cast gives null both when there is no effect and when there is one of another kind.
        // In either case a new opacity effect takes the place; otherwise the existing one is
        // reused.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(FOpacity);
    }
    update();
}

// The Qt attribute lets mouse events pass through the panel and its children to whatever lies
// beneath.
void TAdvPanel::SetHitTest(bool Value)
{
    FHitTest = Value;
    setAttribute(Qt::WA_TransparentForMouseEvents, !Value);
}

QRectF TAdvPanel::ShapeRect() const
{
    QRectF r(rect());
    if (FStroke.style() != Qt::NoPen) {
        const qreal half = FStroke.widthF() / 2;
        r.adjust(half, half, -half, -half);
    }
    return r;
}

void TAdvPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A handler replaces the default painting altogether, fill and stroke included.
    if (OnPaint) {
        OnPaint(this, p, QRectF(rect()));
        return;
    }
    if (FFill.style() == Qt::TexturePattern && !FFill.textureImage().isNull())
        DoDefaultPaint(p);
    else
        PaintShape(p, false);
}

void TAdvPanel::DoDefaultPaint(QPainter& ACanvas)
{
    FPreparing = true;
    PaintShape(ACanvas, true);
    FPreparing = false;
}

// Paints the fill first and the stroke over it. Tiled expects a texture brush with an image, and
// that fill covers a plain rectangle, without the corner shape.
void TAdvPanel::PaintShape(QPainter& P, bool Tiled)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing, true);
    const QRectF shape = ShapeRect();
    QRectF fillRect = shape;
    if (FSides != AllSides) {
        // The fill reaches the panel's edge on the sides that carry no stroke.
        const qreal off = shape.left();
        if (!(FSides & sdTop)) fillRect.setTop(fillRect.top() - off);
        if (!(FSides & sdLeft)) fillRect.setLeft(fillRect.left() - off);
        if (!(FSides & sdBottom)) fillRect.setBottom(fillRect.bottom() + off);
        if (!(FSides & sdRight)) fillRect.setRight(fillRect.right() + off);
    }
    if (Tiled) {
        // Tiles at their own size in a grid from the local origin, cut at the rectangle.
        P.setBrushOrigin(0, 0);
        // The brush is built anew from the image alone, so a transform set on FFill has no effect
        // on the tiles.
        P.fillRect(fillRect, QBrush(FFill.textureImage()));
    } else if (FFill.style() != Qt::NoBrush) {
        P.fillPath(ShapeRectPath(fillRect, FXRadius, FYRadius, FCorners, FCornerType), FFill);
    }
    if (FStroke.style() != Qt::NoPen && FSides)
        P.strokePath(ShapeSidesPath(shape, FXRadius, FYRadius, FCorners, FCornerType, FSides), FStroke);
    P.restore();
}

// An accepted event stops here, while an ignored one goes on to the parent widget.
void TAdvPanel::mousePressEvent(QMouseEvent* Event)
{
    if (FHitTest)
        Event->accept();
    else
        Event->ignore();
}

void TAdvPanel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (FHitTest)
        Event->accept();
    else
        Event->ignore();
}

// ---- TDexButtonColorSettings ------------------------------------------------------------------

void TDexButtonColorSettings::Set(TColor& Field, TColor Value)
{
    if (Field == Value)
        return;
    Field = Value;
    if (OnChanged)
        OnChanged(this);
}

// Copies the fields directly, not through Set, so the owner is told once and not once per colour.
// The receiver keeps its own OnChanged handler.
void TDexButtonColorSettings::Assign(const TDexButtonColorSettings& Source)
{
    if (&Source == this)
        return;
    FBackColor = Source.FBackColor;
    FOutlineColor = Source.FOutlineColor;
    FHighlightColor = Source.FHighlightColor;
    FHighOutlineColor = Source.FHighOutlineColor;
    FNormalColor = Source.FNormalColor;
    FPressedColor = Source.FPressedColor;
    FHotColor = Source.FHotColor;
    FDisableColor = Source.FDisableColor;
    if (OnChanged)
        OnChanged(this);
}

// ---- TDexButton -------------------------------------------------------------------------------

TDexButton::TDexButton(QWidget* AOwner)
    : QAbstractButton(AOwner), FColors(std::make_unique<TDexButtonColorSettings>()),
      FBitmap(std::make_unique<TDEXBitmap>())
{
    // Both callbacks capture this, so the destructor takes them off again before the members go.
    FColors->OnChanged = [this](TObject*) { Refresh(); };
    FBitmap->OnChanged = [this](TObject*) { GlyphChanged(); };
    setFocusPolicy(Qt::NoFocus);
    setText(QString());
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    resize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            OnClick(this);
    });
}

TDexButton::~TDexButton()
{
    // From here on GlyphChanged returns at once, so no late change can resize or repaint a button
    // that is being destroyed.
    FEnableBitmapChanged = false;
    // The subscription at the image holds a plain pointer to this button and would outlive it if
    // it were not removed here.
    LinkImage(nullptr);
    FBitmap->OnChanged = nullptr;
    FColors->OnChanged = nullptr;
    ReleaseDibFont();
}

// Only drops the cached pictures and asks for a repaint. They are rendered again in the next
// paintEvent, so several setter calls in a row cost one rebuild.
void TDexButton::Refresh()
{
    for (QImage& img : FStatePictures)
        img = QImage();
    update();
}

// Frees the bitmap and the cached pictures without announcing a change, so the button is neither
// resized nor repainted by this. The previous flag value is put back, not simply true, in case
// notifications were already off.
void TDexButton::ReleaseResources()
{
    const bool enabled = FEnableBitmapChanged;
    FEnableBitmapChanged = false;
    FBitmap->Clear();
    for (QImage& img : FStatePictures)
        img = QImage();
    FEnableBitmapChanged = enabled;
}

// The font is handed back through the manager that created it. The pointer is cleared even when
// there is no manager, so calling this twice is harmless.
void TDexButton::ReleaseDibFont()
{
    if (FDibFont && DibFontManager)
        DibFontManager->DeleteFont(FDibFont);
    FDibFont = nullptr;
}

void TDexButton::SetGlyphScale(float Value)
{
    // Clamping comes before the comparison, so that setting 9 twice finds 5 already stored the
    // second time and does nothing.
    Value = std::clamp(Value, 1.0f, 5.0f);
    if (Value == FDexScale)
        return;
    FDexScale = Value;
    // TDEXBitmap::SetScale only stores the value and announces nothing, hence the explicit
    // GlyphChanged below.
    FBitmap->SetScale(Value);
    GlyphChanged();
}

// The state pictures hold this many pixels per widget unit: at 1.5 a button 80 wide is rendered
// 120 pixels wide and drawn back into 80. Zero and negative values are ignored.
void TDexButton::SetContentScale(float Value)
{
    if (Value > 0 && Value != FContentScale) {
        FContentScale = Value;
        Refresh();
    }
}

void TDexButton::SetOutlineWidth(int Value)
{
    Value = std::clamp(Value, 1, 6);
    if (Value != FLineWidth) {
        FLineWidth = Value;
        Refresh();
    }
}

void TDexButton::SetFill(bool Value)
{
    if (Value != FFill) {
        FFill = Value;
        Refresh();
    }
}

void TDexButton::SetOutline(bool Value)
{
    if (Value != FHasOutline) {
        FHasOutline = Value;
        Refresh();
    }
}

// Switching on shrinks the button to a square of its shorter side, 120 by 30 becoming 30 by 30.
// Switching off does not bring the former size back.
void TDexButton::SetCircleShape(bool Value)
{
    if (Value == FCircle)
        return;
    FCircle = Value;
    if (Value) {
        const int side = std::min(width(), height());
        resize(side, side);
    }
    Refresh();
}

void TDexButton::SetXRadius(float Value)
{
    if (std::fabs(Value - FXRadius) > 0.0001f) {
        FXRadius = Value;
        Refresh();
    }
}

void TDexButton::SetYRadius(float Value)
{
    if (std::fabs(Value - FYRadius) > 0.0001f) {
        FYRadius = Value;
        Refresh();
    }
}

void TDexButton::SetCorners(TCorners Value)
{
    if (Value != FCorners) {
        FCorners = Value;
        Refresh();
    }
}

void TDexButton::SetCornerType(TCornerType Value)
{
    if (Value != FCornerType) {
        FCornerType = Value;
        Refresh();
    }
}

// Moves the subscription from the old image to the new one; null only unlinks. The image is not
// owned. The old listener has to go before FImage is overwritten, since its id is valid only at
// the image that issued it.
void TDexButton::LinkImage(TDEXImage* Value)
{
    if (FImage) {
        FImage->Unsubscribe(FImageListener);
        disconnect(FImageGone);
    }
    FImage = Value;
    FImageListener = 0;
    if (Value) {
        FImageListener = Value->Subscribe([this](TDEXImage* Sender) { ImageMessage(Sender); });
        // The image may be destroyed by its owner at any time: the link is dropped then.
        FImageGone = connect(Value, &QObject::destroyed, this, [this] {
            // By the time destroyed is emitted the TDEXImage part is already gone, so the handler
            // only forgets the pointer and must not call Unsubscribe.
            FImage = nullptr;
            FImageListener = 0;
            Refresh();
        });
    }
}

// The button's own bitmap takes precedence over a linked image, so it is cleared to let the image
// show. An image scale other than 1 replaces the glyph scale, limited to 1 to 5; a scale of 1
// leaves the glyph scale as it was.
void TDexButton::SetImage(TDEXImage* Value)
{
    LinkImage(Value);
    FBitmap->Clear();
    if (Value) {
        FNumGlyph = std::max(Value->Count(), 1);
        if (Value->Scale() != 1.0f) {
            FDexScale = std::clamp(Value->Scale(), 1.0f, 5.0f);
            FBitmap->SetScale(FDexScale);
        }
    }
    GlyphChanged();
}

void TDexButton::ImageMessage(TDEXImage* Sender)
{
    if (Sender && Sender == FImage)
        GlyphChanged();
}

// For a picture with a frame list the count is taken from the list and Value is ignored. For a
// strip, Value is the number of equal cells, at least 1 because it serves as a divisor.
void TDexButton::SetGlyphCount(int Value)
{
    const int frames = FBitmap->FrameCount();
    if (frames > 0) {
        FNumGlyph = frames;
        return;
    }
    Value = std::max(Value, 1);
    if (Value != FNumGlyph) {
        FNumGlyph = Value;
        GlyphChanged();
    }
}

void TDexButton::SetAlignment(TButtonTextAlign Value)
{
    if (Value != FAlign) {
        FAlign = Value;
        Refresh();
    }
}

void TDexButton::SetGlyphMargin(int Value)
{
    Value = std::max(Value, 0);
    if (Value != FMargin) {
        FMargin = Value;
        Refresh();
    }
}

void TDexButton::SetGlyphLayout(TPicButtonLayout Value)
{
    if (Value != FLayout) {
        FLayout = Value;
        Refresh();
    }
}

void TDexButton::SetOwnerDraw(bool Value)
{
    if (Value != FOwnerDraw) {
        FOwnerDraw = Value;
        Refresh();
    }
}

void TDexButton::SetUseDibFont(bool Value)
{
    if (Value != FUseDibFont) {
        FUseDibFont = Value;
        ReleaseDibFont();
        Refresh();
    }
}

void TDexButton::SetTextOpacity(float Value)
{
    if (Value != FFontOpacity) {
        FFontOpacity = Value;
        Refresh();
    }
}

void TDexButton::SetDisabledOpacity(float Value)
{
    if (Value != FDisabledOpacity) {
        FDisabledOpacity = Value;
        Refresh();
    }
}

// Opacity is applied when a picture is put on screen and is not baked into it, so the cache stays
// valid and a repaint is enough.
void TDexButton::SetOpacity(float Value)
{
    FOpacity = std::clamp(Value, 0.0f, 1.0f);
    update();
}

float TDexButton::FontSize() const
{
    const QFont f = font();
    // QFont reports a pixel size of -1 when the font was set in points, and the point size is
    // returned then.
    return f.pixelSize() > 0 ? float(f.pixelSize()) : float(f.pointSizeF());
}

// The state pictures are renewed through the FontChange event that setFont causes, which
// changeEvent turns into a Refresh. The size is kept at 1 or more because Qt rejects a pixel size
// of 0.
void TDexButton::SetFontSize(float Value)
{
    QFont f = font();
    f.setPixelSize(std::max(1, RoundInt(Value)));
    setFont(f);
}

// A checkable button is latched through its checked state, any other is shown as held down.
void TDexButton::SetIsPressed(bool Value)
{
    if (isCheckable())
        setChecked(Value);
    else
        setDown(Value);
    update();
}

// The order sets the priority: a disabled button is never shown pressed or hot, and a pressed one
// stays pressed while the mouse is over it.
uint8_t TDexButton::State() const
{
    if (!isEnabled())
        return dbsDisabled;
    if (IsPressed())
        return dbsPressed;
    if (FMouseOver && FHotTrack)
        return dbsHot;
    return dbsNormal;
}

// Maps a state to a frame when the picture has fewer frames than there are states. With four or
// more the state is the frame number; with three, state 3 falls back to frame 0; with two, states
// 1 and 2 share frame 1; otherwise it is frame 0.
int TDexButton::GlyphFrameOfState(uint8_t AState, int ACount)
{
    static constexpr int three[4] = {0, 1, 2, 0};
    static constexpr int two[4] = {0, 1, 1, 0};
    // Keeps the index inside the four-entry tables.
    AState &= 3;
    if (ACount > 3)
        return AState;
    if (ACount == 3)
        return three[AState];
    if (ACount == 2)
        return two[AState];
    return 0;
}

// Size of one glyph in widget units. A frame cell of 96 pixels at glyph scale 2 is 48 wide. For a
// strip the division is between integers, so a width of 100 in 3 cells gives 33.
QSizeF TDexButton::GlyphSize() const
{
    if (!FBitmap->Empty()) {
        if (FBitmap->FrameCount() > 0)
            return QSizeF(FBitmap->FrameWidth() / FDexScale, FBitmap->FrameHeight() / FDexScale);
        return QSizeF(FBitmap->Width() / std::max(FNumGlyph, 1), FBitmap->Height());
    }
    if (FImage)
        return QSizeF(FImage->Width(), FImage->Height());
    return QSizeF(0, 0);
}

const TDEXBitmap* TDexButton::SourcePicture() const
{
    if (!FBitmap->Empty())
        return FBitmap.get();
    if (FImage && !FImage->IsEmpty())
        return FImage->DEXBitmap();
    return nullptr;
}

// Adopts the frame count of the current picture and drops the state pictures. In the blTwoPic
// layout the glyph is the whole button, so the button also takes the glyph's size; without a
// picture it keeps its size and does not collapse to 0.
void TDexButton::GlyphChanged()
{
    if (!FEnableBitmapChanged)
        return;
    bool sized = false;
    if (FBitmap->Empty()) {
        if (FImage && !FImage->IsEmpty()) {
            FNumGlyph = std::max(FImage->Count(), 1);
            sized = true;
        }
    } else {
        // A sheet counts its frames; a strip keeps the cell count it was given.
        if (FBitmap->FrameCount() > 0)
            FNumGlyph = FBitmap->FrameCount();
        sized = true;
    }
    if (sized && FLayout == TPicButtonLayout::blTwoPic) {
        const QSizeF g = GlyphSize();
        resize(std::max(0, RoundInt(g.width())), std::max(0, RoundInt(g.height())));
    }
    Refresh();
}

// X and Y are widget units and Scale is target pixels per widget unit. Picture pixels are
// multiplied by Scale / FDexScale, so a frame 64 wide at glyph scale 2 covers 48 pixels when Scale
// is 1.5.
void TDexButton::DrawGlyph(QPainter& P, const TDEXBitmap& Pic, int Frame, float X, float Y, float Scale,
                           float AOpacity) const
{
    const TDibObject* dib = Pic.DEX();
    if (!dib || !dib->Image())
        return;
    // The glyph's picture is read at GlyphScale device pixels per unit, a linked image's too.
    if (dib->FrameCount() > 0) {
        // A frame number outside the list falls back to frame 0.
        const TDexFrameItem* f = dib->GetFrameInfo(Frame >= 0 && Frame < dib->FrameCount() ? Frame : 0);
        if (!f)
            return;
        DrawPicture(P, *dib->Image(), FrameDestination(*f, Scale / FDexScale, X * Scale, Y * Scale),
                    FrameSource(*f), AOpacity);
        return;
    }
    // A strip has no frame list; its cells are equal slices counted from the left, so frame 2 of
    // cells 40 wide is read from x = 80.
    const int cell = dib->Width() / std::max(FNumGlyph, 1);
    const float k = Scale / FDexScale;
    DrawPicture(P, *dib->Image(), QRectF(X * Scale, Y * Scale, cell * k, dib->Height() * k),
                QRectF(double(Frame) * cell, 0, cell, dib->Height()), AOpacity);
}

// Works in pixels of the state picture, so widget sizes, radii and line width are all multiplied
// by the content scale.
void TDexButton::DrawBackground(QPainter& P, uint8_t AState) const
{
    const float cs = FContentScale;
    const QRectF r(0, 0, width() * cs, height() * cs);
    const bool high = AState == dbsPressed || AState == dbsHot;
    const QColor fill = ToQColor(high ? FColors->HighlightColor() : FColors->BackColor());
    const QColor line = ToQColor(high ? FColors->HighOutlineColor() : FColors->OutlineColor());
    // Pressed and hot are filled even when filling is switched off, because the highlight would
    // not show otherwise.
    const bool doFill = FFill || high;
    const qreal lw = FLineWidth * cs;
    const QPen pen(line, lw, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (!FCircle) {
        // The outline is inset by half its width, as a stroke lies half on each side of its path
        // and would be cut off at the picture's edge.
        const QRectF shape = FHasOutline ? r.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2) : r;
        const QPainterPath path = ShapeRectPath(shape, FXRadius * cs, FYRadius * cs, FCorners, FCornerType);
        if (doFill)
            P.fillPath(path, fill);
        if (FHasOutline)
            P.strokePath(path, pen);
        return;
    }
    // The circle takes the shorter side and sits at the top left; DrawCaption uses the same
    // square.
    const qreal side = std::min(r.width(), r.height());
    const QRectF square(0, 0, side, side);
    if (doFill) {
        P.setPen(Qt::NoPen);
        P.setBrush(fill);
        P.drawEllipse(square);
    }
    if (FHasOutline) {
        P.setBrush(Qt::NoBrush);
        P.setPen(pen);
        P.drawEllipse(square.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2));
    }
}

namespace {

TDibFontDrawTextOptions DibOptions(int Flags)
{
    TDibFontDrawTextOptions o;
    if (Flags & Qt::AlignLeft) o = o + dtoLeft;
    if (Flags & Qt::AlignHCenter) o = o + dtoCenter;
    if (Flags & Qt::AlignRight) o = o + dtoRight;
    if (Flags & Qt::AlignTop) o = o + dtoTop;
    if (Flags & Qt::AlignVCenter) o = o + dtoVCenter;
    if (Flags & Qt::AlignBottom) o = o + dtoBottom;
    if (Flags & Qt::TextWordWrap) o = o + dtoWordBreak;
    return o;
}

} // namespace

// Rt comes in widget units and is scaled only for measuring and drawing. GlyphHeight is 0 when no
// glyph is shown. Text is painted with the DIB font if BuildStatePictures created one, and with
// the widget's font otherwise.
void TDexButton::DrawCaption(QPainter& P, uint8_t AState, QRectF Rt, float GlyphHeight)
{
    const QString caption = text();
    const bool pressed = AState == dbsPressed;
    TColor color = FColors->TextNormal();
    if (AState == dbsPressed) color = FColors->TextPressed();
    else if (AState == dbsHot) color = FColors->TextHot();
    else if (AState == dbsDisabled) color = FColors->TextDisabled();

    int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    bool centreVertically = false;
    if (FCircle) {
        const qreal side = std::min(width(), height());
        // A circle ignores the rectangle left over by the glyph and centres the text in its whole
        // square.
        Rt = QRectF(0, 0, side, side).adjusted(2, 2, -2, -2);
        if (pressed)
            Rt.translate(2, 2);
    } else {
        Rt.adjust(2, 2, -2, -2);
        if (pressed)
            Rt.translate(1, 1);
        switch (FLayout) {
        case TPicButtonLayout::blLeft:
        case TPicButtonLayout::blRight:
            flags = Qt::AlignLeft | Qt::AlignVCenter;
            break;
        case TPicButtonLayout::blTop:
        case TPicButtonLayout::blBottom:
            flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
            // Beside a glyph the text starts at the top of the remaining space; alone it is
            // centred over the full height.
            centreVertically = GlyphHeight == 0;
            break;
        case TPicButtonLayout::blWrapLeft:
        case TPicButtonLayout::blWrapRight:
            flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
            centreVertically = true;
            break;
        case TPicButtonLayout::blTwoPic:
            switch (FAlign) {
            case TButtonTextAlign::baLeft: flags = Qt::AlignLeft | Qt::AlignVCenter; break;
            case TButtonTextAlign::baCenter:
            case TButtonTextAlign::baTop: flags = Qt::AlignHCenter | Qt::AlignVCenter; break;
            case TButtonTextAlign::baRight: flags = Qt::AlignRight | Qt::AlignVCenter; break;
            case TButtonTextAlign::baBottom: flags = Qt::AlignHCenter | Qt::AlignBottom; break;
            }
            break;
        }
    }

    const float cs = FContentScale;
    auto scaled = [cs](const QRectF& R) { return QRectF(R.left() * cs, R.top() * cs, R.width() * cs, R.height() * cs); };
    QFont f = font();
    // This font serves only when no DIB font exists. With FUseDibFont set, the size is read as
    // points at 96 dpi, so 12 becomes 16 pixels, and the result never drops below 1.
    f.setPixelSize(std::max(1, RoundInt(FontSize() * cs * (FUseDibFont ? 96.0 / 72.0 : 1.0))));

    // Wrapped text is laid out from the top, so it is centred by measuring it and moving the top
    // edge down by half the spare height. With top 2, height 36 and text 16 high, the new top is
    // 12. Measuring uses scaled pixels, hence the division by cs.
    if (centreVertically) {
        qreal textHeight;
        if (FDibFont)
            textHeight = FDibFont->DrawText(&P, scaled(Rt), caption, DibOptions(flags) + dtoCalculate) / cs;
        else
            textHeight = QFontMetricsF(f).boundingRect(scaled(Rt), flags, caption).height() / cs;
        Rt.setTop(Rt.top() + (Rt.height() - textHeight) / 2);
    }

    if (FDibFont) {
        FDibFont->SetFontColor(color);
        // The DIB font takes its opacity in percent, so 0.5 becomes 50.
        FDibFont->Opacity = uint16_t(std::clamp(RoundInt(FFontOpacity * 100.0), 0, 100));
        FDibFont->DrawText(&P, scaled(Rt), caption, DibOptions(flags));
        return;
    }
    QRectF r = scaled(Rt);
    // Puts the origin on a half pixel, for example 3.7 to 4.5, while the size of the rectangle
    // stays as it is.
    r.moveTopLeft(QPointF(std::round(r.left()) + 0.5, std::round(r.top()) + 0.5));
    const qreal oldOpacity = P.opacity();
    P.setOpacity(oldOpacity * std::clamp(FFontOpacity, 0.0f, 1.0f));
    P.setFont(f);
    P.setPen(ToQColor(color));
    P.drawText(r, flags, caption);
    P.setOpacity(oldOpacity);
}

// Paints one complete state picture in the order background, glyph, caption. Positions are worked
// out in widget units, and the drawing functions multiply them by the content scale. An owner-draw
// handler replaces all of it.
void TDexButton::RenderState(QImage& Img, uint8_t AState)
{
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing, true);
    P.setRenderHint(QPainter::TextAntialiasing, true);
    if (FOwnerDraw && OnDrawItem) {
        OnDrawItem(this, P, AState);
        return;
    }
    const TDEXBitmap* pic = SourcePicture();
    const bool hasText = !text().isEmpty();
    const QSizeF g = pic ? GlyphSize() : QSizeF(0, 0);
    const qreal w = width(), h = height(), gw = g.width(), gh = g.height(), m = FMargin;
    // A pressed button shifts its content by one unit to the right and down.
    const qreal p = AState == dbsPressed ? 1 : 0;
    const float cs = FContentScale;
    QRectF textRt(0, 0, w, h);

    if (FLayout == TPicButtonLayout::blTwoPic) {
        if (pic)
            DrawGlyph(P, *pic, GlyphFrameOfState(AState, FNumGlyph), 0, 0, cs, 1.0f);
        else
            DrawBackground(P, AState);
    } else {
        DrawBackground(P, AState);
        // Without a caption the glyph is centred and the layout has no influence.
        qreal x = (w - gw) / 2, y = (h - gh) / 2;
        if (hasText) {
            switch (FLayout) {
            case TPicButtonLayout::blLeft:
            case TPicButtonLayout::blWrapLeft:
                x = m + 2 + p;
                y = (h - gh) / 2 + p;
                // Glyph and text share the width: with a glyph 24 wide and margin 4 the glyph
                // covers 6 to 30, the text rectangle starts at 28, and DrawCaption's inset of 2
                // brings the text to 30.
                textRt.setLeft(textRt.left() + gw + m);
                break;
            case TPicButtonLayout::blRight:
            case TPicButtonLayout::blWrapRight:
                x = w - gw - 2 + p - m;
                y = (h - gh) / 2 + p;
                textRt.setRight(textRt.right() - gw - m);
                break;
            case TPicButtonLayout::blTop:
                x = (w - gw) / 2 + p;
                y = m + 2 + p;
                textRt.setTop(textRt.top() + gh + m);
                break;
            case TPicButtonLayout::blBottom:
                x = (w - gw) / 2 + p;
                y = h - gh - 2 + p - m;
                textRt.setBottom(textRt.bottom() - gh - m);
                break;
            case TPicButtonLayout::blTwoPic:
                break;
            }
        }
        if (pic) {
            const float dimmed = AState == dbsDisabled ? FDisabledOpacity : 1.0f;
            // Next to a caption a picture with several frames uses only frame 0, or frame 1 while
            // pressed, so the hot state shows in the background and text colour alone.
            if (hasText) {
                if (FNumGlyph > 1)
                    DrawGlyph(P, *pic, int(p), float(x), float(y), cs, dimmed);
                else
                    DrawGlyph(P, *pic, 0, float(x + p), float(y + p), cs, dimmed);
            } else if (FNumGlyph > 1) {
                DrawGlyph(P, *pic, GlyphFrameOfState(AState, FNumGlyph), float(x), float(y), cs, 1.0f);
            } else {
                DrawGlyph(P, *pic, 0, float(x + p), float(y + p), cs, dimmed);
            }
        }
    }
    if (hasText)
        DrawCaption(P, AState, textRt, float(gh));
}

// Renders the picture of each state. On an early return the cache is left empty, which paintEvent
// has to cope with.
void TDexButton::BuildStatePictures()
{
    for (QImage& img : FStatePictures)
        img = QImage();
    // QAbstractButton::setText does not pass through Refresh, so the caption is remembered and
    // paintEvent compares it to notice a change.
    FPicturesText = text();
    if (OnPainting)
        return;
    // Sizes come from stored pages: the pictures are cut at the picture limit.
    const int w = BoundPictureSide(width() * double(FContentScale));
    const int h = BoundPictureSide(height() * double(FContentScale));
    if (w <= 0 || h <= 0)
        return;
    // The font exists only while the pictures are rendered. DrawCaption picks it up through
    // FDibFont, and it is released after the loop, so the pointer is null again between builds.
    if (!FPicturesText.isEmpty() && FUseDibFont && DibFontManager) {
        const QFont f = font();
        FDibFont = DibFontManager->CreateFont(f.family(), RoundInt(FontSize() * double(FContentScale)), f.bold(),
                                              f.italic());
    }
    // Normal comes first because paintEvent falls back to it when the picture of another state
    // could not be allocated.
    for (uint8_t s : {dbsNormal, dbsPressed, dbsHot, dbsDisabled}) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull())
            break;
        // A new QImage has undefined contents, so it is cleared before anything is blended onto
        // it.
        img.fill(Qt::transparent);
        RenderState(img, s);
        FStatePictures[s] = std::move(img);
    }
    ReleaseDibFont();
}

void TDexButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const uint8_t state = State();
    if (OnPainting) {
        OnPainting(this, p, QRectF(rect()));
        return;
    }
    // A glyph without caption in the blTwoPic layout needs no cache and is drawn straight from its
    // picture further down.
    if (!text().isEmpty() || FLayout != TPicButtonLayout::blTwoPic) {
        const QSize wanted(RoundInt(width() * double(FContentScale)), RoundInt(height() * double(FContentScale)));
        // A hidden widget learns of its new size only when it is next shown or rendered.
        if (!HasStatePictures() || FPicturesText != text() || FStatePictures[dbsNormal].size() != wanted)
            BuildStatePictures();
        const QImage* img = &FStatePictures[state];
        float factor = 1.0f;
        if (state == dbsHot && HasTouchTracking())
            img = &FStatePictures[dbsNormal];
        if (img->isNull()) {
            img = &FStatePictures[dbsNormal];
            // The normal picture standing in for a missing one is faded to hint at the state: at
            // opacity 0.8 a pressed button is drawn at 0.48.
            factor = state == dbsPressed ? 0.6f : state == dbsDisabled ? FDisabledOpacity : 1.0f;
        }
        if (!img->isNull())
            DrawPicture(p, *img, QRectF(rect()), QRectF(img->rect()), FOpacity * factor);
        return;
    }
    const TDEXBitmap* pic = SourcePicture();
    if (!pic)
        return;
    float opacity = FOpacity;
    // A single frame cannot show the state by itself, so pressed and disabled are marked by fading
    // it.
    if (FNumGlyph == 1 && (state == dbsPressed || state == dbsDisabled))
        opacity *= 0.6f;
    DrawGlyph(p, *pic, GlyphFrameOfState(state, FNumGlyph), 0, 0, 1.0f, opacity);
}

void TDexButton::resizeEvent(QResizeEvent* Event)
{
    QAbstractButton::resizeEvent(Event);
    Refresh();
}

void TDexButton::mousePressEvent(QMouseEvent* Event)
{
    // A button that is held or latched takes no second press.
    if (IsPressed()) {
        Event->accept();
        return;
    }
    // The handler, or a click handler run by the base class, may delete the button. The guarded
    // pointer becomes null then, and no member is touched afterwards.
    QPointer<TDexButton> self(this);
    if (Event->button() == Qt::LeftButton)
        FLeftDown = true;
    if (OnMouseDown)
        OnMouseDown(this, Event->button(), Event->modifiers(), float(Event->position().x()),
                    float(Event->position().y()));
    if (!self)
        return;
    QAbstractButton::mousePressEvent(Event);
    if (self)
        update();
}

void TDexButton::mouseReleaseEvent(QMouseEvent* Event)
{
    QPointer<TDexButton> self(this);
    if (OnMouseUp)
        OnMouseUp(this, Event->button(), Event->modifiers(), float(Event->position().x()),
                  float(Event->position().y()));
    if (!self)
        return;
    // The base class emits clicked from here, which runs OnClick. FLeftDown is reset only
    // afterwards, so it still reads true inside that handler.
    QAbstractButton::mouseReleaseEvent(Event);
    if (!self)
        return;
    if (Event->button() == Qt::LeftButton)
        FLeftDown = false;
    update();
}

void TDexButton::enterEvent(QEnterEvent* Event)
{
    // Set before the base call and the repaint, as State reads this flag to choose the hot
    // picture.
    FMouseOver = true;
    QAbstractButton::enterEvent(Event);
    update();
}

void TDexButton::leaveEvent(QEvent* Event)
{
    FMouseOver = false;
    QAbstractButton::leaveEvent(Event);
    update();
}

void TDexButton::changeEvent(QEvent* Event)
{
    QAbstractButton::changeEvent(Event);
    // The font is baked into the state pictures, so they must be rebuilt. Enabling or disabling
    // only selects another picture that is already there, so a repaint is enough.
    if (Event->type() == QEvent::FontChange)
        Refresh();
    else if (Event->type() == QEvent::EnabledChange)
        update();
}

} // namespace pimoli
