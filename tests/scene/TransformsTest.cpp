// Object transform routines: forward maps, their inverses and transformed bounds.
#include "scene/Transforms.h"

#include <gtest/gtest.h>
#include <cmath>
#include <numbers>
#include <vector>

using namespace pimoli;

namespace {

// Absolute tolerance in object units, used for both points and edges. The maps are fed floats, and
// a float near 100 is only exact to about 8e-6, so sines, tangents and divisions leave small
// errors that exact comparison with double expectations would report.
constexpr double Tol = 1e-3;

// The result is held in a local so that a transform call passed as the argument runs once, not
// once per axis. The do/while shell makes the macro a single statement that takes its semicolon
// like a call. EXPECT_NEAR does not return, so a wrong x still lets y be reported.
#define EXPECT_POINT(actual, ex, ey)                                                                 \
    do {                                                                                             \
        const QPointF p_ = (actual);                                                                 \
        EXPECT_NEAR(p_.x(), (ex), Tol);                                                              \
        EXPECT_NEAR(p_.y(), (ey), Tol);                                                              \
    } while (0)

// The expected values are edges, not a position and a size: a 40 x 20 object at (100, 50) is
// written 100, 50, 140, 70.
#define EXPECT_RECT(actual, l, t, r, b)                                                              \
    do {                                                                                             \
        const QRectF r_ = (actual);                                                                  \
        EXPECT_NEAR(r_.left(), (l), Tol);                                                            \
        EXPECT_NEAR(r_.top(), (t), Tol);                                                             \
        EXPECT_NEAR(r_.right(), (r), Tol);                                                           \
        EXPECT_NEAR(r_.bottom(), (b), Tol);                                                          \
    } while (0)

// An object class as the scene has them: accessors only, with its own idea of ObjRect.
class FakeObject {
public:
    // These accessors describe a box from 12.5 to 42.5 across and from -4 to 14 down. ObjRect
    // covers 10 to 44 and -6 to 16, so no edge is shared and a result tells which source a
    // function read.
    float XPos() const { return 12.5f; }
    float YPos() const { return -4; }
    int Width() const { return 30; }
    int Height() const { return 18; }
    int16_t FlipX() const { return -1; }
    int16_t FlipY() const { return 1; }
    QRectF ObjRect() const { return QRectF(10, -6, 34, 22); }
};

// Centres are fractions of the object's size, not scene coordinates: on a 40 x 20 object this is
// the local point (20, 10).
const QPointF Middle(0.5, 0.5);

} // namespace

// With no turn, scale, shear or flip the centre must cancel out, so each centre has to give the
// same answer. The point (90, 45) lies outside the object and maps to (-10, -5), which shows that
// the inverses do not clamp to the rectangle.
TEST(Transforms, IdentityLeavesPointsAndBounds)
{
    const TObjGeometry obj(100, 50, 40, 20);
    for (QPointF c : {Middle, QPointF(0, 0), QPointF(1, 0.25)}) {
        for (QPointF s : {QPointF(100, 50), QPointF(117.5, 61), QPointF(140, 70), QPointF(90, 45)}) {
            const float x = float(s.x()), y = float(s.y());
            EXPECT_POINT(SceneToLocalScaledRotated(x, y, obj, c, 0, 1, 1), x - 100, y - 50);
            EXPECT_POINT(SceneToLocalRotated(x, y, obj, c, 0), x - 100, y - 50);
            // The skewed families order their arguments differently: the angle follows the object
            // and the centre comes last.
            EXPECT_POINT(SceneToLocalRotatedSkewed(x, y, obj, 0, false, false, 0, c), x - 100, y - 50);
            // Here the shear switch is on and set to vertical, but its angle is 0, so the map must
            // still be the identity.
            EXPECT_POINT(SceneToLocalRotatedSkewed(x, y, obj, 0, true, true, 0, c), x - 100, y - 50);
            EXPECT_POINT(SceneToLocalScaledRotatedSkewed(x, y, obj, 0, QPointF(1, 1), false, 0, c), x - 100,
                         y - 50);
        }
        EXPECT_RECT(ScaledRotatedBounds(obj, c, 0, 1, 1), 100, 50, 140, 70);
        EXPECT_RECT(RotatedBounds(obj, c, 0), 100, 50, 140, 70);
        EXPECT_RECT(RotatedSkewedBounds(obj, 0, false, false, 0, c), 100, 50, 140, 70);
        EXPECT_RECT(ScaledRotatedSkewedBounds(obj, 0, QPointF(1, 1), true, 0, c), 100, 50, 140, 70);
    }
    EXPECT_RECT(RotatedSkewedBounds(obj, 0, true, false, 0), 100, 50, 140, 70);
}

