// The track bar object: value and thumb place, parts and pointer input, the generated pictures,
// drawing, property text and script properties.
#include "objects/motion/TrackBar.h"

#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace pimoli {

namespace {

enum : uint16_t {
    pnSize = 96, pnPosition = 102, pnMax = 103, pnColor = 136, pnBorderColor = 140, pnBorderSize = 141,
    pnOrientation = 213, pnTracking = 224, pnBoxButtonID = 238, pnFillPassed = 366, pnPassedColor = 367,
};

constexpr float DragStep = 8; // a press and release on the track moves the value this far

// ColorToAlphaColor turns the stored TColor into the QRgb form that QPainter's colours are built
// from, so every painted colour taken straight from a field passes through here.
QColor CanvasColor(TColor Color) { return QColor::fromRgba(ColorToAlphaColor(Color)); }

// The way through a 64-bit integer makes a negative script number wrap modulo 2^32: -1 becomes
// 0xFFFFFFFF before it is taken as a TColor.
TColor ScriptColor(double Value) { return TColor(uint32_t(int64_t(RoundInt(Value)))); }

// An outline with round ends. The radius is cut to half the shorter side, so a bar 99 x 8 asked
// for radius 5 gets 4. A rectangle without area gives an empty path, and filling or stroking that
// paints nothing.
QPainterPath RoundedBar(const QRectF& R, qreal Radius)
{
    QPainterPath path;
    const qreal r = std::max<qreal>(0, std::min({Radius, R.width() / 2, R.height() / 2}));
    if (R.width() > 0 && R.height() > 0) path.addRoundedRect(R, r, r);
    return path;
}

} // namespace

// Fields not set here keep the initial values of their declarations. No picture is made yet,
// because UpdateImages does nothing until SetParent has given the bar a scene.
TXQObjTrackBar::TXQObjTrackBar()
{
    FStyle = TrackBarStyle;
    FWidth = 100;
    FHeight = 20;
    FIgnoreClick = false;
}

// FDib may point at the track held by FTrackDib. That member is destroyed before the base
// destructor runs, so clearing FDib here keeps the base from seeing a dangling pointer.
TXQObjTrackBar::~TXQObjTrackBar()
{
    // The picture reference goes first; the scene's thumb is not ours to free.
    FDib = nullptr;
}

std::unique_ptr<TXQObjBase> TXQObjTrackBar::NewInstance() const { return std::make_unique<TXQObjTrackBar>(); }

void TXQObjTrackBar::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = TrackBarStyle;
    // Only the scene's pictures come across; the generated ones are made again.
    FTrackDib.reset();
    FFillDib.reset();
    FAutoBoxDib.reset();
    if (const auto* src = dynamic_cast<const TXQObjTrackBar*>(AObj); src && src != this) {
        // A generated track is owned by the source bar alone, so this one must not keep a pointer
        // to it. With FDib null, UpdateImages below makes a track of its own once there is a
        // scene.
        if (src->TrackGenerated()) FDib = nullptr;
        FBoxDibID = src->FBoxDibID;
        FMax = src->FMax;
        FPosition = src->FPosition;
        // UpdateImages works the place out again when there is a scene; without one the copied
        // place stands.
        FBoxPos = src->FBoxPos;
        FOrient = src->FOrient;
        FTracking = src->FTracking;
        FWaySize = src->FWaySize;
        FColor = src->FColor;
        FBorderColor = src->FBorderColor;
        FBorderSize = src->FBorderSize;
        FFillPass = src->FFillPass;
        FPassColor = src->FPassColor;
    }
    // A drag in progress on the source is not carried over; a copied press would also make
    // SetPosition ignore every call.
    FPressed = tpNone;
    UpdateImages();
}

bool TXQObjTrackBar::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = TrackBarStyle;
    // SetPropText only stores fields, so the pictures and the thumb's place are brought in line
    // here, after the base has finished reading.
    UpdateImages();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Value, thumb and parts

const TDibObject* TXQObjTrackBar::Thumb() const
{
    // An entry that exists but holds no picture at the moment falls through to the generated
    // thumb, and that may be null too, so callers must test the result.
    if (FBoxDibID >= 0 && FParent)
        if (const TDibEntry* entry = FParent->GetDibEntry(FBoxDibID); entry && entry->Dib()) return entry->Dib();
    return FAutoBoxDib.get();
}

