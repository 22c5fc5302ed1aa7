// Off-screen drawing context over a premultiplied bitmap, text decorations and the gradient mask.
#pragma once

#include "core/GeneralTypes.h"
#include "core/XQDibObj.h"
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QTransform>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <memory>

namespace pimoli {

// How a context's painter renders shapes and image edges: HighPerformance draws aliased, the
// others antialiased. Image sampling is chosen per draw (fast nearest or smooth filtered).
enum class TCanvasQuality { SystemDefault, HighPerformance, HighQuality };

// Line offsets for the line-offset draws: entries 0..2047 are read, the last one is spare.
inline constexpr int LinePointCount = 2049;
inline constexpr int LinePointPeriod = 2048;
using TLinePoint = std::array<int16_t, LinePointCount>;
using PLinePoint = const TLinePoint*;

// Linear opacity ramp over MinPos..MaxPos: StartValue at MinPos, EndValue at MaxPos.
class TGradientMask : public TObject {
public:
    TGradientMask() = default;

    float StartValue() const { return FStartValue; }
    float EndValue() const { return FEndValue; }
    float MinPos() const { return FMinPos; }
    float MaxPos() const { return FMaxPos; }
    void SetStartValue(float Value) { FStartValue = Value; }
    void SetEndValue(float Value) { FEndValue = Value; }
    void SetMinPos(float Value) { FMinPos = Value; }
    void SetMaxPos(float Value) { FMaxPos = Value; }

    // i clamped into MinPos..MaxPos, then interpolated; an empty range (MaxPos = MinPos) gives
    // StartValue.
    float GetValue(float i) const;
    void Assign(const TGradientMask* Value); // null changes nothing

private:
    float FStartValue = 1.0f;
    float FEndValue = 0.0f;
    float FMinPos = 0.0f;
    float FMaxPos = 1.0f;
};

// The drawing surface of scenes, objects and the text canvas.
//
// Units: coordinates are canvas units (one bitmap pixel under the identity transform); opacities
// given as uint16_t are percentages 0..100, those given as float are fractions 0..1. Flip
// factors are +1 (as is) or -1 (mirrored) per axis, centre fractions are fractions of the image
// or frame size, angles are degrees turning clockwise on screen.
//
// Canvas state: the painter is made on the first Canvas() request and painting happens between
// BeginScene and EndScene (nested pairs count). The world transform and the pen and brush an
// operation sets stay on the painter for the next one within the pass; opacity and sampling are
// per draw and restored afterwards. A drawing operation called outside a pass opens one for
// itself.
class TXQDibContext : public TObject {
public:
    // Makes and owns a new awidth x aheight bitmap, cleared to transparent; when it cannot be made
    // Bitmap() is null and Invalid() true.
    TXQDibContext(int awidth, int aheight, TCanvasQuality AQuality = TCanvasQuality::SystemDefault);
    // Borrows ABitmap (never freed by the context).
    static std::unique_ptr<TXQDibContext> CreateFrom(QImage* ABitmap,
                                                     TCanvasQuality AQuality = TCanvasQuality::SystemDefault);
    ~TXQDibContext() override;
    TXQDibContext(const TXQDibContext&) = delete;
    TXQDibContext& operator=(const TXQDibContext&) = delete;

