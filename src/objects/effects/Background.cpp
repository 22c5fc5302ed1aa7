// The background object: the box, its drawing surface, the pen operations and the stored forms.
#include "objects/effects/Background.h"

#include "canvas/DibCanvas.h"
#include "core/GeneralTypes.h"
#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "objects/widgets/FramedBox.h"
#include "objects/widgets/Groups.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"

#include <QLineF>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace pimoli {

namespace {

// Property numbers that scripts use to reach this object. SetValue and GetValue must handle the
// same set, and a number neither of them knows goes on to the base class.
enum : uint16_t {
    pnAngle = 125, pnColor = 136, pnBorderColor = 140, pnBorderSize = 141, pnFill = 197, pnOrientation = 213,
    pnScaleX = 216, pnScaleY = 217, pnSkew = 271, pnSkewDistance = 272, pnUseAsBitmap = 354, pnCenterX = 355,
    pnCenterY = 356, pnProportional = 365, pnRoundSize = 441, pnLeftTop = 442, pnRightTop = 443,
    pnLeftBottom = 444, pnRightBottom = 445,
};

// The setters clamp to these limits, while SetPropText and CopyFrom write the scale, border and
// skew fields directly, so code that reads those fields can meet values outside them.
constexpr float MinScale = 0.05f;
constexpr float MaxScale = 5.0f;
// Kept below 90 degrees, where the tangent Draw takes of the skew has no finite value; at 89 it is
// about 57.3.
constexpr float MaxSkew = 89.0f;
constexpr int MaxBorder = 20;

// fromRgba keeps the alpha byte of the converted colour, which the plain QColor constructor from a
// QRgb would drop.
QColor OpaqueColor(TColor C) { return QColor::fromRgba(ColorToAlphaColor(C)); }

// A SmallInt field keeps the low 16 bits of what it is given.
int16_t ToSmallInt(int Value) { return int16_t(Value); }

// GraphOpacity counts in percent, so 50 gives 0.5. A background outside a scene draws with full
// opacity.
float ToPenOpacity(const TXQScene* Scene) { return Scene ? Scene->GraphOpacity / 100.0f : 1.0f; }

// A painter pass on a drawing surface, the painter's state saved for its length.
class TSurfacePass {
public:
    // FOpen remembers whether BeginScene succeeded, so that the destructor calls EndScene only for
    // a pass that was really opened.
    explicit TSurfacePass(TDibCanvas& C) : FC(C), FOpen(C.BeginScene())
    {
        // The painter stays null when the pass did not open or the surface has no canvas, so users
        // of the class test Painter() before they draw.
        if (FOpen && (FPainter = C.Canvas())) FPainter->save();
    }
    ~TSurfacePass()
    {
        // The state goes back before EndScene, while the painter still belongs to the open pass.
        if (FPainter) FPainter->restore();
        if (FOpen) FC.EndScene();
    }
    // A copy would restore the painter and close the pass a second time.
    TSurfacePass(const TSurfacePass&) = delete;
    TSurfacePass& operator=(const TSurfacePass&) = delete;
    QPainter* Painter() const { return FPainter; }

private:
    TDibCanvas& FC;
    bool FOpen;
    QPainter* FPainter = nullptr;
};

} // namespace