QSize TXQObjTrackBar::ThumbSize() const
{
    const TDibObject* thumb = Thumb();
    // One frame counts, not the whole picture, so a thumb with a pressed frame is not measured too
    // large. With no thumb the size is 0 x 0 and the place formulas still work.
    return thumb ? QSize(thumb->FrameWidth(), thumb->FrameHeight()) : QSize(0, 0);
}

// The thumb's centre, not its edge, stands for the value, so half the thumb hangs over the bar at
// either end. With a 100 x 20 bar, Max 100, a 20 x 20 thumb and value 25, the left edge is 25 - 10
// = 15. On a vertical 20 x 100 bar the top is 100 - 25 - 10 = 65. MouseMove holds the inverse, so
// change both together.
QPointF TXQObjTrackBar::ThumbPos() const
{
    // Keeps the division below from running with a Max of zero.
    if (FMax <= 0) return QPointF(0, 0);
    const QSize t = ThumbSize();
    const double share = double(FPosition) / FMax;
    if (Vertical()) return QPointF(FWidth / 2 - t.width() / 2, FHeight - share * FHeight - t.height() / 2);
    return QPointF(share * FWidth - t.width() / 2, FHeight / 2 - t.height() / 2);
}

// The bar is cut at the thumb's two edges, and each part spans the bar's full thickness, even
// where the thumb picture is thinner. For a 100-wide bar with a 20-wide thumb at 15, the parts are
// 0 to 15, 15 to 35 and 35 to 100. At value 0 the thumb starts at -10, so tpBefore ends left of
// its start and no point falls in it.
QRectF TXQObjTrackBar::PartRect(uint8_t Part) const
{
    const QSize t = ThumbSize();
    const double x = Fx, y = Fy;
    if (Vertical()) {
        const double left = x, right = x + FWidth;
        switch (Part) {
        // Values grow upwards on a vertical bar, so the part before the thumb is the one below it.
        case tpBefore: return QRectF(QPointF(left, y + FBoxPos.y() + t.height()), QPointF(right, y + FHeight));
        case tpAfter: return QRectF(QPointF(left, y), QPointF(right, y + FBoxPos.y()));
        case tpThumb: return QRectF(QPointF(left, y + FBoxPos.y()), QPointF(right, y + FBoxPos.y() + t.height()));
        default: return QRectF();
        }
    }
    const double top = y, bottom = double(RoundInt(y)) + FHeight;
    switch (Part) {
    case tpBefore: return QRectF(QPointF(x, top), QPointF(x + FBoxPos.x(), bottom));
    case tpAfter: return QRectF(QPointF(x + FBoxPos.x() + t.width(), top), QPointF(x + FWidth, bottom));
    case tpThumb: return QRectF(QPointF(x + FBoxPos.x(), top), QPointF(x + FBoxPos.x() + t.width(), bottom));
    default: return QRectF();
    }
}

uint8_t TXQObjTrackBar::PartAt(float X, float Y) const
{
    // Right and bottom edges are excluded, so a point on the border between two parts belongs to
    // just one. The thumb's overhang counts as well: at value 0 a press slightly left of the bar
    // still takes the thumb.
    for (uint8_t part : {tpThumb, tpBefore, tpAfter}) {
        const QRectF r = PartRect(part);
        if (r.left() <= X && X < r.right() && r.top() <= Y && Y < r.bottom()) return part;
    }
    return tpNone;
}

void TXQObjTrackBar::SetPosition(float Value)
{
    // During a press the pointer owns the value, so a value set by a script, even from the OnClick
    // macro of a tracked drag, is dropped and not kept for later.
    if (FPressed != tpNone) return;
    const float v = std::clamp(Value, 0.0f, float(FMax));
    // Compared after the limit: at value 100 of 100, a step to 108 comes back to 100 and nothing
    // is placed or redrawn.
    if (v == FPosition) return;
    FPosition = v;
    PlaceThumb();
    Redraw();
}

void TXQObjTrackBar::SetMax(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FMax) return;
    FMax = Value;
    // The same value is now another share of the length: value 50 moves from the middle to a
    // quarter of the way when Max goes from 100 to 200.
    PlaceThumb();
    Redraw();
}

