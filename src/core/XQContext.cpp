// Off-screen drawing context, text decorations and the gradient mask.
#include "core/XQContext.h"

#include "core/PixelBlend.h"

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <numbers>
#include <vector>

namespace pimoli {

namespace {

QColor CanvasColor(TColor Color) { return QColor::fromRgba(ColorToAlphaColor(Color)); }

qreal PercentOpacity(uint16_t AOpacity) { return qreal(float(AOpacity) / 100.0f); }

bool IsRgbaOrBgra(QImage::Format F)
{
    switch (F) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
        return true;
    default:
        return false;
    }
}

void ApplyQuality(QPainter& P, TCanvasQuality Q)
{
    P.setRenderHint(QPainter::Antialiasing, Q != TCanvasQuality::HighPerformance);
    // The platform canvas strokes with flat caps and mitred joins unless told otherwise.
    QPen Pen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    P.setPen(Pen);
}

const QImage* Picture(const TDibObject* Dib)
{
    return Dib && !Dib->IsEmpty() ? Dib->Image() : nullptr;
}

// How one draw samples: fast is nearest-pixel without edge antialiasing, smooth is filtered;
// Shape leaves the hints alone. Opacity and hints are put back when the scope ends, because on
// the platform canvas they were arguments of each draw, not painter state.
enum class TSampling { Fast, Smooth, Shape };

class TDrawScope {
public:
    TDrawScope(QPainter& P, qreal Opacity, TSampling Sampling)
        : FP(P), FOldOpacity(P.opacity()), FOldHints(P.renderHints())
    {
        QPainter::RenderHints Want = FOldHints;
        if (Sampling == TSampling::Smooth)
            Want |= QPainter::SmoothPixmapTransform;
        else if (Sampling == TSampling::Fast)
            Want &= ~(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
        SetHints(Want);
        if (Opacity != FOldOpacity)
            FP.setOpacity(Opacity);
    }
    ~TDrawScope()
    {
        if (FP.opacity() != FOldOpacity)
            FP.setOpacity(FOldOpacity);
        SetHints(FOldHints);
    }
    TDrawScope(const TDrawScope&) = delete;
    TDrawScope& operator=(const TDrawScope&) = delete;

private:
    void SetHints(QPainter::RenderHints Want)
    {
        const QPainter::RenderHints Have = FP.renderHints();
        if (const auto Off = Have & ~Want)
            FP.setRenderHints(Off, false);
        if (const auto On = Want & ~Have)
            FP.setRenderHints(On, true);
    }

    QPainter& FP;
    qreal FOldOpacity;
    QPainter::RenderHints FOldHints;
};

// One bitmap draw: source rectangle in pixels onto a destination rectangle in the painter's
// coordinates. An empty source draws nothing (QPainter would take it as "the rest of the
// image"); a destination of negative width or height lands mirrored, as a quad would.
void DrawPart(QPainter& P, const QRectF& Dst, const QImage& Img, const QRectF& Src)
{
    if (!(Src.width() > 0) || !(Src.height() > 0))
        return;
    const qreal w = Dst.width(), h = Dst.height();
    if (!(w > 0 || w < 0) || !(h > 0 || h < 0))
        return;
    if (w > 0 && h > 0) {
        P.drawImage(Dst, Img, Src);
        return;
    }
    const QRectF N = Dst.normalized();
    const QTransform Old = P.worldTransform();
    const QTransform Mirror(w < 0 ? -1 : 1, 0, 0, h < 0 ? -1 : 1, w < 0 ? 2 * N.center().x() : 0,
                            h < 0 ? 2 * N.center().y() : 0);
    P.setWorldTransform(Mirror * Old);
    P.drawImage(N, Img, Src);
    P.setWorldTransform(Old);
}

// ---------------------------------------------------------------------------------------------
// Our own transformed draw for the common case (premultiplied picture onto the premultiplied
// surface, no clip, source-over, smooth and antialiased): one pass over the covered pixels,
// sampled bilinearly at pixel centres in 16.16 fixed point as the raster engine does, with each
// edge pixel's coverage the area of it inside the drawn parallelogram. It never wakes the
// raster engine's thread pool, and each pixel is touched once.

// One side of the drawn parallelogram, with what the area of a pixel square on its inner side
// needs: for a unit normal with |components| a >= b, the square reaches (a + b) / 2 along it,
// is cut straight across within (a - b) / 2 of its centre and has a corner cut off beyond.
struct TEdge {
    double Nx = 0, Ny = 0, C = 0; // inside where Nx x + Ny y + C >= 0, (Nx, Ny) a unit vector
    double Reach = 0, Straight = 0, InvA = 0, InvTwoAB = 0;

    TEdge() = default;
    TEdge(double ANx, double ANy, double AC) : Nx(ANx), Ny(ANy), C(AC)
    {
        const double a = std::max(std::abs(Nx), std::abs(Ny)), b = std::min(std::abs(Nx), std::abs(Ny));
        Reach = (a + b) / 2;
        Straight = (a - b) / 2;
        InvA = 1 / a;
        InvTwoAB = b > 0 ? 1 / (2 * a * b) : 0;
    }
    double At(double x, double y) const { return Nx * x + Ny * y + C; }
    // Area of the unit square centred at signed distance Dist inside the line, for |Dist| < Reach.
    double Cover(double Dist) const
    {
        if (std::abs(Dist) <= Straight)
            return 0.5 + Dist * InvA;
        const double t = Reach - std::abs(Dist);
        const double Corner = t * t * InvTwoAB;
        return Dist > 0 ? 1 - Corner : Corner;
    }
};

// Exact area of the pixel square at (x, y) inside all edges, clipping the square polygon.
double ClippedCover(const std::array<TEdge, 4>& Edges, int x, int y)
{
    QPointF Buf[2][12];
    int n = 4;
    Buf[0][0] = QPointF(x, y);
    Buf[0][1] = QPointF(x + 1, y);
    Buf[0][2] = QPointF(x + 1, y + 1);
    Buf[0][3] = QPointF(x, y + 1);
    int Cur = 0;
    for (const TEdge& E : Edges) {
        const QPointF* In = Buf[Cur];
        QPointF* Out = Buf[1 - Cur];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const QPointF& A = In[i];
            const QPointF& B = In[(i + 1) % n];
            const double da = E.At(A.x(), A.y()), db = E.At(B.x(), B.y());
            if (da >= 0)
                Out[m++] = A;
            if ((da >= 0) != (db >= 0))
                Out[m++] = A + (B - A) * (da / (da - db));
        }
        n = m;
        Cur = 1 - Cur;
        if (n < 3)
            return 0;
    }
    double Area = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF& A = Buf[Cur][i];
        const QPointF& B = Buf[Cur][(i + 1) % n];
        Area += A.x() * B.y() - B.x() * A.y();
    }
    return std::abs(Area) / 2;
}

// Bilinear sample of a premultiplied picture at a 16.16 position less half a pixel; positions
// beyond the bounds repeat the edge pixels.
struct TTexture {
    const uchar* Bits;
    qsizetype Stride;
    int X1, X2, Y1, Y2; // inclusive pixel bounds

