// Pointer, touch, wheel and key input of a document view.
#include "document/view/DocView.h"

#include "document/model/FEClipboard.h"
#include "document/view/DocViewInput.h"

#include "document/model/FEBuffer.h"
#include "document/model/FELinks.h"
#include "document/model/FEObjItem.h"
#include "document/model/FEObjects.h"
#include "document/view/SelControl.h"
#include "exercises/models/DEXCtrls.h"

#include <QGesture>
#include <QGestureRecognizer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// A point from a host or a script truncated to a pixel, held to the largest side a widget can
// have (NaN at 0), so sums with scroll positions stay in range.
int32_t Whole(double V)
{
    constexpr double limit = QWIDGETSIZE_MAX;
    // NaN has to be caught first: clamping would pass it on, and converting it to an integer is
    // undefined. Truncation goes toward zero, so 12.9 gives 12 and -12.9 gives -12.
    return std::isnan(V) ? 0 : int32_t(std::clamp(std::trunc(V), -limit, limit));
}
int32_t Rounded(double V) { return RoundInt(V); }

// A double tap: the second of two presses, near each other and within the double-click
// interval, of the mouse or of a single finger.
class TDoubleTapGesture : public QGesture {
public:
    QPointF GlobalPosition; // of the second press
    // True while one press is waiting for its partner. FirstTime and FirstPosition mean something
    // only then.
    bool HasFirst = false;
    quint64 FirstTime = 0;
    QPointF FirstPosition;
};

// The waiting press is kept in the gesture object and not in the recogniser, so a single
// registered recogniser can serve several widgets without mixing up their presses.
class TDoubleTapRecognizer : public QGestureRecognizer {
public:
    QGesture* create(QObject*) override { return new TDoubleTapGesture; }

    // A press either completes a pair or becomes the first of a new one. Of three quick taps the
    // first is stored, the second finishes the gesture and the third is stored again.
    Result recognize(QGesture* State, QObject*, QEvent* Event) override
    {
        auto* g = static_cast<TDoubleTapGesture*>(State);
        const QStyleHints* hints = QGuiApplication::styleHints();
        QPointF at;
        double slop = 0;
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        // Both event types count as presses, because a quick second click may arrive as either.
        // Positions are global, so a widget that scrolls or moves between the presses does not
        // alter their distance.
        case QEvent::MouseButtonDblClick: {
            const auto* m = static_cast<const QMouseEvent*>(Event);
            if (m->button() != Qt::LeftButton) return Ignore;
            at = m->globalPosition();
            slop = hints->mouseDoubleClickDistance();
            break;
        }
        case QEvent::TouchBegin: {
            auto* t = static_cast<QTouchEvent*>(Event);
            // A touch that begins with several fingers is passed over and leaves a stored first
            // tap as it is.
            if (t->pointCount() != 1) return Ignore;
            at = t->point(0).globalPosition();
            slop = hints->touchDoubleTapDistance();
            break;
        }
        default:
            return Ignore;
        }
        const quint64 now = static_cast<const QInputEvent*>(Event)->timestamp();
        // The times are unsigned, so the order is checked before subtracting; an earlier timestamp
        // would otherwise give a huge difference.
        if (g->HasFirst && now >= g->FirstTime && now - g->FirstTime <= quint64(hints->mouseDoubleClickInterval()) &&
            QLineF(at, g->FirstPosition).length() <= slop) {
            // Forgetting the first press here keeps a third one from pairing with it and firing
            // again.
            g->HasFirst = false;
            g->GlobalPosition = at;
            return FinishGesture;
        }
        g->HasFirst = true;
        g->FirstTime = now;
        g->FirstPosition = at;
        return Ignore;
    }

    void reset(QGesture* State) override
    {
        static_cast<TDoubleTapGesture*>(State)->HasFirst = false;
        QGestureRecognizer::reset(State);
    }
};

} // namespace

// The view makes its three timers; the first start wires them to their handlers.
void TDocumentView::StartInputTimer(QTimer* Timer)
{
    // The connections are made once only. Connecting again at each start would run the handlers
    // several times for one tick.
    if (!FInputTimersWired) {
        FInputTimersWired = true;
        // Tap and double-click timers measure a single wait. The swipe timer is not made
        // single-shot, since its handler moves the content a step per tick until it is stopped.
        FTapTimer->setSingleShot(true);
        FDblClickTimer->setSingleShot(true);
        QObject::connect(FTapTimer, &QTimer::timeout, this, [this] { TapTimerTick(); });
        QObject::connect(FDblClickTimer, &QTimer::timeout, this, [this] { DblClickTimerTick(); });
        QObject::connect(FSwipeTimer, &QTimer::timeout, this, [this] { SwipeTimerTick(); });
    }
    Timer->start();
}

// The input handlers call this without checking for null: when no gesture source is set they get a
// shared idle one, which holds no state and so can serve several views.
TDocGestureSource& TDocumentView::Gestures() const
{
    // Without a recogniser no press is a tap, a fling or a long press.
    static struct : TDocGestureSource {
        void MouseDown(float, float, TNotifyEvent) override {}
        void MouseMove(float, float) override {}
        void MouseUp(float, float) override {}
        bool LongPressed() const override { return false; }
        void DiscardLongPress() override {}
        bool JustTapped() const override { return false; }
        bool SwipedX() const override { return false; }
        bool SwipedY() const override { return false; }
        double VelocityX() const override { return 0; }
        double VelocityY() const override { return 0; }
    } idle;
    return FGestures ? *FGestures : idle;
}

