// The document view's painting: scroll-mode strips, the page bitmap and the fixed-column
// bitmaps, each rendered once and then copied; the selection, highlight and mark overlays; and
// the whole-document picture.
#include "document/view/DocView.h"

#include "core/PictureLimit.h"
#include "document/model/FELines.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"
#include "document/view/FEDraw.h"
#include "document/view/SelControl.h"
#include "exercises/models/DEXCtrls.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

int32_t Nearest(double V) { return RoundInt(V); }

// The hints are set after begin(), because QPainter::begin resets the painter's state. The image
// is wiped first, so whatever the drawing leaves untouched stays transparent and the background
// shows through when it is copied.
void BeginRender(QPainter& P, QImage& Img, bool HighQuality)
{
    Img.fill(Qt::transparent);
    P.begin(&Img);
    if (HighQuality) P.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
}

} // namespace

// ---- strips ----------------------------------------------------------------------------------

void TDocContentCachedItem::BuildContent()
{
    // While the flag is up, Draw copies nothing from this strip and MakeStrip does not pick it for
    // removal, so a bitmap in progress is neither shown nor destroyed.
    FBuilding = true;
    TDocumentView& v = *FParent;
    const int32_t oldY = v.FViewPortOrg.y();
    // DrawLinesFrom publishes the view's origin to the shared drawing info, so the origin is moved
    // to the strip for the pass and put back at the end. Without the restore, rendering a strip
    // would scroll the view.
    v.FViewPortOrg.setY(FY);
    const float scale = v.FInfo->eiScale;
    FBitmap.reset();
    // The bitmap is in device pixels with two extra document pixels in both directions: a 400 by
    // 600 view at scale 2 gives 804 by 1204.
    FBitmap = v.NewBitmap(Nearest((v.ViewWidth() + 2) * scale), Nearest((v.ViewHeight() + 2) * scale));
    QPainter p;
    BeginRender(p, *FBitmap, false);
    // The bitmap carries one pixel of margin above: its row 0 is document y FY - 1.
    v.DrawLinesFrom(p, FY - 1);
    p.end();
    FBuilding = false;
    v.FViewPortOrg.setY(oldY);
}

// Returns true when the strip had no bitmap on entry, which covers the call that renders it as
// well as a call made during its own rendering, where nothing is copied.
bool TDocContentCachedItem::Draw(QPainter& ACanvas, const QRectF& Rt, float AOpacity)
{
    FRegion = Rt;
    const bool built = !FBitmap;
    if (!FBitmap && !FBuilding) BuildContent();
    if (FBuilding || !FBitmap) return built;
    const float scale = FParent->FInfo->eiScale;
    // Source and target both include the margin rows. A strip 600 high placed at y -100 is copied
    // to y -101 with height 602, so document y FY still lands exactly on -100 and neighbouring
    // strips overlap slightly instead of leaving a seam.
    const QRectF dst(Rt.left(), Rt.top() - 1, Rt.width(), Rt.height() + 2);
    const QRectF src(0, 0, Rt.width() * scale, (Rt.height() + 2) * scale);
    ACanvas.save();
    ACanvas.setOpacity(AOpacity);
    ACanvas.drawImage(dst, *FBitmap, src);
    ACanvas.restore();
    return built;
}

