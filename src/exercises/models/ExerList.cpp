// The list model: items, layout, selection, scrolling, sort and search.
#include "exercises/models/ExerList.h"

#include "database/ODFProcs.h"
#include "exercises/models/DEXCtrls.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace pimoli {

namespace {

// Holds a list's items and works out where each one sits, either stacked in rows or, when a column
// width is set, packed into columns. Adding, moving, deleting or sorting changes the item vector,
// and UpdateControl then renumbers, measures and places everything and fits the scroll origin to
// the new extent. Hit testing and scrolling depend on those stored positions, so they are
// meaningful only after a layout has run. Selection flags live on the items, while the current
// item is a single index kept by the model. Sizes are summed in 64 bits and clamped, so extreme
// heights cannot wrap.
const QString SeparatorText = QStringLiteral("---");


// Heights, indents and spacings come from scene files and scripts and may be absurd: row heights
// and positions are kept within this bound, so that a row's edges are always representable.
constexpr int32_t MaxLayoutExtent = 1 << 28;

// Both operands are widened before the addition, so the sum itself cannot wrap; INT32_MAX plus 1
// stays INT32_MAX.
int32_t SatAdd(int64_t a, int64_t b)
{
    return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// Two values at the bound add up to 1 << 29, which still fits in int32_t, so adding a row's height
// to its position cannot overflow.
int32_t Bounded(int64_t v) { return int32_t(std::clamp<int64_t>(v, -MaxLayoutExtent, MaxLayoutExtent)); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Items

void TKQZListItem::SetSelected(bool Value)
{
    // Notifying only on a real change lets DeselectAll run over the whole list without raising an
    // event for rows that were not selected.
    if (Value == FSelected) return;
    FSelected = Value;
    if (OnSelectedChanged) OnSelectedChanged(this);
}

void TKQZListItem::AssignFrom(const TKQZListItemRec& rec)
{
    Content = rec.Content;
    Data = rec.Data;
    ObjectData = rec.ObjectData;
    y = rec.y;
    Height = rec.Height;
    TextHeight = rec.TextHeight;
    Number = rec.Number;
    Indent = rec.Indent;
    Color = rec.Color;
    TextColor = rec.TextColor;
    TrailIconIndex = rec.TrailIconIndex;
    // The field is written directly instead of through SetSelected, so no change event is raised.
    // The cached picture is left alone too, and a caller that changes visible fields must see that
    // it is cleared, as Sort does through UpdateControl.
    FSelected = false;
}

// ---------------------------------------------------------------------------------------------
// The model

TKQZListModel::TKQZListModel(const QRectF& ARegion) : TExerciseModel(ARegion)
{
    // Virtual calls made during construction reach this class at most, so a derived kind's
    // overrides of these two do not take part here.
    TKQZListModel::PrepareContext();
    TKQZListModel::FontChanged();
}

TKQZListModel::~TKQZListModel()
{
    FColumns.clear();
    FList.clear();
}

void TKQZListModel::BindItem(TKQZListItem& p)
{
    // The handler captures the model, so an item must not outlive the model that bound it. The
    // cast holds because SetSelected passes the item itself as sender. Each new item has to be
    // bound before it can report selection changes.
    p.OnSelectedChanged = [this](TObject* Sender) { ItemSelectionChanged(*static_cast<TKQZListItem*>(Sender)); };
}

void TKQZListModel::FontChanged()
{
    TExerciseModel::FontChanged();
    UpdateControl();
}

void TKQZListModel::PrepareContext()
{
    if (FDibCanvas) FDibCanvas->SetCanvasSize(20, 20);
}

// Pictures belong to the columns in column layout and to the items in row layout, so only the set
// used by the current layout is dropped.
void TKQZListModel::ClearCaches()
{
    if (FColumnWidth != 0)
        for (auto& c : FColumns) c->ClearBitmap();
    else
        for (auto& p : FList) p->ClearCache();
    TExerciseModel::ClearCaches();
}

// The one place where layout runs. Numbers are assigned before measuring, so a measure handler
// sees the final ones. The origin is set again after the layout because the content may have
// shrunk and the old offset may now lie past its end. The scrollbar comes last, as it reports both
// the new extent and the corrected origin.
void TKQZListModel::UpdateControl()
{
    ClearCaches();
    if (FAutoNumbering) Renumbering();
    if (FColumnWidth != 0)
        LayoutColumns();
    else
        LayoutRows();
    SetOrigin(FOrigin);
    if (FItemIndex >= Count()) FItemIndex = -1;
    DoRefresh();
    UpdateScrollbar();
}

void TKQZListModel::Renumbering()
{
    for (size_t i = 0; i < FList.size(); ++i) FList[i]->Number = int32_t(i) + 1;
}

// ---- items ----

TKQZListItem* TKQZListModel::AddItem(const QString& st, bool AUpdate)
{
    auto item = std::make_unique<TKQZListItem>();
    item->Content = st;
    item->Indent = FIndent;
    // Count() is read before the item is stored, so the first item gets number 1.
    item->Number = Count() + 1;
    // The record's default is disabled, and a disabled item is passed over by taps, range
    // selection and the keyboard moves.
    item->Enabled = true;
    BindItem(*item);
    TKQZListItem* p = item.get();
    FList.push_back(std::move(item));
    if (AUpdate && FListUpdated) UpdateControl();
    return p;
}

// The new item's Number stays 0 until Renumbering runs, which happens in UpdateControl when
// automatic numbering is on. AtIndex equal to Count() appends.
TKQZListItem* TKQZListModel::InsertItem(const QString& st, int32_t AtIndex, bool AUpdate)
{
    if (AtIndex < 0 || AtIndex > Count()) return nullptr;
    auto item = std::make_unique<TKQZListItem>();
    item->Content = st;
    item->Indent = FIndent;
    item->TextColor = FTextColor;
    item->Enabled = true;
    BindItem(*item);
    TKQZListItem* p = item.get();
    FList.insert(FList.begin() + AtIndex, std::move(item));
    if (AUpdate && FListUpdated) UpdateControl();
    return p;
}

TKQZListItem* TKQZListModel::AddItemData(const QString& st, int32_t AData)
{
    // The item is added without a layout so that Data is in place before the single UpdateControl
    // below; a measure handler can then rely on it.
    TKQZListItem* p = AddItem(st, false);
    p->Data = AData;
    if (FListUpdated) UpdateControl();
    return p;
}

TKQZListItem* TKQZListModel::AddItemObject(const QString& st, TObject* AObj)
{
    TKQZListItem* p = AddItem(st, false);
    p->ObjectData = AObj;
    if (FListUpdated) UpdateControl();
    return p;
}

TKQZListItem* TKQZListModel::InsertItemData(const QString& st, int32_t AData, int32_t AtIndex)
{
    TKQZListItem* p = InsertItem(st, AtIndex, false);
    if (!p) return nullptr;
    p->Data = AData;
    if (FListUpdated) UpdateControl();
    return p;
}

TKQZListItem* TKQZListModel::InsertItemObject(const QString& st, TObject* AObject, int32_t AtIndex)
{
    TKQZListItem* p = InsertItem(st, AtIndex, false);
    if (!p) return nullptr;
    p->ObjectData = AObject;
    if (FListUpdated) UpdateControl();
    return p;
}

// NewIndex is the position after removal: moving 1 to 3 in A, B, C, D gives A, C, D, B. Only the
// owning pointer moves, so the item's address stays valid.
void TKQZListModel::MoveItem(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count()) return;
    std::unique_ptr<TKQZListItem> p = std::move(FList[size_t(CurIndex)]);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, std::move(p));
    UpdateControl();
}

void TKQZListModel::DeleteItem(int32_t Idx)
{
    if (Idx < 0 || Idx >= Count()) return;
    FList.erase(FList.begin() + Idx);
    // The current item is dropped whichever row was deleted, and OnChanged is not raised.
    FItemIndex = -1;
    UpdateControl();
}

void TKQZListModel::Clear()
{
    FList.clear();
    FColumns.clear();
    FMaxHeight = 0;
    FOrigin = QPointF(0, 0);
    FItemIndex = -1;
    UpdateControl();
}

TKQZListItem* TKQZListModel::GetListItem(int32_t Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

QString TKQZListModel::GetItem(int32_t Index) const
{
    const TKQZListItem* p = GetListItem(Index);
    return p ? p->Content : QString();
}

void TKQZListModel::SetItem(int32_t Index, const QString& Value)
{
    TKQZListItem* p = GetListItem(Index);
    if (!p) return;
    p->Content = Value;
    UpdateControl();
}

int32_t TKQZListModel::GetItemData(int32_t Index) const
{
    const TKQZListItem* p = GetListItem(Index);
    return p ? p->Data : 0;
}

void TKQZListModel::SetItemData(int32_t Index, int32_t Value)
{
    // No layout or refresh follows, unlike SetItem, whose text affects the row height.
    if (TKQZListItem* p = GetListItem(Index)) p->Data = Value;
}

TObject* TKQZListModel::GetItemObject(int32_t Index) const
{
    const TKQZListItem* p = GetListItem(Index);
    return p ? p->ObjectData : nullptr;
}

void TKQZListModel::SetItemObject(int32_t Index, TObject* Value)
{
    if (TKQZListItem* p = GetListItem(Index)) p->ObjectData = Value;
}

// Lines are joined by a break with none after the last, which is the form SetText splits again.
QString TKQZListModel::Text() const
{
    QString out;
    for (size_t i = 0; i < FList.size(); ++i) {
        if (i > 0) out += QStringLiteral("\r\n");
        out += FList[i]->Content;
    }
    return out;
}

void TKQZListModel::SetText(const QString& Value)
{
    // Blank text leaves the existing items untouched; emptying the list takes Clear.
    if (Value.trimmed().isEmpty()) return;
    SetEnableUpdate(false);
    Clear();
    qsizetype start = 0;
    const qsizetype n = Value.size();
    // The loop runs one step past the end so that the last line is added as well. For "a\r\nb" the
    // break at 1 adds "a", the "\n" is skipped, and i == 4 adds "b". A trailing break therefore
    // yields a final empty item.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && Value[i] != u'\r' && Value[i] != u'\n') continue;
        AddItem(Value.mid(start, i - start), true);
        if (i < n && Value[i] == u'\r' && i + 1 < n && Value[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    SetEnableUpdate(true);
}

// ---- measuring and layout ----

void TKQZListModel::MeasureItem(TKQZListItem& p)
{
    QRectF box(p.Indent, 0, ItemWidth() - p.Indent, 25);
    // The trailing icon narrows the text box, so the text may wrap into more lines and make the
    // row taller.
    if (FTrailIcons && p.TrailIconIndex >= 0) box.setRight(box.right() - (FTrailIcons->Width() + 8));
    p.TextHeight = 0;
    int32_t h = 0;
    if (!FAutoLineHeight && OnMeasureItem) OnMeasureItem(FParent, p.Index, p, h);
    // The handler's results are clamped before anything is added to them, so h + 4 cannot
    // overflow.
    h = std::clamp(h, -MaxLayoutExtent, MaxLayoutExtent);
    p.TextHeight = std::clamp(p.TextHeight, -MaxLayoutExtent, MaxLayoutExtent);
    if (h == 0) {
        p.TextHeight = p.Content.isEmpty() || !FDibCanvas
            ? 4
            : RoundInt(MeasureText(*FDibCanvas, box, p.Content, FontStyles(FFont), FUseSpecText));
        // Text measured at 20 with no item spacing gives 24, which the default minimum of 44 then
        // raises to 44.
        p.Height = p.TextHeight + FItemSpacing + 4;
    } else {
        if (p.Content == SeparatorText) {
            p.Height = 8;
            // Returning here keeps the separator at 8, since the minimum height below would
            // otherwise stretch it.
            return;
        }
        // A handler may give a text height of its own; if it gives none, the text is taken to fill
        // h.
        if (p.TextHeight == 0) p.TextHeight = h;
        p.Height = h + 4;
    }
    if (FMinimumHeight > 0 && p.Height < FMinimumHeight) p.Height = std::min(FMinimumHeight, MaxLayoutExtent);
}

// Stacks the rows from the top spacing down. Positions are kept within the layout bound, while the
// total height is summed separately and saturates only at the int32_t limits.
void TKQZListModel::LayoutRows()
{
    int32_t y = Bounded(FTopSpacing);
    for (size_t i = 0; i < FList.size(); ++i) {
        TKQZListItem& p = *FList[i];
        p.Index = int32_t(i);
        p.y = y;
        p.x = 0;
        MeasureItem(p);
        y = Bounded(int64_t(y) + p.Height);
    }
    int32_t sum = FBottomSpacing;
    for (const auto& p : FList) sum = SatAdd(sum, p->Height);
    FMaxHeight = sum;
}

// Fills a column from the top until the next item would cross the view's height, then opens
// another to its right. With a view of 100 and items of 44, items 0 and 1 take 88; item 2 would
// reach 132, so it starts column 1. At width 200 and spacing 8 that column sits at 208, and two
// columns give FMaxWidth 416.
void TKQZListModel::LayoutColumns()
{
    const size_t oldCount = FColumns.size();
    ClearColumns();
    if (FDibCanvas) FDibCanvas->SetCanvasSize(20, 20);
    FColumns.push_back(std::make_unique<TKQZListColumnInfo>(0, 0, 0));
    int32_t sum = 0;
    int32_t position = 0;
    const double viewHeight = Height();
    for (size_t i = 0; i < FList.size(); ++i) {
        TKQZListItem& p = *FList[i];
        p.Index = int32_t(i);
        p.y = sum;
        p.x = position;
        // The item is measured before its column is settled, because its height decides whether it
        // still fits.
        MeasureItem(p);
        if (double(sum) + p.Height > viewHeight) {
            // The open column is closed just before this item. If the item is taller than the view
            // and is the first in its column, that column ends up empty, with endIndex one below
            // startIndex.
            FColumns.back()->endIndex = int32_t(i) - 1;
            position = Bounded(int64_t(position) + FColumnWidth + FColumSpacing);
            p.x = position;
            p.y = 0;
            // The end index given here is provisional; it is set when the next column opens or
            // after the loop.
            FColumns.push_back(std::make_unique<TKQZListColumnInfo>(int32_t(i), int32_t(i), position));
            sum = 0;
        }
        sum = Bounded(int64_t(sum) + p.Height);
    }
    FColumns.back()->endIndex = Count() - 1;
    FMaxWidth = SatAdd(0, (int64_t(FColumnWidth) + FColumSpacing) * int64_t(FColumns.size()));
    // Raised only when the count differs from the one before this layout. SetColumnWidth and Clear
    // empty FColumns beforehand, so after them the old count is 0 and the event is raised.
    if (FColumns.size() != oldCount && OnColumnChanged) OnColumnChanged(FParent);
}

const TKQZListColumnInfo* TKQZListModel::Column(int32_t Index) const
{
    return Index >= 0 && Index < int32_t(FColumns.size()) ? FColumns[size_t(Index)].get() : nullptr;
}

// ---- scrolling ----

void TKQZListModel::SetOrigin(QPointF Value)
{
    if (FColumnWidth != 0)
        SetOrgX(float(Value.x()));
    else
        SetOrgY(float(Value.y()));
}

// Clamps the offset to 0..FMaxHeight - view and rounds it to whole units. With content 1000 and
// view 300, a request for 900 gives 700; content that fits the view stays at 0.
void TKQZListModel::SetOrgY(float Value)
{
    const double view = Height();
    double v = Value < 0 ? 0 : Value;
    if (FMaxHeight > view) v = std::min(v, FMaxHeight - view);
    if (view >= FMaxHeight) v = 0;
    // Rows scroll only vertically, so an x offset left from column layout is cleared even when y
    // does not change.
    FOrigin.setX(0);
    if (std::nearbyint(v) == std::nearbyint(FOrigin.y())) {
        // An unchanged offset, as when pushing against either end, stops a running swipe and skips
        // the refresh and the change notification.
        DoStopSwiping();
        return;
    }
    FOrigin.setY(std::nearbyint(v));
    DoRefresh();
    FValidating = false;
    DoOriginChanged();
}

// The column counterpart of SetOrgY, with the same clamping and rounding against FMaxWidth.
void TKQZListModel::SetOrgX(float Value)
{
    const double view = Width();
    double v = Value < 0 ? 0 : Value;
    if (FMaxWidth > view) v = std::min(v, FMaxWidth - view);
    if (view >= FMaxWidth) v = 0;
    FOrigin.setY(0);
    if (std::nearbyint(v) == std::nearbyint(FOrigin.x())) {
        DoStopSwiping();
        return;
    }
    FOrigin.setX(std::nearbyint(v));
    DoRefresh();
    FValidating = false;
    DoOriginChanged();
}

// Scrolls along the axis of the current layout. The result compares the clamped origin with the
// old one, so it is false at the end of the list: at 700 of 700, a Delta of 50 moves nothing.
bool TKQZListModel::ChangeOrigin(int32_t Delta)
{
    if (FColumnWidth != 0) {
        const double old = FOrigin.x();
        SetOrgX(float(old + Delta));
        return FOrigin.x() != old;
    }
    const double old = FOrigin.y();
    SetOrgY(float(old + Delta));
    return FOrigin.y() != old;
}

// The range passed on is the part that does not fit: content 1000 in a view of 300 gives 700,
// matching the largest origin SetOrgY allows.
void TKQZListModel::UpdateScrollbar()
{
    if (!OnScrollbarUpdate) return;
    if (FColumnWidth != 0) {
        if (FMaxWidth > Width())
            OnScrollbarUpdate(this, RoundInt(FMaxWidth - Width()), RoundInt(FOrigin.x()), true);
        else
            OnScrollbarUpdate(this, 0, 0, false);
    } else if (FMaxHeight > Height()) {
        OnScrollbarUpdate(this, RoundInt(FMaxHeight - Height()), RoundInt(FOrigin.y()), true);
    } else {
        OnScrollbarUpdate(this, 0, 0, false);
    }
}

QRectF TKQZListModel::GetItemRect(int32_t Index) const
{
    const TKQZListItem* p = GetListItem(Index);
    if (!p) return {};
    // Stored positions are content coordinates; subtracting the origin turns them into view
    // coordinates, so a row scrolled off the top has a negative top.
    return QRectF(p->x - FOrigin.x(), p->y - FOrigin.y(), ItemWidth(), p->Height);
}

int32_t TKQZListModel::GetItemAt(float x, float y) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        const QRectF r = GetItemRect(i);
        // Right and bottom edges are excluded, so a point on the border of two rows belongs to the
        // lower one. An unmeasured item has height 0 and cannot be hit, and the gaps between
        // columns give -1.
        if (x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom()) return i;
    }
    return -1;
}

// ---- selection ----

void TKQZListModel::DeselectAll()
{
    for (auto& p : FList) p->SetSelected(false);
}

void TKQZListModel::SelectRange(int32_t a, int32_t b)
{
    // The ends may come in either order and may lie outside the list. With no current item, a
    // range from -1 to 3 selects the enabled items among 0 to 3.
    for (int32_t i = std::min(a, b); i <= std::max(a, b); ++i)
        if (TKQZListItem* p = GetListItem(i); p && p->Enabled) p->SetSelected(true);
}

// Shift alone replaces the selection with the range from the current item, Ctrl with Shift adds
// that range, and Ctrl alone toggles one item. FItemIndex is not moved, so it stays the anchor:
// with 2 current, Shift on 5 selects 2 to 5, and Shift on 0 then selects 0 to 2.
void TKQZListModel::ExtendSelection(int32_t Value, bool IsShift, bool IsCtrl)
{
    if (!IsCtrl) {
        DeselectAll();
        SelectRange(FItemIndex, Value);
    } else if (IsShift) {
        SelectRange(FItemIndex, Value);
    } else if (TKQZListItem* p = GetListItem(Value); p && p->Enabled) {
        p->SetSelected(!p->Selected());
    }
    DoRefresh();
    if (OnChanged) OnChanged(FParent);
}

// An index past the end is ignored, and any negative one means no current item. Modifiers count
// only when multiple selection is on.
void TKQZListModel::SetItemIndex(int32_t Value, bool IsShift, bool IsCtrl)
{
    if (Value >= Count()) return;
    if (Value < 0) Value = -1;
    if (Value == FItemIndex) return;
    if (FMultipleSelect && (IsShift || IsCtrl)) {
        ExtendSelection(Value, IsShift, IsCtrl);
        return;
    }
    DeselectAll();
    if (Value >= 0) {
        TKQZListItem* p = FList[size_t(Value)].get();
        if (!p->Enabled) return;
        p->SetSelected(true);
    }
    // The index is stored before scrolling and before OnChanged, so a handler that asks the model
    // sees the new current item.
    FItemIndex = Value;
    if (Value >= 0) ScrollIntoView(Value);
    DoRefresh();
    if (OnChanged) OnChanged(FParent);
}

// Moves the origin just far enough to show the item. With a view of 300, an origin of 100 and a
// row bottom at 340, the new origin is 140. A row already in view causes no scrolling, except in
// the touch case below.
void TKQZListModel::ScrollIntoView(int32_t Value)
{
    const QRectF r = GetItemRect(Value);
    if (FColumnWidth != 0) {
        if (r.right() < 0 || r.left() < 0)
            SetOrgX(float(FOrigin.x() - std::abs(r.left())));
        else if (r.left() > Width() || r.right() > Width())
            SetOrgX(float(FOrigin.x() + r.right() - Width()));
        return;
    }
    // With touch tracking and no keyboard focus, both branches aim to put the row's top 44 units
    // below the view's top, even if it was visible already. SetOrgY still clamps the result near
    // the ends of the list.
    if (!IsOwnerFocused() && HasTouchTracking()) {
        if (r.bottom() < 0 || r.top() < 0)
            SetOrgY(float(FOrigin.y() - std::abs(r.top()) - 44));
        else
            SetOrgY(float(FOrigin.y() + r.top() - 44));
        return;
    }
    if (r.bottom() < 0 || r.top() < 0)
        SetOrgY(float(FOrigin.y() - std::abs(r.top())));
    else if (r.top() > Height() || r.bottom() > Height())
        SetOrgY(float(FOrigin.y() + r.bottom() - Height()));
}

bool TKQZListModel::GetSelected(int32_t Index) const
{
    const TKQZListItem* p = GetListItem(Index);
    return p && p->Selected();
}

void TKQZListModel::SetSelected(int32_t Index, bool Value)
{
    TKQZListItem* p = GetListItem(Index);
    if (!p) return;
    // Without multiple selection all flags are dropped first, so passing false for any valid index
    // leaves nothing selected. The current item does not change and OnChanged is not raised.
    if (!FMultipleSelect) DeselectAll();
    if (p->Selected() == Value) return;
    p->SetSelected(Value);
    if (FUpdated) DoRefresh();
}

void TKQZListModel::ClearSelection()
{
    DeselectAll();
    DoRefresh();
}

int32_t TKQZListModel::SelCount() const
{
    return int32_t(std::count_if(FList.begin(), FList.end(), [](const auto& p) { return p->Selected(); }));
}

void TKQZListModel::MoveUpItem()
{
    // With no current item the loop starts at -2 and does nothing, whereas MoveDownItem starts at
    // 0 and picks the first enabled item.
    for (int32_t i = FItemIndex - 1; i >= 0; --i)
        if (FList[size_t(i)]->Enabled) return SetItemIndex(i, false, false);
}

void TKQZListModel::MoveDownItem()
{
    for (int32_t i = FItemIndex + 1; i < Count(); ++i)
        if (FList[size_t(i)]->Enabled) return SetItemIndex(i, false, false);
}

void TKQZListModel::MoveHomeItem()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FList[size_t(i)]->Enabled) return SetItemIndex(i, false, false);
}

