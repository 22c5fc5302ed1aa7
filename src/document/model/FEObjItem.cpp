// Embedded object base: shared geometry, hit tests, fitting and the header's text form.
#include "document/model/FEObjItem.h"

#include "core/GeneralTypes.h"

#include <QIODevice>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

// Margins are stored doubles: a NaN or an out-of-range value must not reach the integer layout.
int32_t RoundHalfEven(double v)
{
    // Clamping would let a NaN through, and converting one to an integer is undefined. Infinities
    // give 0 as well.
    if (!std::isfinite(v)) return 0;
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Clamping comes before the
    // cast, which is undefined outside the 32-bit range.
    return int32_t(std::clamp(std::nearbyint(v), double(INT32_MIN), double(INT32_MAX)));
}
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
uint16_t ClampU16(int32_t v) { return uint16_t(std::clamp(v, 0, 65535)); }
double PointsToPixelsF(double m) { return 96.0 * m / 72.0; }
// Only 0 becomes 5; values from 1 to 4 and negative ones pass unchanged.
int32_t AtLeast5(int32_t v) { return v == 0 ? 5 : v; }

// A line that is not a 32-bit integer (signed, or unsigned for the anchor) reads as 0.
int64_t LineNumber(const QString& Line)
{
    bool ok = false;
    const qlonglong v = Line.trimmed().toLongLong(&ok);
    // The upper bound is the unsigned one: 4294967295 passes, 4294967296 reads as 0.
    return ok && v >= INT32_MIN && v <= int64_t(UINT32_MAX) ? v : 0;
}

} // namespace

bool ReadObjectInfo(const uint8_t* Buf, uint64_t Size, int64_t Index, TObjectInfo& Info)
{
    // The tests run in this order so that the subtraction cannot wrap. With Size 250, Index 50
    // leaves exactly 200 bytes and passes, while 51 fails.
    if (!Buf || Index < 0 || uint64_t(Index) > Size || Size - uint64_t(Index) < ObjectInfoSize) return false;
    // Copied bytewise, as Buf + Index need not be aligned.
    std::memcpy(&Info, Buf + Index, ObjectInfoSize);
    return true;
}

// A 2-point margin is 2.67 pixels and gives 3.
int32_t PointsToPixels(double m) { return RoundHalfEven(PointsToPixelsF(m)); }

TObjectItem::TObjectItem(TEditorInfo* AInfo, uint8_t AID) : Info(ZeroObjectInfo()), FEditorInfo(AInfo)
{
    Info.oiID = AID;
    Info.oiMargins = {2.0, 2.0, 2.0, 2.0};
    Info.oiWrapText = 1;
}

TObjectItem::~TObjectItem() = default;

// Takes the header over as given, apart from a zero scale, and makes its size the new origin size.
void TObjectItem::SetObjectInfo(const TObjectInfo& Value)
{
    Info = Value;
    NormaliseScale();
    TakeOriginSize();
}

// Carries over the header but none of the source's drawing or mouse state. The origin size is not
// set here, so the copying kind calls TakeOriginSize and turns FCanResize on if it can be resized.
void TObjectItem::CopyHeaderFrom(uint8_t AID, const TObjectItem& Obj)
{
    Info = Obj.Info;
    Info.oiID = AID;
    Info.oiData = 0;
    FDrawn = false;
    FIsMouseDown = false;
    FShowContent = true;
    FPositionInvalid = false;
    FCanResize = false;
    FDarkMode = false;
}

void TObjectItem::TakeOriginSize()
{
    FOriginWidth = Info.oiWidth;
    FOriginHeight = Info.oiHeight;
}

void TObjectItem::WriteInfo(uint8_t* Buf, int64_t Index, const TObjectInfo& AInfo) const
{
    std::memcpy(Buf + Index, &AInfo, ObjectInfoSize);
}

float TObjectItem::Scale() const { return FEditorInfo ? FEditorInfo->eiScale : 1.0f; }

// Repairs the header in place before each division by oiScale, which is why the size methods are
// not const.
void TObjectItem::NormaliseScale()
{
    if (Info.oiScale == 0) Info.oiScale = 1;
}

int32_t TObjectItem::DataWidth()
{
    NormaliseScale();
    // A stored width of 101 at oiScale 2 is 50.5 and gives 50; a width of 0 gives 5.
    return AtLeast5(RoundHalfEven(double(Info.oiWidth) / Info.oiScale));
}

int32_t TObjectItem::DataHeight()
{
    NormaliseScale();
    return AtLeast5(RoundHalfEven(double(Info.oiHeight) / Info.oiScale));
}

// An inline object has no margins. A floated one adds both, each rounded by itself: 100 pixels
// with 2-point margins give 100 + 3 + 3 = 106. The sum is made in 64 bits because huge stored
// margins each clamp to the 32-bit limit.
int32_t TObjectItem::Width()
{
    if (!IsFloated()) return DataWidth();
    NormaliseScale();
    const auto& m = Info.oiMargins;
    return AtLeast5(Clamp32(int64_t(RoundHalfEven(double(Info.oiWidth) / Info.oiScale)) + PointsToPixels(m.omLeft)
                            + PointsToPixels(m.omRight)));
}