void TXQObjTrackBar::Redraw()
{
    // Only raises the scene's flag; no drawing happens within the call.
    if (FParent) FParent->NeedDrawNow = true;
}

// Runs OnClick as event 1, with both event values set to 0 so that the macro does not read
// leftovers of an earlier event. MouseMove calls it for each change with Tracking on, MouseUp once
// with Tracking off. SetPosition does not, so steps on the track and script assignments run no
// macro.
void TXQObjTrackBar::DoChange()
{
    if (!macroOnClick) return;
    if (FParent) {
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
    }
    RunEventMacro(macroOnClick.get(), 1);
}

// ---------------------------------------------------------------------------------------------
// Pointer input

bool TXQObjTrackBar::MouseDown(float X, float Y)
{
    // A press on the track is only remembered here; the value steps when MouseUp comes.
    FPressed = PartAt(X, Y);
    if (FPressed == tpThumb) {
        // Holds the pointer's place, not the thumb's: MouseMove needs it to work out how far the
        // pointer has gone.
        FOldBoxPos = QPointF(X, Y);
        Redraw();
    }
    return FPressed != tpNone;
}

bool TXQObjTrackBar::MouseMove(float X, float Y)
{
    // With nothing pressed the result only tells whether the pointer is over a part. A press that
    // began on the track takes the moves but leaves the value alone.
    if (FPressed == tpNone) return PartAt(X, Y) != tpNone;
    if (FPressed != tpThumb) return true;
    const float before = FPosition;
    const QSize t = ThumbSize();
    // A bar without length has no value for a thumb place: the value stays.
    if (Vertical()) {
        // The thumb is shifted first and the value then read back from its centre, counted from
        // the bottom. On a 100-high bar with Max 100 and a 20-high thumb, a move from 65 to 60
        // gives 100 - (60 + 10) = 30.
        FBoxPos.ry() += Y - FOldBoxPos.y();
        if (FHeight > 0)
            FPosition = float((FHeight - (FBoxPos.y() + t.height() / 2)) * FMax / FHeight);
    } else {
        // The same from the left: on a 100-wide bar with a 20-wide thumb, a shift from 15 to 20
        // gives (20 + 10) * 100 / 100 = 30. The thumb's half is a whole-number division, as in
        // ThumbPos, so an odd size does not make the thumb drift.
        FBoxPos.rx() += X - FOldBoxPos.x();
        if (FWidth > 0) FPosition = float((FBoxPos.x() + t.width() / 2) * FMax / FWidth);
    }
    // Stored on each move, so shifts are counted from the last pointer place. After the pointer
    // overshoots an end by 30, coming back by 5 moves the thumb by 5 at once.
    FOldBoxPos = QPointF(X, Y);
    // Property text can store a Max below 0, and clamp needs an upper bound that is not below the
    // lower one.
    FPosition = std::clamp(FPosition, 0.0f, float(std::max(FMax, 0)));
    // Brings a thumb pulled past an end back to the place of the limited value, before the macro
    // can look at it.
    PlaceThumb();
    if (FPosition != before) {
        if (FTracking) DoChange();
        Redraw();
    }
    return true;
}

bool TXQObjTrackBar::MouseUp(float /*X*/, float /*Y*/, TMouseGestureInfo* /*info*/)
{
    // A release on the track steps by DragStep in units of the value, not pixels: from 50 to 42 or
    // 58. With Tracking off, letting go of the thumb runs the macro even if the value did not
    // change.
    const uint8_t part = FPressed;
    FPressed = tpNone; // released first, so that the step below takes effect
    if (part == tpBefore)
        SetPosition(FPosition - DragStep);
    else if (part == tpAfter)
        SetPosition(FPosition + DragStep);
    else if (part == tpThumb && !FTracking)
        DoChange();
    // Needed even when the value stayed the same, because a thumb with several frames goes back
    // from its pressed frame.
    Redraw();
    return false;
}

bool TXQObjTrackBar::PtInObject(float X, float Y)
{
    const QRectF r = ObjRect();
    return r.left() <= X && X < r.right() && r.top() <= Y && Y < r.bottom();
}