TDocViewMode TDocumentView::Mode() const
{
    // Fixed columns take precedence: with both flags set the view counts as column mode, not page
    // mode.
    if (FUseFixColumnWidth) return TDocViewMode::vmFixedColumns;
    return FPageMode ? TDocViewMode::vmPage : TDocViewMode::vmScroll;
}

// Press, move, release

void TDocumentView::MouseDown(TDocMouseButton Button, bool IsDoubleClick, float X, float Y)
{
    WireSelectors();
    if (Button == TDocMouseButton::mbRight && IsDoubleClick) return;
    // Other buttons stop here, before any press state is touched, so they neither start a drag nor
    // cancel a pending tap.
    if (Button != TDocMouseButton::mbLeft) return;
    // Running animations are stopped before the reference points below are taken, as a later tick
    // would move the content away from them.
    StopSwipe();
    StopBounce();
    HideComment();
    // Drags are measured from this point, which MouseMove advances only once it is panning.
    FOldMousePos = QPointF(Whole(X), Whole(Y));
    FPressed = true;
    if (IsDoubleClick) {
        // The double-click handler takes it.
        FWillRaiseTappedEvent = false;
        return;
    }
    // A press while a tap is pending cancels that tap and is no tap itself.
    FWillRaiseTappedEvent = !FTapTimer->isActive();
    FTapTimer->stop();
    Gestures().MouseDown(X, Y, [this](TObject*) { DoLongPress(); });
    // The rubber band starts level with the current scroll position. Horizontal positions are kept
    // negated, so a scroll of 100 is stored as -100 and grows as the finger moves right.
    FBouncingOrg = QPointF(-ScrollX(), FViewPortOrg.y());
    PressAt(Button, DocXAt(Whole(X)), Whole(Y));
}

void TDocumentView::PressAt(TDocMouseButton Button, int32_t X, int32_t Y)
{
    if (FEnableMouseFocus) TakeFocus();
    // A press while text is selected concerns the selection, so it must not turn into a tap that
    // follows a link or reaches OnDocTap.
    if (Selecting()) FWillRaiseTappedEvent = false;
    if (!ColumnExistsAt(X)) return;
    const bool left = Button == TDocMouseButton::mbLeft;
    bool handled = false;
    const int k = HitTestAt(X, Y);
    if (left && k == 1 && FOptions.Has(TEditorOption::eoRespond) && OnTextClick) {
        OnTextClick(this);
        handled = true;
    }
    // A press inside the selection keeps it, and the release then reports it through DoDocSelect.
    // A press elsewhere clears the selection before OnDocSelect runs, so the host's handler finds
    // none.
    if (Selecting() && left) {
        if (k == 1) {
            IsLeftDown = true;
            handled = true;
        } else {
            FInfo->eiSelecting = false;
            if (OnDocSelect) OnDocSelect(this, X, Y);
            Repaint();
        }
    }
    const int32_t p = CharIndexAtPoint(X, Y);
    // A press that hits no character can't become a tap, because link clicks read the character
    // under the caret.
    if (p < 0) FWillRaiseTappedEvent = false;
    else FInfo->eiIndex = uint32_t(p);
    CaretMoved();
    if (handled) return;
    if (FOptions.Has(TEditorOption::eoSingleClickWord)) {
        // Returning here leaves IsLeftDown false, so the release of a single-click word selection
        // starts no tap timer and no fling.
        SelectWordAt(X, Y);
        return;
    }
    // A press beside the text still needs an anchor for a drag selection, so the nearest character
    // is taken. Both ends are set to it, an empty range that dragging then extends.
    const int32_t at = p >= 0 ? p : NearestCharIndexAt(X, Y);
    if (at >= 0) FInfo->eiIndex = FInfo->eiSelStart = FInfo->eiSelEnd = uint32_t(at);
    IsLeftDown = true;
}

void TDocumentView::MouseMove(float X, float Y)
{
    // Moves are dropped while an animation owns the scroll position; otherwise both would push it.
    if (FSwiping || FBouncing) return;
    Gestures().MouseMove(X, Y);
    const int32_t x = Whole(X), y = Whole(Y);
    // The distance runs from the last panning position, so many small moves add up until they pass
    // the threshold.
    const int32_t dx = x - int32_t(FOldMousePos.x()), dy = y - int32_t(FOldMousePos.y());
    if (!ColumnExistsAt(x)) return;
    if (!FPressed) {
        UpdateHoverCursor(x + ScrollX(), y);
        return;
    }
    if (FDoingSelecting) {
        ExtendSelectionTo(x, y);
        return;
    }
    // This also covers a long press handed to OnLongPressed, which does not set FDoingSelecting.
    // Once panning has begun, a drag can no longer turn into a selection.
    if (FEnableSelecting && Gestures().LongPressed() && !FPanning) {
        ExtendSelectionTo(x, y);
        return;
    }
    // Only movement along the scrolling axis counts: horizontal with fixed columns, vertical
    // otherwise.
    if ((Fixed() ? std::abs(dx) : std::abs(dy)) < PanThreshold && !FPanning) return;
    FPanning = true;
    if (Fixed()) {
        FixColumnWidthScrollTo(ScrollX() - dx);
        // Scroll and band reference move together until the scroll stops. From scroll 100 a drag
        // of 30 gives scroll 70 and reference -70, so there is no stretch. If the scroll is held
        // at 0, the reference goes to 30 and the content shifts by 30 / 5 = 6 pixels.
        SetBounceOffset(QPointF(FBouncingOrg.x() + dx, FBouncingOrg.y()));
    } else {
        SetOriginY(FViewPortOrg.y() - dy);
        if (!Paged()) SetBounceOffset(QPointF(FBouncingOrg.x(), FBouncingOrg.y() - dy));
    }
    FOldMousePos = QPointF(x, y);
    // Once the finger pans, a long press still being timed must not fire in the middle of the
    // drag.
    Gestures().DiscardLongPress();
}

