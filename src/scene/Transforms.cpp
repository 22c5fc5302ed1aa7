// Transform routines of scene objects.
#include "scene/Transforms.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Maps points of an object between its untransformed and transformed place, in four families that
// each have a forward routine, a bounds routine and a scene-to-local inverse. The families without
// shear work step by step on the vector from the centre, while a shear is handled by multiplying
// the steps into one matrix. The bounds routines send four corners through their own forward
// routine, so they follow a change made there. The inverses repeat the steps by hand in reverse
// order and must be changed together with the forward routine. No state is kept between calls.
constexpr double DegToRad = 0.017453292519943295;

// Marks each place where a double result is rounded to single precision. Dropping or merging such
// roundings changes the last bits of the results.
float F(double v) { return float(v); }

struct Vec {
    float x, y;
};

// 3x3 affine matrix applied to row vectors, p' = p * M, translation in the third row.
struct Mat {
    // The defaults form the identity, so the builders below set just the entries that differ from
    // it.
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, m31 = 0, m32 = 0; // third column is (0, 0, 1)

    // The operands are widened to double and each entry is rounded once. The order matters:
    // Translation(5, 0) * Scaling(2, 2) gives m31 = 10, because the shift is scaled too, while the
    // reverse order leaves it at 5.
    Mat operator*(const Mat& b) const // this first, then b
    {
        Mat r;
        r.m11 = F(double(m11) * b.m11 + double(m12) * b.m21);
        r.m12 = F(double(m11) * b.m12 + double(m12) * b.m22);
        r.m21 = F(double(m21) * b.m11 + double(m22) * b.m21);
        r.m22 = F(double(m21) * b.m12 + double(m22) * b.m22);
        r.m31 = F(double(m31) * b.m11 + double(m32) * b.m21 + b.m31);
        r.m32 = F(double(m31) * b.m12 + double(m32) * b.m22 + b.m32);
        return r;
    }
    Vec Apply(Vec p) const
    {
        return {F(double(p.x) * m11 + double(p.y) * m21 + m31),
                F(double(p.x) * m12 + double(p.y) * m22 + m32)};
    }
};

Mat Translation(float dx, float dy)
{
    Mat m;
    m.m31 = dx;
    m.m32 = dy;
    return m;
}

Mat Scaling(float sx, float sy)
{
    Mat m;
    m.m11 = sx;
    m.m22 = sy;
    return m;
}

// Written for row vectors, so it turns a point the same way as Rotate below: at 90 degrees (1, 0)
// goes to about (0, 1), which is downward on the screen. The radians are rounded to float before
// the sine and cosine in both, which keeps the two paths in step.
Mat Rotation(float degrees)
{
    const float rad = F(double(degrees) * DegToRad);
    const float s = F(std::sin(double(rad))), c = F(std::cos(double(rad)));
    Mat m;
    m.m11 = c;
    m.m12 = s;
    m.m21 = -s;
    m.m22 = c;
    return m;
}

// Shear about the centre lines through C.
Mat Shear(float degrees, bool vertical, Vec c)
{
    const float t = F(std::tan(double(F(double(degrees) * DegToRad))));
    Mat m;
    if (vertical) {
        m.m12 = t;
        // Cancels the shear at x = C.x, so points on the vertical centre line stay put. With t = 1
        // and C.x = 20, a point at x = 30 moves down by 30 - 20 = 10.
        m.m32 = F(-double(t) * c.x);
    } else {
        m.m21 = t;
        m.m31 = F(-double(t) * c.y);
    }
    return m;
}

Vec Rotate(Vec v, float degrees)
{
    const float rad = F(double(degrees) * DegToRad);
    const float s = F(std::sin(double(rad))), c = F(std::cos(double(rad)));
    return {F(double(v.x) * c - double(v.y) * s), F(double(v.x) * s + double(v.y) * c)};
}

// Being its own inverse, it serves both directions. It must come before the rotation going forward
// and after the reverse rotation coming back, since mirroring one axis and rotating do not
// commute.
Vec Mirror(Vec v, const TObjGeometry& Obj)
{
    if (Obj.FlipX < 0) v.x = -v.x;
    if (Obj.FlipY < 0) v.y = -v.y;
    return v;
}

// The fractions are not limited to 0..1, so the centre may lie outside the object. The result is
// relative to the top-left corner, not to the scene.
Vec CentrePoint(const TObjGeometry& Obj, QPointF Centre)
{
    return {F(double(float(Centre.x())) * Obj.Width), F(double(float(Centre.y())) * Obj.Height)};
}

// The vector from the centre to a scene point.
Vec FromCentre(float X, float Y, const TObjGeometry& Obj, Vec c)
{
    // Two roundings per axis: first the offset from the corner, then the offset from the centre.
    return {F(double(F(double(X) - Obj.XPos)) - c.x), F(double(F(double(Y) - Obj.YPos)) - c.y)};
}

