// The put-in-order exercise.
#include "exercises/models/ExerArranger.h"

#include "core/PictureLimit.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/GenResources.h"

#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Keeps a list of items whose Data holds a 1-based target position, and lets the user reorder them
// by taps. Loading text fills the items and targets and may shuffle them. During the exercise a
// first tap selects a row, a second on the same row picks it up, and the next tap places it.
// FCurrentDrag and FArranging carry that arrangement between taps, so the commands that score,
// solve, hint or restart end it before touching the order or the state.
QStringList SplitLines(const QString& Text)
{
    // CRLF comes first in the pattern so that it counts as one break; empty lines are kept, which
    // matters for the position of target entries.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return Text.split(breaks);
}

// Spaces, CR and LF at the end go; other blanks stay.
QString TrimDataEnd(const QString& Text)
{
    qsizetype n = Text.size();
    while (n > 0 && (Text[n - 1] == u' ' || Text[n - 1] == u'\r' || Text[n - 1] == u'\n')) --n;
    return Text.left(n);
}

} // namespace

// Seeding from the global generator gives each model its own shuffle sequence.
TExerciseArrangerModel::TExerciseArrangerModel(const QRectF& ARegion)
    : TKQZListModel(ARegion), FRandom(QRandomGenerator::global()->generate())
{
}

void TExerciseArrangerModel::SetTextColors(TColor Normal, TColor Answer, TColor Wrong)
{
    FNormalColor = Normal;
    FAnswerColor = Answer;
    FWrongColor = Wrong;
}

// ---- data ----

void TExerciseArrangerModel::SetDataBuffer(const QString& AText)
{
    const QString text = TrimDataEnd(AText);
    // Text of nothing but spaces and line breaks leaves the current items untouched.
    if (text.isEmpty()) return;
    QString items = text, targets;
    bool hasTargets = false;
    if (const qsizetype cut = text.indexOf(u'\\'); cut >= 0) {
        hasTargets = true;
        items = text.left(cut);
        targets = text.mid(cut + 1);
        // A line break right after the backslash would otherwise become an empty first entry and
        // shift every target by one item.
        if (targets.startsWith(QStringLiteral("\r\n"))) targets.remove(0, 2);
    }
    SetEnableUpdated(false);
    for (const QString& line : SplitLines(items))
        if (!line.isEmpty()) AddItem(line, true);
    if (hasTargets) {
        // Entries pair with items by position, so an empty one still uses up its item: "2,,1"
        // gives the first item 2 and the third 1, and sets nothing on the second.
        const QStringList entries = SplitLines(targets.replace(u',', u'\n'));
        for (qsizetype k = 0; k < entries.size() && k < Count(); ++k) {
            bool ok = false;
            int b = entries[k].trimmed().toInt(&ok);
            if (!ok) b = -1;
            if (b >= 1 && b <= Count()) FList[size_t(k)]->Data = b;
        }
    } else {
        // Without a backslash the written order is itself the solution.
        for (int32_t k = 0; k < Count(); ++k) FList[size_t(k)]->Data = k + 1;
    }
    // Must follow the target assignment, which relies on the items still standing in written
    // order.
    if (FAutoShuffle) Shuffle();
    SetEnableUpdated(true);
}

// NewIndex is the position after removal, so the item ends up exactly there: moving 0 to 2 in A B
// C D gives B C A D. Both indices must be valid, and refreshing is left to the caller.
void TExerciseArrangerModel::PlaceItem(int32_t CurIndex, int32_t NewIndex)
{
    std::unique_ptr<TKQZListItem> p = std::move(FList[size_t(CurIndex)]);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, std::move(p));
}

void TExerciseArrangerModel::Shuffle()
{
    const int32_t n = Count();
    // With a single item the loop below could never draw an index other than i.
    if (n < 2) return;
    std::uniform_int_distribution<int32_t> pick(0, n - 1);
    for (int32_t i = 0; i < n; ++i) {
        int32_t r;
        do r = pick(FRandom);
        while (r == i);
        PlaceItem(i, r);
    }
    if (EnableUpdated()) UpdateControl();
}

// Turns the 1-based Data into a list index, or -1 when it lies outside the list: with three items,
// 3 gives 2, while 0 and 4 give -1.
int32_t TExerciseArrangerModel::TargetOf(const TKQZListItem& p) const
{
    return p.Data >= 1 && p.Data <= Count() ? p.Data - 1 : -1;
}