    bool Inside(int Fx, int Fy) const
    {
        return unsigned((Fx >> 16) - X1) < unsigned(X2 - X1) && unsigned((Fy >> 16) - Y1) < unsigned(Y2 - Y1);
    }

    // Any position.
    uint32_t Sample(int Fx, int Fy) const
    {
        if (Inside(Fx, Fy))
            return SampleInside(Fx, Fy);
        const int Sx = Fx >> 16, Sy = Fy >> 16;
        const int Xa = std::clamp(Sx, X1, X2), Xb = std::clamp(Sx + 1, X1, X2);
        const auto* A = reinterpret_cast<const uint32_t*>(Bits + qsizetype(std::clamp(Sy, Y1, Y2)) * Stride);
        const auto* B = reinterpret_cast<const uint32_t*>(Bits + qsizetype(std::clamp(Sy + 1, Y1, Y2)) * Stride);
        return Mix(uint64_t(A[Xa]) | uint64_t(A[Xb]) << 32, uint64_t(B[Xa]) | uint64_t(B[Xb]) << 32, Fx, Fy);
    }

    // A position whose four samples are all inside the bounds.
    [[gnu::always_inline]] uint32_t SampleInside(int Fx, int Fy) const
    {
        const uchar* At = Bits + qsizetype(Fy >> 16) * Stride + qsizetype(Fx >> 16) * 4;
        uint64_t Top, Bottom;
        std::memcpy(&Top, At, 8);
        std::memcpy(&Bottom, At + Stride, 8);
        return Mix(Top, Bottom, Fx, Fy);
    }

    // Top and Bottom hold a row's left and right samples.
    [[gnu::always_inline]] static uint32_t Mix(uint64_t Top, uint64_t Bottom, int Fx, int Fy)
    {
        const uint32_t Dx = uint32_t(Fx & 0xffff) >> 8, Dy = uint32_t(Fy & 0xffff) >> 8;
        if (Top == Bottom && uint32_t(Top) == uint32_t(Top >> 32))
            return uint32_t(Top); // a flat patch samples as itself (also all transparent)
        const __m128i Zero = _mm_setzero_si128();
        const __m128i T16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(Top)), Zero);
        const __m128i B16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(Bottom)), Zero);
        // Along x, then along y; no sum exceeds 255 * 256.
        const short Ix = short(256 - Dx), Wx = short(Dx);
        const __m128i Wxs = _mm_set_epi16(Wx, Wx, Wx, Wx, Ix, Ix, Ix, Ix);
        __m128i Tp = _mm_mullo_epi16(T16, Wxs), Bp = _mm_mullo_epi16(B16, Wxs);
        Tp = _mm_srli_epi16(_mm_add_epi16(Tp, _mm_srli_si128(Tp, 8)), 8);
        Bp = _mm_srli_epi16(_mm_add_epi16(Bp, _mm_srli_si128(Bp, 8)), 8);
        const __m128i V = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(Tp, _mm_set1_epi16(short(256 - Dy))), _mm_mullo_epi16(Bp, _mm_set1_epi16(short(Dy)))),
            8);
        return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(V, Zero)));
    }
};

// The whole pixels R touches, widened by Margin on every side, inside Area; none for a rectangle
// that is not finite. R is cut to Area before it becomes whole pixels, so that no coordinate
// outside the int range reaches a QRect.
QRect PixelsWithin(const QRectF& R, const QRect& Area, int Margin = 0)
{
    if (Area.isEmpty() || !std::isfinite(R.x()) || !std::isfinite(R.y()) || !std::isfinite(R.width())
        || !std::isfinite(R.height()))
        return QRect();
    const QRectF Cut = R.adjusted(-Margin, -Margin, Margin, Margin) & QRectF(Area).adjusted(-1, -1, 1, 1);
    if (Cut.isEmpty())
        return QRect();
    return Cut.toAlignedRect() & Area;
}