void TDocumentView::MouseUp(TDocMouseButton Button, bool IsDoubleClick, float X, float Y)
{
    (void)Button;
    // The gesture source has to see the release first, because the tap, swipe and velocity queries
    // below describe the finished press.
    Gestures().MouseUp(X, Y);
    if (IsDoubleClick) {
        FPressed = false;
        return;
    }
    const int32_t x = Whole(X), y = Whole(Y);
    // The bounce is started before the fling is examined. StartSwipe clears it again, so a fling
    // wins over the return of the rubber band.
    if (!Paged() && FBouncingPos != QPoint()) StartBounceBack();
    // The cases exclude each other in this order: selected text is reported, a tap waits for a
    // possible second one, a page is turned, and only then can a fling scroll the content. A fling
    // across the scrolling axis goes to OnSwipe.
    if (IsLeftDown) {
        if (Selecting()) DoDocSelect(x + ScrollX(), y);
        else if (Gestures().JustTapped()) StartTapTimer(x, y);
        else if (Paged()) TurnPageBySwipe();
        else {
            if (Gestures().SwipedX()) {
                if (Fixed()) StartSwipe();
                else if (OnSwipe) OnSwipe(this, 0, float(Gestures().VelocityY()));
            }
            if (Gestures().SwipedY()) {
                if (!Fixed()) StartSwipe();
                else if (OnSwipe) OnSwipe(this, 1, float(Gestures().VelocityX()));
            }
        }
    } else if (Paged()) {
        // Page turning does not depend on IsLeftDown, so a swipe still works after a press that
        // cleared or never set it.
        TurnPageBySwipe();
    }
    EndPress(x, y);
}

void TDocumentView::EndPress(int32_t X, int32_t Y)
{
    FPressed = false;
    IsLeftDown = false;
    // Objects are told of the release in document x, like their press, whether or not one of them
    // is under the pointer.
    FInfo->Objects()->MouseUp(X + ScrollX(), Y);
    FDoingSelecting = false;
    FPanning = false;
}

void TDocumentView::DblClick(float X, float Y)
{
    // The first click may have left a tap waiting; stopping it keeps a double click from also
    // following a link.
    FTapTimer->stop();
    // While this timer runs, further double clicks are swallowed. DoubleTap checks the same timer,
    // so one pair of presses reported as both a double click and a gesture selects the word once.
    if (FDblClickTimer->isActive()) return;
    StartInputTimer(FDblClickTimer);
    const int32_t x = Whole(X), y = Whole(Y);
    if (FEnableMouseFocus) TakeFocus();
    if (ColumnExistsAt(x + ScrollX())) SelectWordAt(x + ScrollX(), y);
}

Qt::GestureType TDocumentView::DoubleTapGesture()
{
    // The static makes the registration happen once, on first use; Qt hands out the type number
    // and takes over the recogniser.
    static const Qt::GestureType type = QGestureRecognizer::registerRecognizer(new TDoubleTapRecognizer);
    return type;
}

bool TDocumentView::event(QEvent* Event)
{
    if (Event->type() == QEvent::Gesture && GestureEvent(static_cast<QGestureEvent*>(Event))) return true;
    return TAbstractFormatEditor::event(Event);
}

bool TDocumentView::GestureEvent(QGestureEvent* Event)
{
    // During a mouse double click, from its second press to the release, DblClick has the job, so
    // gestures made of the same presses are left alone.
    if (FDoubleClickPress) return false;
    bool handled = false;
    for (QGesture* g : Event->gestures()) {
        // A gesture acts once, as it starts (a one-shot gesture is delivered started, then finished).
        if (g->state() != Qt::GestureStarted) continue;
        bool taken = false;
        if (g->gestureType() == Qt::TapAndHoldGesture) {
            taken = LongTapBegin();
        } else if (g->gestureType() == DoubleTapGesture()) {
            const QPointF p = mapFromGlobal(static_cast<TDoubleTapGesture*>(g)->GlobalPosition);
            taken = DoubleTap(float(p.x()), float(p.y()));
        } else {
            // Gestures of other kinds are neither accepted nor refused here.
            continue;
        }
        Event->setAccepted(g, taken);
        handled = handled || taken;
    }
    return handled;
}

bool TDocumentView::LongTapBegin()
{
    DoLongPress();
    return true;
}

bool TDocumentView::DoubleTap(float X, float Y)
{
    FWillRaiseTappedEvent = false;
    // Returning false leaves the gesture unaccepted when a double click has just been handled.
    if (FDblClickTimer->isActive()) return false;
    StartInputTimer(FDblClickTimer);
    FOldMousePos = QPointF(Whole(X), Whole(Y));
    SelectWordAt(int32_t(FOldMousePos.x()), int32_t(FOldMousePos.y()));
    return true;
}