void TKQZListModel::MoveEndItem()
{
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (FList[size_t(i)]->Enabled) return SetItemIndex(i, false, false);
}

void TKQZListModel::DoTapped(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const int32_t i = GetItemAt(float(std::nearbyint(X)), float(std::nearbyint(Y)));
    // Disabled items are turned away here, before SetItemIndex can clear the existing selection.
    if (i < 0 || !FList[size_t(i)]->Enabled) return;
    SetItemIndex(i, Shift.testFlag(Qt::ShiftModifier),
                 Shift.testFlag(Qt::ControlModifier) || Shift.testFlag(Qt::MetaModifier));
}

// ---- sort and search ----

void TKQZListModel::SwapItems(int32_t i, int32_t j)
{
    TKQZListItem& a = *FList[size_t(i - 1)];
    TKQZListItem& b = *FList[size_t(j - 1)];
    const TKQZListItemRec ra = a.GetStructure();
    a.AssignFrom(b.GetStructure());
    b.AssignFrom(ra);
}

void TKQZListModel::QuickSortItems(const TKQZListSortProc& Proc, int32_t L, int32_t R)
{
    // The pivot is a copy because SwapItems may overwrite the item it came from. Positions are
    // 1-based: for 1 to 5 the middle is 3, stored at index 2.
    const QString pivot = FList[size_t((L + R) / 2 - 1)]->Content;
    int32_t i = L;
    int32_t j = R;
    // The limits on i and j keep both scans inside the list even if Proc orders items
    // inconsistently. Equal texts are swapped too, so their original order may be lost.
    do {
        while (Proc(FList[size_t(i - 1)]->Content, pivot) < 0 && i < R) ++i;
        while (Proc(pivot, FList[size_t(j - 1)]->Content) < 0 && j > 1) --j;
        if (i <= j) {
            SwapItems(i, j);
            ++i;
            --j;
        }
    } while (i <= j);
    if (L < j) QuickSortItems(Proc, L, j);
    if (i < R) QuickSortItems(Proc, i, R);
}