// Numbers follow the position, not the item, so a moved item takes the number of its new place.
void TExerciseArrangerModel::Renumbering()
{
    for (size_t k = 0; k < FList.size(); ++k) FList[k]->Number = int32_t(k) + FStartAt;
}

// ---- commands ----

float TExerciseArrangerModel::Done()
{
    // Once the answer has been shown, the order is no longer the user's and scores nothing.
    if (FList.empty() || FState == TExerciseState::esAnswered) return 0;
    EndArrange();
    int32_t right = 0;
    for (int32_t k = 0; k < Count(); ++k)
        if (FList[size_t(k)]->Data - 1 == k) ++right;
    FState = TExerciseState::esDone;
    DoRefresh();
    // Each hint costs one right item: three of four right with one hint gives (3 - 1) / 4 = 0.5.
    return float(right - FHintCount) / float(Count());
}

// A stable sort on the target places every item of a well-formed exercise at its target, and
// ends for any targets: repeated ones keep their order, items without a place go last.
void TExerciseArrangerModel::Answer()
{
    if (FList.empty()) return;
    EndArrange();
    const int32_t n = Count();
    std::stable_sort(FList.begin(), FList.end(), [this, n](const auto& a, const auto& b) {
        const int32_t ta = TargetOf(*a), tb = TargetOf(*b);
        // Using n as the key puts items without a target behind the last real index, n - 1.
        return (ta < 0 ? n : ta) < (tb < 0 ? n : tb);
    });
    FState = TExerciseState::esAnswered;
    UpdateControl();
}

void TExerciseArrangerModel::Hint()
{
    if (FHintCount >= FMaxHint) return;
    EndArrange();
    if (FItemIndex >= 0 && FItemIndex < Count()) {
        // An item without a place of its own stays where it is; the hint is still taken.
        if (const int32_t t = TargetOf(*FList[size_t(FItemIndex)]); t >= 0) {
            MoveItem(FItemIndex, t);
            // The selection follows the item to its new place.
            SetItemIndex(t);
        }
        ++FHintCount;
    }
    UpdateControl();
}

void TExerciseArrangerModel::ReDo()
{
    EndArrange();
    FState = TExerciseState::esDoing;
    Shuffle();
    UpdateControl();
}

// ---- picking up and placing ----

void TExerciseArrangerModel::DoTapped(Qt::KeyboardModifiers Shift, float X, float Y)
{
    if (FState != TExerciseState::esDoing) {
        TKQZListModel::DoTapped(Shift, X, Y);
        return;
    }
    // The row is looked up before the base handling runs, since a macro there may change the list.
    const int32_t i = GetItemAt(float(std::nearbyint(X)), float(std::nearbyint(Y)));
    if (FCurrentDrag < 0) {
        if (i == FItemIndex)
            BeginArrange(i);
        else
            TKQZListModel::DoTapped(Shift, X, Y);
        return;
    }
    // The list's tap handling runs the OnClick macro: a status command there ends the arrangement,
    // new data, a shuffle or a reload moves or frees the picked item. The picked item is taken
    // again afterwards; when the macro ended the arrangement its outcome stands (see
    // core/ScriptPin.h).
    const uint64_t picked = FCurrentDrag < Count() ? FList[size_t(FCurrentDrag)]->Serial() : 0;
    TKQZListModel::DoTapped(Shift, X, Y);
    if (FCurrentDrag < 0) return;
    const bool kept = FState == TExerciseState::esDoing && FCurrentDrag < Count()
                      && FList[size_t(FCurrentDrag)]->Serial() == picked;
    // A tap outside the rows or on the picked item itself just puts it down without moving it.
    if (kept && i >= 0 && i != FCurrentDrag && i < Count()) {
        PlaceItem(FCurrentDrag, i);
        // The placed item, now at the tapped position, carries the selection.
        DeselectAll();
        if (FList[size_t(i)]->Enabled) FList[size_t(i)]->SetSelected(true);
        UpdateControl();
    }
    FCurrentDrag = -1;
    EndArrange();
    SetItemIndex(i);
}