int32_t TObjectItem::Height()
{
    if (!IsFloated()) return DataHeight();
    NormaliseScale();
    const auto& m = Info.oiMargins;
    return AtLeast5(Clamp32(int64_t(RoundHalfEven(double(Info.oiHeight) / Info.oiScale)) + PointsToPixels(m.omTop)
                            + PointsToPixels(m.omBottom)));
}

// Spans the object without its margins. With y 100, height 20 and a below part of 5, an inline
// object covers 80 to 105 and a floated one 100 to 125.
TRect TObjectItem::ObjectRect()
{
    const int64_t x = TheX, y = TheY;
    if (IsFloated()) return {TheX, TheY, Clamp32(x + DataWidth()), Clamp32(y + DataHeight() + BelowHeight())};
    return {TheX, Clamp32(y - DataHeight()), Clamp32(x + DataWidth()), Clamp32(y + BelowHeight())};
}

// Paints nothing; it notes the place on which the hit tests rely. It also clears the origin
// offset, so SetOrigin has to be called after drawing to have an effect.
void TObjectItem::DrawObject(QPainter*, int32_t x, int32_t y, bool)
{
    TheX = x;
    TheY = y;
    FOriginX = FOriginY = 0;
    FDrawn = true;
}

// Shrinks the object to the given room and keeps its proportions. The size starts from the origin
// size each time, so repeated calls do not shrink it further, but margins reduced here stay
// reduced in the header.
void TObjectItem::Fit(int32_t, int32_t AWidth, int32_t AHeight)
{
    Info.oiWidth = uint16_t(FOriginWidth);
    Info.oiHeight = uint16_t(FOriginHeight);
    if (!FShowContent) {
        Info.oiWidth = Info.oiHeight = 10;
        return;
    }
    auto& m = Info.oiMargins;
    // An inline object keeps 5 pixels of the width free; a floated one keeps its margins instead.
    double r = 5;
    if (IsFloated()) {
        auto reserve = [&] { return PointsToPixelsF(m.omLeft) + PointsToPixelsF(m.omRight); };
        r = reserve();
        // At least 48 pixels must remain for the content. The margin on the object's own edge
        // drops to 1 point first, then both. With 60 pixels and 12-point margins, 28 remain, then
        // 42.7, then 57.3.
        if (48 > AWidth - r) {
            (Info.oiLayout == 0 ? m.omLeft : m.omRight) = 1;
            r = reserve();
            if (48 > AWidth - r) {
                m.omLeft = m.omRight = 1;
                r = reserve();
            }
        }
    }
    // A zero origin side would divide by zero below; such an object keeps the other side as is.
    if (Info.oiWidth + r > AWidth) {
        // An inline object of 800 by 600 in a width of 400 becomes 395 wide and 296 high.
        Info.oiWidth = ClampU16(RoundHalfEven(AWidth - r));
        if (FOriginWidth > 0)
            Info.oiHeight = ClampU16(RoundHalfEven(double(Info.oiWidth) * FOriginHeight / FOriginWidth));
    }
    double v = 0;
    if (IsFloated()) {
        auto reserve = [&] { return PointsToPixelsF(m.omTop) + PointsToPixelsF(m.omBottom); };
        v = reserve();
        // The same rule vertically: the bottom margin gives way before the top one.
        if (48 > AHeight - v) {
            m.omBottom = 1;
            v = reserve();
            if (48 > AHeight - v) {
                m.omTop = 1;
                v = reserve();
            }
        }
    }
    // Runs after the width step and can only shrink further. In the example above, a room 200 high
    // gives 200 and a width of 267.
    if (Info.oiHeight > AHeight - v) {
        Info.oiHeight = ClampU16(RoundHalfEven(AHeight - v));
        if (FOriginHeight > 0)
            Info.oiWidth = ClampU16(RoundHalfEven(double(Info.oiHeight) * FOriginWidth / FOriginHeight));
    }
}

// An object that reports no bytes counts as written. A short write returns false, though part of
// the data may already be in the stream.
bool TObjectItem::WriteToStream(QIODevice* AStream)
{
    if (!AStream) return false;
    std::vector<uint8_t> buf(GetDataSize());
    if (buf.empty()) return true;
    WriteTo(buf.data(), 0);
    return AStream->write(reinterpret_cast<const char*>(buf.data()), qint64(buf.size())) == qint64(buf.size());
}

void TObjectItem::OnClick(int32_t x, int32_t y)
{
    if (FEditorInfo) FEditorInfo->ObjectClick(this, x, y);
}

// Undoes the size set by Fit, but not the margins it reduced.
void TObjectItem::Reset()
{
    Info.oiWidth = uint16_t(FOriginWidth);
    Info.oiHeight = uint16_t(FOriginHeight);
}