// Takes coordinates relative to the object. The whole rectangle is solid, so the clear areas
// around a thin track take clicks too.
bool TXQObjTrackBar::IsSolidAt(float X, float Y) { return X >= 0 && X < FWidth && Y >= 0 && Y < FHeight; }

// ---------------------------------------------------------------------------------------------
// Pictures

void TXQObjTrackBar::UpdateImages()
{
    if (!FParent) return;
    // A picture already in FDib stays, generated or not; the setters of the look remake the track
    // through RedrawTrack.
    if (!FDib) MakeTrack();
    // Dropped without a test, so that a thumb made below has the present colour and size, and none
    // is kept beside a scene picture.
    FAutoBoxDib.reset();
    if (!(FBoxDibID >= 0 && FParent->GetDib(FBoxDibID))) MakeThumb();
    // Comes last because the place depends on the size of the thumb now in use.
    PlaceThumb();
}

// Unlike UpdateImages this keeps a generated thumb that already exists, so that drawing does not
// paint a new one each time.
void TXQObjTrackBar::RefreshThumb()
{
    if (!FParent) return;
    if (FBoxDibID >= 0 && FParent->GetDib(FBoxDibID))
        FAutoBoxDib.reset();
    else if (!FAutoBoxDib)
        MakeThumb();
    PlaceThumb();
}

