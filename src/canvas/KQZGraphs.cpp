// Editable path point lists, the path-string parser and the angle routines.
#include "canvas/KQZGraphs.h"
#include "core/GeneralTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pimoli {

namespace {

// Turns SVG-style path text into a flat list of absolute moves, lines, cubic curves and closes,
// and turns such a list back into text or a QPainterPath. TPathParser walks the text once from
// left to right; its pen position, subpath start and last control points carry over from one
// command to the next, so commands must run in text order. TPathDataEx holds the resulting list,
// edits it by 0-based index and passes over an index outside it. The angle and distance routines
// at the end work on plain coordinates and take nothing from the path code.
constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;

// ---- path-string parsing -----------------------------------------------------------------------

class TPathParser {
public:
    // The text is held by reference, so the string must outlive the parser. Parse moves the points
    // out at its end, which makes a parser good for one run.
    explicit TPathParser(const QString& Text) : FText(Text) {}

    std::vector<TPathPointEx> Parse()
    {
        QChar command;
        // Each turn runs one command with one set of arguments. Without a new letter the last
        // command repeats, so "L 1,1 2,2" gives two lines, and "M 0,0 5,5" gives a move and a line
        // because M turns into L once its first pair is used.
        while (true) {
            SkipSeparators();
            if (AtEnd()) break;
            const QChar c = FText.at(FPos);
            if (IsCommand(c)) {
                command = c;
                ++FPos;
            } else if (command.isNull() || !StartsNumber()) {
                break; // neither a command nor a number: stop here
            } else if (command == u'M') {
                command = u'L'; // coordinates after a move are implicit lines
            } else if (command == u'm') {
                command = u'l';
            }
            // A command whose arguments are incomplete ends the parse. Its case adds points only
            // after reading all of its arguments, so no half-built point is left behind.
            if (!RunCommand(command)) break;
            // Close takes no arguments, so repeating it on a following number would consume
            // nothing and loop forever. With the command cleared, "Z 5" stops at the 5.
            if (command == u'Z' || command == u'z') command = QChar();
        }
        return std::move(FPoints);
    }

private:
    static bool IsCommand(QChar c) { return QStringView(u"MmLlHhVvCcSsQqTtAaZz").contains(c); }

    bool AtEnd() const { return FPos >= FText.size(); }

    void SkipSeparators()
    {
        while (!AtEnd() && (FText.at(FPos).isSpace() || FText.at(FPos) == u',')) ++FPos;
    }