TEST(Transforms, HandComputedRotations)
{
    // Quarter turn about the middle of a 40 x 20 object at (100, 50).
    const TObjGeometry obj(100, 50, 40, 20);
    // The centre is (120, 60) and the half sizes 20 and 10 swap, giving 120 ± 10 across and 60 ±
    // 20 down.
    EXPECT_RECT(RotatedBounds(obj, Middle, 90), 110, 40, 130, 80);
    // The point lies (10, 0) from the centre. Undoing the quarter turn gives (0, -10), and adding
    // the local centre (20, 10) gives (20, 0).
    EXPECT_POINT(SceneToLocalRotated(130, 60, obj, Middle, 90), 20, 0); // middle of the top edge
    // RotatedPoint takes a scene point but answers relative to the object's position. (30, 10)
    // therefore means scene (130, 60), the point used in the line above.
    EXPECT_POINT(RotatedPoint(120, 50, obj, Middle, 90), 30, 10);
    // No centre is passed here, and the result equals the one for Middle, so the middle is the
    // default.
    EXPECT_RECT(RotatedSkewedBounds(obj, 90, false, false, 0), 110, 40, 130, 80);
    EXPECT_POINT(SceneToLocalRotatedSkewed(130, 60, obj, 90, false, false, 0), 20, 0);

    // 30 degrees about the top-left corner of 100 x 50 at the origin.
    const TObjGeometry big(0, 0, 100, 50);
    const double c30 = std::cos(std::numbers::pi / 6), s30 = 0.5;
    // Positive angles turn the x axis towards positive y, so the top-right corner moves down to
    // about (86.6, 50). Unlike RotatedPoint, this function takes a local point; at the origin the
    // two frames coincide.
    EXPECT_POINT(ScaledRotatedPoint(100, 0, big, QPointF(0, 0), 30, 1, 1), 100 * c30, 100 * s30);
    EXPECT_POINT(ScaledRotatedPoint(0, 50, big, QPointF(0, 0), 30, 1, 1), -50 * s30, 50 * c30);
    // Three different corners and the fixed one set the edges: bottom-left gives -25, the pivot 0,
    // top-right 86.6 and bottom-right 50 + 43.3 = 93.3.
    EXPECT_RECT(ScaledRotatedBounds(big, QPointF(0, 0), 30, 1, 1), -25, 0, 100 * c30, 100 * s30 + 50 * c30);

    // Half turn about the middle mirrors the object into itself.
    EXPECT_RECT(RotatedBounds(big, Middle, 180), 0, 0, 100, 50);
    // A half turn about (50, 25) sends x to 100 - x and y to 50 - y.
    EXPECT_POINT(SceneToLocalRotated(10, 5, big, Middle, 180), 90, 45);
}