    QImage* Bitmap() const { return FBitmap; }
    // Frees the painter and an owned old bitmap, then borrows Value. A pass that is open stays
    // open on the new bitmap.
    void SetBitmap(QImage* Value);
    QPainter* Canvas();                      // null while there is no bitmap
    QPainter* GetCanvas() { return Canvas(); }
    QImage::Format PixelFormat() const { return FBitmap ? FBitmap->format() : QImage::Format_Invalid; }
    bool Invalid() const { return FInvalidData; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool OwnBitmap() const { return FOwnBitmap; }
    TCanvasQuality Quality() const { return FQuality; }

    void BeginScene();
    void EndScene();
    bool InScene() const { return FSceneCount > 0; }

    void Clear(); // the whole surface to transparent black
    void InvertRect(int x1, int y1, int x2, int y2);
    void InvertRect(const QRect& Rt);

    // Copying the surface onto another painter, smooth; the target painter's state is kept.
    void DrawOn(QPainter& ACanvas, float X, float Y, float AOpacity);
    void DrawStretchOn(QPainter& ACanvas, float X, float Y, float W, float H, float AOpacity);

    // Shapes.
    void FillRect(const QRectF& Rt, TColor Color, uint16_t AOpacity);
    void Line(float x1, float y1, float x2, float y2, float LineWidth, TColor Color, uint16_t AOpacity);
    void Rectangle(float x1, float y1, float x2, float y2, int LineWidth, TColor Color, uint16_t AOpacity);
    void Rectangle(const QPointF& pt, float AWidth, float AHeight, int LineWidth, TColor Color,
                   uint16_t AOpacity);
    void Rectangle(const QRectF& Rt, int LineWidth, TColor Color, uint16_t AOpacity);

    // Images. Each draws nothing for a null or empty image.
    void NormalDrawDib(const TDibObject* Dib, const QPointF& pt, const QPointF& orgPt, const QSizeF& asize,
                       float AOpacity);
    void DrawDib(const TDibObject* Dib, const QPointF& pt, const QPointF& orgPt, const QSizeF& asize,
                 const QPointF& aflip, uint16_t AOpacity);
    void DrawDib(const TDibObject* Dib, float x, float y, uint16_t AOpacity);
    void NormalDrawFrame(const TDibObject* Dib, const QPointF& pt, int FrameIdx, float AOpacity);
    void DrawFrame(const TDibObject* Dib, const QPointF& pt, int FrameIdx, const QPointF& aflip,
                   uint16_t AOpacity);
    void DrawFrameEx(const TDibObject* Dib, const QPointF& pt, int FrameIdx, const QPoint& orgPt,
                     const QSize& asize, const QPoint& aflip, uint16_t AOpacity);
    void DrawRotate(const TDibObject* Dib, float x, float y, const QPointF& flip, const QPointF& centerPos,
                    double angle, uint16_t AOpacity);
    void DrawRotate(const TDibObject* Dib, float x, float y, double angle, uint16_t AOpacity);
    void DrawFrameRotate(const TDibObject* Dib, int frameIdx, float x, float y, float angle,
                         const QPointF& center, uint16_t AOpacity, const QPointF& flip = QPointF(1, 1));
    void DrawScaleRotate(const TDibObject* Dib, float x, float y, double sx, double sy, double angle,
                         const QPointF& flip, const QPointF& center, uint16_t AOpacity);
    void DrawScaleRotate(const TDibObject* Dib, float x, float y, double sx, double sy, double angle,
                         uint16_t AOpacity);
    void DrawFrameScaleRotate(const TDibObject* Dib, int frameIdx, float x, float y, float sx, float sy,
                              float angle, const QPointF& center, uint16_t AOpacity,
                              const QPointF& flip = QPointF(1, 1));
    // Mirrors on each axis whose flip factor is negative, in place.
    void DrawScale(const TDibObject* Dib, float x, float y, float sx, float sy, uint16_t AOpacity,
                   const QPointF& centerPos, const QPointF& flip = QPointF(1, 1));
    void DrawSkew(const TDibObject* Dib, const QPointF& pt, const QPointF& orgPt, const QSizeF& shearAngle,
                  uint16_t AOpacity);
    void DrawSkewMultiply(const QImage* Dib, const QPointF& pt, const QPointF& orgPt, const QSizeF& shearAngle,
                          uint16_t AOpacity);
    // An object's W x H picture under the transform T (rotation, scale): sheared by SkewAngle
    // degrees about its left middle (horizontal) or top middle (Vertical) when Skewed, else its
    // rectangle (0, 0, W - 1, H - 1); AOpacity percent. The painter's transform is reset after.
    void DrawTransformedPicture(const QImage* Img, const QTransform& T, int W, int H, bool Skewed, bool Vertical,
                                float SkewAngle, uint16_t AOpacity);

    // Column by column (X) or row by row (Y), each shifted by Lines[(delta + k) mod 2048].
    // SourceRect is not used; Rate is the opacity percentage, Mask (optional) scales it per column.
    void DrawOnLineX(const TDibObject* Dib, float x, float y, const QRect& SourceRect, const QPoint& aflip,
                     PLinePoint Lines, int delta, int Rate, const TGradientMask* Mask);
    void DrawOnLineY(const TDibObject* Dib, float x, float y, const QRect& SourceRect, const QPoint& aflip,
                     PLinePoint Lines, int delta, int Rate);

    // Moves the picture by (dx, dy) into a new owned bitmap of the same size; what is uncovered
    // becomes transparent.
    void ScrollContent(int dx, int dy);

private:
    struct TBorrowTag {};
    TXQDibContext(QImage* ABitmap, TCanvasQuality AQuality, TBorrowTag);

    QPainter* ActivePainter(); // the painter when a pass is open, else null
    void StartPainter();
    void FreeCanvas();
    void DrawSkewStrips(QPainter& P, const QImage& Img, const QPointF& pt, const QPointF& orgPt,
                        const QSizeF& shearAngle, uint16_t AOpacity);

    friend class TContextPass;

    TCanvasQuality FQuality;
    QImage* FBitmap = nullptr;
    bool FOwnBitmap = false;
    std::unique_ptr<QPainter> FCanvas;
    int FWidth = 0;
    int FHeight = 0;
    bool FInvalidData = false;
    int FSceneCount = 0;        // open BeginScene calls
    bool FBegunHere = false;    // the pass's QPainter::begin was ours (not the caller's)
};

// Text decorations and frame outlines on any painter, in its current transform. The pen settings
// they make (colour, thickness 1, dash, flat caps; mitred joins for the frame) stay on the
// painter; the opacity is restored. An inactive painter is left alone.
void DrawUnderline(QPainter& ACanvas, float X, float Y, int Width, int Baseline, uint16_t Style, int Offset,
                   int Thickness, TColor Color, uint16_t Opacity);
void DrawStrikeOut(QPainter& ACanvas, float X, float Y, int Width, int Height, uint16_t Style, int Offset,
                   int Thickness, TColor Color, uint16_t Opacity);
// Count nested one-pixel outlines inside Rt in the painter's current pen colour.
void DrawInnerFrame(QPainter& ACanvas, const QRectF& Rt, int Count, float AOpacity);

} // namespace pimoli