void TKQZListModel::Sort(const TKQZListSortProc& Proc)
{
    if (FList.empty() || !Proc) return;
    QuickSortItems(Proc, 1, Count());
    // The layout and cached pictures still reflect the old order, so they are rebuilt once after
    // all the swaps.
    UpdateControl();
}

void TKQZListModel::AutoSort()
{
    Sort([](const QString& A, const QString& B) { return CompareTextAZ(A, B); });
}

int32_t TKQZListModel::IndexOf(const QString& st) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (CompareTextAZ(FList[size_t(i)]->Content, st) == 0) return i;
    return -1;
}

int32_t TKQZListModel::SeekNear(const QString& wst) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        QStringView text = FList[size_t(i)]->Content;
        if (FUseSpecText)
            while (text.startsWith(u'~')) text = text.mid(std::min<qsizetype>(2, text.size()));
        if (CompareTextAZ(text.left(wst.size()), wst) == 0) return i;
    }
    return -1;
}

// Returns the match without selecting it or making it the current item.
int32_t TKQZListModel::ScrollSeekNear(const QString& wst)
{
    const int32_t i = SeekNear(wst);
    if (i >= 0) {
        const TKQZListItem& p = *FList[size_t(i)];
        if (p.y + p.Height < 0 || p.y > Height()) SetOrgY(float(p.y));
    }
    return i;
}