bool BlitTransformed(QPainter& P, const QTransform& T, const QRectF& Dst, const QImage& Img, const QRectF& WholeSrc)
{
    const QPainter::RenderHints Want = QPainter::Antialiasing | QPainter::SmoothPixmapTransform;
    QPaintDevice* Dev = P.device();
    // A clipped painter (a field's box) is left to draw itself: asking it for its clip costs
    // more than a small picture's fill.
    if (!Dev || Dev->devType() != QInternal::Image || P.hasClipping() || (P.renderHints() & Want) != Want
        || P.compositionMode() != QPainter::CompositionMode_SourceOver
        || Img.format() != QImage::Format_ARGB32_Premultiplied || !T.isAffine())
        return false;
    auto* Surface = static_cast<QImage*>(Dev);
    if (Surface->format() != QImage::Format_ARGB32_Premultiplied || !Surface->isDetached())
        return false;
    if (!(WholeSrc.width() > 0) || !(WholeSrc.height() > 0) || Dst.width() == 0 || Dst.height() == 0)
        return true; // the painter's draw would draw nothing either
    // Picture pixels to the surface: the source onto Dst (a negative extent mirrors), then T.
    const QTransform M = QTransform::fromTranslate(-WholeSrc.x(), -WholeSrc.y())
        * QTransform::fromScale(Dst.width() / WholeSrc.width(), Dst.height() / WholeSrc.height())
        * QTransform::fromTranslate(Dst.x(), Dst.y()) * T;
    // As the painter does, only the part of the source on the picture is drawn, where it would
    // land: a frame reaching past its sheet inks no repeated edge pixels.
    const QRectF Src = WholeSrc & QRectF(Img.rect());
    if (Src.isEmpty())
        return true;
    bool Invertible = false;
    const QTransform Inv = M.inverted(&Invertible);
    // Steps and positions are 16.16 and must not overflow: a picture shrunk to a sliver, or one
    // tens of thousands of pixels across, is left to the painter. Every position sampled lies
    // within a pixel's reach of the source (under 1,500 source pixels at the steepest step), and
    // the source lies on the picture, so none reaches 32,768 pixels.
    const auto Small = [](qreal v) { return std::abs(v) < 1024; };
    if (!Invertible || !Small(Inv.m11()) || !Small(Inv.m12()) || !Small(Inv.m21()) || !Small(Inv.m22())
        || Img.width() > 16384 || Img.height() > 16384)
        return false;

    // The parallelogram's corners in order around it, and its edges facing inwards.
    const QPointF Corner[4] = {M.map(Src.topLeft()),
                               M.map(QPointF(Src.right(), Src.top())), M.map(Src.bottomRight()),
                               M.map(QPointF(Src.left(), Src.bottom()))};
    const double Turn = (Corner[1].x() - Corner[0].x()) * (Corner[2].y() - Corner[1].y())
        - (Corner[1].y() - Corner[0].y()) * (Corner[2].x() - Corner[1].x());
    std::array<TEdge, 4> Edges{};
    for (int i = 0; i < 4; ++i) {
        const QPointF A = Corner[i], B = Corner[(i + 1) % 4];
        double Nx = -(B.y() - A.y()), Ny = B.x() - A.x();
        const double Len = std::hypot(Nx, Ny);
        if (!(Len > 0))
            return false;
        if (Turn < 0) {
            Nx = -Nx;
            Ny = -Ny;
        }
        Nx /= Len;
        Ny /= Len;
        Edges[size_t(i)] = TEdge(Nx, Ny, -(Nx * A.x() + Ny * A.y()));
    }
    const QRect Bounds = PixelsWithin(M.mapRect(Src), Surface->rect());
    if (Bounds.isEmpty())
        return true;

    // Sampling bounds: the whole pixels of Src; samples beyond them repeat its edge pixels.
    const QRect Tex = PixelsWithin(Src, Img.rect());
    if (Tex.isEmpty())
        return true;
    const int TexX1 = Tex.left(), TexX2 = Tex.right(), TexY1 = Tex.top(), TexY2 = Tex.bottom();
    const uchar* TexBits = Img.constBits();
    const qsizetype TexStride = Img.bytesPerLine();
    const int Opacity = qRound(P.opacity() * 256);
    if (Opacity <= 0)
        return true;
    constexpr double Fixed = 65536;
    const int Fdx = int(Inv.m11() * Fixed), Fdy = int(Inv.m12() * Fixed);

    const TTexture Tx{TexBits, TexStride, TexX1, TexX2, TexY1, TexY2};
    const uint32_t FullAlpha = (255u * uint32_t(Opacity)) >> 8;
    uchar* OutBits = Surface->bits();
    const qsizetype OutStride = Surface->bytesPerLine();
    for (int y = Bounds.top(); y <= Bounds.bottom(); ++y) {
        const double Cy = y + 0.5;
        // Columns whose pixel lies wholly inside every edge, and those touching the shape.
        double FullLo = Bounds.left(), FullHi = Bounds.right(), AnyLo = FullLo, AnyHi = FullHi;
        for (const TEdge& E : Edges) {
            const double Base = E.Ny * Cy + E.C; // d(x) = Nx (x + 0.5) + Base
            if (E.Nx > 1e-12) {
                FullLo = std::max(FullLo, std::ceil((E.Reach - Base) / E.Nx - 0.5));
                AnyLo = std::max(AnyLo, std::floor((-E.Reach - Base) / E.Nx - 0.5) + 1);
            } else if (E.Nx < -1e-12) {
                FullHi = std::min(FullHi, std::floor((E.Reach - Base) / E.Nx - 0.5));
                AnyHi = std::min(AnyHi, std::ceil((-E.Reach - Base) / E.Nx - 0.5) - 1);
            } else {
                if (Base < E.Reach)
                    FullLo = FullHi + 1;
                if (Base <= -E.Reach)
                    AnyLo = AnyHi + 1;
            }
        }
        if (AnyLo > AnyHi)
            continue;
        const int X0 = int(AnyLo), X1 = int(AnyHi);
        int F0 = int(std::max(FullLo, AnyLo)), F1 = int(std::min(FullHi, AnyHi));
        if (F0 > F1)
            F0 = X1 + 1, F1 = X1;
        auto* Out = reinterpret_cast<uint32_t*>(OutBits + qsizetype(y) * OutStride);
        const double Cx0 = X0 + 0.5;
        const int Fx0 = int((Inv.m21() * Cy + Inv.m11() * Cx0 + Inv.dx()) * Fixed) - 32768;
        const int Fy0 = int((Inv.m22() * Cy + Inv.m12() * Cx0 + Inv.dy()) * Fixed) - 32768;
        // Edge pixels: their covered area.
        auto Edge = [&](int x) {
            const double Px = x + 0.5;
            int Partial = 0;
            double One = 1;
            for (const TEdge& E : Edges) {
                const double d = E.At(Px, Cy);
                if (d <= -E.Reach)
                    return;
                if (d < E.Reach) {
                    ++Partial;
                    One = E.Cover(d);
                }
            }
            const double Area = Partial > 1 ? ClippedCover(Edges, x, y) : One;
            const auto Cover = uint32_t(std::clamp(Area, 0.0, 1.0) * 255 + 0.5);
            if (Cover == 0)
                return;
            const int k = x - X0;
            if (const uint32_t S = Tx.Sample(Fx0 + k * Fdx, Fy0 + k * Fdy))
                BlendPixel(Out[x], S, (Cover * uint32_t(Opacity)) >> 8);
        };
        for (int x = X0; x < F0 && x <= X1; ++x)
            Edge(x);
        // Covered pixels whose samples reach past the picture's edge lie at the ends of the run.
        int G0 = F0, G1 = F1;
        const auto At = [&](int x) { return std::pair(Fx0 + (x - X0) * Fdx, Fy0 + (x - X0) * Fdy); };
        for (; G0 <= G1; ++G0) {
            const auto [Fx, Fy] = At(G0);
            if (Tx.Inside(Fx, Fy))
                break;
            if (const uint32_t S = Tx.Sample(Fx, Fy))
                BlendPixel(Out[G0], S, FullAlpha);
        }
        for (; G1 >= G0; --G1) {
            const auto [Fx, Fy] = At(G1);
            if (Tx.Inside(Fx, Fy))
                break;
            if (const uint32_t S = Tx.Sample(Fx, Fy))
                BlendPixel(Out[G1], S, FullAlpha);
        }
        int Fx = At(G0).first, Fy = At(G0).second;
        if (FullAlpha == 255) {
            for (int x = G0; x <= G1; ++x, Fx += Fdx, Fy += Fdy) {
                const uint32_t S = Tx.SampleInside(Fx, Fy);
                const uint32_t a = S >> 24;
                if (a == 255)
                    Out[x] = S;
                else if (S != 0)
                    Out[x] = S + ByteMul(Out[x], 255 - a);
            }
        } else {
            for (int x = G0; x <= G1; ++x, Fx += Fdx, Fy += Fdy)
                if (const uint32_t S = Tx.SampleInside(Fx, Fy))
                    BlendPixel(Out[x], S, FullAlpha);
        }
        for (int x = std::max(F1 + 1, X0); x <= X1; ++x)
            Edge(x);
    }
    return true;
}

// A transformed or scaled picture is filled span by span, and the raster engine hands a fill of
// more than about a hundred spans to its thread pool. For pictures this small the wake-ups cost
// far more than the fill, so the picture is drawn in bands of rows, each clipped to a device
// rectangle, which keeps every fill under that size. Coverage and sampling still come from the
// whole shape and transform; only a few edge pixels may differ from one draw by a few levels.
// An upright picture makes at most three spans a row (two edge pixels and the run between);
// a turned one makes more, and is drawn by BlitTransformed when it can be.
constexpr int BandRows = 8, UprightBandRows = 30;