void TExerciseArrangerModel::BeginArrange(int32_t i)
{
    if (!OnCreateDragger) return;
    // The picture is made before any state changes, so a failure leaves the list as it was.
    std::unique_ptr<QImage> bm = CreateItemBitmap(i);
    if (!bm || bm->isNull()) return;
    FCurrentDrag = i;
    const float w = Width(), h = Height();
    OnCreateDragger(this, w - w / 4, h / 2, std::move(bm));
    FArranging = true;
    // The arrows are part of the rows' pictures.
    ClearCaches();
    DoRefresh();
}

void TExerciseArrangerModel::EndArrange()
{
    // Makes repeated calls harmless, so every command can call this without checking first.
    if (!FArranging && FCurrentDrag < 0) return;
    FCurrentDrag = -1;
    if (OnHideDragger) OnHideDragger(this);
    FArranging = false;
    ClearCaches();
    DoRefresh();
}

std::unique_ptr<QImage> TExerciseArrangerModel::CreateItemBitmap(int32_t itemIndex)
{
    TKQZListItem* p = GetListItem(itemIndex);
    TDibCanvas* model = DibCanvas();
    if (!p || !model || model->ScaleFactor() <= 0) return nullptr;
    const float s = model->ScaleFactor();
    const int w = BoundPictureSide(Width() * s), h = BoundPictureSide(p->Height * s);
    if (w <= 0 || h <= 0) return nullptr;
    TDibCanvas canvas(TCanvasQuality::HighQuality);
    canvas.SetScaleFactor(s);
    canvas.SetCanvasSize(w, h);
    canvas.SetUseDibFont(UseDibFont());
    if (model->DibFont()) canvas.SetDibFont(model->DibFont());
    canvas.SetFont(Font());
    if (!canvas.BeginScene()) return nullptr;
    canvas.Clear();
    // Keeps DrawNumber from drawing in the number area, where the arrow goes; it has to be reset
    // before returning, or the list's own rows would lose their numbers.
    SetSpecial(true);
    if (QPainter* painter = canvas.Canvas()) {
        QPainterPath arrow;
        arrow.moveTo(0, h / 2.0);
        arrow.lineTo(25 * s, 0);
        arrow.lineTo(25 * s, h);
        arrow.closeSubpath();
        painter->fillPath(arrow, QColor::fromRgba(ColorToAlphaColor(FNumColor)));
    }
    // Shifts the row up by its list position: a row at y = 120 lands at the top of the picture.
    canvas.SetViewPort(0, -p->y);
    DrawItem(canvas, itemIndex, *p, true);
    canvas.SetViewPort(0, 0);
    SetSpecial(false);
    canvas.EndScene();
    const QImage* picture = canvas.Bitmap();
    if (!picture || picture->isNull()) return nullptr;
    auto out = std::make_unique<QImage>(picture->copy(0, 0, w, h));
    // Lets the picture report its size in logical units: 600 pixels at scale 2 count as 300.
    out->setDevicePixelRatio(s);
    return out;
}

void TExerciseArrangerModel::DrawNumber(TDibCanvas& ACanvas, TKQZListItem& item)
{
    if (FSpecial) return;
    if (FCurrentDrag < 0) {
        TKQZListModel::DrawNumber(ACanvas, item);
        return;
    }
    // The picked row shows neither number nor arrow, as it is no destination for itself.
    if (FCurrentDrag < Count() && FList[size_t(FCurrentDrag)].get() == &item) return;
    const TDEXImage* arrow = GeneralResources()->dexRedArrow;
    QPainter* painter = ACanvas.Canvas();
    if (!arrow || !painter || arrow->Height() <= 0) return;
    float aw = float(arrow->Width()), ah = float(arrow->Height());
    const float top = item.y + (item.Height - ah) / 2;
    if (ah > item.Height) {
        const float f = float(item.Height) / ah;
        aw *= f;
        ah *= f;
    }
    const float s = ACanvas.ScaleFactor();
    // The rectangle is in device pixels, so the origin is added before scaling: x 10 with origin 5
    // at scale 2 gives 30.
    arrow->DrawInRect(*painter, QRectF((item.x + ACanvas.OriginX()) * s, (top + ACanvas.OriginY()) * s, aw * s, ah * s),
                      100, 0, 1, 1);
}

} // namespace pimoli