// Wheel and keys

bool TDocumentView::MouseWheel(int WheelDelta)
{
    // A positive delta moves toward the start of the document: back half a column, up a step, or
    // to the previous page.
    const bool away = WheelDelta > 0;
    switch (Mode()) {
    case TDocViewMode::vmFixedColumns: {
        const int32_t half = FColumnWidth / 2;
        // The sum is made in 64 bits, so it can't overflow before the callee limits it.
        FixColumnWidthScrollTo(int64_t(ScrollX()) + (away ? -half : half));
        return true;
    }
    case TDocViewMode::vmScroll:
        // With nothing to scroll the wheel is reported as unused, and wheelEvent then lets the
        // parent widget have it.
        if (FMaxVScroll <= 0) return false;
        SetOriginY(FViewPortOrg.y() + (away ? -WheelStep : WheelStep));
        return true;
    case TDocViewMode::vmPage:
        // A host with this handler turns the pages itself and gets the delta negated: -120 from
        // the wheel arrives as 120, positive meaning forward.
        if (OnQueryNextPage) OnQueryNextPage(this, -WheelDelta);
        else SetPageIndex(PageIndex() + (away ? -1 : 1));
        return true;
    }
    return false;
}

void TDocumentView::KeyDown(int Key, bool Control)
{
    // The copy key ends here even without a selection. A plain C falls through to the key tables,
    // where it does nothing.
    if (Key == Qt::Key_C && Control) {
        if (Selecting()) CopySelection();
        return;
    }
    const TDocViewMode mode = Mode();
    if (mode == TDocViewMode::vmPage) {
        const int32_t page = PageIndex();
        switch (Key) {
        case Qt::Key_PageUp: case Qt::Key_Left: case Qt::Key_Up: SetPageIndex(page - 1); break;
        case Qt::Key_PageDown: case Qt::Key_Right: case Qt::Key_Down: SetPageIndex(page + 1); break;
        // Pages are numbered from 1, so the page count is also the number of the last page.
        case Qt::Key_End: SetPageIndex(PageCount()); break;
        case Qt::Key_Home: SetPageIndex(1); break;
        default: break;
        }
        return;
    }
    if (mode == TDocViewMode::vmFixedColumns) {
        const int32_t x = ScrollX();
        switch (Key) {
        case Qt::Key_PageUp: FixColumnWidthScrollTo(int64_t(x) - FColumnWidth); break;
        case Qt::Key_PageDown: FixColumnWidthScrollTo(int64_t(x) + FColumnWidth); break;
        case Qt::Key_End: FixColumnWidthScrollTo(GetMaxColumnScroll()); break;
        case Qt::Key_Home: FixColumnWidthScrollTo(0); break;
        case Qt::Key_Left: case Qt::Key_Up: FixColumnWidthScrollTo(x - ColumnKeyStep); break;
        case Qt::Key_Right: case Qt::Key_Down: FixColumnWidthScrollTo(x + ColumnKeyStep); break;
        default: break;
        }
        return;
    }
    const int32_t y = FViewPortOrg.y();
    switch (Key) {
    case Qt::Key_PageUp: SetOriginY(y - ViewHeight()); break;
    case Qt::Key_PageDown: SetOriginY(y + ViewHeight()); break;
    case Qt::Key_End:
        SetOriginY(DocumentHeight() - ViewHeight());
        // In scroll mode End and Home move the caret as well; the other keys only scroll and leave
        // it where it was.
        FInfo->eiIndex = FInfo->TextLength();
        break;
    case Qt::Key_Home:
        SetOriginY(0);
        FInfo->eiIndex = 0;
        break;
    case Qt::Key_Up: SetOriginY(y - KeyStep); break;
    case Qt::Key_Down: SetOriginY(y + KeyStep); break;
    default: break;
    }
}

// Timers

void TDocumentView::StartTapTimer(int32_t X, int32_t Y)
{
    if (!FWillRaiseTappedEvent) return;
    // The tap is held back so that a second press can cancel it. The point is kept in view
    // coordinates and the scroll is added when the timer fires.
    FTapPos = QPointF(X, Y);
    StartInputTimer(FTapTimer);
}

void TDocumentView::TapTimerTick()
{
    FTapTimer->stop();
    // Asked again because DoubleTap clears the flag without stopping this timer.
    if (!FWillRaiseTappedEvent) return;
    const int32_t x = int32_t(FTapPos.x()) + ScrollX(), y = int32_t(FTapPos.y());
    // With eoObjectClick an object stops the tap only if it reports the press as taken; if not,
    // links are tried next. Without the option any object under the tap ends it quietly.
    if (FOptions.Has(TEditorOption::eoObjectClick)) {
        if (ObjectMouseDownAt(x, y)) return;
    } else if (ObjectAtPoint(x, y)) {
        return;
    }
    if (!ClickLinkAt(x, y) && OnDocTap) OnDocTap(this, FTapPos);
}

void TDocumentView::DblClickTimerTick() { FDblClickTimer->stop(); }