void DrawBanded(QPainter& P, const QTransform& T, const QRectF& Dst, const QImage& Img, const QRectF& Src)
{
    // Moved but neither turned nor stretched, the painter copies whole pixels without spans.
    if (T.type() <= QTransform::TxTranslate && std::abs(Dst.width()) == Src.width()
        && std::abs(Dst.height()) == Src.height()) {
        P.setWorldTransform(T);
        DrawPart(P, Dst, Img, Src);
        return;
    }
    // Upright, the painter's own scaled fill is faster than ours.
    const bool Upright = T.type() <= QTransform::TxScale;
    if (!Upright && BlitTransformed(P, T, Dst, Img, Src)) {
        P.setWorldTransform(T); // left on the painter, as a painter draw would leave it
        return;
    }
    const QRect Bounds = PixelsWithin(T.mapRect(Dst.normalized()),
                                      P.device() ? QRect(0, 0, P.device()->width(), P.device()->height()) : QRect(),
                                      1);
    const int Rows = Upright ? UprightBandRows : BandRows;
    if (P.hasClipping() || Bounds.height() <= Rows) {
        P.setWorldTransform(T);
        if (!Bounds.isEmpty() || P.hasClipping())
            DrawPart(P, Dst, Img, Src);
        return;
    }
    for (int Top = Bounds.top(); Top <= Bounds.bottom(); Top += Rows) {
        P.setWorldTransform(QTransform());
        P.setClipRect(QRect(Bounds.left(), Top, Bounds.width(), std::min(Rows, Bounds.bottom() + 1 - Top)));
        P.setWorldTransform(T);
        DrawPart(P, Dst, Img, Src);
    }
    P.setClipping(false);
}

// q -> Pt + S/2 + F (q - S/2): an area of size S placed at Pt, mirrored about its centre by F.
QTransform AreaTransform(qreal PtX, qreal PtY, qreal W, qreal H, qreal Fx, qreal Fy)
{
    return QTransform(Fx, 0, 0, Fy, PtX + W / 2 - Fx * W / 2, PtY + H / 2 - Fy * H / 2);
}

QTransform Rotation(double Angle)
{
    QTransform R;
    R.rotate(Angle);
    return R;
}

bool IsIdentityFlip(const QPointF& Flip) { return Flip.x() == 1 && Flip.y() == 1; }

int LineIndex(int delta, int k)
{
    const int64_t v = (int64_t(delta) + k) % LinePointPeriod;
    return int(v < 0 ? v + LinePointPeriod : v);
}

} // namespace

// Opens a pass for one operation when the caller has none open.
class TContextPass {
public:
    explicit TContextPass(TXQDibContext& C) : FC(C), FOpened(C.FSceneCount == 0)
    {
        if (FOpened)
            FC.BeginScene();
    }
    ~TContextPass()
    {
        if (FOpened)
            FC.EndScene();
    }
    TContextPass(const TContextPass&) = delete;
    TContextPass& operator=(const TContextPass&) = delete;
    QPainter* Painter() const { return FC.ActivePainter(); }

private:
    TXQDibContext& FC;
    bool FOpened;
};

// ---------------------------------------------------------------------------------------------
// Gradient mask

float TGradientMask::GetValue(float i) const
{
    if (i < FMinPos)
        i = FMinPos;
    if (i > FMaxPos)
        i = FMaxPos;
    const float Range = FMaxPos - FMinPos;
    if (Range == 0.0f)
        return FStartValue;
    return FStartValue + (FEndValue - FStartValue) * (i - FMinPos) / Range;
}

void TGradientMask::Assign(const TGradientMask* Value)
{
    if (!Value)
        return;
    FStartValue = Value->FStartValue;
    FEndValue = Value->FEndValue;
    FMinPos = Value->FMinPos;
    FMaxPos = Value->FMaxPos;
}

// ---------------------------------------------------------------------------------------------
// Surface

TXQDibContext::TXQDibContext(int awidth, int aheight, TCanvasQuality AQuality)
    : FQuality(AQuality), FWidth(awidth), FHeight(aheight)
{
    if (awidth > 0 && aheight > 0) {
        auto Img = std::make_unique<QImage>(awidth, aheight, QImage::Format_ARGB32_Premultiplied);
        if (!Img->isNull()) {
            Img->fill(0);
            FBitmap = Img.release();
            FOwnBitmap = true;
        }
    }
    FInvalidData = !FBitmap || !IsRgbaOrBgra(FBitmap->format());
}

TXQDibContext::TXQDibContext(QImage* ABitmap, TCanvasQuality AQuality, TBorrowTag)
    : FQuality(AQuality), FBitmap(ABitmap), FOwnBitmap(false),
      FWidth(ABitmap ? ABitmap->width() : 0), FHeight(ABitmap ? ABitmap->height() : 0)
{
}

std::unique_ptr<TXQDibContext> TXQDibContext::CreateFrom(QImage* ABitmap, TCanvasQuality AQuality)
{
    return std::unique_ptr<TXQDibContext>(new TXQDibContext(ABitmap, AQuality, TBorrowTag{}));
}

TXQDibContext::~TXQDibContext()
{
    FreeCanvas();
    if (FOwnBitmap)
        delete FBitmap;
}

void TXQDibContext::FreeCanvas()
{
    if (FCanvas && FCanvas->isActive())
        FCanvas->end();
    FCanvas.reset();
    FSceneCount = 0;
    FBegunHere = false;
}

void TXQDibContext::SetBitmap(QImage* Value)
{
    const int Open = FSceneCount;
    FreeCanvas();
    // Setting the bitmap it already has keeps it (and its ownership) rather than freeing what
    // it is about to adopt.
    if (Value != FBitmap) {
        if (FOwnBitmap)
            delete FBitmap;
        FBitmap = Value;
        FOwnBitmap = false;
    }
    FWidth = FBitmap ? FBitmap->width() : 0;
    FHeight = FBitmap ? FBitmap->height() : 0;
    FInvalidData = false;
    if (Open > 0) {
        BeginScene();
        if (FSceneCount > 0)
            FSceneCount = Open;
    }
}

QPainter* TXQDibContext::Canvas()
{
    if (!FBitmap)
        return nullptr;
    if (!FCanvas)
        FCanvas = std::make_unique<QPainter>();
    return FCanvas.get();
}

void TXQDibContext::StartPainter()
{
    if (FBitmap->isNull() || !FCanvas->begin(FBitmap))
        return;
    ApplyQuality(*FCanvas, FQuality);
}

void TXQDibContext::BeginScene()
{
    QPainter* P = Canvas();
    if (!P)
        return;
    if (FSceneCount == 0) {
        if (P->isActive()) {
            FBegunHere = false; // the caller began the painter itself; it also ends it
        } else {
            StartPainter();
            if (!P->isActive())
                return;
            FBegunHere = true;
        }
    }
    ++FSceneCount;
}

void TXQDibContext::EndScene()
{
    if (FSceneCount == 0)
        return;
    if (--FSceneCount == 0 && FBegunHere) {
        FCanvas->end();
        FBegunHere = false;
    }
}

QPainter* TXQDibContext::ActivePainter()
{
    return FCanvas && FCanvas->isActive() ? FCanvas.get() : nullptr;
}

