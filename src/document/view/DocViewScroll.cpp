// The document view's mapping between text, lines and points, its scrolling, the pages of page
// mode, the fixed-width columns and the layout after a size change.
#include "document/view/DocView.h"

#include "document/model/FELines.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"
#include "document/view/FEDraw.h"

#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {
int32_t Nearest(double V) { return RoundInt(V); }
} // namespace

// ---- line and point mapping ------------------------------------------------------------------

int32_t TDocumentView::TopLineOffset() const
{
    if (FPageMode) return 0;
    const TLineItem* top = FInfo->eiLines->GetItems(FInfo->eiLines->TopLine());
    return top ? top->YPosInDoc() - FViewPortOrg.y() : 0;
}

int32_t TDocumentView::FirstLineOfColumn(int32_t Col)
{
    if (FUseFixColumnWidth) {
        const TDocViewColumn* c = FColumnList ? FColumnList->GetItems(Col - 1) : nullptr;
        return c ? c->startIndex : 0;
    }
    return ColumnStartLine(Col);
}

int32_t TDocumentView::ColumnStartLine(int32_t Col)
{
    const TEditorLines& lines = *FInfo->eiLines;
    const int32_t top = lines.TopLine();
    if (FColumns <= 1 || Col <= 1) return top;
    const int32_t bottom = FInfo->eiBoundRect.Bottom;
    const TLineItem* first = lines.GetItems(top);
    int64_t h = 0, absY = first ? first->YPosInDoc() : 0, colTop = absY;
    int32_t col = 1;
    for (int32_t i = std::max(top, 0); i < lines.Count(); ++i) {
        const int32_t height = lines.GetItems(i)->Height();
        auto wrapped = [&] {
            TObjectItem* obj = FInfo->eiObjects->GetWrapObjectAt(int32_t(absY), height);
            return obj && int64_t(obj->Position()) + obj->Height() - colTop > bottom;
        };
        bool cut;
        if (FPageMode || col < FColumns)
            cut = bottom < h + height || wrapped();
        else
            cut = bottom < h;
        // As in the page table, a column always takes its first line.
        if (cut && h > 0) {
            if (++col == Col) return i;
            if (col > FColumns) return top;
            h = 0;
            colTop = absY;
        }
        h += height;
        absY += height;
    }
    return -1;
}

QPoint TDocumentView::LineOrigin(int32_t Line)
{
    TEditorLines& lines = *FInfo->eiLines;
    if (lines.Count() == 0) return {};
    Line = std::clamp(Line, 0, LastLine());
    const int32_t top = std::clamp(lines.TopLine(), 0, LastLine());
    if (Line == top) return {};
    for (int32_t c = 1; c <= FColumns; ++c) {
        const int32_t first = std::max(FirstLineOfColumn(c), 0);
        const int32_t next = c < FColumns ? FirstLineOfColumn(c + 1) : -1;
        if (Line < first || (next >= 0 && Line >= next && c < FColumns)) continue;
        int32_t y = 0;
        for (int32_t i = first; i < Line; ++i) y += lines.GetItems(i)->Height();
        return QPoint(ColumnLeft(c - 1), y);
    }
    // A line above the top line: its distance above it.
    return QPoint(0, lines.GetItems(Line)->YPosInDoc() - lines.GetItems(top)->YPosInDoc());
}

int32_t TDocumentView::LineAtColumnY(int32_t Column, int32_t Y)
{
    const TEditorLines& lines = *FInfo->eiLines;
    int32_t line = std::max(FirstLineOfColumn(Column), 0);
    int32_t c = TopLineOffset();
    if (Y < 0) {
        while (Y < c && line >= 0) {
            --line;
            if (line < 0) break;
            c -= lines.GetItems(line)->Height();
        }
    } else if (Y > 0) {
        while (line < lines.Count()) {
            c += lines.GetItems(line)->Height();
            if (c < Y)
                ++line;
            else
                break;
        }
    }
    const TLineItem* item = lines.GetItems(line);
    if (line < 0 || line >= lines.Count() || !item || !item->Visible) return -1;
    return line;
}

