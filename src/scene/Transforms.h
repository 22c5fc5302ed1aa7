// Transform routines of scene objects: where a local point lands after scaling, mirroring, rotation
// and shear, the inverse mapping of a scene point for hit tests, and the transformed scene bounds.
#pragma once

#include <QPointF>
#include <QRectF>
#include <concepts>
#include <cstdint>

namespace pimoli {

// Conventions of every routine:
// - a local point is relative to the object's top-left corner (XPos, YPos), in unscaled units;
// - the centre is given as fractions (cx, cy) of the object's size: C = (cx * Width, cy * Height);
// - angles are degrees; a positive angle turns clockwise on the screen (y grows downward);
// - mirroring (FlipX or FlipY negative) negates that component of the vector from the centre;
// - the shear K(s) is about the centre lines: horizontal (x + tan s * (y - C.y), y),
//   vertical (x, y + tan s * (x - C.x));
// - values are single precision: each step is computed in double and stored as float;
// - each scene-to-local routine is the exact inverse of its forward routine (the skewed families
//   undo the shear first, then the rotation, then the scale).
// A scale of 0 has no inverse: the scene-to-local routines that take scales leave the point
// unscaled on that axis (as if the scale were 1) and still undo the rest.

// What the routines read of an object. Any object class with the accessors XPos(), YPos(),
// Width(), Height(), FlipX(), FlipY() and ObjRect() converts to it implicitly.
template <class T>
concept TransformableObject = requires(const T& o) {
    { o.XPos() } -> std::convertible_to<float>;
    { o.YPos() } -> std::convertible_to<float>;
    { o.Width() } -> std::convertible_to<int>;
    { o.Height() } -> std::convertible_to<int>;
    { o.FlipX() } -> std::convertible_to<int>;
    { o.FlipY() } -> std::convertible_to<int>;
    { o.ObjRect() } -> std::convertible_to<QRectF>;
};

struct TObjGeometry {
    float XPos = 0;
    float YPos = 0;
    int Width = 0;
    int Height = 0;
    int16_t FlipX = 1;
    int16_t FlipY = 1;
    QRectF ObjRect; // the object's scene rectangle; plain objects: (XPos, YPos, Width, Height)

    TObjGeometry() = default;
    TObjGeometry(float X, float Y, int W, int H, int16_t FX = 1, int16_t FY = 1)
        : XPos(X), YPos(Y), Width(W), Height(H), FlipX(FX), FlipY(FY), ObjRect(X, Y, W, H)
    {
    }
    template <TransformableObject T>
    TObjGeometry(const T& Obj) // implicit: an object passes itself
        : XPos(float(Obj.XPos())), YPos(float(Obj.YPos())), Width(int(Obj.Width())),
          Height(int(Obj.Height())), FlipX(int16_t(Obj.FlipX())), FlipY(int16_t(Obj.FlipY())),
          ObjRect(Obj.ObjRect())
    {
    }
};

// Scale, mirroring and rotation about the centre. ScaledRotatedPoint takes a local point and gives
// where it lands, relative to the top-left corner.
QPointF ScaledRotatedPoint(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle,
                           float ScaleX, float ScaleY);
QRectF ScaledRotatedBounds(const TObjGeometry& Obj, QPointF Centre, float Angle, float ScaleX,
                           float ScaleY);
QPointF SceneToLocalScaledRotated(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle,
                                  float ScaleX, float ScaleY);

// Mirroring and rotation about the centre. RotatedPoint takes a scene point of the untransformed
// object and gives where it lands, relative to the top-left corner.
QPointF RotatedPoint(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle);
QRectF RotatedBounds(const TObjGeometry& Obj, QPointF Centre, float Angle);
QPointF SceneToLocalRotated(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle);

// Rotation and, when Skewed is set and SkewAngle is not 0, a shear after it; no mirroring.
// RotatedSkewedPoint takes a scene point of the untransformed object, like RotatedPoint.
QPointF RotatedSkewedPoint(float X, float Y, const TObjGeometry& Obj, float Angle, bool Skewed,
                           bool Vertical, float SkewAngle, QPointF Centre);
QRectF RotatedSkewedBounds(const TObjGeometry& Obj, float Angle, bool Skewed, bool Vertical,
                           float SkewAngle, QPointF Centre = QPointF(0.5, 0.5));
QPointF SceneToLocalRotatedSkewed(float X, float Y, const TObjGeometry& Obj, float Angle, bool Skewed,
                                  bool Vertical, float SkewAngle, QPointF Centre = QPointF(0.5, 0.5));

// Scale, rotation and a shear after them (SkewAngle 0: none; there is no switch); no mirroring.
// ScaledRotatedSkewedPoint takes a scene point of the untransformed object.
QPointF ScaledRotatedSkewedPoint(float X, float Y, const TObjGeometry& Obj, float Angle, QPointF Scale,
                                 bool Vertical, float SkewAngle, QPointF Centre);
QRectF ScaledRotatedSkewedBounds(const TObjGeometry& Obj, float Angle, QPointF Scale, bool Vertical,
                                 float SkewAngle, QPointF Centre);
QPointF SceneToLocalScaledRotatedSkewed(float X, float Y, const TObjGeometry& Obj, float Angle,
                                        QPointF Scale, bool Vertical, float SkewAngle, QPointF Centre);

} // namespace pimoli