void TXQDibContext::Clear()
{
    if (!FBitmap)
        return;
    if (QPainter* P = ActivePainter()) {
        P->save();
        P->setWorldTransform(QTransform());
        P->setClipping(false);
        P->setOpacity(1.0);
        P->setCompositionMode(QPainter::CompositionMode_Source);
        P->fillRect(FBitmap->rect(), Qt::transparent);
        P->restore();
    } else {
        FBitmap->fill(0);
    }
}

void TXQDibContext::InvertRect(int, int, int, int) {}

void TXQDibContext::InvertRect(const QRect&) {}

void TXQDibContext::DrawOn(QPainter& ACanvas, float X, float Y, float AOpacity)
{
    DrawStretchOn(ACanvas, X, Y, float(FWidth), float(FHeight), AOpacity);
}

void TXQDibContext::DrawStretchOn(QPainter& ACanvas, float X, float Y, float W, float H, float AOpacity)
{
    if (!FBitmap || FBitmap->isNull() || !ACanvas.isActive())
        return;
    TDrawScope Scope(ACanvas, AOpacity, TSampling::Smooth);
    DrawPart(ACanvas, QRectF(X, Y, W, H), *FBitmap, QRectF(0, 0, FWidth, FHeight));
}

// ---------------------------------------------------------------------------------------------
// Shapes

void TXQDibContext::FillRect(const QRectF& Rt, TColor Color, uint16_t AOpacity)
{
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    P->setWorldTransform(QTransform());
    const QColor C = CanvasColor(Color);
    P->setBrush(C);
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Shape);
    P->fillRect(Rt, C);
}

void TXQDibContext::Line(float x1, float y1, float x2, float y2, float LineWidth, TColor Color,
                         uint16_t AOpacity)
{
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    QPen Pen = P->pen();
    Pen.setColor(CanvasColor(Color));
    Pen.setWidthF(LineWidth);
    P->setPen(Pen);
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Shape);
    P->drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

namespace {

// Outline i runs through the pixel centres of the rectangle inset by i. Each is filled as a
// one-unit ring: a one-pixel pen is drawn without joins (antialiased corners come out at three
// quarters), and separate sides would blend the corners twice.
void NestedOutlines(QPainter& P, qreal x1, qreal y1, qreal x2, qreal y2, int Count, const QColor& Color)
{
    // On whole pixels (and at most moved by whole pixels) every ring covers whole pixels: its
    // four sides filled as pixel rectangles give the same pixels as the path, far cheaper.
    const QTransform& T = P.worldTransform();
    const auto Whole = [](qreal v) { return v == std::floor(v) && std::abs(v) < 1e6; };
    if (T.type() <= QTransform::TxTranslate && Whole(T.dx()) && Whole(T.dy()) && Whole(x1) && Whole(y1)
        && Whole(x2) && Whole(y2)) {
        for (int i = 0; i < Count; ++i) {
            // The ring's outer edges (exclusive right and bottom), as the path would take them.
            const int ax = int(x1) + i, bx = int(x2) - i, ay = int(y1) + i, by = int(y2) - i;
            const int l = std::min(ax, bx), r = std::max(ax, bx), t = std::min(ay, by), b = std::max(ay, by);
            if (r == l || b == t)
                continue;
            if (r - l <= 2 || b - t <= 2) {
                P.fillRect(QRect(l, t, r - l, b - t), Color);
                continue;
            }
            P.fillRect(QRect(l, t, r - l, 1), Color);
            P.fillRect(QRect(l, b - 1, r - l, 1), Color);
            P.fillRect(QRect(l, t + 1, 1, b - t - 2), Color);
            P.fillRect(QRect(r - 1, t + 1, 1, b - t - 2), Color);
        }
        return;
    }
    for (int i = 0; i < Count; ++i) {
        const QRectF Outer = QRectF(QPointF(x1 + i, y1 + i), QPointF(x2 - i, y2 - i)).normalized();
        QPainterPath Ring;
        Ring.addRect(Outer);
        const QRectF Inner = Outer.adjusted(1, 1, -1, -1);
        if (Inner.width() > 0 && Inner.height() > 0)
            Ring.addRect(Inner);
        P.fillPath(Ring, Color);
    }
}

} // namespace

void TXQDibContext::Rectangle(float x1, float y1, float x2, float y2, int LineWidth, TColor Color,
                              uint16_t AOpacity)
{
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    P->setWorldTransform(QTransform());
    QPen Pen = P->pen();
    Pen.setColor(CanvasColor(Color));
    Pen.setWidthF(1.0);
    Pen.setJoinStyle(Qt::MiterJoin);
    Pen.setCapStyle(Qt::FlatCap);
    P->setPen(Pen);
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Shape);
    NestedOutlines(*P, x1, y1, x2, y2, LineWidth, Pen.color());
}

void TXQDibContext::Rectangle(const QPointF& pt, float AWidth, float AHeight, int LineWidth, TColor Color,
                              uint16_t AOpacity)
{
    Rectangle(float(pt.x()), float(pt.y()), float(pt.x() + AWidth), float(pt.y() + AHeight), LineWidth, Color,
              AOpacity);
}

void TXQDibContext::Rectangle(const QRectF& Rt, int LineWidth, TColor Color, uint16_t AOpacity)
{
    Rectangle(float(Rt.left()), float(Rt.top()), float(Rt.right()), float(Rt.bottom()), LineWidth, Color,
              AOpacity);
}

// ---------------------------------------------------------------------------------------------
// Images, 1:1 and mirrored (fast sampling)

void TXQDibContext::NormalDrawDib(const TDibObject* Dib, const QPointF& pt, const QPointF& orgPt,
                                  const QSizeF& asize, float AOpacity)
{
    const QImage* Img = Picture(Dib);
    if (!Img)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    TDrawScope Scope(*P, AOpacity, TSampling::Fast);
    DrawPart(*P, QRectF(pt, asize), *Img, QRectF(orgPt, asize));
}

void TXQDibContext::DrawDib(const TDibObject* Dib, const QPointF& pt, const QPointF& orgPt, const QSizeF& asize,
                            const QPointF& aflip, uint16_t AOpacity)
{
    const QImage* Img = Picture(Dib);
    if (!Img)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    const qreal w = asize.width(), h = asize.height();
    P->setWorldTransform(AreaTransform(pt.x(), pt.y(), w, h, aflip.x(), aflip.y()));
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Fast);
    DrawPart(*P, QRectF(0, 0, w, h), *Img, QRectF(orgPt, asize));
}

void TXQDibContext::DrawDib(const TDibObject* Dib, float x, float y, uint16_t AOpacity)
{
    if (!Picture(Dib))
        return;
    DrawDib(Dib, QPointF(x, y), QPointF(0, 0), QSizeF(Dib->Width(), Dib->Height()), QPointF(1, 1), AOpacity);
}

