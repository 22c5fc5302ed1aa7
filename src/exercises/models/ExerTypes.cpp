// Answer cells: state, answer checks, painting and pointer routing.
#include "exercises/models/ExerTypes.h"

#include "exercises/models/DEXCtrls.h"
#include "exercises/models/EnglishAnswer.h"
#include "exercises/models/GenResources.h"
#include <QPainter>
#include <QPen>
#include <cmath>

namespace pimoli {

namespace {

// A rectangle of logical units in device pixels of Canvas.
QRectF DeviceRect(const TDibCanvas& Canvas, const QRectF& R)
{
    // The canvas origin is added in logical units before scaling: with scale 2 and an origin x of
    // 5, a left edge of 10 becomes (10 + 5) * 2 = 30, while a width of 30 becomes 60 without the
    // origin.
    const float s = Canvas.ScaleFactor();
    return QRectF((R.left() + Canvas.OriginX()) * s, (R.top() + Canvas.OriginY()) * s, R.width() * s,
                  R.height() * s);
}

bool MeetsCanvas(const TDibCanvas& Canvas, const QRectF& R)
{
    // QRectF::intersects is false for a rectangle without width or height and for rectangles that
    // only touch, so such a cell is skipped.
    return R.intersects(QRectF(0, 0, Canvas.Width(), Canvas.Height()));
}

// Saves the painter state and clips to a logical rectangle; restores on the way out.
class TClipScope {
public:
    // The painter may be null; the constructor and destructor then both do nothing, so callers
    // need no test of their own.
    TClipScope(TDibCanvas& Canvas, const QRectF& Clip) : FPainter(Canvas.Canvas())
    {
        if (!FPainter) return;
        FPainter->save();
        // Intersecting can only narrow a clip that is already set, so a cell cannot paint outside
        // an area chosen by its caller.
        FPainter->setClipRect(DeviceRect(Canvas, Clip), Qt::IntersectClip);
    }
    ~TClipScope()
    {
        if (FPainter) FPainter->restore();
    }
    // A copy would call restore a second time for a single save, so the scope cannot be copied.
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    QPainter* FPainter;
};

// Clears the top byte and keeps the three colour bytes: the default normal colour 0x02945000
// becomes 0x00945000.
TColor Opaque(TColor C) { return C & 0x00FFFFFF; }

} // namespace

// ---------------------------------------------------------------------------------------------
// The common cell (the text kinds' behaviour)

TExerciseCommonEdit::TExerciseCommonEdit(const QRectF& ARegion) : FRegion(ARegion) {}

// The status drives both colour and read-only state. exWrong leaves the read-only flag as it was,
// so a check that must lock the cell does that itself afterwards.
void TExerciseCommonEdit::SetStatus(TExerciseStatus Value)
{
    FStatus = Value;
    switch (Value) {
    case TExerciseStatus::exNormal:
        SetColor(FNormalColor);
        SetReadOnly(false);
        break;
    case TExerciseStatus::exAnswered:
        SetColor(FAnswerColor);
        SetReadOnly(true);
        break;
    case TExerciseStatus::exWrong: SetColor(FWrongColor); break;
    }
}

// Equal text ends here without touching the control or raising ContentChanged. A null and an empty
// QString compare equal, so clearing an empty cell has no effect. UpdateControlText is the way to
// push text regardless.
void TExerciseCommonEdit::SetText(const QString& Value)
{
    if (Value == FCurrentText) return;
    FCurrentText = Value;
    if (IDibCanvasControl* c = CanvasControl()) c->SetControlText(Value);
    ContentChanged();
}

void TExerciseCommonEdit::SetColor(TColor Value)
{
    if (Value == FCurrentColor) return;
    FCurrentColor = Value;
    ContentChanged();
}

// The answer may hold alternatives separated by backslashes, and one match is enough. With the
// alternatives colour and color, the text color fails on the first, matches the second and ends
// the loop.
bool TExerciseCommonEdit::CheckText()
{
    bool right;
    if (FCurrentText.isEmpty()) {
        // An empty cell is right only where no answer is expected.
        right = FAnswer.isEmpty();
    } else {
        right = false;
        // Splitting an empty string yields one empty piece; the guard keeps it from being
        // compared, so text in a cell without an answer is wrong.
        if (!FAnswer.isEmpty())
            for (const QString& alt : FAnswer.split(u'\\'))
                if (SameAnswerText(FCurrentText, alt)) {
                    right = true;
                    break;
                }
    }
    SetStatus(right ? TExerciseStatus::exNormal : TExerciseStatus::exWrong);
    // This has to follow SetStatus, because exNormal has just made a right cell editable again.
    SetReadOnly(true);
    return right;
}

// Reveals the answer and gives up the mark. A cell without an answer is left wholly unchanged:
// text, mark and status.
void TExerciseCommonEdit::AnswerText()
{
    if (FAnswer.isEmpty()) return;
    const qsizetype cut = FAnswer.indexOf(u'\\');
    // Only the first alternative is shown: of colour and color, the cell gets colour. Without a
    // separator indexOf returns -1 and the whole answer is used.
    SetText(cut > 0 ? FAnswer.left(cut) : FAnswer);
    FMark = 0;
    SetStatus(TExerciseStatus::exAnswered);
}

// Returns the cell to normal colour, editable and empty, and gives back the mark that AnswerText
// took.
void TExerciseCommonEdit::ResetText()
{
    SetStatus(TExerciseStatus::exNormal);
    SetText(QString());
    FMark = 1;
}

void TExerciseCommonEdit::DoAnswer() { AnswerText(); }
bool TExerciseCommonEdit::Check() { return CheckText(); }
void TExerciseCommonEdit::Reset() { ResetText(); }

void TExerciseCommonEdit::DrawContent(TDibCanvas& Canvas, QPointF AOrigin)
{
    // While a control is attached the cell paints no text, so the text is not drawn twice.
    if (FControl || FCurrentText.isEmpty()) return;
    // Content coordinates become view coordinates: a region top of 500 with an origin y of 450 is
    // painted at 50.
    QRectF rt = FRegion.translated(-AOrigin);
    if (!MeetsCanvas(Canvas, rt)) return;
    Canvas.SetTextColor(Opaque(FCurrentColor));
    if (FUseFormatText) {
        rt.adjust(4, 1, -4, -1);
        TClipScope clip(Canvas, rt);
        Canvas.DrawFormatText(rt, FCurrentText, {dtoLeft}, nullptr);
        // Formatted text records the width of the inset rectangle, not that of the text: a region
        // 100 wide gives 92, which is below the region width and so does not count as overflowing.
        FTextWidth = float(rt.width());
        return;
    }
    float x = float(rt.left());
    // Centring splits the free space: text 40 wide in a region of 100 starts 30 from the left.
    // Trailing text wider than the region starts left of it, and the clip cuts off its beginning.
    if (FAlign == TTextAlign::Center)
        x = float(rt.left() + (rt.width() - Canvas.TextWidth(FCurrentText)) / 2);
    else if (FAlign == TTextAlign::Trailing)
        x = float(rt.right()) - Canvas.TextWidth(FCurrentText);
    TClipScope clip(Canvas, rt);
    // The width from this paint is what TExerciseEdit::NeedScrolling compares with the region
    // later, so hit testing of a read-only cell depends on its last paint.
    FTextWidth = Canvas.TextOut(x, float(rt.top()) + 1, FCurrentText);
}

bool TExerciseCommonEdit::HitTest(float X, float Y) const
{
    // A read-only cell takes no pointer input unless its text overflows; then it can still be
    // tapped, so that a control can show the hidden rest.
    if (FReadOnly && !NeedScrolling()) return false;
    // QRectF::contains counts the edges as inside, so two cells sharing an edge both accept a
    // point on it, and the order in the list decides.
    return FRegion.contains(QPointF(X, Y));
}

// Only claims the press. The control is opened by the list on release, not here.
bool TExerciseCommonEdit::MouseDown(Qt::KeyboardModifiers, float X, float Y) { return HitTest(X, Y); }
bool TExerciseCommonEdit::MouseMove(Qt::KeyboardModifiers, float, float) { return false; }
bool TExerciseCommonEdit::MouseUp(Qt::KeyboardModifiers, float X, float Y) { return HitTest(X, Y); }

// A read-only cell's field only shows its text, and a single-line field keeps no more than fits
// its width: the cell keeps its own text, so a revealed or checked answer stays whole.
void TExerciseCommonEdit::ControlDestroying(IDibCanvasControl* AControl)
{
    if (AControl && !FReadOnly) FCurrentText = AControl->ControlText();
}

void TExerciseCommonEdit::DestroyControl()
{
    // Only fetches the text and neither deletes nor detaches the control, so it has to run while
    // the control is alive.
    if (IDibCanvasControl* c = CanvasControl(); c && !FReadOnly) FCurrentText = c->ControlText();
}

void TExerciseCommonEdit::UpdateControlText()
{
    if (IDibCanvasControl* c = CanvasControl()) c->SetControlText(FCurrentText);
}

void TExerciseCommonEdit::Repaint()
{
    if (OnRepaint) OnRepaint(this);
}

// ---------------------------------------------------------------------------------------------
// Single-line and multi-line text

TExerciseEdit::TExerciseEdit(const QRectF& ARegion) : TExerciseCommonEdit(ARegion) { FStyle = 1; }

void TExerciseEdit::DrawContent(TDibCanvas& Canvas, QPointF AOrigin)
{
    // The base painting does not look at visibility, so the test stands before both the dotted
    // line and the text.
    if (!FVisible) return;
    const float s = Canvas.ScaleFactor();
    // The line is painted whether or not the cell has text or a control, since those tests come
    // later.
    if (FDrawDots) {
        if (QPainter* p = Canvas.Canvas()) {
            // The start is rounded to a whole device pixel; the length is not rounded.
            const double x0 = std::nearbyint((FRegion.left() - AOrigin.x()) * s);
            const double y = (FRegion.top() - AOrigin.y()) * s + Canvas.Baseline() + 3 * s;
            QPen pen{QColor::fromRgba(ColorToAlphaColor(FDotColor))};
            pen.setStyle(Qt::DotLine);
            pen.setWidthF(s);
            p->save();
            p->setOpacity(0.5);
            p->setPen(pen);
            p->drawLine(QPointF(x0, y), QPointF(x0 + FRegion.width() * s, y));
            p->restore();
        }
    }
    if (!FOneChar) {
        TExerciseCommonEdit::DrawContent(Canvas, AOrigin);
        return;
    }
    // One-character cells report no width, so NeedScrolling stays false and a read-only one cannot
    // be tapped.
    FTextWidth = 0;
    const QRectF rt = FRegion.translated(-AOrigin);
    if (FControl || FCurrentText.isEmpty() || !MeetsCanvas(Canvas, rt)) return;
    Canvas.SetTextColor(Opaque(FCurrentColor));
    // Only the first UTF-16 unit is painted, although FCurrentText may hold more.
    Canvas.DrawText(rt, FCurrentText.left(1), {dtoCenter, dtoVCenter});
}

TExerciseMultilineEdit::TExerciseMultilineEdit(const QRectF& ARegion) : TExerciseCommonEdit(ARegion)
{
    FStyle = 2;
}

// This kind records no text width and keeps the base NeedScrolling, so once read-only it takes no
// pointer input even when its text is cut by the clip.
void TExerciseMultilineEdit::DrawContent(TDibCanvas& Canvas, QPointF AOrigin)
{
    if (FControl) return;
    const QRectF rt = FRegion.translated(-AOrigin);
    TClipScope clip(Canvas, rt);
    Canvas.SetTextColor(Opaque(FCurrentColor));
    DrawWrappedText(Canvas, BoundedRect(rt), 0, FLineHeightPts, FCurrentText, FAlign);
}

// ---------------------------------------------------------------------------------------------
// Check and option boxes

TExerciseCheck::TExerciseCheck(const QRectF& ARegion) : TExerciseCommonEdit(ARegion)
{
    FStyle = 3;
    FAnswer = QStringLiteral("0");
    // The box handles taps itself in MouseDown; without this flag the list would make it current
    // on release and ask for a control.
    FRequireControl = false;
}

int TExerciseCheck::ExpectedValue() const
{
    // Spaces around the number are accepted, so " 2 " gives 2; an empty or non-numeric answer
    // counts as 0.
    bool ok = false;
    const int v = FAnswer.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The repair box shows only for value 2. Value 1 also empties it, while 0 hides it with its text
// kept.
void TExerciseCheck::UpdateRepairBox()
{
    if (!RepairBox) return;
    RepairBox->SetVisible(FCheck == 2);
    if (FCheck == 1) RepairBox->SetText(QString());
}

bool TExerciseCheck::MouseDown(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const bool hit = TExerciseCommonEdit::MouseDown(Shift, X, Y);
    if (FReadOnly || !hit) return hit;
    if (FMode == TExerciseCheckMode::cmOption) {
        // The list clears the other boxes of the group through this event. The clicked box is left
        // out there and is ticked on the next line.
        if (OnClick) OnClick(this);
        FCheck = 1;
    } else if (FMode == TExerciseCheckMode::cmThreeState) {
        // Taps cycle 0, 1, 2 and back to 0.
        FCheck = uint8_t((FCheck + 1) % 3);
    } else {
        // The first tap takes 0 to 1, later ones alternate between 2 and 1; a tap cannot return
        // the box to 0, which Reset does.
        FCheck = FCheck == 1 ? 2 : 1;
    }
    UpdateRepairBox();
    Repaint();
    return hit;
}

bool TExerciseCheck::Check()
{
    const int expected = ExpectedValue();
    bool right = false;
    switch (FMode) {
    // An expected value of 0, also from an unreadable answer, makes a normal box wrong whatever it
    // holds.
    case TExerciseCheckMode::cmNormal: right = expected > 0 && FCheck == expected; break;
    // An option expecting 2 is right as long as it is not ticked, so an untouched 0 counts as well
    // as 2.
    case TExerciseCheckMode::cmOption: right = (expected == 2 && FCheck != 1) || (expected == 1 && FCheck == 1); break;
    case TExerciseCheckMode::cmThreeState: right = FCheck == expected; break;
    }
    // Every kind ends read-only, also when the normal status of a right box made it editable.
    SetStatus(right ? TExerciseStatus::exNormal : TExerciseStatus::exWrong);
    SetReadOnly(true);
    return right;
}

void TExerciseCheck::DoAnswer()
{
    // Clamping comes before the narrowing to eight bits: 300 becomes 255, where a bare cast would
    // wrap to 44, and -1 becomes 0.
    FCheck = uint8_t(std::clamp(ExpectedValue(), 0, 255));
    SetStatus(TExerciseStatus::exAnswered);
    SetReadOnly(true);
    FMark = 0;
    // Runs after FCheck is set, so revealing a 2 shows the repair box and revealing a 1 empties
    // and hides it.
    UpdateRepairBox();
}

void TExerciseCheck::Reset()
{
    SetStatus(TExerciseStatus::exNormal);
    FCheck = 0;
    FMark = 1;
    SetReadOnly(false);
    if (RepairBox) RepairBox->SetVisible(false);
}

void TExerciseCheck::DrawContent(TDibCanvas& Canvas, QPointF AOrigin)
{
    QPainter* p = Canvas.Canvas();
    if (!FCheckBitmap || FCheckBitmap->IsEmpty() || !p) return;
    const float s = Canvas.ScaleFactor();
    const QRectF rt = DeviceRect(Canvas, FRegion.translated(-AOrigin));
    double w = FCheckBitmap->Width(), h = FCheckBitmap->Height();
    // A bitmap taller than the region is shrunk in proportion, in logical units before scaling: 40
    // by 40 in a region 30 high becomes 30 by 30. Smaller bitmaps are not enlarged.
    if (h > FRegion.height() && h > 0) {
        w = w * FRegion.height() / h;
        h = FRegion.height();
    }
    w *= s;
    h *= s;
    const QRectF box(rt.left() + (rt.width() - w) / 2, rt.top() + (rt.height() - h) / 2, w, h);
    const bool option = FMode == TExerciseCheckMode::cmOption;
    // An option holding 2 is painted with frame 0, the same as an unset one.
    const int frame = option && FCheck == 2 ? 0 : FCheck;
    FCheckBitmap->DrawInRect(*p, box, 100, frame, 1, 1);
    // The wrong mark is laid over the value's frame, so the pupil's choice is painted too. It is
    // frame 2 for options and frame 3 for the other modes.
    if (FStatus == TExerciseStatus::exWrong) FCheckBitmap->DrawInRect(*p, box, 100, option ? 2 : 3, 1, 1);
}

// ---------------------------------------------------------------------------------------------
// Choice lists

TExerciseList::TExerciseList(const QRectF& ARegion) : TExerciseCommonEdit(ARegion)
{
    FStyle = 5;
    FAnswer = QStringLiteral("0");
    FUseFormatText = true;
}

// Items are separated by backslashes, and the first one that starts with a backquote becomes the
// answer, without that sign. The pieces red, marked green and blue give three items and the answer
// green. Items are appended to those already present, and empty pieces are dropped.
void TExerciseList::SetItemText(const QString& Value)
{
    bool answerTaken = false;
    for (QString piece : Value.split(u'\\', Qt::SkipEmptyParts)) {
        if (!answerTaken && piece.startsWith(u'`')) {
            piece.remove(0, 1);
            FAnswer = piece;
            answerTaken = true;
        }
        FItems.append(piece);
    }
}

bool TExerciseList::Check()
{
    // The comparison is exact: no alternatives and no SameAnswerText, unlike the text cells.
    const bool right = FCurrentText == FAnswer;
    SetStatus(right ? TExerciseStatus::exNormal : TExerciseStatus::exWrong);
    SetReadOnly(true);
    return right;
}

void TExerciseList::DoAnswer()
{
    if (FAnswer.isEmpty()) return;
    // The answer is shown whole, without the cut at a backslash that AnswerText makes.
    SetText(FAnswer);
    FMark = 0;
    SetStatus(TExerciseStatus::exAnswered);
}

void TExerciseList::DrawContent(TDibCanvas& Canvas, QPointF AOrigin)
{
    // The text goes first, so the image at the right edge covers text that reaches under it.
    TExerciseCommonEdit::DrawContent(Canvas, AOrigin);
    TDEXImage* combo = GeneralResources()->dexCombo;
    QPainter* p = Canvas.Canvas();
    if (FControl || !combo || combo->IsEmpty() || !p) return;
    // The image is aligned right and centred vertically: with a region right of 200, a width of 20
    // and no scrolling, it starts at 180.
    const double left = FRegion.right() - combo->Width() - AOrigin.x();
    const double top = FRegion.top() + (FRegion.height() - combo->Height()) / 2 - AOrigin.y();
    const QRectF rt = DeviceRect(Canvas, QRectF(left, top, combo->Width(), combo->Height()));
    combo->DrawInRect(*p, rt, 100, 0, 1, 1);
}

// ---------------------------------------------------------------------------------------------
// The cell list

TExerciseEditList::~TExerciseEditList()
{
    FCurrentItem = nullptr;
    FMouseDownItem = nullptr;
    FList.clear();
}

// Takes ownership. The returned pointer stays valid until Clear or the list's destruction, because
// growing the vector moves only the unique_ptr objects. Handlers already set on the cell are
// replaced.
TExerciseCommonEdit* TExerciseEditList::Add(std::unique_ptr<TExerciseCommonEdit> Item)
{
    if (!Item) return nullptr;
    Item->OnClick = [this](TObject* Sender) { ItemClick(Sender); };
    Item->OnRepaint = [this](TObject* Sender) { ItemRepaint(Sender); };
    FList.push_back(std::move(Item));
    return FList.back().get();
}

void TExerciseEditList::Clear()
{
    // The event is raised while the cells still exist, and for every one, including those without
    // a control.
    if (OnDeleteControl)
        for (const auto& item : FList) OnDeleteControl(this, item.get());
    FCurrentItem = nullptr;
    FMouseDownItem = nullptr;
    FMouseDowned = false;
    FList.clear();
}

TExerciseCommonEdit* TExerciseEditList::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

void TExerciseEditList::DrawContent(TDibCanvas& Canvas, QPointF AOrigin)
{
    // Insertion order is also the painting order, so a later cell covers an earlier one.
    for (const auto& item : FList) item->DrawContent(Canvas, AOrigin);
}

// Moves the single live control from one cell to another. The old text is saved first, then the
// host removes the control, and only then is the cell's pointer dropped.
void TExerciseEditList::SetCurrent(TExerciseCommonEdit* Value)
{
    if (Value == FCurrentItem) return;
    if (TExerciseCommonEdit* old = FCurrentItem) {
        old->DestroyControl();
        if (OnDeleteControl) OnDeleteControl(this, old);
        old->SetControl(nullptr); // the host has destroyed it
    }
    FCurrentItem = Value;
    // A read-only single-line cell also gets a control; HitTest lets it through only when its text
    // overflows.
    if (Value && (!Value->ReadOnly() || Value->Style() == 1) && OnCreateControl) {
        OnCreateControl(this, Value);
        // Works only if the handler has attached the new control with SetControl; otherwise there
        // is nothing to fill.
        Value->UpdateControlText();
    }
}

bool TExerciseEditList::MouseDown(Qt::KeyboardModifiers Shift, float X, float Y)
{
    // Any press, even one that hits no cell, ends the current editing and stores its text before
    // hit testing starts.
    SetCurrent(nullptr);
    FMouseDownItem = nullptr;
    FMouseDowned = false;
    for (const auto& item : FList)
        if (item->Visible() && item->MouseDown(Shift, X, Y)) {
            FMouseDownItem = item.get();
            FMouseDowned = true;
            return true;
        }
    return false;
}

bool TExerciseEditList::MouseMove(Qt::KeyboardModifiers Shift, float X, float Y)
{
    for (const auto& item : FList)
        if (item->Visible() && item->MouseMove(Shift, X, Y)) return true;
    return false;
}

bool TExerciseEditList::MouseUp(Qt::KeyboardModifiers Shift, float X, float Y)
{
    if (!FMouseDowned) return false;
    for (const auto& item : FList)
        if (item->Visible() && item->MouseUp(Shift, X, Y)) {
            // A cell becomes current only if press and release hit the same one. A release on
            // another cell is still reported as handled.
            if (item.get() == FMouseDownItem && item->RequireControl()) SetCurrent(item.get());
            return true;
        }
    SetCurrent(nullptr);
    return false;
}

bool TExerciseEditList::DoHint()
{
    if (!FCurrentItem) return false;
    FCurrentItem->DoAnswer();
    // DoAnswer must come first: it makes the cell read-only, so closing the control does not
    // overwrite the revealed answer with the control's text. A text cell without an answer stays
    // editable and keeps what was typed.
    SetCurrent(nullptr);
    return true;
}

void TExerciseEditList::ItemClick(TObject* Sender)
{
    auto* box = dynamic_cast<TExerciseCheck*>(Sender);
    if (!box) return;
    for (const auto& item : FList)
        if (item.get() != box && item->Style() == 3)
            if (auto* other = dynamic_cast<TExerciseCheck*>(item.get()); other && other->GroupID() == box->GroupID())
                other->SetCheckValue(0);
}

void TExerciseEditList::ItemRepaint(TObject*)
{
    // The list passes itself as the sender, not the cell that asked.
    if (OnRepaint) OnRepaint(this);
}

} // namespace pimoli