QPointF TDocumentView::CharPointInLine(int32_t Line, int32_t Idx)
{
    TEditorLines& lines = *FInfo->eiLines;
    const TLineItem* item = lines.GetItems(Line);
    if (!item || !TextBuffer()) return {};
    TParagraphItem* para = lines.GetLineInfoEx(Line, 0);
    const int32_t count = std::max<int64_t>(int64_t(Idx) - item->At, 0);
    const auto* text = reinterpret_cast<const QChar*>(TextBuffer()) + item->At;
    const float x = CharPosInLine(text, FormatBuffer() + item->At, count, para, *FInfo);
    float y = 0;
    if (para && FInfo->eiCurrentLine.tmFirstLine) {
        const TParaFormat& pf = para->Format();
        int32_t dy = (pf.ptBefore * 96) / 72;
        if (pf.ptBorder.btTop.beStyle != 0 && !FInfo->eiCurrentLine.tmTopBorder)
            dy += Nearest(pf.ptBorder.btTop.beSpace * 96) / 72;
        y = float(dy);
    }
    return {x, y};
}

int32_t TDocumentView::CharOffsetInLine(int32_t Line, int32_t X)
{
    TEditorLines& lines = *FInfo->eiLines;
    const TLineItem* item = lines.GetItems(Line);
    if (!item || TextLength() == 0 || item->At >= TextLength()) return 0;
    TParagraphItem* para = lines.GetLineInfoEx(Line, 0);
    const auto* text = reinterpret_cast<const QChar*>(TextBuffer()) + item->At;
    return CharIndexInLine(text, FormatBuffer() + item->At, float(X), para, *FInfo);
}

int32_t TDocumentView::NearestCharIndexAt(int32_t X, int32_t Y)
{
    const int32_t k = FColumnWidth > 0 ? X / FColumnWidth : 0;
    const int32_t line = LineAtColumnY(k + 1, Y);
    if (line < 0) return int32_t(FInfo->eiIndex);
    FInfo->SetCurrentLine(line);
    return int32_t(FInfo->eiLines->GetItems(line)->At) + CharOffsetInLine(line, XInColumn(X));
}

int32_t TDocumentView::CharIndexAtPoint(int32_t X, int32_t Y)
{
    const int32_t k = FColumnWidth > 0 ? X / FColumnWidth : 0;
    const int32_t line = LineAtColumnY(k + 1, Y);
    if (line < 0) return -1;
    const TLineItem* item = FInfo->eiLines->GetItems(line);
    const int32_t x = XInColumn(X);
    if (x < item->xLeft() || x > item->xRight()) return -1;
    FInfo->SetCurrentLine(line);
    return int32_t(item->At) + CharOffsetInLine(line, x);
}

int32_t TDocumentView::CharIndexAndLineAt(int32_t X, int32_t Y, int32_t& Line)
{
    const int32_t k = FColumnWidth > 0 ? X / FColumnWidth : 0;
    Line = LineAtColumnY(k + 1, Y);
    if (Line < 0) return -1;
    return int32_t(FInfo->eiLines->GetItems(Line)->At) + CharOffsetInLine(Line, XInColumn(X));
}

TObjectItem* TDocumentView::ObjectAtPoint(int32_t X, int32_t Y)
{
    return FInfo->eiObjects->ObjectAt(X, Y + FViewPortOrg.y());
}

int32_t TDocumentView::LineAtDocY(int32_t Y) const
{
    const TEditorLines& lines = *FInfo->eiLines;
    if (lines.Count() == 0) return 0;
    // Lines lie in order, so the first whose bottom passes Y holds it.
    const auto it = std::upper_bound(lines.List.begin(), lines.List.end(), int64_t(Y),
                                     [](int64_t y, const auto& l) { return y < int64_t(l->YPosInDoc()) + l->Height(); });
    return it == lines.List.end() ? LastLine() : int32_t(it - lines.List.begin());
}

// ---- vertical scrolling ----------------------------------------------------------------------

int32_t TDocumentView::GetMaxScroll() const
{
    if (FUseFixColumnWidth) return GetMaxColumnScroll();
    const int64_t bh = FInfo->eiBoundRect.Height(), doc = FInfo->DocumentHeight();
    return bh >= doc ? 0 : int32_t(std::min<int64_t>(doc - bh + 16, INT32_MAX));
}

void TDocumentView::StopSwipe()
{
    if (FSwipeTimer) FSwipeTimer->stop();
    FSwiping = false;
}

void TDocumentView::SetOriginY(int32_t Value)
{
    if (FPageMode || FInfo->eiBoundRect.Height() >= int32_t(FInfo->DocumentHeight())) {
        FViewPortOrg.setY(0);
        return;
    }
    Value = std::clamp(Value, 0, std::max(FMaxVScroll, 0));
    if (Value == FViewPortOrg.y()) {
        if (FSwiping) StopSwipe(); // a limit was reached
        return;
    }
    HideComment();
    FViewPortOrg.setY(Value);
    TEditorLines& lines = *FInfo->eiLines;
    lines.SetTopLine(LineAtDocY(Value));
    UpdateScrollbar(FMaxVScroll, Value, FVScrollbar ? !FVScrollbar->isHidden() : FMaxVScroll > 0);
    Repaint();
    DocRepaint();
}