void TXQDibContext::NormalDrawFrame(const TDibObject* Dib, const QPointF& pt, int FrameIdx, float AOpacity)
{
    if (!Picture(Dib))
        return;
    if (Dib->FrameCount() <= 0) {
        NormalDrawDib(Dib, pt, QPointF(0, 0), QSizeF(Dib->Width(), Dib->Height()), AOpacity);
        return;
    }
    const TDexFrameItem* F = Dib->GetFrameInfo(FrameIdx);
    if (!F)
        return;
    NormalDrawDib(Dib, pt + QPointF(F->Offset), QPointF(F->Position), QSizeF(F->Size), AOpacity);
}

void TXQDibContext::DrawFrame(const TDibObject* Dib, const QPointF& pt, int FrameIdx, const QPointF& aflip,
                              uint16_t AOpacity)
{
    if (!Picture(Dib))
        return;
    if (Dib->FrameCount() <= 0) {
        DrawDib(Dib, pt, QPointF(0, 0), QSizeF(Dib->Width(), Dib->Height()), aflip, AOpacity);
        return;
    }
    const TDexFrameItem* F = Dib->GetFrameInfo(FrameIdx);
    if (!F)
        return;
    // A mirrored axis measures the trim from the opposite edge, so the untrimmed box stays put.
    const QPointF Shift(aflip.x() > 0 ? F->Offset.x() : F->flipOffset.x(),
                        aflip.y() > 0 ? F->Offset.y() : F->flipOffset.y());
    DrawDib(Dib, pt + Shift, QPointF(F->Position), QSizeF(F->Size), aflip, AOpacity);
}

void TXQDibContext::DrawFrameEx(const TDibObject* Dib, const QPointF& pt, int FrameIdx, const QPoint& orgPt,
                                const QSize& asize, const QPoint& aflip, uint16_t AOpacity)
{
    if (!Picture(Dib))
        return;
    if (Dib->FrameCount() <= 0) {
        DrawDib(Dib, pt, QPointF(orgPt), QSizeF(asize), QPointF(aflip), AOpacity);
        return;
    }
    const TDexFrameItem* F = Dib->GetFrameInfo(FrameIdx);
    if (!F)
        return;
    // Per axis: the requested window in untrimmed-frame coordinates, moved into the trimmed part
    // and cut at its size.
    struct TAxis {
        int Off, Size, Org;
    };
    auto Fit = [](int Off, int Org, int Want, int FrameSize, TAxis& A) {
        A.Off = Off;
        A.Size = Want - Off;
        A.Org = Org - Off;
        if (A.Org < 0) {
            A.Size -= -A.Org;
            A.Org = 0;
        }
        if (A.Size < 0)
            return false;
        A.Size = std::min(A.Size, FrameSize);
        return true;
    };
    TAxis X{}, Y{};
    if (!Fit(aflip.x() > 0 ? F->Offset.x() : F->flipOffset.x(), orgPt.x(), asize.width(), F->Size.width(), X))
        return;
    if (!Fit(aflip.y() > 0 ? F->Offset.y() : F->flipOffset.y(), orgPt.y(), asize.height(), F->Size.height(), Y))
        return;
    DrawDib(Dib, pt + QPointF(X.Off, Y.Off), QPointF(F->Position.x() + X.Org, F->Position.y() + Y.Org),
            QSizeF(X.Size, Y.Size), QPointF(aflip), AOpacity);
}

// ---------------------------------------------------------------------------------------------
// Images rotated and scaled (smooth sampling)

void TXQDibContext::DrawRotate(const TDibObject* Dib, float x, float y, const QPointF& flip,
                               const QPointF& centerPos, double angle, uint16_t AOpacity)
{
    const QImage* Img = Picture(Dib);
    if (!Img)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    const qreal W = Dib->Width(), H = Dib->Height();
    const qreal Cx = centerPos.x() * W, Cy = centerPos.y() * H;
    if (angle < 0)
        angle += 360;
    QTransform T = QTransform::fromTranslate(-Cx, -Cy);
    if (!IsIdentityFlip(flip))
        T *= QTransform::fromScale(flip.x(), flip.y());
    T *= Rotation(angle);
    T *= QTransform::fromTranslate(x + Cx, y + Cy);
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Smooth);
    DrawBanded(*P, T, QRectF(0, 0, W, H), *Img, QRectF(0, 0, W - 1, H - 1));
}

void TXQDibContext::DrawRotate(const TDibObject* Dib, float x, float y, double angle, uint16_t AOpacity)
{
    DrawRotate(Dib, x, y, QPointF(1, 1), QPointF(0.5, 0.5), angle, AOpacity);
}

namespace {

// q -> (x, y) + C + Scale(Rotate(Flip (q + Offset - C))) for one frame of a sheet; the centre
// is a fraction of the untrimmed size.
QTransform FrameTransform(const TDexFrameItem& F, float x, float y, float sx, float sy, float angle,
                          const QPointF& center, const QPointF& flip, bool Scaled)
{
    const qreal Cx = center.x() * F.OriginSize.width(), Cy = center.y() * F.OriginSize.height();
    QTransform T = QTransform::fromTranslate(F.Offset.x() - Cx, F.Offset.y() - Cy);
    if (!IsIdentityFlip(flip))
        T *= QTransform::fromScale(flip.x(), flip.y());
    T *= Rotation(angle);
    if (Scaled)
        T *= QTransform::fromScale(sx, sy);
    T *= QTransform::fromTranslate(x + Cx, y + Cy);
    return T;
}

} // namespace

void TXQDibContext::DrawFrameRotate(const TDibObject* Dib, int frameIdx, float x, float y, float angle,
                                    const QPointF& center, uint16_t AOpacity, const QPointF& flip)
{
    DrawFrameScaleRotate(Dib, frameIdx, x, y, 1.0f, 1.0f, angle, center, AOpacity, flip);
}

void TXQDibContext::DrawFrameScaleRotate(const TDibObject* Dib, int frameIdx, float x, float y, float sx,
                                         float sy, float angle, const QPointF& center, uint16_t AOpacity,
                                         const QPointF& flip)
{
    const QImage* Img = Picture(Dib);
    if (!Img)
        return;
    const int Count = Dib->FrameCount();
    if (Count <= 0 || frameIdx < 0 || frameIdx > Count - 1)
        return;
    const TDexFrameItem* F = Dib->GetFrameInfo(frameIdx);
    if (!F)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Smooth);
    DrawBanded(*P, FrameTransform(*F, x, y, sx, sy, angle, center, flip, sx != 1.0f || sy != 1.0f),
               QRectF(0, 0, F->Size.width(), F->Size.height()), *Img,
             QRectF(F->Position.x(), F->Position.y(), F->Size.width() - 1, F->Size.height() - 1));
}

void TXQDibContext::DrawScaleRotate(const TDibObject* Dib, float x, float y, double sx, double sy, double angle,
                                    const QPointF& flip, const QPointF& center, uint16_t AOpacity)
{
    const QImage* Img = Picture(Dib);
    if (!Img)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    const qreal W = Dib->Width(), H = Dib->Height();
    const qreal Cx = center.x() * W, Cy = center.y() * H;
    QTransform T;
    if (!IsIdentityFlip(flip))
        T = QTransform::fromScale(flip.x(), flip.y());
    T *= Rotation(angle);
    T *= QTransform::fromTranslate(x + Cx, y + Cy);
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Smooth);
    DrawBanded(*P, T, QRectF(-center.x() * W * sx, -center.y() * H * sy, W * sx, H * sy), *Img, QRectF(0, 0, W, H));
}