TEST(Transforms, Flips)
{
    // The last two constructor arguments are the horizontal and vertical flip, where -1 mirrors
    // and 1 leaves the axis alone.
    const TObjGeometry mirrored(100, 50, 40, 20, -1, 1);
    for (float x : {0.0f, 5.0f, 12.5f, 40.0f}) {
        // Mirroring about the middle of 40 units turns x into 40 - x, so scene 105 becomes local
        // 35 while y stays at 57 - 50 = 7.
        EXPECT_POINT(SceneToLocalRotated(100 + x, 57, mirrored, Middle, 0), 40 - x, 7);
        EXPECT_POINT(SceneToLocalScaledRotated(100 + x, 57, mirrored, Middle, 0, 1, 1), 40 - x, 7);
        // the skewed families take no flips
        EXPECT_POINT(SceneToLocalRotatedSkewed(100 + x, 57, mirrored, 0, true, false, 20, Middle)
                         - SceneToLocalRotatedSkewed(100 + x, 57, TObjGeometry(100, 50, 40, 20), 0, true, false,
                                                     20, Middle),
                     0, 0);
        // The same mirrored object yields plain x here: scene 105 gives 5, not 35.
        EXPECT_POINT(SceneToLocalScaledRotatedSkewed(100 + x, 57, mirrored, 0, QPointF(1, 1), false, 0, Middle),
                     x, 7);
    }
    const TObjGeometry upsideDown(0, 0, 40, 20, 1, -1);
    EXPECT_POINT(SceneToLocalRotated(10, 3, upsideDown, Middle, 0), 10, 17);
    // The flip works about the centre passed in, not about the middle. With the top-left corner as
    // centre, y = 3 becomes -3 and the scale of 2 makes it -6.
    EXPECT_POINT(ScaledRotatedPoint(10, 3, upsideDown, QPointF(0, 0), 0, 2, 2), 20, -6);
}

TEST(Transforms, Scales)
{
    const TObjGeometry obj(0, 0, 100, 50);
    // Doubling about (50, 25) doubles the half sizes to 100 and 50, so the box grows equally on
    // both sides.
    EXPECT_RECT(ScaledRotatedBounds(obj, Middle, 0, 2, 2), -50, -25, 150, 75);
    EXPECT_RECT(ScaledRotatedSkewedBounds(obj, 0, QPointF(2, 2), false, 0, Middle), -50, -25, 150, 75);
    // With the corner as centre, left and top stay put and only the far edges move: 100 * 0.5 = 50
    // and 50 * 3 = 150.
    EXPECT_RECT(ScaledRotatedBounds(obj, QPointF(0, 0), 0, 0.5, 3), 0, 0, 50, 150);

    const TObjGeometry at(20, 10, 40, 10);
    // The scene point is 30 units from the left edge. Measured from that edge, undoing the scale
    // of 2 gives 30 / 2 = 15.
    EXPECT_NEAR(SceneToLocalScaledRotated(20 + 30, 10, at, QPointF(0, 0), 0, 2, 1).x(), 15, Tol);
    // Now the fixed point is the right edge at local 40: (30 - 40) / 2 + 40 = 35.
    EXPECT_NEAR(SceneToLocalScaledRotated(20 + 30, 10, at, QPointF(1, 0), 0, 2, 1).x(), 35, Tol);
    EXPECT_NEAR(SceneToLocalScaledRotatedSkewed(20 + 30, 10, at, 0, QPointF(2, 1), false, 0, QPointF(1, 0)).x(), 35,
                Tol);

    // A zero scale cannot be undone: that axis is taken unscaled.
    EXPECT_EQ(SceneToLocalScaledRotated(25, 12, at, Middle, 30, 0, 1), SceneToLocalScaledRotated(25, 12, at, Middle, 30, 1, 1));
    // Each axis is judged separately: the zero y scale counts as 1 while the x scale of 2 is still
    // undone.
    EXPECT_EQ(SceneToLocalScaledRotated(25, 12, at, Middle, 30, 2, 0), SceneToLocalScaledRotated(25, 12, at, Middle, 30, 2, 1));
    // The replacement of the zero scale must hold with a shear active too, hence the 10 degrees on
    // both sides.
    EXPECT_EQ(SceneToLocalScaledRotatedSkewed(25, 12, at, 0, QPointF(1, 0), false, 10, Middle),
              SceneToLocalScaledRotatedSkewed(25, 12, at, 0, QPointF(1, 1), false, 10, Middle));
}