void TDocumentView::SwipeTimerTick()
{
    if (FSwiping) {
        // One timer serves both the fling and the bounce. The fling moves by the current distance
        // each tick and then shortens it by KineticDecay, so the scroll slows down evenly.
        const int32_t step = Rounded(FSwipeDistance * FSwipeDirection);
        bool moved;
        if (Fixed()) {
            const int32_t before = ScrollX();
            FixColumnWidthScrollTo(int64_t(before) + step);
            moved = ScrollX() != before;
        } else {
            const int32_t before = FViewPortOrg.y();
            SetOriginY(before + step);
            moved = FViewPortOrg.y() != before;
        }
        FSwipeDistance -= KineticDecay;
        // The fling ends when its distance is used up or the scroll no longer changes, as at the
        // end of the document.
        if (FSwipeDistance <= 0 || !moved) StopSwipe();
        if (!FBouncing) return;
    }
    if (FBouncing) {
        int& axis = Fixed() ? FBouncingPos.rx() : FBouncingPos.ry();
        // A step under half a pixel (an offset of 2 or less) still moves a pixel, so it ends.
        int step = Rounded(FBouncingDirection);
        if (step == 0 && FBouncingDirection != 0) step = FBouncingDirection < 0 ? -1 : 1;
        // An offset of 12 gives a direction of -12 / 5 = -2.4 and a rounded step of -2, so it runs
        // 10, 8, 6, 4, 2, 0. Reaching or crossing zero ends the bounce, so an overshoot does not
        // swing back.
        axis += step;
        if ((FBouncingDirection < 0 && axis <= 0) || (FBouncingDirection > 0 && axis >= 0) || FBouncingDirection == 0)
            StopBounce();
        Repaint();
        if (FBouncingPos == QPoint()) FBouncing = false;
    }
}

// Kinetic scrolling and rubber band

void TDocumentView::StartSwipe()
{
    if (Paged()) return;
    if (FBouncingPos != QPoint()) {
        FBouncingPos = QPoint();
        Repaint();
    }
    FBouncing = false;
    const double v = Fixed() ? Gestures().VelocityX() : Gestures().VelocityY();
    // A negative velocity means the finger went left or up, which moves the content forward. The
    // speed divided by 100 is the first step, so -2500 starts with 25 pixels forward.
    FSwipeDirection = v < 0 ? 1 : -1;
    FSwipeDistance = std::abs(v) / 100;
    StartInputTimer(FSwipeTimer);
    FSwiping = true;
}

void TDocumentView::SetBounceOffset(QPointF P)
{
    const double originX = -ScrollX(), originY = FViewPortOrg.y();
    // The axis that does not scroll is pinned to the current position, so sideways drift of the
    // finger adds no stretch.
    if (Fixed()) P.setY(originY);
    else P.setX(originX);
    // The reference is stored without limit, so stretch builds up over several moves; only the
    // visible offset is held to RubberBandLimit.
    FBouncingOrg = P;
    if (Rounded(P.y()) != originY) {
        // A fifth of the overshoot is shown, which makes the pull feel heavy. The terms are
        // swapped against the x case because the vertical origin grows downward, so a finger
        // moving down still gives a positive shift.
        FBouncingPos.setY(std::clamp(Rounded((originY - P.y()) / 5), -RubberBandLimit, RubberBandLimit));
        Repaint();
    }
    if (Rounded(P.x()) != originX) {
        FBouncingPos.setX(std::clamp(Rounded((P.x() - originX) / 5), -RubberBandLimit, RubberBandLimit));
        Repaint();
    }
}

void TDocumentView::StartBounceBack()
{
    const double a = Fixed() ? FBouncingPos.x() : FBouncingPos.y();
    // The step points against the offset and is a fifth of it: 10 gives -2, -10 gives 2. An offset
    // of 0 gives 0, which the next tick ends.
    FBouncingDirection = a < 1 ? std::abs(a) / 5 : -a / 5;
    FBouncing = true;
    StartInputTimer(FSwipeTimer);
}

void TDocumentView::StopBounce()
{
    FBouncingOrg = QPointF();
    if (FBouncingPos != QPoint()) {
        FBouncingPos = QPoint();
        Repaint();
    }
    FBouncing = false;
    // The timer is shared with the fling, so calling this halts the steps of either animation.
    FSwipeTimer->stop();
}

void TDocumentView::TurnPageBySwipe()
{
    if (!Gestures().SwipedX()) return;
    // Swiping left turns to the next page, swiping right to the previous one.
    SetPageIndex(PageIndex() + (Gestures().VelocityX() < 0 ? 1 : -1));
}

// Hover, links and objects