TXQObjBackground::TXQObjBackground()
{
    FStyle = BackgroundStyle;
    FID = -1;
    FDib = nullptr;
    FDibStyle = 0;
    // These brushes must match the initial FColor and FBorderColor, because SetColor and
    // SetBorderColor return early on an equal value and would leave a differing brush as it is.
    FFill = QBrush(OpaqueColor(0));
    FStroke = QPen(QBrush(OpaqueColor(0xFFFFFF)), 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
}

// Defaulted here because the header only forward declares TDibCanvas and TBoxPicture, and
// unique_ptr needs the full types to delete them.
TXQObjBackground::~TXQObjBackground() = default;

std::unique_ptr<TXQObjBase> TXQObjBackground::NewInstance() const { return std::make_unique<TXQObjBackground>(); }

void TXQObjBackground::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    // Set again after the base copy, so the style is this kind's own whatever the base took from
    // the source.
    FStyle = BackgroundStyle;
    FFill = QBrush(OpaqueColor(0));
    FStroke = QPen(QBrush(OpaqueColor(0xFFFFFF)), 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    FGraphPos = QPointF();
    // A source of another kind has none of the fields below, so for it the copy ends with the
    // base's part.
    const auto* src = dynamic_cast<const TXQObjBackground*>(AObj);
    if (!src || src == this) return;
    // The setters give the fresh brushes the source's colours (an unchanged value leaves the
    // default brush, which already holds it).
    FColor = 0;
    FBorderColor = 0xFFFFFF;
    SetColor(src->FColor);
    SetBorderColor(src->FBorderColor);
    // Copied without SetBorderSize, so a size that property text stored outside 0..20 reaches the
    // clone unchanged.
    FBorderSize = src->FBorderSize;
    FRoundSize = src->FRoundSize;
    FLeftTop = src->FLeftTop;
    FRightTop = src->FRightTop;
    FLeftBottom = src->FLeftBottom;
    FRightBottom = src->FRightBottom;
    // Copied along with the four flags it is built from, which keeps them in step without
    // UpdateCorners.
    FCorners = src->FCorners;
    Fill = src->Fill;
    FAngle = src->FAngle;
    FScaleX = src->FScaleX;
    FScaleY = src->FScaleY;
    FProportional = src->FProportional;
    FCenterPos = src->FCenterPos;
    FSkew = src->FSkew;
    FSkewOrient = src->FSkewOrient;
    FSkewDistance = src->FSkewDistance;
    // The clone gets a surface of its own with the plain box; the source's drawing stays there.
    SetUseBitmap(src->FUseBitmap);
    // SetUseBitmap returns before its own update when the flag does not change, so the bounds are
    // computed here from the copied angle, scales and skew in either case.
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// Setters

void TXQObjBackground::SetColor(TColor Value)
{
    // Besides saving work, this keeps the surface: a repaint puts back the plain box and erases
    // whatever the pen commands drew.
    if (Value == FColor) return;
    FColor = Value;
    FFill.setColor(OpaqueColor(Value));
    if (FDibCanvas) RepaintSurface();
}

void TXQObjBackground::SetBorderColor(TColor Value)
{
    if (Value == FBorderColor) return;
    FBorderColor = Value;
    FStroke.setColor(OpaqueColor(Value));
    // With no border the colour cannot be seen, so the drawing on the surface is spared a repaint.
    if (FDibCanvas && FBorderSize > 0) RepaintSurface();
}

void TXQObjBackground::SetBorderSize(int Value)
{
    // Clamping first makes the cast to int16_t below lossless: 25 becomes 20 and -3 becomes 0.
    Value = std::clamp(Value, 0, MaxBorder);
    if (Value == FBorderSize) return;
    FBorderSize = int16_t(Value);
    FStroke.setWidthF(1); // the box painter sets the border width it needs
    if (FDibCanvas) RepaintSurface();
}

// Only stores the value. A surface that already exists shows it at its next repaint, and the same
// holds for the corner setters below.
void TXQObjBackground::SetRoundSize(int Value) { FRoundSize = std::max(Value, 0); }

void TXQObjBackground::SetLeftTop(bool Value)
{
    FLeftTop = Value;
    UpdateCorners();
}

void TXQObjBackground::SetRightTop(bool Value)
{
    FRightTop = Value;
    UpdateCorners();
}

void TXQObjBackground::SetLeftBottom(bool Value)
{
    FLeftBottom = Value;
    UpdateCorners();
}

void TXQObjBackground::SetRightBottom(bool Value)
{
    FRightBottom = Value;
    UpdateCorners();
}

void TXQObjBackground::UpdateCorners()
{
    // FCorners is what the box painter and the cached look read. The four flags exist for the
    // single properties, so each change to a flag has to pass through here.
    FCorners = TCorners((FLeftTop ? crTopLeft : 0) | (FRightTop ? crTopRight : 0) |
                        (FLeftBottom ? crBottomLeft : 0) | (FRightBottom ? crBottomRight : 0));
}

void TXQObjBackground::SetUseBitmap(bool Value)
{
    // Switching on a surface that is already on must not repaint it, or the drawing on it would be
    // lost.
    if (Value == FUseBitmap) return;
    FUseBitmap = Value;
    if (Value)
        PrepareSurface();
    else
        ReleaseSurface();
    UpdateLocalRect(); // the surface's transform differs from the plain box's
}

void TXQObjBackground::SetAngle(float Value)
{
    if (SameSingle(Value, FAngle)) return;
    FAngle = Value;
    UpdateLocalRect();
}

void TXQObjBackground::SetScaleX(float Value)
{
    // The clamped value goes to both axes: with Proportional on, 7 gives 5 for X and Y alike.
    // Turning Proportional on does not itself even out the scales; that waits for the next scale
    // that is set.
    FScaleX = std::clamp(Value, MinScale, MaxScale);
    if (FProportional) FScaleY = FScaleX;
    UpdateLocalRect();
}

void TXQObjBackground::SetScaleY(float Value)
{
    FScaleY = std::clamp(Value, MinScale, MaxScale);
    if (FProportional) FScaleX = FScaleY;
    UpdateLocalRect();
}

void TXQObjBackground::SetCenterX(float Value)
{
    // The centre is a fraction of the box, so 0.5 on a box 200 wide is 100 pixels from its left
    // edge. It is not clamped and may lie outside the box.
    FCenterPos.setX(Value);
    UpdateLocalRect();
}

void TXQObjBackground::SetCenterY(float Value)
{
    FCenterPos.setY(Value);
    UpdateLocalRect();
}

void TXQObjBackground::SetSkew(bool Value)
{
    FSkew = Value;
    UpdateLocalRect();
}

void TXQObjBackground::SetSkewOrientation(uint8_t Value)
{
    // Zero shears horizontally and every other value vertically; Draw, AbsolutePoint and
    // UpdateLocalRect all test it that way.
    FSkewOrient = Value;
    UpdateLocalRect();
}

void TXQObjBackground::SetSkewDistance(float Value)
{
    FSkewDistance = std::clamp(Value, -MaxSkew, MaxSkew);
    UpdateLocalRect();
}

// ---------------------------------------------------------------------------------------------
// The surface and the box

void TXQObjBackground::PrepareSurface()
{
    // A box of no size keeps the surface it had.
    const bool sized = FWidth > 0 && FHeight > 0;
    // Resizing in place frees the surface's context, which a drawing below may still use:
    // while pinned, a new surface replaces it (see core/ScriptPin.h).
    if (FDibCanvas && sized && FSurfaceRelease.Pinned()) ReleaseSurface();
    // Made even for a box without a size; such a surface gets its canvas size and first picture
    // once SizeChanged brings a real one.
    if (!FDibCanvas) FDibCanvas = std::make_unique<TDibCanvas>(TCanvasQuality::HighQuality);
    FDibCanvas->SetScaleFactor(1);
    if (sized) {
        FDibCanvas->SetCanvasSize(FWidth, FHeight);
        // The repaint clears first, so each call on a box with a size ends with the plain box, and
        // earlier pen drawings are gone.
        RepaintSurface();
    }
}

// FDibCanvas has to be empty afterwards: PrepareSurface tests it right after this call to decide
// whether to build a new surface.
void TXQObjBackground::ReleaseSurface() { FSurfaceRelease.Release(std::move(FDibCanvas)); }

void TXQObjBackground::RepaintSurface()
{
    if (!FDibCanvas) return;
    TSurfacePass pass(*FDibCanvas);
    FDibCanvas->Clear();
    if (QPainter* p = pass.Painter()) {
        // The box is painted upright at the surface's origin. Angle, scale and skew are applied
        // when Draw shows the surface, so a transform left on the painter would count on top of
        // them.
        p->setWorldTransform(QTransform());
        PaintBox(*p, 0, 0);
    }
}

void TXQObjBackground::PaintBox(QPainter& P, float X, float Y)
{
    if (FWidth <= 0 || FHeight <= 0) return;
    // FTrans is a percentage, so 50 is passed on as an opacity of 0.5. It becomes part of the
    // painted pixels, which is why PaintBoxCached copies its picture with opacity 1.
    DrawFramedBox(P, QRectF(X, Y, FWidth, FHeight), FFill, FStroke, Fill, FBorderSize, FRoundSize, FCorners,
                  FTrans / 100.0f);
}

// Everything a painted box's pixels depend on, with its place as the part of a pixel the
// transform moves it by: the same box moved by whole pixels paints the same picture.
struct TXQObjBackground::TBoxPicture {
    // Any new setting that changes how PaintBox looks must be added here as well; otherwise the
    // old picture would go on being copied after that setting changed.
    struct TLook {
        qreal M11 = 0, M12 = 0, M21 = 0, M22 = 0, FracX = 0, FracY = 0;
        int W = 0, H = 0, Border = 0, Round = 0, Trans = 0;
        TCorners Corners = 0;
        bool Fill = false;
        QPainter::RenderHints Hints;
        QBrush Brush;
        QPen Pen;
        // Compares member by member, brushes, pen and render hints included, so a changed hint
        // also forces a new picture.
        bool operator==(const TLook&) const = default;
    };
    TLook Look;
    QImage Image; // null until the same look is drawn twice running
    QPoint At;    // the picture's top left on the page
};

// A box drawn with the same look frame after frame is painted once into a picture and then
// copied: filling a turned rounded outline costs several times the copy. A look seen for the
// first time is painted straight onto the page, so a box that turns every frame pays nothing.
void TXQObjBackground::PaintBoxCached(QPainter& P, const QTransform& Form)
{
    // These cases paint directly. In other composition modes the transparent edge of a copied
    // picture could alter the page, and the look records only the affine part of a transform, so a
    // projective one could not be told apart.
    if (P.compositionMode() != QPainter::CompositionMode_SourceOver || !Form.isAffine() || FWidth <= 0
        || FHeight <= 0) {
        P.setWorldTransform(Form);
        PaintBox(P, 0, 0);
        return;
    }
    // Room for the border plus two pixels for smoothed edges: a border of 4 widens the box by 6 on
    // every side. The max covers a negative size stored by property text.
    const int margin = std::max<int>(FBorderSize, 0) + 2;
    const QRectF reach = Form.mapRect(QRectF(-margin, -margin, FWidth + 2.0 * margin, FHeight + 2.0 * margin));
    // Rounding down to whole pixels lets the picture be copied without resampling. For an unturned
    // box with no border at x 10.25, reach starts at 8.25, left is 8 and FracX is 2.25; moved to
    // 13.25, left is 11 and FracX is still 2.25, so the look matches.
    const qreal left = std::floor(reach.left()), top = std::floor(reach.top());
    TBoxPicture::TLook look{Form.m11(), Form.m12(), Form.m21(), Form.m22(), Form.dx() - left, Form.dy() - top,
                            int(FWidth), int(FHeight), FBorderSize, FRoundSize, FTrans, FCorners, Fill,
                            P.renderHints(), FFill, FStroke};
    if (!FBoxPicture) FBoxPicture = std::make_unique<TBoxPicture>();
    TBoxPicture& cache = *FBoxPicture;
    // Sides are checked against the picture limit before they become integers.
    const double cw = std::ceil(reach.right() - left) + 1, ch = std::ceil(reach.bottom() - top) + 1;
    // The size test is written as a negated "fits" so that a NaN side, for which each comparison
    // is false, also takes the direct path. Storing the look and dropping the image here is what
    // makes the next identical call the one that builds the picture.
    if (!(cache.Look == look) || !(cw <= MaxPictureSide && ch <= MaxPictureSide)) {
        cache.Look = std::move(look);
        cache.Image = QImage();
        P.setWorldTransform(Form);
        PaintBox(P, 0, 0);
        return;
    }
    if (cache.Image.isNull()) {
        // For the unturned box at x 10.25 with a width of 100, reach ends at 112.25, so the width
        // is ceil(104.25) + 1 = 106 pixels.
        cache.Image = QImage(int(cw), int(ch), QImage::Format_ARGB32_Premultiplied);
        // QImage is null when its memory could not be had. The box is then painted directly, and
        // the next call with this look tries again.
        if (cache.Image.isNull()) {
            P.setWorldTransform(Form);
            PaintBox(P, 0, 0);
            return;
        }
        // A new QImage holds undefined pixels, and the parts the box does not cover must be
        // transparent.
        cache.Image.fill(Qt::transparent);
        QPainter painter(&cache.Image);
        painter.setRenderHints(P.renderHints());
        // The shift comes after Form, so the point that would land on (left, top) of the page
        // lands on the picture's origin. The painter ends with this block, before the picture is
        // read below.
        painter.setWorldTransform(Form * QTransform::fromTranslate(-left, -top));
        PaintBox(painter, 0, 0);
    }
    P.save();
    // The picture already holds the transform and the opacity, so neither may be applied again.
    P.setWorldTransform(QTransform());
    P.setOpacity(1);
    P.drawImage(QPointF(left, top), cache.Image);
    P.restore();
}

void TXQObjBackground::Draw(TXQDibContext* ADib)
{
    // While this background draws an object onto its surface, it is not drawn itself: its
    // surface would be painted onto itself.
    if (!FEnabled || !ADib || FDrawingObject) return;
    const QImage* surface = FDibCanvas ? FDibCanvas->Bitmap() : nullptr;
    // With AsBitmap off, Transformed() is always true, so the last branch below runs only with a
    // surface that passed this test and can dereference it.
    if (FUseBitmap && (!surface || surface->isNull())) return;
    ADib->BeginScene();
    QPainter* P = ADib->Canvas();
    // The pass is already open at this point, so EndScene is needed on this way out too.
    if (!P || !P->isActive()) {
        ADib->EndScene();
        return;
    }
    // The centre in pixels from the box's top left corner.
    const qreal cx = FWidth * FCenterPos.x(), cy = FHeight * FCenterPos.y();
    // Qt applies the leftmost matrix first: the centre moves to the origin, the box turns, and the
    // centre moves to its place on the page. A 200 by 100 box at (30, 40) with centre 0.5, 0.5 has
    // its point (100, 50) land on (130, 90) at every angle.
    if (Transformed()) {
        // Rotated about the centre point; the scales play no part.
        const QTransform rotation = QTransform::fromTranslate(-cx, -cy) * QTransform().rotate(FAngle) *
                                    QTransform::fromTranslate(Fx + cx, Fy + cy);
        if (FSkew) {
            const bool horizontal = FSkewOrient == 0;
            // The shear leaves the line through the pivot in place, so the box leans about its
            // middle and not about its top or left edge.
            const QPointF pivot = horizontal ? QPointF(0, FHeight / 2) : QPointF(FWidth / 2, 0);
            const QSizeF shear = horizontal ? QSizeF(FSkewDistance, 0) : QSizeF(0, FSkewDistance);
            if (FUseBitmap) {
                P->setWorldTransform(rotation);
                // The painter carries only the rotation here; the shear angles and pivot go to the
                // call itself. The opacity is clamped before the cast because a negative value
                // would wrap to a large unsigned one.
                ADib->DrawSkewMultiply(surface, QPointF(0, 0), pivot, shear, uint16_t(std::clamp<int>(FTrans, 0, 100)));
            } else {
                constexpr double toRad = std::numbers::pi / 180.0;
                // The shear angle turns into a slope: at 45 degrees the tangent is 1, so on a box
                // 100 high the top edge moves 50 to the left and the bottom edge 50 to the right.
                const QTransform k(1, std::tan(shear.height() * toRad), std::tan(shear.width() * toRad), 1, 0, 0);
                PaintBoxCached(*P, QTransform::fromTranslate(-pivot.x(), -pivot.y()) * k *
                                       QTransform::fromTranslate(pivot.x(), pivot.y()) * rotation);
            }
        } else {
            PaintBoxCached(*P, rotation);
        }
    } else {
        // The surface scaled, mirrored and turned about the centre point.
        const qreal w = surface->width(), h = surface->height();
        // The mirroring comes before the rotation, so a flipped surface still turns in the same
        // direction as an unflipped one.
        const QTransform t = QTransform::fromScale(FFlipX < 0 ? -1 : 1, FFlipY < 0 ? -1 : 1) *
                             QTransform().rotate(FAngle) * QTransform::fromTranslate(Fx + cx, Fy + cy);
        P->save();
        P->setWorldTransform(t);
        P->setOpacity(std::clamp<int>(FTrans, 0, 100) / 100.0);
        P->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The target is placed so that the centre point falls on the origin, which scales the
        // picture about that point: a surface 200 wide with centre 0.5 and scale 2 spans -200 to
        // 200.
        P->drawImage(QRectF(-FCenterPos.x() * w * FScaleX, -FCenterPos.y() * h * FScaleY, w * FScaleX, h * FScaleY),
                     *surface, QRectF(0, 0, w, h));
        P->restore();
    }
    // The direct paths leave their transform on the painter, and it must not carry over to what is
    // drawn next.
    P->setWorldTransform(QTransform());
    ADib->EndScene();
}

// ---------------------------------------------------------------------------------------------
// Drawing on the surface

QPointF TXQObjBackground::AbsolutePoint(float X, float Y) const
{
    // The same test chooses the transform in Draw and the bounds in UpdateLocalRect, so a change
    // to one of the three has to be made in the others.
    if (Transformed())
        return SceneToLocalRotatedSkewed(X, Y, *this, FAngle, FSkew, FSkewOrient != 0, FSkewDistance);
    return SceneToLocalScaledRotated(X, Y, *this, FCenterPos, FAngle, FScaleX, FScaleY);
}

void TXQObjBackground::SetGraphAttr(TColor AColor, int16_t AWidth)
{
    // The pen shares the box's own brushes. FColor and FBorderColor keep their values, so GetValue
    // and the property text do not report the pen's colour.
    const QColor c = OpaqueColor(AColor);
    FFill.setColor(c);
    FStroke.setColor(c);
    FStroke.setWidthF(AWidth);
}

void TXQObjBackground::MoveTo(float X, float Y) { FGraphPos = QPointF(X, Y); }

void TXQObjBackground::LineTo(float X, float Y)
{
    if (!FDibCanvas) return;
    const QPointF from = FGraphPos;
    // X and Y count from the object's position on the scene, not from the pen. Adding Fx and Fy
    // gives a scene point, which AbsolutePoint maps onto the surface; BarTo and ElippseTo take
    // surface coordinates as they come.
    const QPointF to = AbsolutePoint(X + Fx, Y + Fy);
    {
        TSurfacePass pass(*FDibCanvas);
        if (QPainter* p = pass.Painter()) {
            p->setOpacity(ToPenOpacity(FParent));
            p->setRenderHint(QPainter::Antialiasing, true);
            const qreal t = FStroke.widthF();
            const QLineF segment(from, to);
            // A pen 5 wide on a segment 3 long takes this branch, and so does a segment of no
            // length, which thus still leaves a dot.
            if (t > segment.length()) {
                // Too short for a line: a square dot of the pen's width, turned along the segment.
                const QPointF mid = (from + to) / 2;
                // QLineF measures angles counter-clockwise while rotate turns clockwise with y
                // pointing down, hence the minus sign. The first shift puts the middle of the
                // square at the origin, so it turns about its own middle.
                p->setWorldTransform(QTransform::fromTranslate(-t / 2, -t / 2) *
                                     QTransform().rotate(-segment.angle()) *
                                     QTransform::fromTranslate(mid.x(), mid.y()));
                p->fillRect(QRectF(0, 0, t, t), FFill);
            } else {
                p->setWorldTransform(QTransform());
                p->setPen(FStroke);
                p->drawLine(segment);
            }
        }
    }
    // The pen moves on to the end point, so successive calls draw a connected line.
    FGraphPos = to;
}

void TXQObjBackground::BarTo(float X, float Y)
{
    if (!FDibCanvas) return;
    {
        TSurfacePass pass(*FDibCanvas);
        if (QPainter* p = pass.Painter()) {
            p->setWorldTransform(QTransform());
            p->setOpacity(ToPenOpacity(FParent));
            // The target may lie above or left of the pen, which would give a negative size. From
            // (50, 50) to (20, 30), normalized() yields a 30 by 20 rectangle at (20, 30).
            p->fillRect(QRectF(FGraphPos, QPointF(X, Y)).normalized(), FFill);
        }
    }
    FGraphPos = QPointF(X, Y);
}

void TXQObjBackground::ElippseTo(float X, float Y)
{
    if (!FDibCanvas) return;
    {
        TSurfacePass pass(*FDibCanvas);
        if (QPainter* p = pass.Painter()) {
            p->setWorldTransform(QTransform());
            p->setOpacity(ToPenOpacity(FParent));
            p->setRenderHint(QPainter::Antialiasing, true);
            // Only the inside is painted. Without this the painter's current pen would add an
            // outline.
            p->setPen(Qt::NoPen);
            p->setBrush(FFill);
            p->drawEllipse(QRectF(FGraphPos, QPointF(X, Y)).normalized());
        }
    }
    FGraphPos = QPointF(X, Y);
}

void TXQObjBackground::Clear()
{
    // This wipes the box as well as the drawings and, unlike RepaintSurface, does not paint the
    // box again. The pen position stays.
    if (FDibCanvas) FDibCanvas->Clear();
}

void TXQObjBackground::DrawObject(TXQObjBase* Obj, bool UseLocal)
{
    // Drawing itself, or being asked again (by a show or hide macro of the object it draws,
    // perhaps through other backgrounds) before the first drawing ended, is refused.
    if (!Obj || !FDibCanvas || Obj == this || FDrawingObject) return;
    if (!FDibCanvas->Context()) return;
    // With UseLocal the pen position is read as an offset from this object on the scene and mapped
    // to the surface; otherwise it already is a surface point.
    const QPointF at = UseLocal ? AbsolutePoint(float(FGraphPos.x()) + Fx, float(FGraphPos.y()) + Fy) : FGraphPos;
    // Scripts run below (show and hide macros, the draw macros of a container's children) may
    // switch the surface off, resize it or delete either object: the surface is pinned, objects
    // that leave are kept, and both are taken again after each script (see core/ScriptPin.h).
    TScriptPin<TDibCanvas> pin(FSurfaceRelease);
    std::optional<TXQScene::TKeepFreedObjects> keep;
    if (FParent) keep.emplace(*FParent);
    // ObjectAlive also says no for an object that was never in the scene. Only one known at the
    // start can later count as gone, so an outside object is still drawn and restored.
    const bool tracked = FParent && FParent->ObjectAlive(Obj);
    const auto objGone = [&] { return tracked && !FParent->ObjectAlive(Obj); };
    FDrawingObject = true;
    // One painter pass on the surface as it is now, the object drawn into its context.
    const auto drawOnSurface = [&](const std::function<void(TXQDibContext*)>& Paint) {
        // Checked anew because the show macro, which runs before this, may have switched the
        // surface off or replaced it.
        if (!FDibCanvas || !FDibCanvas->Context()) return;
        TSurfacePass pass(*FDibCanvas);
        TXQDibContext* target = FDibCanvas ? FDibCanvas->Context() : nullptr;
        if (!target) return;
        Paint(target);
        // Uses the context fetched before Paint: FDibCanvas may be another surface or none by now,
        // while the pin keeps the one drawn on.
        if (QPainter* p = target->Canvas()) p->setWorldTransform(QTransform());
    };
    if (auto* group = dynamic_cast<TXQObjGroup*>(Obj)) {
        // A group takes the position as arguments, so its coordinates and visibility need no
        // change and no restoring.
        drawOnSurface([&](TXQDibContext* target) { group->DrawGroup(target, float(at.x()), float(at.y())); });
    } else {
        const float oldX = Obj->Fx, oldY = Obj->Fy;
        const bool wasVisible = Obj->Visible();
        // The fields are written directly, without a call to Moved, since the object is only
        // borrowed for this drawing.
        Obj->Fx = float(at.x());
        Obj->Fy = float(at.y());
        Obj->SetVisible(true);
        if (!objGone()) {
            drawOnSurface([&](TXQDibContext* target) { Obj->Draw(target); });
            if (!objGone()) Obj->SetVisible(wasVisible);
        }
        // Reached for a deleted object too, whose memory the scene's keeper holds until this
        // method returns. A position that a macro gave the object in between is overwritten.
        Obj->Fx = oldX;
        Obj->Fy = oldY;
    }
    // The returns above inside the lambda leave only the lambda, so both branches reach this line.
    // Were the flag left set, Draw and DrawObject would refuse from then on.
    FDrawingObject = false;
}

// ---------------------------------------------------------------------------------------------
// Scene operations

void TXQObjBackground::SizeChanged()
{
    TXQObjBase::SizeChanged();
    UpdateLocalRect();
    if (FUseBitmap) PrepareSurface();
}

void TXQObjBackground::UpdateLocalRect()
{
    if (Transformed())
        FLocalRect = RotatedSkewedBounds(*this, FAngle, FSkew, FSkewOrient != 0, FSkewDistance);
    else
        FLocalRect = ScaledRotatedBounds(*this, FCenterPos, FAngle, FScaleX, FScaleY);
}

void TXQObjBackground::DoMouseDown(float X, float Y)
{
    if (!FLeftDown || !macroOnMouseDown) return;
    // Scripts receive the press as pen coordinates on the surface.
    const QPointF p = AbsolutePoint(X + Fx, Y + Fy);
    if (FParent) {
        // The values must be in place before the macro runs, as that is where its script finds the
        // coordinates.
        FParent->SetEventValue1(p.x());
        FParent->SetEventValue2(p.y());
    }
    RunEventMacro(macroOnMouseDown.get(), 4);
}

void TXQObjBackground::Action(TXQDibContext* /*ADib*/)
{
    // The flag is used up by one call: that call neither steps along the path nor reports a move,
    // and the next one works normally.
    if (FParentSetPos) {
        FParentSetPos = false;
        return;
    }
    const float oldX = Fx, oldY = Fy;
    if (FPathMoving) PathStep();
    // Moved is called only when the path step really changed the position, and it gets both the
    // old and the new one.
    if (oldX != Fx || oldY != Fy) Moved(oldX, oldY, Fx, Fy);
}

void TXQObjBackground::BeforePlay()
{
    TXQObjBase::BeforePlay();
    if (FUseBitmap) PrepareSurface(); // a playing scene starts with the plain box
}

bool TXQObjBackground::PtInObject(float X, float Y)
{
    const QPointF p = AbsolutePoint(X, Y);
    // The left and top edges count as inside, the right and bottom ones do not: at width 100, 99.9
    // hits and 100 misses. The whole rectangle counts, including rounded-off corners and an
    // unfilled inside.
    return p.x() >= 0 && p.x() < FWidth && p.y() >= 0 && p.y() < FHeight;
}

// Takes a point relative to the object, whereas PtInObject expects a scene point.
bool TXQObjBackground::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjBackground::GetPropText()
{
    // Each key written below has its branch in SetPropText. Renaming one in only one of the two
    // places would lose that setting on reading.
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Color", ColorToPropText(FColor));
    AddPropLine(out, "BorderSize", QString::number(FBorderSize));
    AddPropLine(out, "BorderColor", ColorToPropText(FBorderColor));
    AddPropLine(out, "RoundSize", QString::number(FRoundSize));
    AddPropLine(out, "LeftTop", PropBoolToText(FLeftTop));
    AddPropLine(out, "RightTop", PropBoolToText(FRightTop));
    AddPropLine(out, "LeftBottom", PropBoolToText(FLeftBottom));
    AddPropLine(out, "RightBottom", PropBoolToText(FRightBottom));
    AddPropLine(out, "Fill", PropBoolToText(Fill));
    AddPropLine(out, "AsBitmap", PropBoolToText(FUseBitmap));
    AddPropLine(out, "Angle", PropFloatToText(FAngle));
    AddPropLine(out, "ScaleX", PropFloatToText(FScaleX));
    AddPropLine(out, "ScaleY", PropFloatToText(FScaleY));
    AddPropLine(out, "Proportional", PropBoolToText(FProportional));
    AddPropLine(out, "CenterX", PropFloatToText(FCenterPos.x()));
    AddPropLine(out, "CenterY", PropFloatToText(FCenterPos.y()));
    AddPropLine(out, "Skew", PropBoolToText(FSkew));
    AddPropLine(out, "Orient", QString::number(FSkewOrient));
    AddPropLine(out, "SkewDis", PropFloatToText(FSkewDistance));
    return out;
}

void TXQObjBackground::SetPropText(const QString& Key, const QString& Value)
{
    // Most branches write the fields directly, leaving the corner set and the surface to the
    // shared steps at the end. BorderSize keeps only its low 16 bits, so 70000 is stored as 4464.
    if (Key == u"Color")
        SetColor(PropTextToColor(Value));
    else if (Key == u"BorderSize")
        FBorderSize = ToSmallInt(PropTextToInt(Value, 0));
    else if (Key == u"BorderColor")
        SetBorderColor(PropTextToColor(Value));
    else if (Key == u"RoundSize")
        SetRoundSize(PropTextToInt(Value, 0));
    else if (Key == u"LeftTop")
        FLeftTop = PropTextToBool(Value);
    else if (Key == u"RightTop")
        FRightTop = PropTextToBool(Value);
    else if (Key == u"LeftBottom")
        FLeftBottom = PropTextToBool(Value);
    else if (Key == u"RightBottom")
        FRightBottom = PropTextToBool(Value);
    else if (Key == u"Fill")
        Fill = PropTextToBool(Value);
    else if (Key == u"AsBitmap")
        FUseBitmap = PropTextToBool(Value);
    else if (Key == u"Angle")
        FAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"ScaleX")
        FScaleX = float(PropTextToFloat(Value, 1));
    else if (Key == u"ScaleY")
        FScaleY = float(PropTextToFloat(Value, 1));
    else if (Key == u"Proportional")
        FProportional = PropTextToBool(Value);
    else if (Key == u"CenterX")
        FCenterPos.setX(PropTextToFloat(Value, 0.5));
    else if (Key == u"CenterY")
        FCenterPos.setY(PropTextToFloat(Value, 0.5));
    else if (Key == u"Skew")
        FSkew = PropTextToBool(Value);
    else if (Key == u"Orient")
        FSkewOrient = uint8_t(PropTextToInt(Value, 0));
    else if (Key == u"SkewDis")
        FSkewDistance = float(PropTextToFloat(Value, 0));
    else
        TXQObjBase::SetPropText(Key, Value);
    // The corner flags were written without their setters, so the set is rebuilt here.
    UpdateCorners();
    if (FUseBitmap) PrepareSurface();
    else ReleaseSurface();
}

void TXQObjBackground::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // Any nonzero number switches a flag on, including negative ones and fractions such as 0.5.
    const bool on = IValue != 0;
    switch (pn) {
    case pnAngle: SetAngle(float(IValue)); break;
    // The detour through 64 bits makes a negative number wrap in a defined way, so -1 becomes
    // 0xFFFFFFFF.
    case pnColor: SetColor(TColor(uint32_t(int64_t(RoundInt(IValue))))); break;
    case pnBorderColor: SetBorderColor(TColor(uint32_t(int64_t(RoundInt(IValue))))); break;
    case pnBorderSize: SetBorderSize(RoundInt(IValue)); break;
    case pnFill: Fill = on; break;
    // Only the low 8 bits are kept, so 256 becomes 0 and means horizontal.
    case pnOrientation: SetSkewOrientation(uint8_t(RoundInt(IValue))); break;
    case pnScaleX: SetScaleX(float(IValue)); break;
    case pnScaleY: SetScaleY(float(IValue)); break;
    case pnSkew: SetSkew(on); break;
    case pnSkewDistance: SetSkewDistance(float(IValue)); break;
    case pnUseAsBitmap: SetUseBitmap(on); break;
    case pnCenterX: SetCenterX(float(IValue)); break;
    case pnCenterY: SetCenterY(float(IValue)); break;
    case pnProportional: FProportional = on; break;
    case pnRoundSize: SetRoundSize(RoundInt(IValue)); break;
    case pnLeftTop: SetLeftTop(on); break;
    case pnRightTop: SetRightTop(on); break;
    case pnLeftBottom: SetLeftBottom(on); break;
    case pnRightBottom: SetRightBottom(on); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjBackground::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnAngle: Value = FAngle; break;
    case pnColor: Value = FColor; break;
    case pnBorderColor: Value = FBorderColor; break;
    case pnBorderSize: Value = FBorderSize; break;
    case pnFill: Value = Fill ? 1 : 0; break;
    case pnOrientation: Value = FSkewOrient; break;
    case pnScaleX: Value = FScaleX; break;
    case pnScaleY: Value = FScaleY; break;
    case pnSkew: Value = FSkew ? 1 : 0; break;
    case pnSkewDistance: Value = FSkewDistance; break;
    case pnUseAsBitmap: Value = FUseBitmap ? 1 : 0; break;
    case pnCenterX: Value = FCenterPos.x(); break;
    case pnCenterY: Value = FCenterPos.y(); break;
    case pnProportional: Value = FProportional ? 1 : 0; break;
    case pnRoundSize: Value = FRoundSize; break;
    case pnLeftTop: Value = FLeftTop ? 1 : 0; break;
    case pnRightTop: Value = FRightTop ? 1 : 0; break;
    case pnLeftBottom: Value = FLeftBottom ? 1 : 0; break;
    case pnRightBottom: Value = FRightBottom ? 1 : 0; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    // All the properties handled above are numbers, so they share this ending; the default case
    // has already returned with the base's own result kind.
    SValue.clear();
    return vkNumber;
}

void TXQObjBackground::GetPropsToList(TPropertyList& List)
{
    // The base's properties come first, and this kind's are added after them in the order given
    // below.
    TXQObjBase::GetPropsToList(List);
    for (int pn : {pnColor, pnFill, pnBorderSize, pnBorderColor, pnRoundSize, pnLeftTop, pnRightTop, pnLeftBottom,
                   pnRightBottom, pnUseAsBitmap, pnScaleX, pnScaleY, pnProportional, pnCenterX, pnCenterY})
        AddPropertyToList(List, pn);
}

void RegisterBackgroundObject()
{
    // Registered under the same constant that the constructor and CopyFrom put into FStyle, so the
    // table entry and the objects agree.
    RegisterSceneObjectKind(TXQObjBackground::BackgroundStyle,
                            SceneObjectKindOf<TXQObjBackground>("TXQObjBackground", false));
}

} // namespace pimoli