// ---- setters ----

void TKQZListModel::SetColumnWidth(int32_t Value)
{
    const int32_t most = RoundInt(Width() * 2.0 / 3.0);
    if (Value < 0) Value = 0;
    if (Value > most) Value = most;
    if (Value == FColumnWidth) return;
    ClearColumns();
    FColumnWidth = Value;
    UpdateControl();
    DoRefresh();
}

void TKQZListModel::SetColumnSpacing(int32_t Value)
{
    Value = std::clamp(Value, 0, 50);
    if (Value == FColumSpacing) return;
    FColumSpacing = Value;
    if (FColumnWidth > 0) {
        UpdateControl();
        DoRefresh();
    }
}

void TKQZListModel::SetColumnLines(bool Value)
{
    if (Value == FColumnLines) return;
    FColumnLines = Value;
    if (FColumnWidth > 0) DoRefresh();
}

void TKQZListModel::SetIndent(int32_t Value)
{
    if (Value == FIndent) return;
    FIndent = Value;
    // The indent narrows the box the text is measured in, so row heights can depend on it when
    // they follow the text. Items take their own Indent from this value when they are created.
    if (FAutoLineHeight)
        UpdateControl();
    else
        DoRefresh();
}

void TKQZListModel::SetShowNumber(bool Value)
{
    if (Value == FShowNumber) return;
    FShowNumber = Value;
    DoRefresh();
}