int TDocumentView::HitTestAt(int32_t X, int32_t Y, int32_t* Idx)
{
    // The result says what is under the point: 0 nothing special, 1 selected text, 2 a link, 3 an
    // object, 4 an object of style 3. The test is not passive: it updates the selected object and
    // the highlighted link.
    int32_t line = -1;
    const int32_t idx = CharIndexAndLineAt(X, Y, line);
    if (Idx) *Idx = idx;
    if (idx == -1 || line == -1) return 0;
    // Objects are tried before text, so one lying over a link or a selection wins. The object
    // found is kept for UpdateHoverCursor, which asks it for a cursor.
    if (TObjectItem* obj = ObjectAtPoint(X, Y)) {
        FSelectedObj = obj;
        return obj->ObjectInfo().oiStyle == 3 ? 4 : 3;
    }
    if (idx > int32_t(FInfo->TextLength())) return 0;
    SetHotspot(nullptr);
    if (Selecting()) {
        const int32_t s = int32_t(std::min(FInfo->eiSelStart, FInfo->eiSelEnd));
        const int32_t e = int32_t(std::max(FInfo->eiSelStart, FInfo->eiSelEnd));
        // The end is exclusive: with a selection of 3 to 7, index 7 lies outside.
        if (idx >= s && idx < e) return 1;
    }
    TLinkItem* link = FInfo->Links()->HyperLinkAt(idx);
    if (!link) return 0;
    // The index can belong to the link although the point lies in the empty space to its right, so
    // the x position is compared with the end of the link on this line.
    if (X > int32_t(CharPointInLine(line, link->Info.ikEnd).x()) + LineOrigin(line).x()) return 0;
    SetHotspot(link);
    return 2;
}

void TDocumentView::SetHotspot(TLinkItem* Link)
{
    if (Link) {
        if (Link == FCurrentHotspot) return;
        // A link's end index is its last character, while the highlight wants the position behind
        // it, hence the added one.
        FInfo->SetHighlight(Link->Info.ikStart, Link->Info.ikEnd + 1, false);
    } else if (FCurrentHotspot) {
        FInfo->SetHighlight(0, 0, false);
    } else {
        return;
    }
    FCurrentHotspot = Link;
    FInfo->SetCurrentHotspot(Link);
}

Qt::CursorShape TDocumentView::CursorFor(bool Flag) const
{
    if (Flag) return Qt::PointingHandCursor;
    return FDoingSelecting ? Qt::IBeamCursor : Qt::ArrowCursor;
}

void TDocumentView::UpdateHoverCursor(int32_t X, int32_t Y)
{
    switch (HitTestAt(X, Y, &MouseIndex)) {
    case 1: setCursor(CursorFor(FOptions.Has(TEditorOption::eoRespond))); break;
    case 2:
    case 4: setCursor(Qt::PointingHandCursor); break;
    case 3: {
        // An object may ask for its own cursor shape; 0 means it has no wish and the option
        // decides.
        const int32_t asked = FSelectedObj ? FSelectedObj->MouseMove(X, Y) : 0;
        setCursor(asked != 0 ? Qt::CursorShape(asked) : CursorFor(FOptions.Has(TEditorOption::eoObjectClick)));
        break;
    }
    default: setCursor(CursorFor(false)); break;
    }
}

bool TDocumentView::ObjectMouseDownAt(int32_t X, int32_t Y)
{
    TObjectItem* obj = ObjectAtPoint(X, Y);
    // X already includes the horizontal scroll; the vertical origin is added here to give the
    // object document coordinates.
    return obj && obj->MouseDown(X, Y + FViewPortOrg.y()) != 0;
}

bool TDocumentView::ClickLinkAt(int32_t X, int32_t Y)
{
    // The link is looked up at the caret, not at the point, so the caller must have placed the
    // caret with the press first. The point only has to lie on a line, and goes to the comment
    // handler.
    const int32_t caret = int32_t(FInfo->eiIndex);
    if (FInfo->CharAt(caret) == chObject) return false;
    TLinkItem* link = FInfo->Links()->HyperLinkAt(caret);
    if (!link) return false;
    int32_t line = -1;
    CharIndexAndLineAt(X, Y, line);
    if (line == -1) return false;
    if (!link->IsComment()) {
        if (OnHyperLink) OnHyperLink(this, &link->Info);
    } else if (OnCommentClick) {
        OnCommentClick(this, X, Y, link->CommentInfo());
    }
    // A link counts as clicked even when no handler is set, so the tap does not go on to OnDocTap.
    return true;
}

void TDocumentView::ObjectClicked(TObject* Obj, int32_t X, int32_t Y)
{
    auto* obj = dynamic_cast<TObjectItem*>(Obj);
    if (!obj) return;
    const uint8_t id = obj->ObjectInfo().oiID;
    // When another object is clicked, a current one of style 3 is reset first, while
    // FCurrentObject still names it. Clicking the same object again resets nothing.
    if (id != FCurrentObject) {
        const TObjectItem* current = FInfo->Objects()->ObjectOfID(FCurrentObject);
        if (current && current->ObjectInfo().oiStyle == 3) ResetCurrentObject();
    }
    FCurrentObject = id;
    if (OnObjClick) OnObjClick(this, obj->DataHandle(), &obj->MutableInfo());
    // Drawn after the host's handler, so changes it makes to the record are already visible.
    RefreshObjectArea(X, Y);
}

void TDocumentView::ResetCurrentObject()
{
    TObjectItem* obj = FInfo->Objects()->ObjectOfID(FCurrentObject);
    if (!obj) return;
    // The object is put back to its initial state but stays the current one.
    obj->Reset();
    RefreshObjectArea(obj->TheX + obj->OriginX(), obj->TheY + obj->OriginY());
}

// Selection

void TDocumentView::SelectWordAt(int32_t X, int32_t Y)
{
    const int32_t p = CharIndexAtPoint(X, Y);
    if (p < 0 || !FEnableSelecting) return;
    FInfo->eiIndex = uint32_t(p);
    CaretMoved();
    int32_t s = 0, e = 0;
    if (FInfo->EditorBuffer()->GetWordRangeAt(uint32_t(p), s, e) && s < e + 1) {
        // The word range includes its last character and a selection does not: a word at 4 to 8 is
        // selected as 4 to 9.
        FInfo->SetSelText(s, e + 1);
        if (OnTextClick) OnTextClick(this);
    }
}