Vec Add(Vec a, Vec b) { return {F(double(a.x) + b.x), F(double(a.y) + b.y)}; }

QPointF ToPoint(Vec v) { return QPointF(v.x, v.y); }

// A zero scale has no inverse: such a point is taken unscaled on that axis.
float Invertible(float Scale) { return Scale == 0 ? 1.0f : Scale; }

// Bounds of four transformed corners, offset by the origin they were taken relative to.
template <class Map>
QRectF CornerBounds(float left, float top, float right, float bottom, Vec origin, Map map)
{
    // The map returns corners relative to the top-left corner. All four are needed because after a
    // rotation or shear any of them can be the outermost.
    const Vec p[4] = {map(left, top), map(right, top), map(left, bottom), map(right, bottom)};
    // Starting from a real corner rather than from zero keeps the bounds right when all corners
    // lie on one side of the origin.
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return QRectF(QPointF(F(double(x0) + origin.x), F(double(y0) + origin.y)),
                  QPointF(F(double(x1) + origin.x), F(double(y1) + origin.y)));
}

// Scene point relative to the top-left corner.
Vec Relative(float X, float Y, const TObjGeometry& Obj)
{
    return {F(double(X) - Obj.XPos), F(double(Y) - Obj.YPos)};
}

// Lets the rotation and shear family skip the matrix when there is nothing to shear. The family
// with scale needs no such test, as an angle of 0 makes Shear the identity.
bool HasShear(bool Skewed, float SkewAngle) { return Skewed && SkewAngle != 0; }

} // namespace

// ---- scale and rotation --------------------------------------------------------------------

QPointF ScaledRotatedPoint(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle,
                           float ScaleX, float ScaleY)
{
    const Vec c = CentrePoint(Obj, Centre);
    // X and Y are already local here, so the object's position is not subtracted, unlike in the
    // routines that use FromCentre.
    Vec v{F((double(X) - c.x) * ScaleX), F((double(Y) - c.y) * ScaleY)};
    v = Rotate(Mirror(v, Obj), Angle);
    return ToPoint(Add(v, c));
}

QRectF ScaledRotatedBounds(const TObjGeometry& Obj, QPointF Centre, float Angle, float ScaleX,
                           float ScaleY)
{
    // The corners and the origin come from ObjRect, while the centre inside the point routine
    // comes from Width and Height. The two agree when ObjRect has the object's own size.
    const QRectF r = Obj.ObjRect;
    const float w = F(r.right() - r.left()), h = F(r.bottom() - r.top());
    return CornerBounds(0, 0, w, h, {F(r.left()), F(r.top())}, [&](float x, float y) {
        const QPointF p = ScaledRotatedPoint(x, y, Obj, Centre, Angle, ScaleX, ScaleY);
        return Vec{F(p.x()), F(p.y())};
    });
}

QPointF SceneToLocalScaledRotated(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle,
                                  float ScaleX, float ScaleY)
{
    ScaleX = Invertible(ScaleX);
    ScaleY = Invertible(ScaleY);
    const Vec c = CentrePoint(Obj, Centre);
    const Vec u = Add(Mirror(Rotate(FromCentre(X, Y, Obj, c), -Angle), Obj), c);
    const double cx = float(Centre.x()), cy = float(Centre.y());
    // Equals (u - C) / scale + C, rearranged so that the centre term is built from the size. With
    // Width 100, cx 0.5 and ScaleX 2, local x 70 lands at 90; back again it is 90 / 2 + (100 - 50)
    // * 0.5 = 70.
    const float x = F(double(u.x) / ScaleX + double(F(Obj.Width - double(Obj.Width) / ScaleX)) * cx);
    const float y = F(double(u.y) / ScaleY + double(F(Obj.Height - double(Obj.Height) / ScaleY)) * cy);
    return QPointF(x, y);
}

// ---- rotation only -------------------------------------------------------------------------

QPointF RotatedPoint(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle)
{
    const Vec c = CentrePoint(Obj, Centre);
    return ToPoint(Add(Rotate(Mirror(FromCentre(X, Y, Obj, c), Obj), Angle), c));
}

QRectF RotatedBounds(const TObjGeometry& Obj, QPointF Centre, float Angle)
{
    // The corners are passed as scene points, as RotatedPoint expects. An object of 40 x 20 at
    // (100, 50), turned 90 degrees about its middle, gets bounds of about x 110..130 and y 40..80.
    const float right = F(double(Obj.XPos) + Obj.Width), bottom = F(double(Obj.YPos) + Obj.Height);
    return CornerBounds(Obj.XPos, Obj.YPos, right, bottom, {Obj.XPos, Obj.YPos}, [&](float x, float y) {
        const QPointF p = RotatedPoint(x, y, Obj, Centre, Angle);
        return Vec{F(p.x()), F(p.y())};
    });
}