bool TObjectItem::IsPointIn(const QPoint& Pt)
{
    if (!FDrawn) return false;
    const TRect r = ObjectRect();
    const int64_t x = Pt.x(), y = Pt.y(), ox = FOriginX, oy = FOriginY;
    // Adds 5 pixels of slack on each side. An object from 10 to 50 is hit from 5 up to and
    // including 54.
    return x >= ox + r.Left - 5 && x < ox + r.Right + 5 && y >= oy + r.Top - 5 && y < oy + r.Bottom + 5;
}

int32_t TObjectItem::MouseDown(int32_t x, int32_t y)
{
    if (!FDrawn) return 0;
    if (IsPointIn(QPoint(x, y))) {
        // Set before OnClick so that the handler already sees the button as down.
        FIsMouseDown = true;
        OnClick(x, y);
        return 1;
    }
    FIsMouseDown = false;
    return 0;
}

int32_t TObjectItem::MouseUp(int32_t, int32_t)
{
    FIsMouseDown = false;
    return 0;
}

// Tests the drawn rectangle itself, without the slack of IsPointIn.
bool TObjectItem::DoubleClick(int32_t x, int32_t y)
{
    if (!FDrawn) return false;
    const TRect r = ObjectRect();
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

void TObjectItem::SetIDText(const QString& AText)
{
    // Clears the old name to its end; the limit of 128 leaves the last of the 129 bytes as
    // terminator.
    std::memset(Info.oiIDText, 0, sizeof Info.oiIDText);
    StringToAnsiBuffer(AText.left(128), reinterpret_cast<uint8_t*>(Info.oiIDText), 128);
}

QString TObjectItem::IDText() const { return AnsiBufferToString(Info.oiIDText); }

bool TObjectItem::VisibleIn(const TRect& Rt)
{
    if (!FDrawn) return false;
    const TRect r = ObjectRect();
    // The edges must truly overlap; rectangles that only touch do not count.
    return r.Left < Rt.Right && Rt.Left < r.Right && r.Top < Rt.Bottom && Rt.Top < r.Bottom;
}

// Tells whether a text line at AbsY has to make way for this object. The object's span includes
// its vertical margins, and a line without a height counts as 16 pixels. For an object at 100,
// such a line at 90 reaches 106 and is wrapped, while one at 84 ends at 100 and is not.
bool TObjectItem::IsWrappedAt(int32_t AbsY, int32_t AHeight)
{
    if (FPositionInvalid || !IsFloated() || !Info.oiWrapText) return false;
    const int64_t h = AHeight == 0 ? 16 : AHeight;
    const int64_t top = Position(), bottom = int64_t(Position()) + Height();
    return int64_t(AbsY) < bottom && top < int64_t(AbsY) + h;
}

QString TObjectItem::GetTextData() const
{
    // ObjectInfoFromText reads these lines by index, so their order is the format. Size, position
    // and margins are not part of it.
    const QStringList lines{QString::number(Info.oiStyle),   QString::number(Info.oiID),
                            IDText(),                        QString::number(Info.oiFloated ? 1 : 0),
                            QString::number(Info.oiLayout),  QString::number(Info.oiData),
                            QString::number(Info.oiWrapText ? 1 : 0), QString::number(Info.oiAnchorAt),
                            QString::number(Info.oiScale),   QString::number(Info.oiAutoDark ? 1 : 0),
                            QString::number(Info.oiReservedWord), QString::number(Info.oiReserved2)};
    return lines.join(QStringLiteral("\r\n"));
}

TObjectInfo TObjectItem::ObjectInfoFromText(const QString& Value)
{
    TObjectInfo r = ZeroObjectInfo();
    QString text = Value;
    // CRLF goes first; replacing single CRs before it would turn each CRLF into two breaks and
    // shift the lines after it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar(u'\r'), QChar(u'\n'));
    const QStringList l = text.split(QChar(u'\n'));
    // Ten lines are required and the last two are optional. Shorter text gives an all-zero header,
    // with oiLink 0 as well.
    if (l.size() < 10) return r;
    r.oiStyle = uint16_t(LineNumber(l[0]));
    r.oiID = uint8_t(LineNumber(l[1]));
    StringToAnsiBuffer(l[2].left(128), reinterpret_cast<uint8_t*>(r.oiIDText), 128);
    r.oiFloated = LineNumber(l[3]) > 0;
    r.oiLayout = uint8_t(LineNumber(l[4]));
    r.oiData = int32_t(LineNumber(l[5]));
    r.oiWrapText = LineNumber(l[6]) > 0;
    r.oiAnchorAt = uint32_t(LineNumber(l[7]));
    r.oiScale = uint8_t(LineNumber(l[8]));
    // Here a negative number counts as true, whereas for floating and wrapping it counts as false.
    r.oiAutoDark = LineNumber(l[9]) != 0;
    if (l.size() > 10) r.oiReservedWord = uint16_t(LineNumber(l[10]));
    if (l.size() > 11) r.oiReserved2 = int32_t(LineNumber(l[11]));
    // The text holds no kind data, so the header is marked as having its data supplied by the
    // host.
    r.oiLink = 1;
    return r;
}

} // namespace pimoli