TEST(Transforms, Shears)
{
    // 45 degrees about the middle of 40 x 20 at (10, 5): the top edge moves by -10, the bottom by +10.
    const TObjGeometry obj(10, 5, 40, 20);
    // The tangent of 45 degrees is 1, so a point's shift equals its vertical distance from the
    // centre. The top edge is 10 above it and moves by -10.
    EXPECT_POINT(RotatedSkewedPoint(10, 5, obj, 0, true, false, 45, Middle), -10, 0);
    EXPECT_POINT(RotatedSkewedPoint(50, 5, obj, 0, true, false, 45, Middle), 30, 0);
    EXPECT_POINT(RotatedSkewedPoint(10, 25, obj, 0, true, false, 45, Middle), 10, 20);
    EXPECT_POINT(RotatedSkewedPoint(30, 15, obj, 0, true, false, 45, Middle), 20, 10); // centre stays
    // The left edge comes from the top-left corner, 10 - 10 = 0, and the right edge from the
    // bottom-right one, 50 + 10 = 60. A horizontal shear leaves top and bottom alone.
    EXPECT_RECT(RotatedSkewedBounds(obj, 0, true, false, 45), 0, 5, 60, 25);
    EXPECT_RECT(ScaledRotatedSkewedBounds(obj, 0, QPointF(1, 1), false, 45, Middle), 0, 5, 60, 25);
    // Vertical: the left edge moves by -20, the right by +20.
    EXPECT_POINT(RotatedSkewedPoint(10, 5, obj, 0, true, true, 45, Middle), 0, -20);
    // Now the horizontal distance of 20 shifts y: the top falls to 5 - 20 = -15 and the bottom
    // reaches 25 + 20 = 45, while left and right stay.
    EXPECT_RECT(RotatedSkewedBounds(obj, 0, true, true, 45), 10, -15, 50, 45);

    // The switch: Skewed with angle 0 is no shear, and without Skewed the angle is ignored; the
    // scale-rotation-skew family has no switch and shears whenever the angle is not 0.
    for (float angle : {0.0f, 30.0f}) {
        EXPECT_EQ(RotatedSkewedBounds(obj, angle, true, false, 0), RotatedSkewedBounds(obj, angle, false, false, 0));
        EXPECT_EQ(RotatedSkewedBounds(obj, angle, false, false, 30), RotatedSkewedBounds(obj, angle, false, false, 0));
        // The two ways of having no shear, switch off with an angle and switch on without one,
        // must also agree in the inverse.
        EXPECT_EQ(SceneToLocalRotatedSkewed(33, 17, obj, angle, false, true, 30),
                  SceneToLocalRotatedSkewed(33, 17, obj, angle, true, true, 0));
    }
    const double t30 = std::tan(std::numbers::pi / 6);
    // The corner lies 10 above the centre, so it moves by -10 * 0.577, about -5.77. The call below
    // has the same angle with its switch off and stays at (0, 0).
    EXPECT_POINT(ScaledRotatedSkewedPoint(10, 5, obj, 0, QPointF(1, 1), false, 30, Middle), -10 * t30, 0);
    EXPECT_POINT(RotatedSkewedPoint(10, 5, obj, 0, false, false, 30, Middle), 0, 0);
}