void TXQDibContext::DrawScaleRotate(const TDibObject* Dib, float x, float y, double sx, double sy, double angle,
                                    uint16_t AOpacity)
{
    DrawScaleRotate(Dib, x, y, sx, sy, angle, QPointF(1, 1), QPointF(0.5, 0.5), AOpacity);
}

void TXQDibContext::DrawScale(const TDibObject* Dib, float x, float y, float sx, float sy, uint16_t AOpacity,
                              const QPointF& centerPos, const QPointF& flip)
{
    const QImage* Img = Picture(Dib);
    if (!Img)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    P->setWorldTransform(QTransform());
    const qreal W = Dib->Width(), H = Dib->Height();
    const qreal Cx = centerPos.x() * W, Cy = centerPos.y() * H;
    const qreal SW = W * sx, SH = H * sy;
    QRectF Dst(x + Cx - SW * centerPos.x(), y + Cy - SH * centerPos.y(), SW, SH);
    // A negative extent mirrors in place (see DrawPart).
    if (flip.x() < 0)
        Dst = QRectF(Dst.right(), Dst.top(), -Dst.width(), Dst.height());
    if (flip.y() < 0)
        Dst = QRectF(Dst.left(), Dst.bottom(), Dst.width(), -Dst.height());
    TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Smooth);
    DrawBanded(*P, QTransform(), Dst, *Img, QRectF(0, 0, W - 1, H - 1));
}

// ---------------------------------------------------------------------------------------------
// Shearing: one-pixel strips, as the GPU canvas does it

void TXQDibContext::DrawSkewStrips(QPainter& P, const QImage& Img, const QPointF& pt, const QPointF& orgPt,
                                   const QSizeF& shearAngle, uint16_t AOpacity)
{
    constexpr double DegToRad = std::numbers::pi / 180.0;
    const double tx = std::tan(shearAngle.width() * DegToRad);
    const double ty = std::tan(shearAngle.height() * DegToRad);
    const int W = Img.width(), H = Img.height();
    TDrawScope Scope(P, PercentOpacity(AOpacity), TSampling::Smooth);
    if (shearAngle.width() != 0) {
        // Rows stay horizontal; the vertical angle only shifts the whole picture.
        const qreal Top = pt.y() - ty * orgPt.x();
        for (int r = 0; r < H; ++r)
            DrawPart(P, QRectF(pt.x() + tx * (r - orgPt.y()), Top + r, W, 1), Img, QRectF(0, r, W - 1, 1));
    } else {
        for (int c = 0; c < W; ++c)
            DrawPart(P, QRectF(pt.x() + c, pt.y() + ty * (c - orgPt.x()), 1, H), Img, QRectF(c, 0, 1, H - 1));
    }
}

void TXQDibContext::DrawSkew(const TDibObject* Dib, const QPointF& pt, const QPointF& orgPt,
                             const QSizeF& shearAngle, uint16_t AOpacity)
{
    const QImage* Img = Picture(Dib);
    if (!Img)
        return;
    if (shearAngle.width() == 0 && shearAngle.height() == 0) {
        DrawDib(Dib, pt, QPointF(0, 0), QSizeF(Dib->Width(), Dib->Height()), QPointF(1, 1), AOpacity);
        return;
    }
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    P->setWorldTransform(QTransform());
    DrawSkewStrips(*P, *Img, pt, orgPt, shearAngle, AOpacity);
}

void TXQDibContext::DrawSkewMultiply(const QImage* Dib, const QPointF& pt, const QPointF& orgPt,
                                     const QSizeF& shearAngle, uint16_t AOpacity)
{
    if (!Dib || Dib->isNull())
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    if (shearAngle.width() == 0 && shearAngle.height() == 0) {
        const int W = Dib->width(), H = Dib->height();
        TDrawScope Scope(*P, PercentOpacity(AOpacity), TSampling::Smooth);
        DrawPart(*P, QRectF(0, 0, W, H), *Dib, QRectF(0, 0, W - 1, H - 1));
        return;
    }
    DrawSkewStrips(*P, *Dib, pt, orgPt, shearAngle, AOpacity);
}

// ---------------------------------------------------------------------------------------------
// Line-offset drawing

void TXQDibContext::DrawOnLineX(const TDibObject* Dib, float x, float y, const QRect&, const QPoint& aflip,
                                PLinePoint Lines, int delta, int Rate, const TGradientMask* Mask)
{
    const QImage* Img = Picture(Dib);
    if (!Img || !Lines)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    const int W = Dib->Width(), H = Dib->Height();
    P->setWorldTransform(AreaTransform(x, y, W, H, aflip.x(), aflip.y()), true);
    const qreal Base = qreal(float(Rate) / 100.0f);
    TDrawScope Scope(*P, Base, TSampling::Fast);
    for (int c = 0; c < W; ++c) {
        const int Off = (*Lines)[size_t(LineIndex(delta, c))];
        if (Mask)
            P->setOpacity(Base * Mask->GetValue(float(c) / float(W)));
        DrawPart(*P, QRectF(c, Off, 1, H), *Img, QRectF(c, 0, 1, H - 1));
    }
}

void TXQDibContext::DrawOnLineY(const TDibObject* Dib, float x, float y, const QRect&, const QPoint& aflip,
                                PLinePoint Lines, int delta, int Rate)
{
    const QImage* Img = Picture(Dib);
    if (!Img || !Lines)
        return;
    TContextPass Pass(*this);
    QPainter* P = Pass.Painter();
    if (!P)
        return;
    const int W = Dib->Width(), H = Dib->Height();
    P->setWorldTransform(AreaTransform(x, y, W, H, aflip.x(), aflip.y()));
    TDrawScope Scope(*P, qreal(float(Rate) / 100.0f), TSampling::Fast);
    for (int r = 0; r < H; ++r) {
        const int Off = (*Lines)[size_t(LineIndex(delta, r))];
        DrawPart(*P, QRectF(Off, r, W, 1), *Img, QRectF(0, r, W - 1, 1));
    }
}

// ---------------------------------------------------------------------------------------------
// Scrolling

void TXQDibContext::ScrollContent(int dx, int dy)
{
    if (!FBitmap)
        return;
    const int Open = FSceneCount;
    FreeCanvas();
    const int w = FBitmap->width(), h = FBitmap->height();
    auto Img = std::make_unique<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    if (!Img->isNull()) {
        Img->fill(0);
        QPainter P;
        if (P.begin(Img.get())) {
            ApplyQuality(P, FQuality);
            P.setRenderHint(QPainter::SmoothPixmapTransform, true);
            DrawPart(P, QRectF(dx, dy, w, h), *FBitmap, QRectF(0, 0, w - 1, h - 1));
            P.end();
        }
        if (FOwnBitmap)
            delete FBitmap;
        FBitmap = Img.release();
        FOwnBitmap = true;
    }
    if (Open > 0) {
        BeginScene();
        if (FSceneCount > 0)
            FSceneCount = Open;
    }
}