void TDocumentView::ExtendSelectionTo(int32_t X, int32_t Y)
{
    if (!FEnableSelecting) return;
    const int32_t old = int32_t(FInfo->eiIndex);
    // X comes in view coordinates and the scroll is added here, whereas SelectWordAt expects
    // document x.
    const int32_t at = NearestCharIndexAt(X + ScrollX(), Y);
    if (at < 0) return;
    FInfo->eiIndex = uint32_t(at);
    CaretMoved();
    // The old caret is passed along so that the selection grows or shrinks from where the drag
    // last was; a move within one character changes nothing.
    if (at != old) FInfo->SelectKey(old, at, true);
}

void TDocumentView::DoLongPress()
{
    if (OnLongPressed) {
        // The host has taken the press over, so the release must not count as a tap or a fling.
        // Without a handler the long press starts a drag selection instead.
        IsLeftDown = false;
        OnLongPressed(this);
        return;
    }
    FDoingSelecting = true;
    setCursor(Qt::IBeamCursor);
}

void TDocumentView::DoDocSelect(int32_t X, int32_t Y)
{
    if (Selecting() && OnDocSelect) OnDocSelect(this, X, Y);
}

// Selection handles

namespace {
// Width in pixels of the strip at each edge where dragging a handle scrolls, and also the distance
// scrolled each time.
constexpr int HandleScrollMargin = 44;
} // namespace

void TDocumentView::WireSelectors()
{
    // Called from several entry points, because the handles may not exist yet on the first one. It
    // does nothing until both are there, and then connects them once.
    if (FSelectorsWired || !FStartSelector || !FEndSelector) return;
    FSelectorsWired = true;
    FStartSelector->OnTrack = [this](TObject*) { StartSelectorTracked(); };
    FEndSelector->OnTrack = [this](TObject*) { EndSelectorTracked(); };
    FStartSelector->OnChange = [this](TObject*) { SelectorChanged(); };
    FEndSelector->OnChange = [this](TObject*) { SelectorChanged(); };
}

bool TDocumentView::TrackSelector(TSelectionControl* Handle, QPointF Pt, QPointF& ViewPt)
{
    ViewPt = Pt;
    const int32_t old = int32_t(FInfo->eiIndex);
    const int32_t at = NearestCharIndexAt(int32_t(Pt.x()) + ScrollX(), int32_t(Pt.y()));
    // False means the handle is still over the same character, so the callers skip updating the
    // selection and telling the host.
    if (at == old) return false;
    FInfo->eiIndex = uint32_t(at);
    if (Fixed()) {
        if (Pt.x() > width() - HandleScrollMargin) FixColumnWidthScrollTo(ScrollX() + HandleScrollMargin);
        else if (Pt.x() < HandleScrollMargin) FixColumnWidthScrollTo(ScrollX() - HandleScrollMargin);
    } else if (!Paged()) {
        bool scrolled = true;
        if (Pt.y() > height() - HandleScrollMargin) SetOriginY(FViewPortOrg.y() + HandleScrollMargin);
        else if (Pt.y() < HandleScrollMargin) SetOriginY(FViewPortOrg.y() - HandleScrollMargin);
        else scrolled = false;
        // The content moved under the finger: the handle waits for the release.
        if (scrolled) Handle->SetDisableMoving(true);
    }
    return true;
}

void TDocumentView::StartSelectorTracked()
{
    const QPointF p = FStartSelector->Position();
    const QSizeF sz = FStartSelector->Size();
    QPointF at;
    uint32_t s = std::min(FInfo->eiSelStart, FInfo->eiSelEnd), e = std::max(FInfo->eiSelStart, FInfo->eiSelEnd);
    // The character is looked up just above the bottom centre of this handle, while the end handle
    // uses a point just below its top.
    if (!TrackSelector(FStartSelector, QPointF(p.x() + sz.width() / 2, p.y() + sz.height() - 2), at)) return;
    // The start can't pass the end and at least one character stays selected: with the end at 10,
    // a caret at 12 puts the start at 9.
    s = FInfo->eiIndex < e ? FInfo->eiIndex : (e > 0 ? e - 1 : 0);
    FInfo->eiSelStart = s;
    FInfo->eiSelEnd = e;
    SelectionChanged();
    DoDocSelect(int32_t(at.x()) + ScrollX(), int32_t(at.y()));
}

void TDocumentView::EndSelectorTracked()
{
    const QPointF p = FEndSelector->Position();
    const QSizeF sz = FEndSelector->Size();
    QPointF at;
    uint32_t s = std::min(FInfo->eiSelStart, FInfo->eiSelEnd), e = std::max(FInfo->eiSelStart, FInfo->eiSelEnd);
    if (!TrackSelector(FEndSelector, QPointF(p.x() + sz.width() / 2, p.y() + 5), at)) return;
    // The mirror case: with the start at 10, dragging back to 7 leaves the end at 11.
    e = FInfo->eiIndex > s ? FInfo->eiIndex : s + 1;
    FInfo->eiSelStart = s;
    FInfo->eiSelEnd = e;
    SelectionChanged();
    DoDocSelect(int32_t(at.x()) + ScrollX(), int32_t(at.y()));
}

