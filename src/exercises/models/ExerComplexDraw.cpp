// The complex page's painting and pointer input (view coordinates in, page coordinates inside).
#include "exercises/models/ExerComplex.h"

#include "core/XQDibObj.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerList.h"
#include "exercises/models/ExerQAs.h"
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace pimoli {

namespace {

// Paints the page and turns presses, moves and releases into actions on its items. Pointer
// positions arrive relative to the view and get FOrigin.y added to become page points; painting
// subtracts it again. DrawControl lays down highlights, then the picture, the items and the
// connector dots. MouseDown on a connector starts a drag, MouseMove stretches its line and MouseUp
// joins the two ends; they share CurrentConnect, StartPoint, EndPoint and FIsLeftDown, which the
// painting also reads.
constexpr TColor Red = 0x000000FF;
constexpr TColor Green = 0x0000FF00;
constexpr TColor White = 0x00FFFFFF;
constexpr TColor Black = 0x00000000;

QColor CanvasColor(TColor C, float AOpacity)
{
    QColor c = QColor::fromRgba(ColorToAlphaColor(C & 0x00FFFFFF));
    c.setAlphaF(std::clamp(AOpacity, 0.0f, 1.0f));
    return c;
}

// A page point in device pixels of the canvas (page y less the origin).
QPointF Device(const TDibCanvas& C, QPointF P, double OriginY)
{
    // With scale 2, page y 500, a page origin of 300 and no canvas offset, the result is (500 -
    // 300) * 2 = 400.
    const double s = C.ScaleFactor();
    return QPointF((P.x() + C.OriginX()) * s, (P.y() - OriginY + C.OriginY()) * s);
}

QRectF Device(const TDibCanvas& C, const QRectF& R, double OriginY)
{
    return QRectF(Device(C, R.topLeft(), OriginY), R.size() * C.ScaleFactor());
}

// Expects points that already have the page origin taken off. Only the scale is applied here, to
// the pen as well, so a line stays one unit thick whatever the zoom.
void Line(QPainter& P, const TDibCanvas& C, QPointF A, QPointF B, TColor AColor, float AOpacity)
{
    QPen pen(CanvasColor(AColor, AOpacity));
    pen.setWidthF(C.ScaleFactor());
    P.setPen(pen);
    P.drawLine(A * C.ScaleFactor(), B * C.ScaleFactor());
}

} // namespace

void TExerComplexModel::FillPageRect(TDibCanvas& ACanvas, const QRectF& Rt, TColor AColor, float AOpacity)
{
    if (QPainter* p = ACanvas.Canvas()) p->fillRect(Device(ACanvas, Rt, FOrigin.y()), CanvasColor(AColor, AOpacity));
}

void TExerComplexModel::DrawPicture(TDibCanvas& ACanvas)
{
    QPainter* p = ACanvas.Canvas();
    if (!p || !FPicture || FPicture->IsEmpty()) return;
    const double s = ACanvas.ScaleFactor(), ps = FPictureScale;
    // FPictureScale is picture pixels per page unit: 1600 pixels at scale 2 cover 800 units, and a
    // canvas 600 wide then shows 1200 of those pixels.
    const double w = std::min<double>(ACanvas.Width(), FPicture->Width() / ps);
    const double h = std::min<double>(ACanvas.Height(), FPicture->Height() / ps);
    if (w <= 0 || h <= 0) return;
    FPicture->Draw(*p, QRectF(0, FOrigin.y() * ps, w * ps, h * ps), QRectF(0, 0, w * s, h * s), 1);
}

// Three strokes: a light edge above, a dark one below and the colour between them.
void TExerComplexModel::DrawConnectLine(TDibCanvas& ACanvas, QPointF P, QPointF Q, TColor AColor)
{
    QPainter* p = ACanvas.Canvas();
    if (!p) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF a(P.x(), P.y() - FOrigin.y()), b(Q.x(), Q.y() - FOrigin.y());
    // On a level line the strokes lie side by side, one unit apart. On a steep one they overlap,
    // so the colour goes last to stay on top.
    Line(*p, ACanvas, a - QPointF(0, 0.5), b - QPointF(0, 0.5), White, 0.5f);
    Line(*p, ACanvas, a + QPointF(0, 1.5), b + QPointF(0, 1.5), Black, 0.5f);
    Line(*p, ACanvas, a + QPointF(0, 0.5), b + QPointF(0, 0.5), AColor, 1);
    p->restore();
}

void TExerComplexModel::DrawUnderline(TDibCanvas& ACanvas, const TExerComplexItem& Item)
{
    QPainter* p = ACanvas.Canvas();
    if (!p) return;
    const TComplexRect& r = Item.frRegion;
    if (Item.frData == 1) {
        p->save();
        // Half a unit up keeps the one-unit stroke inside the region: Bottom 100 gives a centre of
        // 99.5.
        const double y = r.Bottom - 0.5 - FOrigin.y();
        Line(*p, ACanvas, QPointF(r.Left, y), QPointF(r.Right, y), Red, 1);
        p->restore();
    }
    // A non-empty text means the region ought to be underlined. Once done, a missing mark and a
    // needless one are both tinted red.
    const bool wanted = !Item.frText.isEmpty();
    if (FState == TExerciseState::esDone && (Item.frData == 1) != wanted)
        FillPageRect(ACanvas, QRectF(r.Left, r.Top, r.Width(), r.Height() - 2.0), Red, 0.3f);
}

void TExerComplexModel::DrawConnectDots(TDibCanvas& ACanvas)
{
    QPainter* p = ACanvas.Canvas();
    if (!p || !BitmapConnect || BitmapConnect->IsEmpty()) return;
    for (const auto& it : ItemList) {
        if (!it->IsConnector()) continue;
        const TComplexRect& r = it->frRegion;
        double a = 1;
        // Shrinks the dot to fit a low item: a region 20 high with a ConnectRegion 40 high gives
        // 0.5, so a bitmap of height 32 is drawn 16 high.
        if (it->ConnectRegion.height() > r.Height() && it->ConnectRegion.height() > 0)
            a = r.Height() / it->ConnectRegion.height();
        const double w = a * BitmapConnect->Width(), h = a * BitmapConnect->Height();
        const QPointF at(it->ConnectRegion.left(), r.Top + (r.Height() - h) / 2);
        // MouseUp stores a link on the left connector only, so a right one has no partner to test
        // and uses frame 1 throughout.
        const int frame = it->CurrentConnect || it->frStyle == TExerComplexItemType::diRightConnect ? 1 : 0;
        BitmapConnect->DrawInRect(*p, Device(ACanvas, QRectF(at, QSizeF(w, h)), FOrigin.y()), 100, frame, 1, 1);
    }
}

void TExerComplexModel::DrawControl(TDibCanvas& ACanvas)
{
    // Regions with the same text light up together, so one target may be made of several
    // rectangles.
    if (FCurrentItem && FCurrentItem->frStyle == TExerComplexItemType::diTrack && (Options & dmHighlight))
        for (const auto& it : ItemList)
            if (it->frStyle == TExerComplexItemType::diTrack && it->frText == FCurrentItem->frText)
                FillPageRect(ACanvas, it->frRegion.ToRectF(), HighlightColor, 0.5f);
    if (CurrentConnect) {
        FillPageRect(ACanvas, CurrentConnect->frRegion.ToRectF(), HighlightColor, 0.3f);
        if (CurrentConnect->CurrentConnect)
            FillPageRect(ACanvas, CurrentConnect->CurrentConnect->frRegion.ToRectF(), HighlightColor, 0.3f);
    }
    DrawPicture(ACanvas);
    if (CurrentConnect && FIsLeftDown) DrawConnectLine(ACanvas, StartPoint, EndPoint, ConnectLineColor);

    ACanvas.SetUseDibFont(FUseDibFont);
    ACanvas.SetFont(FFont);
    for (const auto& it : ItemList) {
        if (it->frEditor) {
            // Cells paint themselves and skip the switch below; FRaiseEdit shifts the origin for
            // them alone.
            it->frEditor->DrawContent(ACanvas, QPointF(FOrigin.x(), FOrigin.y() + FRaiseEdit));
            continue;
        }
        switch (it->frStyle) {
        case TExerComplexItemType::diUnderline: DrawUnderline(ACanvas, *it); break;
        case TExerComplexItemType::diArranger:
            if (auto* list = dynamic_cast<TKQZListModel*>(it->frModel.get()))
                if (QPainter* p = ACanvas.Canvas())
                    list->PaintContent(*p, QPointF(it->frRegion.Left, it->frRegion.Top - FOrigin.y()), 1,
                                       ACanvas.ScaleFactor());
            break;
        case TExerComplexItemType::diQA:
            if (it->frModel && it->frModel->DibCanvas()) {
                if (QPainter* p = ACanvas.Canvas()) {
                    const TComplexRect& r = it->frRegion;
                    const QRectF d = Device(ACanvas, r.ToRectF(), FOrigin.y());
                    it->frModel->DibCanvas()->DrawStretchOn(*p, float(d.left()), float(d.top()), float(d.width()),
                                                            float(d.height()), 1);
                }
            }
            break;
        case TExerComplexItemType::diLeftConnect:
            // Only the left side draws, so a joined pair gets one line.
            if (TExerComplexItem* partner = it->CurrentConnect) {
                // Two ends belong together when their texts are equal. In esDone a left "3" joined
                // to a right "5" turns red; in esAnswered lines are green without a comparison.
                TColor c = ConnectLineColor;
                if (FState == TExerciseState::esAnswered)
                    c = Green;
                else if (FState == TExerciseState::esDone && partner->frText != it->frText)
                    c = Red;
                DrawConnectLine(ACanvas, it->ConnectRegion.center(), partner->ConnectRegion.center(), c);
            }
            break;
        default: break;
        }
    }
    // Comes after the lines, whose ends run to the middle of the connect regions, so the dots
    // cover them.
    DrawConnectDots(ACanvas);
    if (OnDrawContent) OnDrawContent(this);
}

// ---------------------------------------------------------------------------------------------
// Pointer input

bool TExerComplexModel::MouseDown(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const float py = Y + float(FOrigin.y());
    TExerComplexItem* item = FindItemAt(X, py);
    bool result = false;
    // Cells get the press first, but only while the exercise is being done; in other states it
    // goes straight to the items.
    if (FState == TExerciseState::esDoing && FChildren->MouseDown(Shift, X, py)) {
        result = true;
    } else {
        if (item) {
            switch (item->frStyle) {
            case TExerComplexItemType::diUnderline:
                item->frData = item->frData == 1 ? 0 : 1;
                DoRefresh();
                break;
            case TExerComplexItemType::diLeftConnect:
            case TExerComplexItemType::diRightConnect:
                StartPoint = EndPoint = item->ConnectRegion.center();
                FIsLeftDown = true;
                CurrentConnect = item;
                // The drag flag is set whatever the state, but the press is reported as taken only
                // in esDoing; MouseMove and MouseUp check the state again.
                result = FState == TExerciseState::esDoing;
                break;
            case TExerComplexItemType::diArranger:
                if (auto* list = dynamic_cast<TKQZListModel*>(item->frModel.get()))
                    list->SetItemIndex(list->GetItemAt(float(std::nearbyint(X - item->frRegion.Left)),
                                                       float(std::nearbyint(py - item->frRegion.Top))));
                break;
            case TExerComplexItemType::diQA:
                if (auto* qa = dynamic_cast<TQAExerciseModel*>(item->frModel.get()))
                    qa->MouseDown(X - float(item->frRegion.Left), py - float(item->frRegion.Top), Shift);
                break;
            default: break;
            }
        }
        // MouseUp compares against this, so a tracking region fires only when pressed and released
        // on the same item.
        FMouseDownItem = item;
    }
    SetCurrentItem(item);
    return result;
}

uint8_t TExerComplexModel::MouseMove(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const float py = Y + float(FOrigin.y());
    if (FChildren->MouseMove(Shift, X, py)) return 0;
    if (ItemList.empty()) return 0;
    TExerComplexItem* item = FindItemAt(X, py);
    // With tracking off, empty space and tracking regions leave the current item unchanged.
    if (!EnableTracking && (!item || item->frStyle == TExerComplexItemType::diTrack)) return 0;
    uint8_t kind = 0;
    if (item && FState == TExerciseState::esDoing) {
        switch (item->frStyle) {
        case TExerComplexItemType::diEdit:
        case TExerComplexItemType::diMulti: kind = 3; break;
        case TExerComplexItemType::diList:
        case TExerComplexItemType::diArranger:
        case TExerComplexItemType::diQA: kind = 2; break;
        case TExerComplexItemType::diSpace: kind = 0; break;
        default: kind = 1; break;
        }
    }
    SetCurrentItem(item);
    if (FState == TExerciseState::esDoing && CurrentConnect && FIsLeftDown) {
        // Dragging past the bottom or top edge asks for a scroll of 16 on each move.
        if (Y > Height())
            ChangeOrigin(16);
        else if (Y < 0)
            ChangeOrigin(-16);
        // Uses FOrigin afresh, not py, as ChangeOrigin may have moved it: with Y 610 and the
        // origin going from 100 to 116, the end is 726, not 710.
        EndPoint = QPointF(X, Y + FOrigin.y());
        DoRefresh();
    }
    return kind;
}

bool TExerComplexModel::MouseUp(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const float py = Y + float(FOrigin.y());
    if (FChildren->MouseUp(Shift, X, py)) return true;
    TExerComplexItem* item = FindItemAt(X, py);
    if (item && item->frStyle == TExerComplexItemType::diTrack) {
        if (EnableTracking && item == FMouseDownItem && OnHottrack) {
            // The handler runs the user macro, which may load another page and free the item: it
            // gets copies (see core/ScriptPin.h).
            const TComplexRect region = item->frRegion;
            const QString text = item->frText;
            OnHottrack(this, region, text);
        }
    } else if (FState == TExerciseState::esDoing && item && CurrentConnect && FIsLeftDown) {
        // A drag may begin at either side; the link lands on the left connector both ways. Two
        // connectors of the same side change nothing, and a new link replaces that connector's
        // earlier one.
        const auto from = CurrentConnect->frStyle;
        if (from == TExerComplexItemType::diLeftConnect && item->frStyle == TExerComplexItemType::diRightConnect)
            CurrentConnect->CurrentConnect = item;
        else if (from == TExerComplexItemType::diRightConnect && item->frStyle == TExerComplexItemType::diLeftConnect)
            item->CurrentConnect = CurrentConnect;
    }
    // CurrentConnect is kept for the highlight; this flag alone ends the drag.
    FIsLeftDown = false;
    DoRefresh();
    return false;
}

void TExerComplexModel::DoTapped(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const float py = Y + float(FOrigin.y());
    TExerComplexItem* item = FindItemAt(X, py);
    // Arrangers alone react to a tap, in any exercise state, since the page does not test FState
    // here.
    if (!item || item->frStyle != TExerComplexItemType::diArranger) return;
    if (auto* list = dynamic_cast<TKQZListModel*>(item->frModel.get()))
        list->DoTapped(Shift, X - float(item->frRegion.Left), py - float(item->frRegion.Top));
}

} // namespace pimoli