void TDocumentView::ScrollToLine(int32_t Index)
{
    if (FPageMode || FUseFixColumnWidth) return;
    HideComment();
    if (FMaxVScroll == 0) Index = 0;
    Index = std::clamp(Index, 0, std::max(LastLine(), 0));
    const TLineItem* item = FInfo->eiLines->GetItems(Index);
    SetOriginY(item ? item->YPosInDoc() : 0);
}

void TDocumentView::SetTopIndex(int32_t Value)
{
    if (FPageMode) return;
    ScrollToLine(FInfo->eiLines->GetLinePos(uint32_t(std::max(Value, 0))));
}

void TDocumentView::UpdateScrollRange()
{
    FMaxVScroll = GetMaxScroll();
    UpdateScrollbar(FMaxVScroll, 0, FVScrollbar ? !FVScrollbar->isHidden() : FMaxVScroll > 0);
}

void TDocumentView::UpdateScrollbar(int32_t AMax, int32_t APos, bool AVisible)
{
    if (FPageMode) return;
    if (FVScrollbar) {
        FDisableScrollbarEvent = true;
        FVScrollbar->setRange(0, std::max(AMax, 0));
        FVScrollbar->setValue(APos);
        FVScrollbar->setVisible(AMax > 0);
        FDisableScrollbarEvent = false;
    }
    if (OnUpdateScrollbar) OnUpdateScrollbar(this, AMax, APos, AVisible);
}

void TDocumentView::ScrollbarChanged(int Value)
{
    if (FDisableScrollbarEvent || !FVScrollbar) return;
    if (FVScrollbar->orientation() == Qt::Vertical) {
        if (!FUseFixColumnWidth) SetOriginY(Value);
    } else if (FMaxVScroll >= 1) {
        FixColumnWidthScrollTo(Value);
    }
}

// ---- text-index positioning ------------------------------------------------------------------

int32_t TDocumentView::TopPosIndex() const
{
    if (FUseFixColumnWidth) {
        if (!FColumnList || FColumnList->Count() == 0 || FColumnWidth <= 0) return 0;
        const int32_t k = std::min(std::abs(FViewPortOrg.x()) / FColumnWidth, FColumnList->Count() - 1);
        return FColumnList->GetItems(k)->startIndex;
    }
    const TLineItem* top = FInfo->eiLines->GetItems(FInfo->eiLines->TopLine());
    return top ? int32_t(top->At) : 0;
}

void TDocumentView::SetTopPosIndex(int32_t Value)
{
    if (FUseFixColumnWidth) {
        if (!FColumnList) return;
        for (int32_t k = 0; k < FColumnList->Count(); ++k) {
            const TDocViewColumn* c = FColumnList->GetItems(k);
            if (c->startIndex >= Value && c->endIndex >= Value) {
                FixColumnWidthScrollTo(int64_t(k) * FColumnWidth);
                return;
            }
        }
    } else if (FPageMode) {
        SetPageIndex(PageOfIndex(Value));
    } else {
        SetTopIndex(Value);
    }
}

void TDocumentView::ScrollToIndex(int32_t Idx)
{
    TEditorLines& lines = *FInfo->eiLines;
    if (FUseFixColumnWidth) {
        if (!FColumnList) return;
        for (int32_t k = 0; k < FColumnList->Count(); ++k) {
            const TDocViewColumn* c = FColumnList->GetItems(k);
            const TLineItem* a = lines.GetItems(c->startIndex);
            const TLineItem* b = lines.GetItems(c->endIndex);
            if (a && b && int64_t(a->At) <= Idx && int64_t(b->At) >= Idx) {
                FixColumnWidthScrollTo(int64_t(k) * FColumnWidth);
                return;
            }
        }
    } else if (!FPageMode && lines.Count() > 0) {
        ScrollToLine(lines.GetLinePos(uint32_t(std::max(Idx, 0))));
    }
}