void TDocumentView::SelectorChanged()
{
    UpdateSelectors(true);
    // The release lets both handles move again after TrackSelector held one during scrolling. They
    // are placed first, so they start from the right spot.
    FStartSelector->SetDisableMoving(false);
    FEndSelector->SetDisableMoving(false);
}

// A host feeding the pointer itself

void TDocumentView::ExternalMouseDown(float X, float Y)
{
    WireSelectors();
    FWillRaiseTappedEvent = true;
    FTapTimer->stop();
    FOldMousePos = QPointF(Whole(X), Whole(Y));
    FPressed = true;
    const int32_t x = int32_t(FOldMousePos.x()) + ScrollX(), y = int32_t(FOldMousePos.y());
    // The caret must be set before ClickLinkAt below, which reads it. Unlike MouseDown, objects
    // and links react on the press itself here, without waiting for a second tap.
    const int32_t p = CharIndexAtPoint(x, y);
    if (p < 0) FWillRaiseTappedEvent = false;
    else FInfo->eiIndex = uint32_t(p);
    IsLeftDown = true;
    if (FOptions.Has(TEditorOption::eoObjectClick) && ObjectMouseDownAt(x, y)) IsLeftDown = false;
    if (p >= 0 && ClickLinkAt(x, y)) IsLeftDown = false;
}

void TDocumentView::ExternalMouseMove(float X, float Y)
{
    const int32_t x = Whole(X), y = Whole(Y);
    if (!FPressed || !ColumnExistsAt(x)) return;
    // There is no threshold on this path: the first move already pans. A move from y 50 to y 40
    // scrolls down by 10.
    FPanning = true;
    if (Fixed()) FixColumnWidthScrollTo(ScrollX() + (int32_t(FOldMousePos.x()) - x));
    else SetOriginY(FViewPortOrg.y() + (int32_t(FOldMousePos.y()) - y));
    FOldMousePos = QPointF(x, y);
}

// Only the press state is cleaned up; no tap, page turn or fling follows from a host-fed release.
void TDocumentView::ExternalMouseUp(float X, float Y) { EndPress(Whole(X), Whole(Y)); }

void TDocumentView::ExternalDblClick(float X, float Y)
{
    const int32_t x = Whole(X) + ScrollX(), y = Whole(Y);
    if (ColumnExistsAt(x)) SelectWordAt(x, y);
}

void TDocumentView::TakeFocus()
{
    // A widget whose policy refuses focus is respected, since setFocus itself would still give it.
    if (focusPolicy() != Qt::NoFocus && !hasFocus()) setFocus();
}

void TDocumentView::CopySelection()
{
    if (FInfo->eiSelecting) CopyToClipboard(*FInfo);
}

void* TDocumentView::QueryObjectData(TObjectInfo* Info, uint32_t& DataSize)
{
    if (!OnQueryObjData || !Info) return nullptr;
    void* handle = nullptr;
    // The text sits in a fixed array that may be filled without a terminator, so the length is
    // bounded by the array's size.
    const QString text = QString::fromLatin1(Info->oiIDText, qsizetype(qstrnlen(Info->oiIDText, sizeof Info->oiIDText)));
    OnQueryObjData(this, text, Info->oiStyle, handle, DataSize);
    return handle;
}

// The platform's events

namespace {

TDocMouseButton ButtonOf(const QMouseEvent* E)
{
    switch (E->button()) {
    case Qt::RightButton: return TDocMouseButton::mbRight;
    case Qt::LeftButton: return TDocMouseButton::mbLeft;
    // Other buttons are all treated as the middle one, which MouseDown ignores.
    default: return TDocMouseButton::mbMiddle;
    }
}

} // namespace

void TDocumentView::mousePressEvent(QMouseEvent* Event)
{
    MouseDown(ButtonOf(Event), false, float(Event->position().x()), float(Event->position().y()));
}

void TDocumentView::mouseMoveEvent(QMouseEvent* Event)
{
    MouseMove(float(Event->position().x()), float(Event->position().y()));
}

void TDocumentView::mouseReleaseEvent(QMouseEvent* Event)
{
    // The flag is read and cleared in one go, so only the release that ends a double click is
    // marked as such.
    MouseUp(ButtonOf(Event), std::exchange(FDoubleClickPress, false), float(Event->position().x()),
            float(Event->position().y()));
}

void TDocumentView::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // The platform delivers the second press of a double click as this event.
    const float x = float(Event->position().x()), y = float(Event->position().y());
    // Set before the handlers run and kept until the release, so gesture events arriving in
    // between are turned away.
    FDoubleClickPress = true;
    MouseDown(ButtonOf(Event), true, x, y);
    if (Event->button() == Qt::LeftButton) DblClick(x, y);
}

void TDocumentView::wheelEvent(QWheelEvent* Event)
{
    if (MouseWheel(Event->angleDelta().y())) Event->accept();
    else Event->ignore();
}

void TDocumentView::keyPressEvent(QKeyEvent* Event)
{
    // Either modifier counts, so copying works with whichever key the platform uses for shortcuts.
    KeyDown(Event->key(), Event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    // The base class gets the key even after it was used here, and leaves the event ignored for
    // most keys, so a parent widget can react too.
    QWidget::keyPressEvent(Event);
}

} // namespace pimoli