void TKQZListModel::SetNumberColor(TColor Value)
{
    if (Value == FNumColor) return;
    FNumColor = Value;
    DoRefresh();
}

void TKQZListModel::SetLineColor(TColor Value)
{
    if (Value == FLineColor) return;
    FLineColor = Value;
    DoRefresh();
}

void TKQZListModel::SetHighTextColor(TColor Value)
{
    if (Value == FHighTextColor) return;
    FHighTextColor = Value;
    DoRefresh();
}

void TKQZListModel::SetShowLines(bool Value)
{
    if (Value == FShowLines) return;
    FShowLines = Value;
    DoRefresh();
}

void TKQZListModel::SetTextAlignment(TTextAlign Value)
{
    if (Value == FAlignment) return;
    FAlignment = Value;
    DoRefresh();
}

void TKQZListModel::SetMinimumHeight(int32_t Value)
{
    if (Value == FMinimumHeight) return;
    FMinimumHeight = Value;
    // While list updates are off the new minimum is only stored; it takes effect at the next
    // UpdateControl.
    if (FListUpdated) UpdateControl();
}

void TKQZListModel::SetTopSpacing(int32_t Value)
{
    if (Value == FTopSpacing) return;
    FTopSpacing = Value;
    UpdateControl();
    DoRefresh();
}

void TKQZListModel::SetBottomSpacing(int32_t Value)
{
    if (Value == FBottomSpacing) return;
    FBottomSpacing = Value;
    UpdateControl();
    DoRefresh();
}

// Switching updates on runs one layout for everything added meanwhile, which spares a full layout
// per item when filling a long list.
void TKQZListModel::SetEnableUpdated(bool Value)
{
    if (Value == FListUpdated) return;
    FListUpdated = Value;
    if (Value) UpdateControl();
}

} // namespace pimoli