QPointF SceneToLocalRotated(float X, float Y, const TObjGeometry& Obj, QPointF Centre, float Angle)
{
    const Vec c = CentrePoint(Obj, Centre);
    // Turns back first and mirrors second. The result is a local point relative to the top-left
    // corner.
    return ToPoint(Add(Mirror(Rotate(FromCentre(X, Y, Obj, c), -Angle), Obj), c));
}

// ---- rotation and shear --------------------------------------------------------------------

QPointF RotatedSkewedPoint(float X, float Y, const TObjGeometry& Obj, float Angle, bool Skewed,
                           bool Vertical, float SkewAngle, QPointF Centre)
{
    const Vec c = CentrePoint(Obj, Centre);
    if (!HasShear(Skewed, SkewAngle)) return ToPoint(Add(Rotate(FromCentre(X, Y, Obj, c), Angle), c));
    // Read left to right: move the centre to the origin, rotate, move back, then shear. The shear
    // comes after the move back because it carries its own centre offset.
    const Mat m = Translation(-c.x, -c.y) * Rotation(Angle) * Translation(c.x, c.y)
        * Shear(SkewAngle, Vertical, c);
    return ToPoint(m.Apply(Relative(X, Y, Obj)));
}

QRectF RotatedSkewedBounds(const TObjGeometry& Obj, float Angle, bool Skewed, bool Vertical,
                           float SkewAngle, QPointF Centre)
{
    const float right = F(double(Obj.XPos) + Obj.Width), bottom = F(double(Obj.YPos) + Obj.Height);
    return CornerBounds(Obj.XPos, Obj.YPos, right, bottom, {Obj.XPos, Obj.YPos}, [&](float x, float y) {
        const QPointF p = RotatedSkewedPoint(x, y, Obj, Angle, Skewed, Vertical, SkewAngle, Centre);
        return Vec{F(p.x()), F(p.y())};
    });
}

// The forward routine rotates first and shears second, so the shear is undone first.
QPointF SceneToLocalRotatedSkewed(float X, float Y, const TObjGeometry& Obj, float Angle, bool Skewed,
                                  bool Vertical, float SkewAngle, QPointF Centre)
{
    const Vec c = CentrePoint(Obj, Centre);
    if (!HasShear(Skewed, SkewAngle)) return ToPoint(Add(Rotate(FromCentre(X, Y, Obj, c), -Angle), c));
    // Shear with the negated angle is the exact counterpart, since the tangent only changes sign
    // and the centre lines stay the same.
    const Mat m = Shear(-SkewAngle, Vertical, c) * Translation(-c.x, -c.y) * Rotation(-Angle)
        * Translation(c.x, c.y);
    return ToPoint(m.Apply(Relative(X, Y, Obj)));
}

// ---- scale, rotation and shear -------------------------------------------------------------

QPointF ScaledRotatedSkewedPoint(float X, float Y, const TObjGeometry& Obj, float Angle, QPointF Scale,
                                 bool Vertical, float SkewAngle, QPointF Centre)
{
    const Vec c = CentrePoint(Obj, Centre);
    // The scale stands before the rotation, so it stretches along the object's own axes and not
    // along those of the screen.
    const Mat m = Translation(-c.x, -c.y) * Scaling(F(Scale.x()), F(Scale.y())) * Rotation(Angle)
        * Translation(c.x, c.y) * Shear(SkewAngle, Vertical, c);
    return ToPoint(m.Apply(Relative(X, Y, Obj)));
}

QRectF ScaledRotatedSkewedBounds(const TObjGeometry& Obj, float Angle, QPointF Scale, bool Vertical,
                                 float SkewAngle, QPointF Centre)
{
    const float right = F(double(Obj.XPos) + Obj.Width), bottom = F(double(Obj.YPos) + Obj.Height);
    return CornerBounds(Obj.XPos, Obj.YPos, right, bottom, {Obj.XPos, Obj.YPos}, [&](float x, float y) {
        const QPointF p = ScaledRotatedSkewedPoint(x, y, Obj, Angle, Scale, Vertical, SkewAngle, Centre);
        return Vec{F(p.x()), F(p.y())};
    });
}

// Undone in the reverse order of the forward routine: shear, rotation, scale.
QPointF SceneToLocalScaledRotatedSkewed(float X, float Y, const TObjGeometry& Obj, float Angle,
                                        QPointF Scale, bool Vertical, float SkewAngle, QPointF Centre)
{
    // Replaced before the reciprocals are taken below, so a zero scale never reaches the division.
    const float sx = Invertible(F(Scale.x())), sy = Invertible(F(Scale.y()));
    const Vec c = CentrePoint(Obj, Centre);
    const Mat m = Shear(-SkewAngle, Vertical, c) * Translation(-c.x, -c.y) * Rotation(-Angle)
        * Scaling(F(1.0 / sx), F(1.0 / sy)) * Translation(c.x, c.y);
    return ToPoint(m.Apply(Relative(X, Y, Obj)));
}

} // namespace pimoli