void TXQObjTrackBar::MakeTrack()
{
    const double way = FWaySize;
    QRectF bar = Vertical() ? QRectF(QPointF((FWidth - way) / 2, 0), QPointF((FWidth - way) / 2 + way - 1, FHeight))
                            : QRectF(QPointF(0, (FHeight - way) / 2), QPointF(FWidth, (FHeight - way) / 2 + way - 1));
    // The pen is centred on the path, so half a border is taken off to keep the outline inside the
    // bar. For a 20-high bar with size 10 and border 1, the band 5 to 14 becomes a path from 5.5
    // to 13.5, and the stroke covers 5 to 14 again.
    const double half = FBorderSize / 2.0;
    bar.adjust(half, half, -half, -half);
    std::unique_ptr<TDibObject> track = NewPaintedPicture(FWidth, FHeight, true, [&](QPainter& p) {
        const QPainterPath path = RoundedBar(bar, way / 2);
        p.fillPath(path, CanvasColor(FColor));
        if (FBorderSize > 0) {
            p.setPen(QPen(CanvasColor(FBorderColor), FBorderSize));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
    });
    if (track) track->CreateAlphaBuffer();
    // This frees the previous generated track, which FDib may still point to, so FDib has to be
    // set right after it.
    FTrackDib = std::move(track);
    FDib = FTrackDib.get();
    if (FFillPass)
        MakeFill();
    else
        FFillDib.reset();
}

void TXQObjTrackBar::MakeFill()
{
    const double way = FWaySize, border = FBorderSize;
    QRectF bar = Vertical() ? QRectF(QPointF((FWidth - way) / 2, 0), QPointF((FWidth - way) / 2 + way - 1, FHeight))
                            : QRectF(QPointF(0, (FHeight - way) / 2), QPointF(FWidth, (FHeight - way) / 2 + way - 1));
    // A whole border comes off here, not half, so the fill stays within the outline: from 6 to 13
    // where the track's stroke covers 5 to 14. The picture is as large as the track, which lets
    // Draw cut it with the same coordinates.
    bar.adjust(border, border, -border, -border);
    FFillDib = NewPaintedPicture(FWidth, FHeight, false,
                                 [&](QPainter& p) { p.fillPath(RoundedBar(bar, way / 2), CanvasColor(FPassColor)); });
}

void TXQObjTrackBar::MakeThumb()
{
    // The thumb is as thick as the bar, but no larger than a bar that has a length is long: a bar
    // thicker than long would otherwise make a picture far larger than itself.
    const int thickness = Vertical() ? FWidth : FHeight, length = Vertical() ? FHeight : FWidth;
    const int side = BoundPictureSide(length > 0 ? std::min(thickness, length) : thickness);
    // Both shades derive from the bar's colour, the ring from the already changed fill, so
    // SetColor has to remake the thumb as well as the track.
    const QColor fill = QColor::fromRgba(ChangeLightness(ColorToAlphaColor(FColor), -25));
    const QColor ring = QColor::fromRgba(ChangeLightness(fill.rgba(), -40));
    FAutoBoxDib = NewPaintedPicture(side, side, false, [&](QPainter& p) {
        const QRectF all(0, 0, side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(all);
        p.setBrush(Qt::NoBrush);
        // Insets of 0.5 and 1.5 with pens 1 wide put the two rings side by side, the translucent
        // one outermost.
        p.setPen(QPen(QColor(0, 0, 0, 128), 1));
        p.drawEllipse(all.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(QPen(ring, 1));
        p.drawEllipse(all.adjusted(1.5, 1.5, -1.5, -1.5));
    });
}

// A track picture from the scene is left as it is; the changed setting is stored and takes effect
// when a track is generated.
void TXQObjTrackBar::RedrawTrack()
{
    if (TrackGenerated()) MakeTrack();
    Redraw();
}

// The thumb is placed even when its picture comes from the scene, because SizeChanged relies on
// this after the bar's length has changed.
void TXQObjTrackBar::RedrawThumb()
{
    if (FAutoBoxDib) MakeThumb();
    PlaceThumb();
    Redraw();
}

void TXQObjTrackBar::SizeChanged()
{
    if (TrackGenerated()) MakeTrack();
    RedrawThumb();
}

void TXQObjTrackBar::SetParent(TXQScene* Value)
{
    TXQObjBase::SetParent(Value);
    UpdateImages();
}

void TXQObjTrackBar::SetDibObject(TDibObject* Value)
{
    // A picture is taken only while FID names an entry. Null passes this test, so the bar can
    // always give up its picture.
    if (Value == FDib || (Value && FID < 0)) return;
    // The scene's picture replaces the generated track; without one the track is generated again.
    FDib = nullptr;
    FTrackDib.reset();
    FFillDib.reset();
    if (Value) {
        FDib = Value;
        // The bar takes the size of one frame, so a track with a filled second frame does not
        // become larger than what is shown.
        FWidth = Value->FrameWidth();
        FHeight = Value->FrameHeight();
        UpdateLocalRect();
    } else if (FParent) {
        MakeTrack();
    }
    PlaceThumb();
    Redraw();
}

void TXQObjTrackBar::ValidateID(TDibObject* ADib, int AID)
{
    TXQObjBase::ValidateID(ADib, AID);
    // Runs after the base has handled the change: a bar left without a picture gets a generated
    // track, and a thumb entry that no longer gives a picture is replaced by the generated thumb.
    UpdateImages();
}

void TXQObjTrackBar::ValidateDibID(TDibObject* ADib, int AID)
{
    TXQObjBase::ValidateDibID(ADib, AID);
    UpdateImages();
}

bool TXQObjTrackBar::UseDib(const TDibObject* ADib) const { return ADib == FDib || (ADib && ADib == Thumb()); }

bool TXQObjTrackBar::UsedDibID(int AID, const TXQObjBase* Obj) const
{
    // Also while hidden: input may reach the bar again before it is next drawn.
    return TXQObjBase::UsedDibID(AID, Obj) || (this != Obj && AID >= 0 && AID == FBoxDibID);
}

void TXQObjTrackBar::BeforePlay()
{
    TXQObjBase::BeforePlay();
    UpdateImages();
}

// ---------------------------------------------------------------------------------------------
// Setters of the look

void TXQObjTrackBar::SetOrientation(uint8_t Value)
{
    if (Value == FOrient) return;
    // Width and height are not swapped: a 100 x 20 bar turned vertical has a length of 20 and a
    // thickness of 100.
    FOrient = Value;
    if (TrackGenerated()) MakeTrack();
    RedrawThumb();
    UpdateImages();
}

void TXQObjTrackBar::SetBoxID(int Value)
{
    // Limited before the narrowing to 16 bits, where 40000 would otherwise turn into -25536 and
    // select the generated thumb.
    const int16_t v = int16_t(std::clamp(Value, -1, 32767));
    if (v == FBoxDibID) return;
    FBoxDibID = v;
    UpdateImages();
    Redraw();
}

// No limit is applied. A size of 1 or less leaves the bar without area, so the generated track
// shows nothing.
void TXQObjTrackBar::SetWaySize(int Value)
{
    if (Value == FWaySize) return;
    FWaySize = Value;
    RedrawTrack();
}

void TXQObjTrackBar::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    // The thumb's shades come from this colour too, hence both calls.
    RedrawTrack();
    RedrawThumb();
}

void TXQObjTrackBar::SetBorderColor(TColor Value)
{
    if (Value == FBorderColor) return;
    FBorderColor = Value;
    RedrawTrack();
}

void TXQObjTrackBar::SetBorderSize(float Value)
{
    Value = std::clamp(Value, 0.0f, 10.0f);
    if (Value == FBorderSize) return;
    FBorderSize = Value;
    RedrawTrack();
}

void TXQObjTrackBar::SetFillPass(bool Value)
{
    if (Value == FFillPass) return;
    FFillPass = Value;
    RedrawTrack();
}

void TXQObjTrackBar::SetPassColor(TColor Value)
{
    if (Value == FPassColor) return;
    // Only the fill uses this colour, but MakeTrack makes track and fill together.
    FPassColor = Value;
    RedrawTrack();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TXQObjTrackBar::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !ADib) return;
    if (!FDib && FParent && FID >= 0) FDib = FParent->Reload(FID); // handed back earlier
    if (!FDib && FParent) MakeTrack();
    // Must come before the thumb is measured: it can change both the thumb in use and FBoxPos, and
    // the fill is cut by them.
    RefreshThumb();
    const uint16_t opacity = uint16_t(std::clamp<int>(FTrans, 0, 100));
    const QSize t = ThumbSize();
    const QPointF at(Fx, Fy);
    if (FDib && !FDib->IsEmpty()) {
        ADib->DrawFrame(FDib, at, 0, QPointF(1, 1), opacity);
        if (TrackGenerated() && FFillDib) {
            if (Vertical()) {
                // The fill covers the rows from the thumb's centre down. For a 100-high bar at
                // value 25 with a 20-high thumb, the top is 65 and b is 75, so the lowest 25 rows
                // are drawn.
                const int b = RoundInt(FBoxPos.y() + t.height() / 2.0);
                if (b < FFillDib->Height())
                    ADib->DrawDib(FFillDib.get(), QPointF(Fx, Fy + b), QPointF(0, std::max(b, 0)),
                                  QSizeF(FFillDib->Width(), FFillDib->Height() - std::max(b, 0)), QPointF(1, 1), opacity);
            } else {
                // Filled up to the thumb's centre: 15 + 10 = 25 columns at value 25 of 100. At
                // value 0 the width is 0 and nothing is drawn.
                const double w = std::min<double>(FBoxPos.x() + t.width() / 2.0, FFillDib->Width());
                if (w > 0)
                    ADib->DrawDib(FFillDib.get(), at, QPointF(0, 0), QSizeF(w, FFillDib->Height()), QPointF(1, 1), opacity);
            }
        } else if (!TrackGenerated() && FDib->FrameCount() >= 2) {
            // The second frame of a scene picture is the filled look. It is laid over the first
            // frame on the passed side only, cut at the thumb's centre like the generated fill.
            const int fw = FDib->FrameWidth(), fh = FDib->FrameHeight();
            if (Vertical()) {
                const int b = std::max(RoundInt(FBoxPos.y()) + t.height() / 2, 0);
                if (b < fh)
                    ADib->DrawFrameEx(FDib, QPointF(Fx, Fy + b), 1, QPoint(0, b), QSize(fw, fh - b), QPoint(1, 1), opacity);
            } else {
                const int w = std::min(RoundInt(FBoxPos.x() + t.width() / 2), fw);
                if (w > 0) ADib->DrawFrameEx(FDib, at, 1, QPoint(0, 0), QSize(w, fh), QPoint(1, 1), opacity);
            }
        }
    }
    const TDibObject* thumb = Thumb();
    // An inactive bar still shows its track and fill but no thumb. The thumb is drawn at 100,
    // whatever opacity the track has.
    if (FActive && thumb && !thumb->IsEmpty()) {
        const QPointF thumbAt = at + FBoxPos;
        if (thumb->FrameCount() > 1)
            ADib->DrawFrame(thumb, thumbAt, FPressed != tpNone ? 1 : 0, QPointF(1, 1), 100);
        else
            ADib->DrawDib(thumb, float(thumbAt.x()), float(thumbAt.y()), 100);
    }
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjTrackBar::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("BoxID", QString::number(FBoxDibID));
    line("Max", QString::number(FMax));
    line("Orient", QString::number(FOrient));
    line("Tracking", PropBoolToText(FTracking));
    line("Size", QString::number(FWaySize));
    line("Color", ColorToPropText(FColor));
    line("BorderColor", ColorToPropText(FBorderColor));
    line("BorderSize", PropFloatToText(FBorderSize));
    line("FillPass", PropBoolToText(FFillPass));
    line("PassColor", ColorToPropText(FPassColor));
    return out;
}

void TXQObjTrackBar::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"BoxID")
        FBoxDibID = int16_t(PropTextToInt(Value, -1));
    else if (Key == u"Max")
        FMax = PropTextToInt(Value, 0);
    else if (Key == u"Orient")
        FOrient = uint8_t(PropTextToInt(Value, 0));
    else if (Key == u"Tracking")
        FTracking = PropTextToBool(Value);
    else if (Key == u"Size")
        FWaySize = PropTextToInt(Value, 10);
    else if (Key == u"Color")
        FColor = PropTextToColor(Value);
    else if (Key == u"BorderColor")
        FBorderColor = PropTextToColor(Value);
    else if (Key == u"BorderSize")
        FBorderSize = float(PropTextToFloat(Value, 1));
    else if (Key == u"FillPass")
        FFillPass = PropTextToBool(Value);
    else if (Key == u"PassColor")
        FPassColor = PropTextToColor(Value);
    else
        TXQObjBase::SetPropText(Key, Value);
}