void TDocumentView::ScrollInView(uint32_t AStart, uint32_t AEnd)
{
    TEditorLines& lines = *FInfo->eiLines;
    if (lines.Count() == 0) return;
    const int32_t l = lines.GetLinePos(AStart);
    if (l < lines.TopLine()) {
        ScrollToLine(l);
        return;
    }
    const int32_t e = lines.GetLinePos(AEnd);
    if (LineOrigin(e).y() > ViewHeight() - 20) {
        ScrollToLine(e);
        FInfo->SetCurrentLine(lines.TopLine());
    }
}

// ---- pages -----------------------------------------------------------------------------------

void TDocumentView::SetViewByPage(bool Value)
{
    if (Value == FPageMode) return;
    FreeContentCaches();
    FViewPortOrg = QPoint();
    if (FPageMode) FUseFixColumnWidth = false;
    FPageMode = Value;
    Refresh();
    if (FPageMode) {
        FCurrentPage = 0;
        const TLineItem* top = FInfo->eiLines->GetItems(FInfo->eiLines->TopLine());
        SetPageIndex(PageOfIndex(top ? int32_t(top->At) : 0));
    }
    if (FVScrollbar) {
        FVScrollbar->setVisible(!FPageMode);
        if (!FPageMode) UpdateScrollbar(FVScrollbar->maximum(), FVScrollbar->value(), true);
    }
}

void TDocumentView::Paginate()
{
    FInfo->eiPages->Clear();
    if (!FPageMode) return;
    FInfo->BuildPageTable(FColumns);
    if (OnPageCountChanged) OnPageCountChanged(this);
}

int32_t TDocumentView::PageOfIndex(int32_t Idx) const
{
    const TEditorPages& pages = *FInfo->eiPages;
    for (int32_t k = 0; k < pages.Count(); ++k) {
        const int64_t first = pages.GetItems(k)->Index;
        const int64_t last = k + 1 < pages.Count() ? int64_t(pages.GetItems(k + 1)->Index) - 1 : int64_t(TextLength());
        if (Idx >= first && Idx <= last) return k + 1;
    }
    return 0;
}

int32_t TDocumentView::PageOfRange(int32_t A, int32_t B) const
{
    const TEditorPages& pages = *FInfo->eiPages;
    const int32_t p = PageOfIndex(A), q = PageOfIndex(B);
    const TPageItem* next = pages.GetItems(p); // the page after p (0-based p)
    const int64_t endP = next ? int64_t(next->Index) : int64_t(TextLength());
    const int64_t partP = endP - A;
    const TPageItem* pq = q > 0 ? pages.GetItems(q - 1) : nullptr;
    const int64_t partQ = pq ? int64_t(B) - pq->Index : 0;
    return partQ < partP ? p : q;
}

void TDocumentView::SetPageIndex(int32_t Value)
{
    if (Value == FCurrentPage) return;
    if (Value >= 1 && Value <= PageCount()) {
        FCurrentPage = Value;
        FInfo->eiLines->SetTopLine(FInfo->eiPages->GetItems(Value - 1)->AtLine);
        FViewPortOrg.setY(0);
        RefreshContent();
        if (OnPageChanged) OnPageChanged(this);
    } else if (OnQueryNextPage) {
        if (Value == 0)
            OnQueryNextPage(this, -1);
        else if (Value == PageCount() + 1)
            OnQueryNextPage(this, 1);
    }
}

void TDocumentView::SetHighlight(uint32_t HighStart, uint32_t HighEnd, bool AScrollInView)
{
    FCurrentHotspot = nullptr;
    FInfo->SetCurrentHotspot(nullptr);
    if (FPageMode)
        SetPageHighlight(HighStart, HighEnd);
    else
        FInfo->SetHighlight(int32_t(HighStart), int32_t(HighEnd), AScrollInView);
}

void TDocumentView::SetPageHighlight(uint32_t A, uint32_t B)
{
    if (A > B) std::swap(A, B);
    A = std::min(A, TextLength());
    B = std::min(B, TextLength());
    if (A == B)
        FInfo->eiHighStart = FInfo->eiHighEnd = 0;
    else
        FInfo->eiHighStart = int32_t(A), FInfo->eiHighEnd = int32_t(B);
    const int32_t p = PageOfRange(int32_t(A), int32_t(B));
    if (p == FCurrentPage || A == B)
        RefreshContent();
    else
        SetPageIndex(p);
}

// ---- fixed-width columns ---------------------------------------------------------------------