    bool StartsNumber() const
    {
        if (AtEnd()) return false;
        const QChar c = FText.at(FPos);
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

    // Reads one number by the longest match from FPos, which is why numbers may touch: "10-5"
    // reads as 10 and -5, and "1.5.5" as 1.5 and .5. FPos moves past the number only when the
    // conversion succeeds.
    bool Number(double& Value)
    {
        SkipSeparators();
        const qsizetype start = FPos;
        qsizetype p = FPos;
        auto digitAt = [&](qsizetype i) { return i < FText.size() && FText.at(i) >= u'0' && FText.at(i) <= u'9'; };
        if (p < FText.size() && (FText.at(p) == u'-' || FText.at(p) == u'+')) ++p;
        bool digits = false;
        while (digitAt(p)) { ++p; digits = true; }
        if (p < FText.size() && FText.at(p) == u'.') {
            ++p;
            while (digitAt(p)) { ++p; digits = true; }
        }
        if (!digits) return false;
        if (p < FText.size() && (FText.at(p) == u'e' || FText.at(p) == u'E')) {
            qsizetype q = p + 1;
            if (q < FText.size() && (FText.at(q) == u'-' || FText.at(q) == u'+')) ++q;
            // The exponent belongs to the number only if a digit follows it. In "5e" the number is
            // 5 and the "e" stays in the text for the command loop.
            if (digitAt(q)) {
                while (digitAt(q)) ++q;
                p = q;
            }
        }
        bool ok = false;
        Value = FText.mid(start, p - start).toDouble(&ok);
        if (!ok) return false;
        FPos = p;
        return true;
    }

    // Arc flags may be written without separators ("a5 5 0 0110 10").
    bool Flag(bool& Value)
    {
        // One character is taken per flag, never a whole number. In "0110 10" the flags are 0 and
        // 1, and the coordinates that follow are 10 and 10.
        SkipSeparators();
        if (AtEnd()) return false;
        const QChar c = FText.at(FPos);
        if (c != u'0' && c != u'1') return false;
        Value = c == u'1';
        ++FPos;
        return true;
    }

    bool Point(QPointF& Pt, bool Relative)
    {
        double x, y;
        if (!Number(x) || !Number(y)) return false;
        // FCurrent changes only after a command has read all its points, so both control points
        // and the end point of a relative curve are offsets from the same starting position.
        Pt = Relative ? FCurrent + QPointF(x, y) : QPointF(x, y);
        return true;
    }

    // Points are stored in single precision while the pen stays in double, so the rounding of
    // stored points does not add up over a long run of relative commands.
    static TPointSingle Single(QPointF p) { return TPointSingle{float(p.x()), float(p.y())}; }

    void Add(TPathPointKind Kind, QPointF Pt) { FPoints.emplace_back(Kind, Single(Pt)); }
    void AddCurve(QPointF C1, QPointF C2, QPointF Pt)
    {
        // FLastControl is set for every curve, including those made from arcs and quadratics. It
        // counts for a following S only if FControlKind is 1 as well, and the calling case sets
        // that.
        FPoints.emplace_back(Single(C1), Single(C2), Single(Pt));
        FLastControl = C2;
        FCurrent = Pt;
    }

    bool RunCommand(QChar Command)
    {
        const bool rel = Command.isLower();
        const char16_t op = Command.toUpper().unicode();
        QPointF p, c1, c2;
        double v;
        // The kind left by the previous command is kept for S and T, then cleared. A case that
        // leaves a usable control point sets FControlKind again, so a line or an arc in between
        // breaks the smooth chain.
        FLastControlKind = FControlKind;
        FControlKind = 0;
        switch (op) {
        case u'M':
            if (!Point(p, rel)) return false;
            Add(TPathPointKind::MoveTo, p);
            // The start of the subpath is remembered here, because Z brings the pen back to it and
            // a relative command after Z counts from there.
            FCurrent = FStart = p;
            return true;
        case u'L':
            if (!Point(p, rel)) return false;
            Add(TPathPointKind::LineTo, p);
            FCurrent = p;
            return true;
        case u'H':
            if (!Number(v)) return false;
            p = QPointF(rel ? FCurrent.x() + v : v, FCurrent.y());
            Add(TPathPointKind::LineTo, p);
            FCurrent = p;
            return true;
        case u'V':
            if (!Number(v)) return false;
            p = QPointF(FCurrent.x(), rel ? FCurrent.y() + v : v);
            Add(TPathPointKind::LineTo, p);
            FCurrent = p;
            return true;
        case u'C':
            if (!Point(c1, rel) || !Point(c2, rel) || !Point(p, rel)) return false;
            AddCurve(c1, c2, p);
            FControlKind = 1;
            return true;
        case u'S':
            if (!Point(c2, rel) || !Point(p, rel)) return false;
            // The first control point mirrors the last one through the current point: with the pen
            // at (10,10) and the last control at (8,5) it is (12,15). After anything but C or S it
            // falls on the current point.
            c1 = FLastControlKind == 1 ? 2 * FCurrent - FLastControl : FCurrent;
            AddCurve(c1, c2, p);
            FControlKind = 1;
            return true;
        case u'Q': {
            QPointF q;
            if (!Point(q, rel) || !Point(p, rel)) return false;
            AddQuad(q, p);
            return true;
        }
        case u'T': {
            if (!Point(p, rel)) return false;
            // The mirrored point is the quadratic control, not the cubic one derived from it.
            // AddQuad stores the result again, so a run of T commands keeps mirroring from one to
            // the next.
            const QPointF q = FLastControlKind == 2 ? 2 * FCurrent - FQuadControl : FCurrent;
            AddQuad(q, p);
            return true;
        }
        case u'A': {
            double rx, ry, angle;
            bool large, sweep;
            if (!Number(rx) || !Number(ry) || !Number(angle) || !Flag(large) || !Flag(sweep) || !Point(p, rel))
                return false;
            // Negative radii count as their absolute values. FControlKind stays 0 after an arc, so
            // an S or T that follows starts from the current point.
            AddArc(std::fabs(rx), std::fabs(ry), angle, large, sweep, p);
            return true;
        }
        case u'Z':
            // The close point keeps the subpath's start, where the pen goes back to.
            Add(TPathPointKind::Close, FStart);
            FCurrent = FStart;
            return true;
        }
        return false;
    }

    void AddQuad(QPointF Q, QPointF P)
    {
        const QPointF start = FCurrent;
        // Raises the quadratic to an equal cubic, whose controls lie two thirds of the way from
        // each end to Q. From (0,0) with Q (3,3) and P (6,0) they are (2,2) and (4,2).
        AddCurve(start + (Q - start) * (2.0 / 3.0), P + (Q - P) * (2.0 / 3.0), P);
        FQuadControl = Q;
        FControlKind = 2;
    }

    // Elliptic arc from the current point to P (endpoint form), as cubic curves of at most 90°.
    void AddArc(double rx, double ry, double AngleDeg, bool Large, bool Sweep, QPointF P)
    {
        const QPointF p0 = FCurrent;
        // An arc that ends where it starts has no defined centre and adds nothing. The zero radius
        // test after it guards the divisions by rx and ry further down.
        if (p0 == P) return;
        if (rx == 0 || ry == 0) {
            Add(TPathPointKind::LineTo, P);
            FCurrent = P;
            return;
        }
        const double phi = AngleDeg * DegToRad, cs = std::cos(phi), sn = std::sin(phi);
        const double dx2 = (p0.x() - P.x()) / 2, dy2 = (p0.y() - P.y()) / 2;
        // Half the chord, turned by -phi into the ellipse's own axes, where the ellipse equation
        // has no mixed term. The centre is found in these axes and turned back afterwards.
        const double x1 = cs * dx2 + sn * dy2, y1 = -sn * dx2 + cs * dy2;
        const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
        // Above 1 the radii are too small to span the chord, and both grow by the same factor
        // until they just reach. Radii of 5 over a chord of 20 give lambda 4 and become 10.
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // Rounding can push num slightly below zero when the radii only just fit, so it is held at
        // 0 before the root. The sign chosen next picks one of the two possible centres.
        double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
        if (Large == Sweep) coef = -coef;
        const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
        const double cx = cs * cx1 - sn * cy1 + (p0.x() + P.x()) / 2;
        const double cy = sn * cx1 + cs * cy1 + (p0.y() + P.y()) / 2;
        auto angleOf = [](double ux, double uy) { return std::atan2(uy, ux); };
        const double theta1 = angleOf((x1 - cx1) / rx, (y1 - cy1) / ry);
        double delta = angleOf((-x1 - cx1) / rx, (-y1 - cy1) / ry) - theta1;
        // atan2 differences can have either sign, so a full turn is added or taken off until delta
        // runs the way Sweep asks: positive with it, negative without.
        if (Sweep && delta < 0) delta += 2 * std::numbers::pi;
        if (!Sweep && delta > 0) delta -= 2 * std::numbers::pi;
        // Values too large for the arithmetic above (infinite or NaN on the way) draw the chord.
        if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) {
            Add(TPathPointKind::LineTo, P);
            FCurrent = P;
            return;
        }
        // One curve covers at most a quarter turn, so a delta of 180 degrees gives 2. The 1e-9
        // stops rounding just above a full quarter from adding another segment. The finite check
        // has to come first, since converting NaN or infinity to int is undefined.
        const int segments = std::max(1, int(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
        const double step = delta / segments;
        // Length of the control arms on a unit circle, about 0.5523 for a quarter turn. It takes
        // the sign of step, so the arms also point forward along an arc that runs backwards.
        const double k = 4.0 / 3.0 * std::tan(step / 4);
        // Maps a point of the unit circle at parameter t, moved by (dxu, dyu), through the radii,
        // the rotation and the centre. The offsets passed below lie along the tangent and so give
        // the control points.
        auto pointAt = [&](double t, double dxu, double dyu) {
            const double ex = rx * (std::cos(t) + dxu), ey = ry * (std::sin(t) + dyu);
            return QPointF(cx + cs * ex - sn * ey, cy + sn * ex + cs * ey);
        };
        double t = theta1;
        for (int i = 0; i < segments; ++i) {
            const double t2 = t + step;
            const QPointF c1 = pointAt(t, -k * std::sin(t), k * std::cos(t));
            const QPointF c2 = pointAt(t2, k * std::sin(t2), -k * std::cos(t2));
            // The last segment ends exactly on P, so the pen does not pick up trigonometric
            // rounding before the next command.
            const QPointF end = i == segments - 1 ? P : pointAt(t2, 0, 0);
            AddCurve(c1, c2, end);
            t = t2;
        }
    }

    const QString& FText;
    qsizetype FPos = 0;
    std::vector<TPathPointEx> FPoints;
    QPointF FCurrent, FStart, FLastControl, FQuadControl;
    int FControlKind = 0;     // what the command just run leaves: 1 cubic, 2 quadratic control
    int FLastControlKind = 0; // the same for the command before
};

// Rounds halves to even; values beyond the integer range are held at its ends.
int64_t RoundClamped(double Value)
{
    constexpr double limit = double(std::numeric_limits<int>::max());
    // Only NaN differs from itself, and it gives 0 because std::clamp would let it through to an
    // undefined conversion. The 64-bit result leaves callers room to add a coordinate without
    // overflow.
    if (!(Value == Value)) return 0;
    return int64_t(std::nearbyint(std::clamp(Value, -limit - 1, limit)));
}

double FloatModulo(double X, double M)
{
    // The quotient is taken from the whole part of X, but the fraction stays in the result: 725.5
    // modulo 360 is 725.5 - 720 = 5.5. The result keeps the sign of X.
    return X - std::trunc(std::trunc(X) / M) * M;
}

double Tan(double Degrees) { return std::tan(Degrees * DegToRad); }

} // namespace

std::vector<TPathPointEx> ParsePathString(const QString& Text)
{
    return TPathParser(Text).Parse();
}

QPainterPath PointsToPath(const std::vector<TPathPointEx>& Points)
{
    QPainterPath path;
    for (const TPathPointEx& p : Points) {
        switch (p.Kind) {
        case TPathPointKind::MoveTo: path.moveTo(p.Point.ToPointF()); break;
        case TPathPointKind::LineTo: path.lineTo(p.Point.ToPointF()); break;
        case TPathPointKind::CurveTo:
            path.cubicTo(p.CtrPoint1.ToPointF(), p.CtrPoint2.ToPointF(), p.Point.ToPointF());
            break;
        case TPathPointKind::Close: path.closeSubpath(); break;
        }
    }
    return path;
}

QPainterPath PathFromString(const QString& Text)
{
    return PointsToPath(ParsePathString(Text));
}

QString PathNumberToText(float Value)
{
    const double v = Value;
    if (v == 0) return QStringLiteral("0");
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The float is widened first, so its stored value is what gets written: 0.1f becomes
    // "0.100000001490116". Fifteen digits are more than a float needs to be read back unchanged.
    QString text = QString::number(v, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    // Going through toInt also drops a plus sign, so "1e+20" becomes "1E20".
    if (e >= 0) // "1.5e-07" is written "1.5E-7"
        text = text.left(e) + u'E' + QString::number(text.mid(e + 1).toInt());
    return text;
}

// ---- TPathDataEx ---------------------------------------------------------------------------------

TPathPointEx TPathDataEx::GetPoints(int Index) const
{
    return InRange(Index) ? FPathData[size_t(Index)] : TPathPointEx();
}

void TPathDataEx::PathFrom(const QPainterPath& APath)
{
    FPathData.clear();
    const int n = APath.elementCount();
    auto single = [](const QPainterPath::Element& e) { return TPointSingle{float(e.x), float(e.y)}; };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = APath.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement: FPathData.emplace_back(TPathPointKind::MoveTo, single(e)); break;
        case QPainterPath::LineToElement: FPathData.emplace_back(TPathPointKind::LineTo, single(e)); break;
        case QPainterPath::CurveToElement:
            // QPainterPath stores a cubic as three elements: the first control point, then the
            // second control point and the end point as data elements. All three become one point
            // here, and the index skips the two data elements.
            if (i + 2 < n) {
                FPathData.emplace_back(single(e), single(APath.elementAt(i + 1)), single(APath.elementAt(i + 2)));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement: break; // consumed with its curve
        }
    }
}

QString TPathDataEx::GetData() const
{
    QString text;
    text.reserve(int(FPathData.size()) * 24);
    // Each pair ends in a space, so a move, a line and a close come out as "M0,0 L10,5 Z ". The
    // letters are always upper case because the stored coordinates are absolute.
    auto pair = [&](TPointSingle p) {
        text += PathNumberToText(p.X);
        text += u',';
        text += PathNumberToText(p.Y);
        text += u' ';
    };
    for (const TPathPointEx& p : FPathData) {
        switch (p.Kind) {
        case TPathPointKind::MoveTo: text += u'M'; pair(p.Point); break;
        case TPathPointKind::LineTo: text += u'L'; pair(p.Point); break;
        case TPathPointKind::CurveTo:
            text += u'C';
            pair(p.CtrPoint1);
            pair(p.CtrPoint2);
            pair(p.Point);
            break;
        case TPathPointKind::Close: text += QStringLiteral("Z "); break;
        }
    }
    return text;
}

void TPathDataEx::SetData(const QString& Value)
{
    // The old list is replaced even when Value is empty or unreadable from the start, which leaves
    // the list empty.
    FPathData = ParsePathString(Value);
}

void TPathDataEx::MovePointTo(int AIndex, QPointF Pt)
{
    if (!InRange(AIndex)) return;
    const TPointSingle& p = FPathData[size_t(AIndex)].Point;
    // Goes through the relative move so that a curve point takes its control points along. Moving
    // the end from (10,10) to (13,10) shifts a control at (8,5) to (11,5).
    MoveRelPointTo(AIndex, float(Pt.x() - p.X), float(Pt.y() - p.Y));
}

void TPathDataEx::MoveRelPointTo(int AIndex, float Dx, float Dy)
{
    if (!InRange(AIndex)) return;
    TPathPointEx& p = FPathData[size_t(AIndex)];
    auto shift = [&](TPointSingle& q) {
        q.X += Dx;
        q.Y += Dy;
    };
    shift(p.Point);
    if (p.Kind == TPathPointKind::CurveTo) {
        shift(p.CtrPoint1);
        shift(p.CtrPoint2);
    }
}

void TPathDataEx::Delete(int AIndex)
{
    if (InRange(AIndex)) FPathData.erase(FPathData.begin() + AIndex);
}

void TPathDataEx::AddLinePoint(QPointF Pt)
{
    FPathData.emplace_back(TPathPointKind::LineTo, TPointSingle{float(Pt.x()), float(Pt.y())});
}

void TPathDataEx::InsertLinePoint(int AIndex, QPointF Pt)
{
    if (!InRange(AIndex)) return;
    // The point at AIndex itself becomes a line point and the new one goes right behind it.
    // Control points of a former curve stay in the record, but GetData and PointsToPath read them
    // for CurveTo only.
    FPathData[size_t(AIndex)].Kind = TPathPointKind::LineTo;
    FPathData.insert(FPathData.begin() + AIndex + 1,
                     TPathPointEx(TPathPointKind::LineTo, TPointSingle{float(Pt.x()), float(Pt.y())}));
}

// ---- angles ----------------------------------------------------------------------------------------

double PointAngle(float X1, float Y1, float X2, float Y2)
{
    if (SameSingle(X1, X2) && SameSingle(Y1, Y2)) return 0;
    // The added 1 is part of the measure scripts see: (0,0)-(10,-5) gives atan(11/6), not atan(2).
    const float dx = float(std::fabs(double(X2) - double(X1)) + 1);
    const float dy = float(std::fabs(double(Y2) - double(Y1)) + 1);
    auto atanDeg = [](double v) { return std::atan(v) * RadToDeg; };
    // Each slanted case measures from the axis that begins its quadrant and adds that axis's
    // angle. (0,0)-(10,5) gives 90 + atan(6/11), about 118.6. Exact horizontals and verticals are
    // handled below, as the added 1 would tilt them.
    if (X2 > X1 && Y2 < Y1) return atanDeg(double(dx) / dy);
    if (X2 > X1 && Y2 > Y1) return 90 + atanDeg(double(dy) / dx);
    if (X2 < X1 && Y2 > Y1) return 180 + atanDeg(double(dx) / dy);
    if (X2 < X1 && Y2 < Y1) return 270 + atanDeg(double(dy) / dx);
    if (X2 > X1 && Y2 == Y1) return 90;
    if (X2 == X1 && Y2 > Y1) return 180;
    if (X2 < X1 && Y2 == Y1) return 270;
    return 0;
}

float PointDistance(float X1, float Y1, float X2, float Y2)
{
    if (X1 == X2 && Y1 == Y2) return 0;
    if (X1 == X2) return std::fabs(Y2 - Y1);
    if (Y1 == Y2) return std::fabs(X2 - X1);
    // Differences are squared in double, since the square of a large float difference could
    // overflow single precision.
    const double dx = double(X2) - X1, dy = double(Y2) - Y1;
    return float(std::sqrt(dx * dx + dy * dy));
}

QPoint AngleExitPoint(double Angle, int X, int Y, const QRect& R)
{
    int64_t left = R.x(), top = R.y();
    const int64_t right = int64_t(R.x()) + R.width(), bottom = int64_t(R.y()) + R.height();
    // A start point outside R comes back unchanged. The edges are kept in 64 bits, so x() +
    // width() cannot overflow.
    if (!(left <= X && X < right && top <= Y && Y < bottom)) return QPoint(X, Y);
    // A start on the left or top edge would leave a ray towards that edge no distance to run, so
    // the edge is moved 10 units out. With X and left both 0, angle 270 gives x = -10.
    if (X == left) left = int64_t(X) - 10;
    if (Y == top) top = int64_t(Y) - 10;

    const double a = FloatModulo(Angle < 0 ? Angle + 360 : Angle, 360);
    int sector = 0;
    if (a == 0) sector = 0;
    else if (a > 0 && a < 45) sector = 1;
    else if (a == 45) sector = 45;
    else if (a > 45 && a < 90) sector = 2;
    else if (a == 90) sector = 90;
    else if (a > 90 && a < 135) sector = 3;
    else if (a == 135) sector = 135;
    else if (a > 135 && a < 180) sector = 4;
    else if (a == 180) sector = 180;
    else if (a > 180 && a < 225) sector = 5;
    else if (a == 225) sector = 225;
    else if (a > 225 && a < 270) sector = 6;
    else if (a == 270) sector = 270;
    else if (a > 270 && a < 315) sector = 7;
    else if (a >= 315 && a < 360) sector = 8;

    // The offsets grow without bound near the axes; they are held inside the integer range.
    int64_t x = X, y = Y;
    // Each case fixes the coordinate of one edge and gets the other from the tangent of the angle
    // to the nearest axis. From (50,50) in a 100 by 100 rectangle at the origin, angle 30 gives x
    // = 50 + round(0.577 x 50) = 79 and y = 0.
    switch (sector) {
    case 0: y = top; break;
    case 1:
    case 45: x = X + RoundClamped(Tan(a) * double(Y - top)); y = top; break;
    case 2: x = X + RoundClamped(double(Y - top) / Tan(90 - a)); y = top; break;
    case 90: x = right; break;
    case 3:
    case 135: x = right; y = Y + RoundClamped(Tan(a - 90) * double(right - X)); break;
    case 4: x = X + RoundClamped(Tan(180 - a) * double(bottom - Y)); y = bottom; break;
    case 180: y = bottom; break;
    case 5:
    case 225: x = X - RoundClamped(Tan(a - 180) * double(bottom - Y)); y = bottom; break;
    case 6: x = left; y = Y + RoundClamped(Tan(270 - a) * double(X - left)); break;
    case 270: x = left; break;
    case 7: x = left; y = Y - RoundClamped(Tan(a - 270) * double(X - left)); break;
    case 8: x = X - RoundClamped(Tan(360 - a) * double(Y - top)); y = top; break;
    }
    return QPoint(ClampToInt(x), ClampToInt(y));
}

} // namespace pimoli