// Sizes are in device pixels. Zero or negative sizes become 1, so the image has real dimensions
// even for a collapsed view.
std::unique_ptr<QImage> TDocumentView::NewBitmap(int W, int H) const
{
    // A host may place the view at any size: what lies past the picture limit is left undrawn.
    auto img = std::make_unique<QImage>(std::clamp(W, 1, MaxPictureSide), std::clamp(H, 1, MaxPictureSide),
                                        QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so they must be filled before use.
    img->fill(Qt::transparent);
    return img;
}

// Lays out the strips without rendering them; MakeStrip creates them on demand and Draw fills
// them. With a view height outside 16 to 3000 the count stays 0, and PaintNormal then draws no
// text.
void TDocumentView::RebuildContentStrips()
{
    FBmCachedList.clear();
    FStripCount = 0;
    const int32_t h = Nearest(ViewHeight());
    if (h < 16 || h > 3000) return;
    // Strips at 0, H, 2H, ... while below the document's height, at least one; none is made yet.
    const int64_t doc = std::max(DocumentHeight(), 0);
    FStripHeight = h;
    // Division rounding up: a document of 1450 with strips of 600 gives 2049 / 600 = 3 strips, at
    // 0, 600 and 1200. An empty document gives 0, which is raised to 1.
    FStripCount = int32_t(std::max<int64_t>((doc + h - 1) / h, 1));
    FInfo->eiObjects->ValidDrawingStateObjects();
}

// Finds strip K among those currently held, by its document position. Null means that it has not
// been made or has been dropped, not that K is out of range.
TDocContentCachedItem* TDocumentView::HeldStrip(int32_t K) const
{
    for (const auto& s : FBmCachedList)
        if (s->Y() == int64_t(K) * FStripHeight) return s.get();
    return nullptr;
}

// Returns strip K, creating it without a bitmap if it is not held. The list owns the strip, so the
// pointer must not be kept past the next MakeStrip or any clearing of the list.
TDocContentCachedItem* TDocumentView::MakeStrip(int32_t K)
{
    if (TDocContentCachedItem* s = HeldStrip(K)) return s;
    const int32_t y = K * FStripHeight; // K is below the count, so y lies within the document
    if (FBmCachedList.size() >= MaxHeldStrips) {
        // When the list is full, the strip farthest from the wanted one goes. With strips at 0,
        // 600 and 1200 and a request for 3000, the distances are 3000, 2400 and 1800, so the one
        // at 0 is removed. If all are being rendered, none is removed and the list grows past its
        // limit.
        auto distance = [y](const auto& s) { return std::abs(int64_t(s->Y()) - y); };
        auto farthest = FBmCachedList.end();
        for (auto it = FBmCachedList.begin(); it != FBmCachedList.end(); ++it)
            if (!(*it)->Building() && (farthest == FBmCachedList.end() || distance(*it) > distance(*farthest)))
                farthest = it;
        if (farthest != FBmCachedList.end()) FBmCachedList.erase(farthest);
    }
    // Inserting before the first strip with a larger y keeps the list in document order.
    const auto at = std::find_if(FBmCachedList.begin(), FBmCachedList.end(), [y](const auto& s) { return s->Y() > y; });
    return FBmCachedList.insert(at, std::make_unique<TDocContentCachedItem>(this, y))->get();
}

// A y below the last strip is taken as the last strip. Null also covers a strip that is not held,
// which needs no refresh because it is rendered when first drawn.
TDocContentCachedItem* TDocumentView::StripAt(int32_t Y) const
{
    if (FStripCount == 0 || Y < 0) return nullptr;
    return HeldStrip(std::min(Y / FStripHeight, FStripCount - 1));
}

int32_t TDocumentView::DrawCurrentLine(QPainter& ACanvas, int32_t Y, TParagraphItem* Para)
{
    ++FLinesRendered;
    return DrawTextLine(ACanvas, Y, Para, *FInfo);
}

// Draws lines from the one at document y OrgY until the limit, with OrgY on the canvas top. The
// line list's top line is changed for the pass and restored, since the other drawing code starts
// from it.
void TDocumentView::DrawLinesFrom(QPainter& ACanvas, int32_t OrgY)
{
    TEditorLines& lines = *FInfo->eiLines;
    const int32_t savedTop = lines.TopLine();
    if (lines.Count() > 0) {
        const int32_t top = LineAtDocY(OrgY);
        lines.SetTopLine(top);
        // Usually zero or negative, as the first line may begin above the requested position: a
        // line at 590 with OrgY 599 is drawn at -9, so its lower part shows. In page mode the
        // first line sits at the canvas top.
        const int32_t y0 = FPageMode ? 0 : lines.GetItems(top)->YPosInDoc() - OrgY;
        FInfo->eiViewportOrigin = FViewPortOrg;
        // The pass ends where the visible area (the bounds, two pixels of margin) or the text ends.
        const int32_t limit = FInfo->eiBoundRect.Height() + 2;
        int32_t s = 0;
        for (int32_t i = top; i < lines.Count() && y0 + s < limit; ++i) {
            TLineItem* item = lines.GetItems(i);
            TParagraphItem* para = lines.GetLineInfoEx(i, y0 + s);
            if (!para) break;
            item->Visible = true;
            DrawCurrentLine(ACanvas, y0 + s, para);
            s += item->Height();
        }
    }
    // Floated objects are drawn after the text, and also when there are no lines at all.
    FInfo->eiObjects->PrintFloatedObjectAt(&ACanvas, OrgY, false, 0, OrgY);
    lines.SetTopLine(savedTop);
}

void TDocumentView::PaintNormal(QPainter& ACanvas)
{
    const int32_t h = FStripHeight;
    if (FStripCount == 0) return;
    // Index of the first strip to show. With strips of 600 and the view scrolled to 1450, k is 2
    // and t is 1200 - 1450 = -250; in a view 600 high the strips at -250 and 350 are drawn and the
    // loop stops at 950.
    int32_t k = std::abs(FViewPortOrg.y()) / h;
    if (k >= FStripCount) return;
    int64_t t = int64_t(k) * h - FViewPortOrg.y();
    // MakeStrip may drop a strip drawn earlier in this loop, which does no harm as its pixels are
    // already on the canvas. The bounce shifts the finished strips, so it needs no new rendering.
    for (; k < FStripCount && t <= ViewHeight(); ++k, t += h)
        MakeStrip(k)->Draw(ACanvas, QRectF(0, double(t + FBouncingPos.y()), Nearest(ViewWidth()), h), FOpacity);
}

// ---- page mode -------------------------------------------------------------------------------

void TDocumentView::BuildPageCached()
{
    // Both layers hold rectangles of the page as it was laid out before, so they are emptied along
    // with the bitmap.
    FSelection->Clear();
    FHighlighting->Clear();
    FBkBitmap.reset();
    const float scale = FInfo->eiScale;
    FBkBitmap = NewBitmap(Nearest(ViewWidth() * scale) + 16, Nearest(ViewHeight() * scale));
    QPainter p;
    BeginRender(p, *FBkBitmap, true);
    DrawPageColumns(p);
    p.end();
    // The selection is not part of the page bitmap. Its rectangles are built separately, so
    // SelectionChanged can replace them without rendering the page again.
    if (FInfo->eiSelecting) BuildPageRangeRects(FInfo->eiSelStart, FInfo->eiSelEnd, *FSelection);
}

void TDocumentView::PaintScroll(QPainter& ACanvas)
{
    // Refreshing in page mode just drops the bitmap; the rendering happens here, at the next
    // paint, so several refreshes in a row cost one rendering.
    if (!FBkBitmap) BuildPageCached();
    const float scale = FInfo->eiScale;
    ACanvas.save();
    ACanvas.setOpacity(FOpacity);
    // The bitmap's spare columns on the right stay outside the view.
    ACanvas.drawImage(QRectF(0, 0, width(), height()), *FBkBitmap, QRectF(0, 0, width() * scale, height() * scale));
    ACanvas.restore();
}

// Takes unscaled units and replaces the transform instead of adding to it. Column offsets are
// therefore measured from the bitmap's origin, and (0, 0) undoes them.
void TDocumentView::SetCanvasOffset(QPainter& ACanvas, float X, float Y)
{
    const float scale = FInfo->eiScale;
    ACanvas.setWorldTransform(QTransform::fromTranslate(X * scale, Y * scale));
}

// X is in device pixels, already scaled, and relative to the current transform, whereas the top
// and bottom are scaled here.
void TDocumentView::DrawColumnSeparator(QPainter& ACanvas, float X)
{
    const float scale = FInfo->eiScale;
    ACanvas.save();
    ACanvas.setOpacity(1);
    ACanvas.setPen(QPen(QColor::fromRgba(FLineColor), 1, Qt::SolidLine));
    const int32_t n = Nearest(FLineBetweenWidth * scale);
    const double top = FInfo->eiBoundRect.Top * scale, bottom = FInfo->eiBoundRect.Bottom * scale;
    // A wide separator is made of one-pixel lines side by side: width 2 at scale 1.5 gives 3. The
    // half pixel centres a line on its pixel column, so that antialiasing does not spread it over
    // two.
    for (int32_t i = 0; i < n; ++i) ACanvas.drawLine(QPointF(X + i + 0.5, top), QPointF(X + i + 0.5, bottom));
    ACanvas.restore();
}

// Flows the lines from the top line through up to FColumns columns. s is the height used in the
// current column and colTop the document y of that column's first line; both start afresh at a
// column change.
void TDocumentView::DrawPageColumns(QPainter& ACanvas)
{
    TEditorObjects& objects = *FInfo->eiObjects;
    TEditorLines& lines = *FInfo->eiLines;
    objects.InvalidDrawingStateObjects();
    FInfo->eiViewportOrigin = FViewPortOrg;
    // The flags are cleared first and set again as lines are drawn, so afterwards they mark the
    // lines this pass has drawn.
    lines.SetLinesVisible(false);
    const TRect& bound = FInfo->eiBoundRect;
    const float scale = FInfo->eiScale;
    const int32_t top = std::max(lines.TopLine(), 0);
    const TLineItem* first = lines.GetItems(top);
    if (!first) return;
    const int32_t y0 = FPageMode ? 0 : first->YPosInDoc() - FViewPortOrg.y();
    const int32_t pitch = bound.Width() + FSpacing;
    int32_t column = 0, s = 0, colTop = first->YPosInDoc();
    // Must run before column and colTop move on, as it reads both for the column being finished.
    // colTop - y0 is the document y that falls on the canvas top.
    auto printFloats = [&] {
        const bool check = FPageMode || column < FColumns - 1;
        objects.PrintFloatedObjectAt(&ACanvas, colTop - y0, check, pitch * column, FViewPortOrg.y());
    };
    for (int32_t i = top; i < lines.Count() && column < FColumns; ++i) {
        TLineItem* item = lines.GetItems(i);
        const int32_t height = item->Height();
        const int32_t h = FPageMode ? s : s + y0;
        bool cut;
        // Here a line must fit whole: with the bottom at 800, a line of 20 at 790 would reach 810
        // and moves on. The last column outside page mode is cut later, once a line starts below
        // the bottom, so a partly visible line is still drawn there.
        if (FPageMode || column < FColumns - 1) {
            // An object that text wraps around also moves its line on if it would pass the bottom:
            // position 1500 plus height 400 less a colTop of 1000 is 900, past a bottom of 800.
            TObjectItem* obj = objects.GetWrapObjectAt(item->YPosInDoc(), height);
            cut = bound.Bottom < h + height ||
                  (obj && int64_t(obj->Position()) + obj->Height() - colTop > bound.Bottom);
        } else {
            cut = bound.Bottom < h;
        }
        // A column always takes its first line, as the page table does.
        if (cut && s > 0) {
            printFloats();
            // After this break column equals FColumns, so the call after the loop does not print
            // the last column's floats a second time.
            if (++column >= FColumns) break;
            SetCanvasOffset(ACanvas, float(pitch * column + bound.Left), float(bound.Top));
            // The transform already points at the new column, so a negative x reaches back to the
            // middle of the gap: spacing 40 at scale 2 gives -40 pixels.
            if (FLineBetween) DrawColumnSeparator(ACanvas, -FSpacing * scale / 2);
            s = 0;
            colTop = item->YPosInDoc();
        }
        TParagraphItem* para = lines.GetLineInfoEx(i, y0 + s);
        if (!para) break;
        item->Visible = true;
        DrawCurrentLine(ACanvas, y0 + s, para);
        s += height;
    }
    if (column < FColumns) printFloats();
    SetCanvasOffset(ACanvas, 0, 0);
}

// ---- fixed-column mode -----------------------------------------------------------------------

void TDocumentView::PaintColumns(QPainter& ACanvas)
{
    // The width test also guards the divisions below.
    if (FUpdating || !FColumnList || FColumnList->Count() == 0 || ViewHeight() < 20 || ViewWidth() < 200 ||
        FColumnWidth <= 0)
        return;
    // The horizontal origin goes negative as the view moves right. With origin -500, columns of
    // 400 and a view of 800, f is 1 and l is at most 4; column 4 would start at 1100, outside the
    // view, so the loop leaves it out.
    const int32_t f = std::abs(FViewPortOrg.x()) / FColumnWidth;
    const int32_t l = std::min(f + Nearest(ViewWidth()) / FColumnWidth + 1, FColumnList->Count() - 1);
    for (int32_t c = f; c <= l; ++c) {
        if (c == l && int64_t(l) * FColumnWidth + FViewPortOrg.x() > ViewWidth()) break;
        TDocViewColumn* col = FColumnList->GetItems(c);
        if (!col->Bitmap()) BuildFixedColumnBitmap(c);
        const double x = double(FViewPortOrg.x()) + FInfo->eiBoundRect.Left + double(c) * FColumnWidth + FBouncingPos.x();
        col->Draw(ACanvas, QRectF(x, 0, FColumnWidth - 1, ViewHeight() - 1), FOpacity);
    }
}

void TDocumentView::BuildFixedColumnBitmap(int32_t Index)
{
    // An index outside the list is ignored, so RefreshObjectArea can pass on what FixedColumnAt
    // returns without a check.
    if (!FColumnList || Index < 0 || Index >= FColumnList->Count()) return;
    const float scale = FInfo->eiScale;
    const int w = std::min(std::max(Nearest(FColumnWidth * scale), 100), 3000);
    const int h = std::min(std::max(Nearest(ViewHeight() * scale), 20), 3000);
    const uint32_t selStart = FInfo->eiSelStart, selEnd = FInfo->eiSelEnd;
    const int32_t highStart = FInfo->eiHighStart, highEnd = FInfo->eiHighEnd;
    // Selection and highlight are zeroed while the column is rendered, since Paint lays them over
    // the finished bitmap. Left set, they could be baked into the cached picture. They must be
    // restored before leaving, as the rest of the view reads the same fields.
    FInfo->eiSelStart = FInfo->eiSelEnd = 0;
    FInfo->eiHighStart = FInfo->eiHighEnd = 0;
    FInfo->eiViewportOrigin = QPoint(ColumnLeft(Index), 0);
    FInfo->eiLines->SetLinesVisible(true);
    auto bitmap = NewBitmap(w, h);
    QPainter p;
    BeginRender(p, *bitmap, true);
    DrawFixedColumn(p, Index);
    p.end();
    FInfo->eiSelStart = selStart, FInfo->eiSelEnd = selEnd;
    FInfo->eiHighStart = highStart, FInfo->eiHighEnd = highEnd;
    FColumnList->GetItems(Index)->SetBitmap(std::move(bitmap));
    FInfo->eiObjects->ValidDrawingStateObjects();
}

void TDocumentView::DrawFixedColumn(QPainter& ACanvas, int32_t Index)
{
    TEditorLines& lines = *FInfo->eiLines;
    const TDocViewColumn* col = FColumnList ? FColumnList->GetItems(Index) : nullptr;
    if (!col || lines.Count() == 0) return;
    // The column's inclusive line range is forced into the present text, with the end never before
    // the start.
    const int32_t start = std::clamp(col->startIndex, 0, LastLine());
    const int32_t end = std::min(std::max(col->endIndex, start), LastLine());
    lines.SetTopLine(start);
    int32_t s = 0;
    for (int32_t i = start; i <= end; ++i) {
        TParagraphItem* para = lines.GetLineInfoEx(i, s);
        if (!para) break;
        DrawCurrentLine(ACanvas, s, para);
        s += lines.GetItems(i)->Height();
    }
    // The top line is left at 0 here, not at its earlier value.
    lines.SetTopLine(0);
    const bool last = Index == FColumnList->Count() - 1;
    FInfo->eiObjects->PrintFloatedObjectAt(&ACanvas, lines.GetItems(start)->YPosInDoc(), !last,
                                           ClampToInt(int64_t(ColumnLeft(Index)) + FInfo->eiBoundRect.Left), 0);
    // Half the spacing back from the column's right edge is the middle of the gap: width 400 and
    // spacing 40 at scale 2 give x 760.
    if (!last && FLineBetween) DrawColumnSeparator(ACanvas, (FColumnWidth - FSpacing / 2.0f) * FInfo->eiScale);
}

// ---- painting --------------------------------------------------------------------------------

void TDocumentView::Paint(QPainter& ACanvas)
{
    const QRectF local(0, 0, width(), height());
    // A handler takes over the whole painting: neither the content nor the overlays are drawn
    // after it.
    if (OnPaint) {
        OnPaint(this, ACanvas, local);
        return;
    }
    ACanvas.save();
    ACanvas.setClipRect(local);
    if (FUseFixColumnWidth)
        PaintColumns(ACanvas);
    else if (FPageMode)
        PaintScroll(ACanvas);
    else
        PaintNormal(ACanvas);
    // The overlays come after the cached content, so a change of selection, highlight or marks
    // needs a repaint but no new text bitmaps.
    PaintSelection(ACanvas);
    PaintHighlighting(ACanvas);
    PaintMarks(ACanvas);
    ACanvas.restore();
}

void TDocumentView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

// ---- refreshing ------------------------------------------------------------------------------

void TDocumentView::RefreshContent()
{
    if (!FEnabledUpdate || !FInfo) return;
    FSelection->Clear();
    FHighlighting->Clear();
    if (FUseFixColumnWidth)
        BuildFixedColumns();
    else if (FPageMode)
        FBkBitmap.reset();
    else
        RebuildContentStrips();
    RebuildMarkRects();
    Repaint();
    DocRepaint();
}

// Redraws the least that the mode allows: one column, one strip, or the whole page bitmap at the
// next paint.
void TDocumentView::RefreshObjectArea(int32_t X, int32_t Y)
{
    if (FUseFixColumnWidth)
        BuildFixedColumnBitmap(FixedColumnAt(X));
    else if (FPageMode)
        FBkBitmap.reset();
    else if (TDocContentCachedItem* strip = StripAt(Y))
        strip->BuildContent();
    Repaint();
}

// Drops the strips together with their count, so scroll mode shows no text until
// RebuildContentStrips has run again. ClearContentCaches keeps the strip layout.
void TDocumentView::FreeContentCaches()
{
    FBmCachedList.clear();
    FStripCount = 0;
    if (FColumnList) FColumnList->Clear();
    FBkBitmap.reset();
}

void TDocumentView::ClearContentCaches()
{
    for (auto& strip : FBmCachedList) strip->Clear();
    if (FColumnList) FColumnList->ClearCaches();
    FBkBitmap.reset();
}

// ---- overlays --------------------------------------------------------------------------------

QPointF TDocumentView::OverlayOrigin() const
{
    // The two axes have opposite signs: x of the origin is negative when scrolled, y is the
    // positive document position at the view's top. With origin (-500, 1450) and no bounce, a
    // rectangle at (900, 1500) appears at (400, 50).
    return QPointF(FViewPortOrg.x() + FBouncingPos.x(), FBouncingPos.y() - FViewPortOrg.y());
}

void TDocumentView::PaintSelection(QPainter& ACanvas)
{
    if (FInfo->eiSelecting) {
        FSelection->SetColor(FSelectColor);
        FSelection->SetOrigin(OverlayOrigin());
        FSelection->Draw(ACanvas);
    }
    // Called at each paint so that the handles follow scrolling and bouncing, and also when
    // nothing is selected, so that they get hidden.
    UpdateSelectors(false);
}

void TDocumentView::PaintHighlighting(QPainter& ACanvas)
{
    FHighlighting->SetOrigin(OverlayOrigin());
    FHighlighting->Draw(ACanvas);
}

void TDocumentView::PaintMarks(QPainter& ACanvas)
{
    FMarkViewer->SetOrigin(OverlayOrigin());
    FMarkViewer->Draw(ACanvas);
}

void TDocumentView::SelectionChanged()
{
    FSelection->Clear();
    if (FInfo->eiSelecting) {
        if (FPageMode)
            BuildPageRangeRects(FInfo->eiSelStart, FInfo->eiSelEnd, *FSelection);
        else
            BuildRangeRects(FInfo->eiSelStart, FInfo->eiSelEnd, *FSelection);
    }
    Repaint();
    DocRepaint();
}

void TDocumentView::HighlightChanged()
{
    FHighlighting->Clear();
    if (FInfo->eiHighStart != FInfo->eiHighEnd) {
        // The highlight's end is inclusive while the rectangle builders take an end position,
        // hence the 1: 5 to 8 becomes 5 to 9. Negative values count as 0, and equal ends mean no
        // highlight.
        const auto a = uint32_t(std::max(FInfo->eiHighStart, 0)), b = uint32_t(std::max(FInfo->eiHighEnd, 0)) + 1;
        if (FPageMode)
            BuildPageRangeRects(a, b, *FHighlighting);
        else
            BuildRangeRects(a, b, *FHighlighting);
    }
    Repaint();
    DocRepaint();
}

// Adds one rectangle per line from line L on, with b as the first character in that line. For
// lines starting at 100, 120 and 140 and a range of 110 to 130, the first runs from 110 to just
// before 120, the second from 120 to 130, and then b is 140 and the loop ends.
void TDocumentView::AddRangeRects(int32_t L, uint32_t b, uint32_t AEnd, int32_t YOffset, TDocumentSelection& Layer)
{
    TEditorLines& lines = *FInfo->eiLines;
    // In page mode the current page's lines only.
    int32_t stop = lines.Count();
    // FCurrentPage counts from 1 but the page list from 0, so this item is the following page and
    // its first line is where the current page stops. The last page has no such item and runs to
    // the end of the text.
    if (FPageMode && FCurrentPage >= 1 && FCurrentPage < FInfo->eiPages->Count())
        stop = std::min<int32_t>(stop, FInfo->eiPages->GetItems(FCurrentPage)->AtLine);
    while (b <= AEnd && L >= 0 && L < stop) {
        const QPoint origin = LineOrigin(L);
        if (FColumnWidth > 0 && origin.x() / FColumnWidth >= FColumns) break;
        const TLineItem* item = lines.GetItems(L);
        const TLineItem* next = lines.GetItems(L + 1);
        const QPointF pt = CharPointInLine(L, int32_t(b));
        const double left = pt.x();
        double right;
        if (next && int64_t(item->At) + item->TextLength() < int64_t(AEnd))
            right = CharPointInLine(L, int32_t(next->At)).x() - 1;
        else
            right = CharPointInLine(L, int32_t(AEnd)).x();
        const double top = origin.y() + item->Region().MoreHeight + pt.y();
        const double bottom = top + item->TextHeight();
        // An empty stretch adds nothing, for instance when the range ends exactly where this line
        // begins.
        if (right > left) Layer.AddRect(QRectF(QPointF(left + origin.x(), top + YOffset), QPointF(right + origin.x(), bottom + YOffset)));
        if (!next) break;
        ++L;
        b = next->At;
    }
}

// Works with the top line at 0 and no offset, so the layer holds document positions and
// OverlayOrigin applies the scrolling at paint time.
void TDocumentView::BuildRangeRects(uint32_t AStart, uint32_t AEnd, TDocumentSelection& Layer)
{
    TEditorLines& lines = *FInfo->eiLines;
    if (lines.Count() == 0) return;
    if (AStart > AEnd) std::swap(AStart, AEnd);
    const int32_t savedTop = lines.TopLine();
    lines.SetTopLine(0);
    AddRangeRects(std::min(lines.GetLinePos(AStart), LastLine()), AStart, AEnd, 0, Layer);
    lines.SetTopLine(savedTop);
}

void TDocumentView::BuildPageRangeRects(uint32_t AStart, uint32_t AEnd, TDocumentSelection& Layer)
{
    if (FCurrentPage < 1 || FCurrentPage > PageCount()) return;
    if (AStart > AEnd) std::swap(AStart, AEnd);
    const TEditorPages& pages = *FInfo->eiPages;
    const int64_t first = pages.GetItems(FCurrentPage - 1)->Index;
    // Last character position of the page. With pages starting at 0, 500 and 1100, page 2 covers
    // 500 to 1099, and a range that misses this span adds no rectangles.
    const int64_t last = FCurrentPage < pages.Count() ? int64_t(pages.GetItems(FCurrentPage)->Index) - 1 : TextLength();
    if (AEnd < first || AStart > last) return;
    TEditorLines& lines = *FInfo->eiLines;
    const int32_t top = std::clamp(lines.TopLine(), 0, std::max(LastLine(), 0));
    const TLineItem* topItem = lines.GetItems(top);
    if (!topItem) return;
    const int32_t l = std::max(lines.GetLinePos(AStart), top);
    // A range that began on an earlier page is drawn from the first character of the page's top
    // line.
    const uint32_t b = AStart < topItem->At ? topItem->At : AStart;
    AddRangeRects(l, b, AEnd, TopLineOffset(), Layer);
}

void TDocumentView::RebuildMarkRects()
{
    FMarkViewer->Clear();
    for (const auto& m : FMarks->List) {
        if (FPageMode)
            BuildPageRangeRects(m->Info.miStart, m->Info.miEnd, *FMarkViewer);
        else
            BuildRangeRects(m->Info.miStart, m->Info.miEnd, *FMarkViewer);
    }
}

void TDocumentView::MarksChanged()
{
    RebuildMarkRects();
    Repaint();
}

void TDocumentView::DrawMarks(QPainter& ACanvas, const TDocumentMarks& MarkList, TAlphaColor AColor)
{
    for (const auto& m : MarkList.List) DrawMarkRange(ACanvas, m->Info.miStart, m->Info.miEnd, AColor);
}

// Draws straight to the canvas through a temporary layer, starting no higher than the current top
// line; the view's own mark layer is not touched.
void TDocumentView::DrawMarkRange(QPainter& ACanvas, uint32_t AStart, uint32_t AEnd, TAlphaColor AColor)
{
    TEditorLines& lines = *FInfo->eiLines;
    if (lines.Count() == 0) return;
    if (AStart > AEnd) std::swap(AStart, AEnd);
    const int32_t top = std::clamp(lines.TopLine(), 0, LastLine());
    const TLineItem* topItem = lines.GetItems(top);
    TDocumentSelection rects;
    AddRangeRects(std::max(lines.GetLinePos(AStart), top), std::max(AStart, topItem->At), AEnd, 0, rects);
    ACanvas.save();
    ACanvas.translate(FViewPortOrg.x(), 0);
    for (const QRectF& r : rects.List) FillMarkRect(ACanvas, r, AColor);
    ACanvas.restore();
}

void TDocumentView::FillMarkRect(QPainter& ACanvas, const QRectF& Rt, TAlphaColor AColor)
{
    const TLineItem* top = FInfo->eiLines->GetItems(FInfo->eiLines->TopLine());
    // Shifts the rectangle by the distance of the top line from the view's top: a line at 590 with
    // the view at 600 gives -10.
    const double dy = top ? top->YPosInDoc() - FViewPortOrg.y() : 0;
    const float s = FInfo->eiScale;
    const QRectF r = Rt.translated(0, dy);
    ACanvas.save();
    ACanvas.setOpacity(1);
    ACanvas.fillRect(QRectF(QPointF(r.left() * s, r.top() * s), QPointF(r.right() * s, r.bottom() * s)),
                     QColor::fromRgba(AColor));
    ACanvas.restore();
}

void TDocumentView::UpdateSelectors(bool Force)
{
    if (!FStartSelector || !FEndSelector) return;
    if (!FAutoShowSelectors || !FInfo->eiSelecting || FSelection->Count() == 0) {
        FStartSelector->hide();
        FEndSelector->hide();
        return;
    }
    const double w = FStartSelector->Size().width(), h = FStartSelector->Size().height();
    const QPointF o = FSelection->Origin();
    const QPointF s = FSelection->GetSelStartPoint() + o, e = FSelection->GetSelEndPoint() + o;
    const QRectF view(0, 0, width(), height());
    auto place = [&](TSelectionControl* c, const QPointF& p) {
        if (Force || QWidget::mouseGrabber() != c) c->SetPosition(p); // a pressed handle follows the pointer
        c->setVisible(QRectF(c->Position(), c->Size()).intersects(view));
    };
    // Both handles are centred on their point but sit at different heights: for a handle 30 high
    // and a point at y 300, the start handle's top is at 280 and the end handle's at 290.
    place(FStartSelector, QPointF(s.x() - w / 2, s.y() - 2 * h / 3));
    place(FEndSelector, QPointF(e.x() - w / 2, e.y() - h / 3));
}

// ---- whole-document picture ------------------------------------------------------------------

std::unique_ptr<QImage> TDocumentView::RenderToBitmap()
{
    TEditorLines& lines = *FInfo->eiLines;
    const int32_t savedTop = lines.TopLine();
    const TRect savedBound = FInfo->eiBoundRect;
    const QPoint savedOrigin = FViewPortOrg;
    lines.SetTopLine(0);
    // DrawLinesFrom stops at the height of the bounds, so they are stretched to the whole document
    // for this pass. The bounds, top line and origin are shared with normal painting and must all
    // be put back before returning.
    FInfo->eiBoundRect.Bottom = FInfo->eiBoundRect.Top + DocumentHeight();
    FViewPortOrg = QPoint();
    const float scale = FInfo->eiScale;
    const TRect& b = FInfo->eiBoundRect;
    // The height is capped at 2048 device pixels, so the picture of a longer document ends there.
    auto bitmap = NewBitmap(Nearest(b.Width() * scale), std::min(Nearest(b.Height() * scale), 2048));
    QPainter p;
    BeginRender(p, *bitmap, true);
    DrawLinesFrom(p, 0);
    p.end();
    // Set after the painting, which works in device pixels. An image 800 wide at scale 2 then
    // counts as 400 wide when it is drawn.
    bitmap->setDevicePixelRatio(scale);
    lines.SetTopLine(savedTop);
    FInfo->eiBoundRect = savedBound;
    FViewPortOrg = savedOrigin;
    return bitmap;
}

} // namespace pimoli