void TDocumentView::SetFixColumnWidth(int32_t awidth)
{
    if (awidth >= 200) {
        awidth = std::min(awidth, MaxFixColumnWidth);
        if (awidth == FColumnWidth && FUseFixColumnWidth) return;
        FColumnWidth = awidth;
        FUseFixColumnWidth = true;
        if (FVScrollbar) FVScrollbar->setOrientation(Qt::Horizontal);
        RelayoutFixedColumns();
    } else {
        FUseFixColumnWidth = false;
        if (FVScrollbar) FVScrollbar->setOrientation(Qt::Vertical);
        FColumns = 1;
        FViewPortOrg = QPoint();
        FInfo->eiLines->SetTopLine(0);
        FreeContentCaches();
        RelayoutAfterResize();
    }
    PlaceScrollbar();
}

void TDocumentView::RelayoutFixedColumns()
{
    if (ViewHeight() < 20 || ViewWidth() < 200) return;
    FreeContentCaches();
    UpdateBounds();
    FInfo->CalculateLines();
    FViewPortOrg = QPoint();
    BuildFixedColumns();
    Repaint();
    DocRepaint();
}

void TDocumentView::BuildFixedColumns()
{
    FUpdating = true;
    FColumnList = std::make_unique<TDocViewColumnList>();
    FInfo->BuildColumns(*FColumnList);
    if (FColumnList->Count() == 0) FColumnList->Add(std::make_unique<TDocViewColumn>(0, 0));
    FInfo->eiLines->SetTopLine(0);
    FUpdating = false;
    FColumns = FColumnList->Count();
    FViewPortOrg.setX(0);
    UpdateScrollRange();
}

int32_t TDocumentView::GetMaxColumnScroll() const
{
    if (!FColumnList || FDestroying) return 0;
    return ClampToInt(int64_t(FColumnList->Count()) * FColumnWidth - Nearest(ViewWidth()));
}

void TDocumentView::FixColumnWidthScrollTo(int64_t fx)
{
    if (!FColumnList) return;
    const int32_t range = GetMaxColumnScroll();
    if (range <= 0) return;
    fx = std::clamp<int64_t>(fx, 0, range);
    if (-fx != FViewPortOrg.x()) {
        FViewPortOrg.setX(-fx);
        Repaint();
        DocRepaint();
        if (FVScrollbar) UpdateScrollbar(FVScrollbar->maximum(), fx, !FVScrollbar->isHidden());
    } else if (FSwiping) {
        StopSwipe();
    }
}

int32_t TDocumentView::FixedColumnAt(int32_t X) const
{
    if (!FColumnList || FColumnList->Count() == 0 || FColumnWidth <= 0) return 0;
    return std::min(std::max(X, 0) / FColumnWidth, FColumnList->Count() - 1);
}

// ---- relayout --------------------------------------------------------------------------------

void TDocumentView::Refresh()
{
    TEditorLines& lines = *FInfo->eiLines;
    const int32_t top = lines.TopLine();
    const int32_t caret = int32_t(FInfo->eiIndex);
    UpdateBounds();
    FInfo->CalculateLines();
    if (!FUseFixColumnWidth) {
        lines.SetTopLine(std::clamp(top, 0, std::max(LastLine(), 0)));
        if (FPageMode && lines.Count() > 0) {
            FViewPortOrg = QPoint();
            SetPageIndex(PageOfIndex(int32_t(lines.GetItems(lines.TopLine())->At)));
        }
    }
    RefreshContent();
    MoveCaretTo(caret);
}

void TDocumentView::RelayoutAfterResize()
{
    if (!FInfo || ViewWidth() < 100 || ViewHeight() < 24) return;
    TEditorLines& lines = *FInfo->eiLines;
    if (FUseFixColumnWidth) {
        const int32_t oldHeight = FInfo->eiBoundRect.Height();
        UpdateBounds();
        if (FInfo->eiBoundRect.Height() != oldHeight) RelayoutFixedColumns();
        return;
    }
    if (lines.Count() == 0) return;
    const int32_t top = std::clamp(lines.TopLine(), 0, LastLine());
    uint32_t index = lines.GetItems(top)->At;
    FCurrentPage = 0;
    UpdateBounds();
    FInfo->CalculateLines();
    // The pass put the top line back at 0: the origin follows before scrolling back.
    FViewPortOrg.setY(0);
    if (ViewHeight() > int32_t(FInfo->DocumentHeight()) && !FPageMode) {
        ScrollToLine(0);
        index = 0;
    }
    if (FPageMode) {
        FViewPortOrg = QPoint();
        SetPageIndex(PageOfIndex(int32_t(index)));
    } else {
        RebuildContentStrips();
        ScrollToLine(lines.GetLinePos(index));
        Repaint();
        DocRepaint();
    }
}

} // namespace pimoli