// Each family maps a local point forward and back and must return to where it began. The forward
// results are relative to the object, whereas the inverses expect scene coordinates, so the
// position has to be added in between.
TEST(Transforms, InverseUndoesForward)
{
    struct Config { float angle; QPointF scale; float skew; bool vertical; QPointF centre; int16_t fx, fy; };
    std::vector<Config> configs;
    // The list covers negative angles and angles past a full turn, a negative scale, and both
    // shear directions. Flips are tied to the shear values instead of getting loops of their own,
    // which keeps the list at 7 * 4 * 4 * 2 * 4 = 896 entries. No scale is 0, because that could
    // not be undone.
    for (float angle : {0.0f, 30.0f, 90.0f, -45.0f, 180.0f, 271.5f, 400.0f})
        for (QPointF scale : {QPointF(1, 1), QPointF(2, 0.5), QPointF(0.75, 1.5), QPointF(-1, 1)})
            for (float skew : {0.0f, 15.0f, -30.0f, 45.0f})
                for (bool vertical : {false, true})
                    for (QPointF centre : {Middle, QPointF(0, 0), QPointF(1, 0.25), QPointF(0.3, 0.8)})
                        configs.push_back({angle, scale, skew, vertical, centre, int16_t(skew < 0 ? -1 : 1),
                                           int16_t(vertical ? -1 : 1)});
    // The four corners, one point inside and one outside the object.
    const QPointF locals[] = {{0, 0}, {40, 0}, {0, 20}, {40, 20}, {13.5, 7.25}, {-6, 31}};

    for (const Config& c : configs) {
        const TObjGeometry obj(100, 50, 40, 20, c.fx, c.fy);
        const float sx = float(c.scale.x()), sy = float(c.scale.y());
        for (const QPointF& p : locals) {
            const float lx = float(p.x()), ly = float(p.y());
            SCOPED_TRACE(testing::Message() << "angle " << c.angle << " scale " << sx << "," << sy << " skew "
                                            << c.skew << (c.vertical ? " v" : " h") << " centre " << c.centre.x()
                                            << "," << c.centre.y() << " point " << lx << "," << ly);
            // This family's forward map starts from the local point, so the position is added only
            // to its result.
            QPointF q = ScaledRotatedPoint(lx, ly, obj, c.centre, c.angle, sx, sy) + QPointF(100, 50);
            EXPECT_POINT(SceneToLocalScaledRotated(float(q.x()), float(q.y()), obj, c.centre, c.angle, sx, sy), lx, ly);

            // The other three families start from a scene point, so the position goes in before
            // the call as well as after it.
            q = RotatedPoint(100 + lx, 50 + ly, obj, c.centre, c.angle) + QPointF(100, 50);
            EXPECT_POINT(SceneToLocalRotated(float(q.x()), float(q.y()), obj, c.centre, c.angle), lx, ly);

            for (bool skewed : {false, true}) {
                SCOPED_TRACE(skewed ? "skewed" : "not skewed");
                // With the switch off the shear angle is still passed. Both directions must ignore
                // it, or the round trip ends elsewhere.
                q = RotatedSkewedPoint(100 + lx, 50 + ly, obj, c.angle, skewed, c.vertical, c.skew, c.centre)
                    + QPointF(100, 50);
                EXPECT_POINT(SceneToLocalRotatedSkewed(float(q.x()), float(q.y()), obj, c.angle, skewed, c.vertical,
                                                       c.skew, c.centre),
                             lx, ly);
            }

            q = ScaledRotatedSkewedPoint(100 + lx, 50 + ly, obj, c.angle, c.scale, c.vertical, c.skew, c.centre)
                + QPointF(100, 50);
            EXPECT_POINT(SceneToLocalScaledRotatedSkewed(float(q.x()), float(q.y()), obj, c.angle, c.scale,
                                                         c.vertical, c.skew, c.centre),
                         lx, ly);
        }
    }
}

