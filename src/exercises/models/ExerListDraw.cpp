// The list model's drawing: default row and number drawing, row and column caches, and painting
// the caches into the host's view.
#include "core/PictureLimit.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerList.h"
#include <QPainter>
#include <cmath>

namespace pimoli {

namespace {

// An item whose whole content equals this text is drawn by DrawItem as a horizontal rule instead
// of text.
const QString SeparatorText = QStringLiteral("---");


// The pixel size of a logical length at scale s; false when no canvas could be that size.
bool PixelSize(double Logical, float s, int& Out)
{
    // In the default rounding mode halves go to the even neighbour: 33 at scale 1.5 is 49.5 and
    // gives 50, while 35 is 52.5 and gives 52.
    const double v = std::nearbyint(Logical * s);
    // The test is written as a negation so that NaN fails it too, and it precedes the cast because
    // converting an out-of-range double to int is undefined.
    if (!(v >= 1 && v <= MaxPictureSide)) return false;
    Out = int(v);
    return true;
}

// The picture of the canvas, w x h pixels from its top-left; null when it has none.
std::unique_ptr<QImage> CopyCanvasPicture(TDibCanvas& ACanvas, int w, int h, float scale)
{
    const QImage* src = ACanvas.Bitmap();
    if (!src || src->isNull() || w <= 0 || h <= 0) return nullptr;
    // The copy owns its pixels. It has to, because the model's canvas is resized and cleared again
    // for the next row.
    auto out = std::make_unique<QImage>(src->copy(0, 0, w, h));
    if (out->isNull()) return nullptr;
    // With the ratio set, a painter working on this picture counts in logical units, which
    // TKQZListColumnInfo::RedrawItem relies on.
    out->setDevicePixelRatio(scale);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Caches

void TKQZListModel::RenderItem(TDibCanvas& ACanvas, TKQZListItem& p)
{
    // A host handler replaces DrawItem completely, including the number, trailing icon and divider
    // that DrawItem would add.
    if (OnDrawItem)
        OnDrawItem(FParent, ACanvas, p.Index, p, p.Selected());
    else
        DrawItem(ACanvas, p.Index, p, p.Selected());
}

// Renders the row on the model's shared canvas and keeps a copy as the row's cache. The early
// return for a missing canvas, zero scale or empty size keeps the old picture; a size out of range
// or a scene that cannot begin drops it, so PaintRows tries again at the next paint.
void TKQZListItem::RedrawItem(TKQZListModel& AModel)
{
    TDibCanvas* canvas = AModel.DibCanvas();
    if (Height < 1 || AModel.ItemWidth() <= 0 || !canvas || canvas->ScaleFactor() == 0) return;
    const float s = canvas->ScaleFactor();
    int w = 0, h = 0;
    if (!PixelSize(AModel.ItemWidth(), s, w) || !PixelSize(Height, s, h)) {
        FBitmap.reset();
        return;
    }
    canvas->SetCanvasSize(w, h);
    if (!canvas->BeginScene()) {
        FBitmap.reset();
        return;
    }
    canvas->Clear();
    // Items draw at their content position, so the port moves the row to the top of its own
    // picture: with y = 120, drawing at 120 lands at 0. It is reset afterwards because the canvas
    // is shared.
    canvas->SetViewPort(0, -y);
    AModel.RenderItem(*canvas, *this);
    canvas->SetViewPort(0, 0);
    canvas->EndScene();
    FBitmap = CopyCanvasPicture(*canvas, w, h, s);
}

// Draws every item of the column into one picture as tall as the view. Each failing step returns
// with FBitmap unchanged, so PaintColumns, which calls this while there is no picture, tries again
// at the next paint.
void TKQZListColumnInfo::BuildContent(TKQZListModel& AModel)
{
    TDibCanvas* model = AModel.DibCanvas();
    if (!model || model->ScaleFactor() == 0) return;
    const float s = model->ScaleFactor();
    int w = 0, h = 0;
    if (!PixelSize(AModel.ColumnWidth(), s, w) || !PixelSize(AModel.Height(), s, h)) return;
    TDibCanvas canvas(TCanvasQuality::HighQuality);
    // The local canvas takes scale and font settings from the model, so that rows patched in later
    // by RedrawItem through the model's canvas match the ones drawn here.
    canvas.SetScaleFactor(s);
    canvas.SetCanvasSize(w, h);
    canvas.SetUseDibFont(AModel.UseDibFont());
    if (model->DibFont()) canvas.SetDibFont(model->DibFont());
    canvas.SetFont(AModel.Font());
    if (!canvas.BeginScene()) return;
    canvas.Clear();
    // Only x is shifted: each column's items already count y from the top of the view, but x runs
    // on across the columns.
    canvas.SetViewPort(-position, 0);
    // endIndex is inclusive, and an index without an item is skipped.
    for (int32_t i = startIndex; i <= endIndex; ++i)
        if (TKQZListItem* p = AModel.GetListItem(i)) AModel.RenderItem(canvas, *p);
    canvas.EndScene();
    FBitmap = CopyCanvasPicture(canvas, w, h, s);
}

// Repaints one row inside the existing column picture, which spares rebuilding the whole column
// when only a selection changes. Without a picture there is nothing to patch, as BuildContent will
// draw the current state anyway.
void TKQZListColumnInfo::RedrawItem(TKQZListModel& AModel, TKQZListItem& p)
{
    TDibCanvas* canvas = AModel.DibCanvas();
    if (!FBitmap || !canvas || canvas->ScaleFactor() == 0 || p.Height < 1) return;
    const float s = canvas->ScaleFactor();
    int w = 0, h = 0;
    if (!PixelSize(AModel.ColumnWidth(), s, w) || !PixelSize(p.Height, s, h)) return;
    canvas->SetCanvasSize(w, h);
    if (!canvas->BeginScene()) return;
    canvas->Clear();
    canvas->SetViewPort(-position, -p.y);
    AModel.RenderItem(*canvas, p);
    canvas->SetViewPort(0, 0);
    canvas->EndScene();
    const std::unique_ptr<QImage> row = CopyCanvasPicture(*canvas, w, h, s);
    if (!row) return;
    // Both pictures carry the scale, so the painter works in logical units.
    QPainter painter(FBitmap.get());
    // Source mode replaces the old pixels, alpha included. Blending would let the former highlight
    // show through wherever the new row is transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, p.y), *row);
}

void TKQZListColumnInfo::Draw(QPainter& ACanvas, const QRectF& ADest, float AOpacity) const
{
    if (!FBitmap) return;
    const qreal old = ACanvas.opacity();
    // The opacity multiplies what the painter already has and is put back afterwards, so nested
    // fades combine.
    ACanvas.setOpacity(old * AOpacity);
    ACanvas.drawImage(ADest, *FBitmap, QRectF(FBitmap->rect()));
    ACanvas.setOpacity(old);
}

void TKQZListModel::ItemSelectionChanged(TKQZListItem& p)
{
    // A column width of 0 means a single list with one picture per row; PaintContent makes the
    // same distinction.
    if (FColumnWidth == 0) {
        p.RedrawItem(*this);
        return;
    }
    const int32_t step = FColumnWidth + FColumSpacing;
    // Width 200 and spacing 10 give a step of 210, so an item at x = 420 belongs to column 2. A
    // result outside the built columns is ignored.
    const int32_t c = step > 0 ? p.x / step : 0;
    if (c >= 0 && c < int32_t(FColumns.size())) FColumns[size_t(c)]->RedrawItem(*this, p);
}

// ---------------------------------------------------------------------------------------------
// Default drawing

int32_t TKQZListModel::TextTopOf(TKQZListItem& p)
{
    // An unmeasured text height, or one taller than the row, is stored back as the row height,
    // which puts the text at the row's top. Otherwise it is centred: y 100, height 40, text 20
    // gives 110.
    if (p.TextHeight == 0 || p.TextHeight > p.Height) p.TextHeight = p.Height;
    return p.y + (p.Height - p.TextHeight) / 2;
}

void TKQZListModel::DrawItem(TDibCanvas& ACanvas, int32_t Index, TKQZListItem& p, bool ASelected)
{
    const float W = ItemWidth();
    // With icons in place of numbers the background starts 2 units before the text indent, leaving
    // the icon outside the highlight.
    const float left = !FAutoNumbering && FIcons ? float(p.x) + float(p.Indent) - 2 : float(p.x);
    const QRectF R(QPointF(left, p.y), QPointF(p.x + W, p.y + p.Height));
    TColor textColor;
    if (ASelected) {
        if (FSpecial)
            ACanvas.FillRect(QRectF(QPointF(R.left() + 25, R.top()), R.bottomRight()), FNumColor, 1);
        else
            ACanvas.FillRect(R, FBarColor, 1);
        textColor = FHighTextColor;
    } else {
        if (p.Color != clListDefault) ACanvas.FillRect(R, p.Color, 1);
        textColor = p.TextColor == clListDefault ? FTextColor : p.TextColor;
    }
    // An empty item ends here with its background only: no number, no icon and no divider.
    if (p.Content.isEmpty()) return;

    const int32_t textTop = TextTopOf(p);
    // The indent is taken from the right side for trailing text and from the left side otherwise.
    QRectF T = FAlignment == TTextAlign::Trailing
        ? QRectF(QPointF(p.x, textTop), QPointF(p.x + W - float(p.Indent), textTop + p.Height))
        : QRectF(QPointF(float(p.x) + float(p.Indent), textTop), QPointF(p.x + W, textTop + p.Height));
    if (FTrailIcons && p.TrailIconIndex >= 0) {
        // DrawDexBitmap places in canvas pixels without the view port, so the port is added here.
        const float ix = float(T.right() - FTrailIcons->Width() - 4);
        const float iy = p.y + (p.Height - FTrailIcons->Height()) / 2.0f;
        DrawDexBitmap(ACanvas, ix + ACanvas.OriginX(), iy + ACanvas.OriginY(), FTrailIcons, p.TrailIconIndex, 100);
        // The text gives up the icon's width plus 4 units on either side: with a right edge of 300
        // and a 16-wide icon, the icon starts at 280 and the text ends at 276.
        T.setRight(T.right() - (FTrailIcons->Width() + 8));
    }
    if (p.Selected())
        SetSpecialTextColor(ACanvas, FNHColor, FMHColor);
    else
        SetSpecialTextColor(ACanvas, FNColor, FMColor);
    if (p.Content != SeparatorText) {
        DrawText(ACanvas, T, p.Content, FontStyles(FFont), ColorToAlphaColor(textColor), FAlignment, FUseSpecText,
                 true);
    } else {
        const float mid = p.y + p.Height / 2.0f - 0.5f;
        ACanvas.Line(p.x + 2, mid, p.x + W - 2, mid, p.TextColor == clListDefault ? FTextColor : p.TextColor, 1, 1);
    }
    if (FShowNumber && p.Number > 0) DrawNumber(ACanvas, p);
    // The last item gets no divider. The line lies half a unit above the row's bottom, inside the
    // picture cached for this row.
    if (Index != Count() - 1 && FShowLines) {
        const float bottom = p.y + p.Height - 0.5f;
        ACanvas.Line(p.x, bottom, p.x + W, bottom, FLineColor, 1, 1);
    }
}

void TKQZListModel::DrawNumber(TDibCanvas& ACanvas, TKQZListItem& item)
{
    // The handler may decline by leaving handled false, and the default number is then drawn.
    if (OnDrawNumber) {
        bool handled = false;
        OnDrawNumber(FParent, ACanvas, item, handled);
        if (handled) return;
    }
    const int32_t textTop = TextTopOf(item);
    if (!FAutoNumbering && FIcons) {
        // Centres the icon on the first text line: top 10, line height 20 and icon height 16 give
        // 12. An icon that would rise above the row starts at the text top instead.
        int32_t iy = RoundInt(textTop + ACanvas.TextHeight() / 2.0 - FIcons->Height() / 2.0);
        if (iy < item.y) iy = textTop;
        const float ix = float(item.x) + float(item.Indent) - FIconMargin - FIcons->Width();
        // Numbers count from 1 and icon frames from 0.
        DrawDexBitmap(ACanvas, ix + ACanvas.OriginX(), float(iy + ACanvas.OriginY()), FIcons, item.Number - 1, 100);
        return;
    }
    const QRectF box(QPointF(item.x, textTop), QPointF(float(item.x) + float(item.Indent) - 8, textTop + item.Height));
    DrawText(ACanvas, box, QString::number(item.Number) + u'.', fsBold,
             ColorToAlphaColor(item.Selected() ? FHighNumColor : FNumColor), TTextAlign::Trailing, false, false);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TKQZListModel::PaintContent(QPainter& ACanvas, QPointF pt, float AOpacity, float SubScale)
{
    if (FColumnWidth != 0)
        PaintColumns(ACanvas, pt, AOpacity);
    else
        PaintRows(ACanvas, pt, AOpacity, SubScale);
}

void TKQZListModel::PaintRows(QPainter& ACanvas, QPointF pt, float AOpacity, float SubScale)
{
    if (FList.empty()) return;
    const double oy = FOrigin.y();
    const double view = Height();
    const qreal old = ACanvas.opacity();
    // Rows that end above the view are skipped. The bound stops at the last row, so the index
    // stays valid even when the list is scrolled past its end.
    size_t i = 0;
    while (i + 1 < FList.size() && FList[i]->y + FList[i]->Height - oy < 0) ++i;
    for (; i < FList.size(); ++i) {
        TKQZListItem& p = *FList[i];
        if (!p.Bitmap()) p.RedrawItem(*this);
        if (const QImage* bm = p.Bitmap()) {
            const double s = bm->devicePixelRatio();
            // Picture pixels are first turned into logical units, then scaled: 300 pixels at ratio
            // 1.5 and SubScale 0.5 cover 100 units.
            const QRectF dest(pt.x() * SubScale, (pt.y() + p.y - oy) * SubScale, bm->width() / s * SubScale,
                              bm->height() / s * SubScale);
            ACanvas.setOpacity(old * (p.Enabled ? AOpacity : AOpacity * FDisableOpacity));
            ACanvas.drawImage(dest, *bm, QRectF(bm->rect()));
        }
        // Tested after drawing, so the row crossing the lower edge is still painted.
        if (p.y + p.Height - oy > view) break;
    }
    ACanvas.setOpacity(old);
}

void TKQZListModel::PaintColumns(QPainter& ACanvas, QPointF pt, float AOpacity)
{
    if (FColumns.empty()) return;
    const int32_t step = FColumnWidth + FColumSpacing;
    const double ox = FOrigin.x();
    const int32_t last = int32_t(FColumns.size()) - 1;
    int32_t c = step > 0 ? RoundInt(ox) / step : 0;
    // The origin can lie before the first or beyond the last column, so the quotient is clamped
    // before it is used as an index.
    c = std::clamp(c, 0, last);
    while (c < last && 0 > FColumns[size_t(c)]->position - ox + step) ++c;
    QPen stroke(QColor::fromRgba(ColorToAlphaColor(FLineColor)));
    stroke.setWidthF(1);
    const double view = Height();
    for (;;) {
        TKQZListColumnInfo& col = *FColumns[size_t(c)];
        if (!col.Bitmap()) col.BuildContent(*this);
        const double left = pt.x() + col.position - ox;
        col.Draw(ACanvas, QRectF(left, 0, FColumnWidth, view), AOpacity);
        if (c < last && FColumnLines) {
            // The line runs down the middle of the gap: left 0, width 200 and spacing 10 give
            // 204.5.
            const double x = left + FColumnWidth + FColumSpacing / 2.0 - 0.5;
            const qreal old = ACanvas.opacity();
            ACanvas.setOpacity(old * AOpacity);
            ACanvas.setPen(stroke);
            ACanvas.drawLine(QPointF(x, 0), QPointF(x, view));
            ACanvas.setOpacity(old);
        }
        // Stops at the last column or when the next one would begin at or beyond the right edge.
        if (c >= last || FColumns[size_t(c + 1)]->position - ox >= Width()) break;
        ++c;
    }
}

} // namespace pimoli