void TXQObjTrackBar::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // Most cases go through the setters, so their limits, picture updates and redraws apply to
    // scripts as well.
    switch (pn) {
    case pnSize: SetWaySize(RoundInt(IValue)); break;
    // Scripts set whole values: 12.6 becomes 13. A drag can leave a fraction, which GetValue
    // passes on unrounded.
    case pnPosition: SetPosition(float(RoundInt(IValue))); break;
    case pnMax: SetMax(RoundInt(IValue)); break;
    case pnColor: SetColor(ScriptColor(IValue)); break;
    case pnBorderColor: SetBorderColor(ScriptColor(IValue)); break;
    case pnBorderSize: SetBorderSize(float(IValue)); break;
    // Limited before the cast, since 256 would become 0 and turn the bar horizontal; as 255 it
    // stays vertical.
    case pnOrientation: SetOrientation(uint8_t(std::clamp(RoundInt(IValue), 0, 255))); break;
    case pnTracking: FTracking = IValue != 0; break;
    case pnBoxButtonID: SetBoxID(RoundInt(IValue)); break;
    case pnFillPassed: SetFillPass(IValue != 0); break;
    case pnPassedColor: SetPassColor(ScriptColor(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjTrackBar::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnSize: Value = FWaySize; break;
    case pnPosition: Value = FPosition; break;
    case pnMax: Value = FMax; break;
    case pnColor: Value = FColor; break;
    case pnBorderColor: Value = FBorderColor; break;
    case pnBorderSize: Value = FBorderSize; break;
    case pnOrientation: Value = FOrient; break;
    case pnTracking: Value = FTracking ? 1 : 0; break;
    case pnBoxButtonID: Value = FBoxDibID; break;
    case pnFillPassed: Value = FFillPass ? 1 : 0; break;
    case pnPassedColor: Value = FPassColor; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    // Reached only for the numbers above. The text is emptied so that no earlier content remains
    // beside the number.
    SValue.clear();
    return vkNumber;
}

void TXQObjTrackBar::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (uint16_t id : {pnPosition, pnMax, pnTracking, pnBoxButtonID, pnColor, pnSize, pnBorderColor, pnBorderSize,
                        pnFillPassed, pnPassedColor})
        AddPropertyToList(List, id);
}

void RegisterTrackBarObject()
{
    RegisterSceneObjectKind(TXQObjTrackBar::TrackBarStyle, SceneObjectKindOf<TXQObjTrackBar>("TXQObjTrackBar", true));
}

} // namespace pimoli