// The maps are linear apart from a shift, so a rectangle's extremes lie at its corners. The
// samples must therefore stay inside the bounds and, because they include the corners, also reach
// every edge.
TEST(Transforms, BoundsHoldEveryPointAndTouchTheCorners)
{
    const TObjGeometry obj(-20, 35, 64, 24, -1, -1);
    // Points of the object's rectangle: corners, edge midpoints and the inside.
    std::vector<QPointF> samples;
    // The fractions 0 and 1 in both lists supply all four corners; without them the tight
    // comparison at the end of the loop would fail.
    for (double fx : {0.0, 0.25, 0.5, 1.0})
        for (double fy : {0.0, 0.4, 1.0}) samples.emplace_back(64 * fx, 24 * fy);

    for (float angle : {0.0f, 17.0f, 90.0f, 135.0f, -60.0f})
        for (float skew : {0.0f, 25.0f, -40.0f})
            for (QPointF centre : {Middle, QPointF(0, 1), QPointF(0.8, 0.1)})
                for (QPointF scale : {QPointF(1, 1), QPointF(1.5, 0.6)}) {
                    // The shear direction follows the sign of the angle: 25 degrees is tested
                    // horizontally and -40 vertically.
                    const bool vertical = skew < 0;
                    // Index k names the function family here and in the point array below, so both
                    // must keep the same order.
                    const QRectF b[4] = {
                        ScaledRotatedBounds(obj, centre, angle, float(scale.x()), float(scale.y())),
                        RotatedBounds(obj, centre, angle),
                        RotatedSkewedBounds(obj, angle, true, vertical, skew, centre),
                        ScaledRotatedSkewedBounds(obj, angle, scale, vertical, skew, centre),
                    };
                    double left[4], right[4], top[4], bottom[4];
                    for (int k = 0; k < 4; ++k) {
                        // The start values lie far beyond any coordinate used, so the first sample
                        // replaces them.
                        left[k] = top[k] = 1e9;
                        right[k] = bottom[k] = -1e9;
                    }
                    for (const QPointF& s : samples) {
                        const float x = float(s.x()), y = float(s.y());
                        // The first entry takes local coordinates; the other three take scene
                        // coordinates and so get the object's position (-20, 35) added.
                        const QPointF p[4] = {
                            ScaledRotatedPoint(x, y, obj, centre, angle, float(scale.x()), float(scale.y())),
                            RotatedPoint(x - 20, y + 35, obj, centre, angle),
                            RotatedSkewedPoint(x - 20, y + 35, obj, angle, true, vertical, skew, centre),
                            ScaledRotatedSkewedPoint(x - 20, y + 35, obj, angle, scale, vertical, skew, centre),
                        };
                        for (int k = 0; k < 4; ++k) {
                            const QPointF q = p[k] + QPointF(-20, 35);
                            EXPECT_GE(q.x(), b[k].left() - Tol) << k << " angle " << angle << " skew " << skew;
                            EXPECT_LE(q.x(), b[k].right() + Tol) << k << " angle " << angle << " skew " << skew;
                            EXPECT_GE(q.y(), b[k].top() - Tol) << k << " angle " << angle << " skew " << skew;
                            EXPECT_LE(q.y(), b[k].bottom() + Tol) << k << " angle " << angle << " skew " << skew;
                            left[k] = std::min(left[k], q.x());
                            right[k] = std::max(right[k], q.x());
                            top[k] = std::min(top[k], q.y());
                            bottom[k] = std::max(bottom[k], q.y());
                        }
                    }
                    // The checks above would accept a rectangle that is too large. This one
                    // demands that its edges equal the extremes of the mapped samples.
                    for (int k = 0; k < 4; ++k) EXPECT_RECT(b[k], left[k], top[k], right[k], bottom[k]);
                }
}

TEST(Transforms, ScaledRotatedBoundsStartFromObjRect)
{
    // The centre comes from Width and Height, the corners from ObjRect.
    const FakeObject fake;
    // Copy-initialisation compiles only if the conversion is implicit, which also lets a scene
    // object be passed directly to functions that take the geometry.
    const TObjGeometry g = fake;
    EXPECT_EQ(g.XPos, 12.5f);
    EXPECT_EQ(g.Width, 30);
    EXPECT_EQ(g.FlipX, -1);
    // Mirrored about x = 15 of ObjRect's 34 units: 30 - x for x in 0..34.
    EXPECT_RECT(ScaledRotatedBounds(fake, Middle, 0, 1, 1), 10 - 4, -6, 10 + 30, 16);
    // The centre is half of Width, 15, not half of ObjRect's 34. Doubling and mirroring gives 15 +
    // 2 * (15 - x) = 45 - 2x, which runs from 45 down to -23 for x from 0 to 34.
    EXPECT_RECT(ScaledRotatedBounds(fake, Middle, 0, 2, 1), 10 - 23, -6, 10 + 45, 16); // 45 - 2x
    EXPECT_RECT(RotatedBounds(fake, Middle, 0), 12.5, -4, 42.5, 14); // the other families use XPos
    // Mirroring uses Width as well: 5 units in from XPos becomes 30 - 5 = 25.
    EXPECT_POINT(SceneToLocalRotated(12.5f + 5, -4, fake, Middle, 0), 25, 0);
}