// ---------------------------------------------------------------------------------------------
// Decorations

namespace {

// Scoped pen opacity for the decoration routines, which draw on any painter.
class TOpacityScope {
public:
    TOpacityScope(QPainter& P, qreal Opacity) : FP(P), FOld(P.opacity()) { FP.setOpacity(Opacity); }
    ~TOpacityScope() { FP.setOpacity(FOld); }
    TOpacityScope(const TOpacityScope&) = delete;
    TOpacityScope& operator=(const TOpacityScope&) = delete;

private:
    QPainter& FP;
    qreal FOld;
};

void SetDecorationPen(QPainter& P, TColor Color, Qt::PenStyle Style, const std::vector<qreal>& Dashes)
{
    QPen Pen = P.pen();
    Pen.setWidthF(1.0);
    Pen.setColor(CanvasColor(Color));
    Pen.setCapStyle(Qt::FlatCap); // dashes keep their gaps and lines end where they are told
    if (Dashes.empty())
        Pen.setStyle(Style);
    else
        Pen.setDashPattern(QList<qreal>(Dashes.begin(), Dashes.end()));
    P.setPen(Pen);
}

// n parallel one-pixel lines; line i covers pixel row Y + 1 + i, from X1 to X2 + 0.5.
void DrawLines(QPainter& P, qreal X1, qreal Y, qreal X2, int n)
{
    for (int i = 0; i < n; ++i) {
        const qreal Row = Y + 1 + i + 0.5;
        P.drawLine(QPointF(X1, Row), QPointF(X2 + 0.5, Row));
    }
}

// Zig-zag of period 6 and height 2a through pixel centres.
void DrawWave(QPainter& P, qreal X1, qreal Y, qreal X2, int A)
{
    const int a = std::max(A, 1);
    const int Periods = RoundInt(X2 - X1) / 6;
    for (int k = 0; k <= Periods; ++k) {
        const qreal s = X1 + 6 * k;
        const QPointF Low(s + 0.5, Y + a + 0.5);
        const QPointF High(std::min(s + 3, X2) + 0.5, Y - a + 0.5);
        P.drawLine(Low, High);
        if (X2 > s + 3)
            P.drawLine(High, QPointF(std::min(s + 6, X2) + 0.5, Y + a + 0.5));
    }
}

} // namespace

void DrawUnderline(QPainter& ACanvas, float X, float Y, int Width, int Baseline, uint16_t Style, int Offset,
                   int Thickness, TColor Color, uint16_t Opacity)
{
    if (!ACanvas.isActive())
        return;
    const int T = std::max(Thickness, 1);
    // Dash patterns in units of the one-pixel pen: dash, dot, dash-dot, dash-dot-dot.
    std::vector<qreal> Dashes;
    switch (Style) {
    case 5: case 6: Dashes = {3, 1}; break;
    case 7: case 8: Dashes = {1, 1}; break;
    case 9: case 10: Dashes = {3, 1, 1, 1}; break;
    case 11: case 12: Dashes = {3, 1, 1, 1, 1, 1}; break;
    default: break;
    }
    SetDecorationPen(ACanvas, Color, Qt::SolidLine, Dashes);
    TOpacityScope Scope(ACanvas, PercentOpacity(Opacity));
    const qreal u = qreal(Y) + Baseline + Offset;
    const qreal X2 = qreal(X) + Width;
    switch (Style) {
    case 1:
        DrawLines(ACanvas, X, u, X2, 2 * T);
        break;
    case 3:
        DrawLines(ACanvas, X, u, X2, 2 * T);
        DrawLines(ACanvas, X, u + 2 * T + 1, X2, 2 * T);
        break;
    case 4:
        DrawLines(ACanvas, X, u, X2, T);
        DrawLines(ACanvas, X, u + 2 * T, X2, T);
        break;
    case 5: case 7: case 9: case 11:
        DrawLines(ACanvas, X, u, X2, Thickness);
        break;
    case 13:
        DrawWave(ACanvas, X, u, X2, Thickness);
        break;
    case 14:
        DrawWave(ACanvas, X, u, X2, Thickness);
        DrawWave(ACanvas, X, u - T, X2, Thickness);
        break;
    default:
        DrawLines(ACanvas, X, u, X2, T);
        break;
    }
}

void DrawStrikeOut(QPainter& ACanvas, float X, float Y, int Width, int Height, uint16_t Style, int Offset,
                   int Thickness, TColor Color, uint16_t Opacity)
{
    if (!ACanvas.isActive() || (Style != 1 && Style != 2))
        return;
    const int T = std::max(Thickness, 1);
    SetDecorationPen(ACanvas, Color, Qt::SolidLine, {});
    TOpacityScope Scope(ACanvas, PercentOpacity(Opacity));
    const qreal s = qreal(Y) + Height / 2 + Offset;
    const qreal X2 = qreal(X) + Width;
    if (Style == 1) {
        DrawLines(ACanvas, X, s, X2, T);
    } else {
        DrawLines(ACanvas, X, s - T, X2, T);
        DrawLines(ACanvas, X, s + T, X2, T);
    }
}

void DrawInnerFrame(QPainter& ACanvas, const QRectF& Rt, int Count, float AOpacity)
{
    if (!ACanvas.isActive())
        return;
    QPen Pen = ACanvas.pen();
    Pen.setWidthF(1.0);
    Pen.setJoinStyle(Qt::MiterJoin); // square corners
    ACanvas.setPen(Pen);
    TOpacityScope Scope(ACanvas, AOpacity);
    NestedOutlines(ACanvas, Rt.left(), Rt.top(), Rt.right(), Rt.bottom(), Count, Pen.color());
}


void TXQDibContext::DrawTransformedPicture(const QImage* Img, const QTransform& T, int W, int H, bool Skewed,
                                           bool Vertical, float SkewAngle, uint16_t AOpacity)
{
    QPainter* P = Canvas();
    if (!P || !Img || Img->isNull()) return;
    P->setTransform(T);
    if (Skewed) {
        if (!Vertical)
            DrawSkewMultiply(Img, QPointF(0, 0), QPointF(0, H / 2), QSizeF(SkewAngle, 0), AOpacity);
        else
            DrawSkewMultiply(Img, QPointF(0, 0), QPointF(W / 2, 0), QSizeF(0, SkewAngle), AOpacity);
    } else {
        P->setOpacity(AOpacity / 100.0);
        P->setRenderHint(QPainter::SmoothPixmapTransform, T.type() > QTransform::TxTranslate);
        const QRectF area(0, 0, W - 1, H - 1);
        P->drawImage(area, *Img, area);
        P->setOpacity(1);
    }
    P->setTransform(QTransform());
}

} // namespace pimoli
