// Tiled large image: cutting, laying out, drawing and the stored form drawn in XQDibObj.h.
#include "core/XQDibObj.h"
#include "core/GeneralTypes.h"
#include "core/WorkLimits.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <limits>

namespace pimoli {

namespace {

// Splits a picture that is too big for one bitmap into tiles, each with its own bitmap and its
// place in the whole, and draws, saves and loads them. Splitting and adding both go through
// CreateFromBitmap, which clips the region and converts the pixels. Saving and loading pass each
// tile through a temporary TDibObject, which does the DEX coding, with the region stored behind
// it. Drawing relies on tiles standing in the list in order of position, as cutting and stacking
// leave them.
constexpr QImage::Format DibFormat = QImage::Format_ARGB32_Premultiplied;
constexpr int RegionBytes = 16;
constexpr int LargeHeadBytes = 10;

// A region's exclusive edges and sizes in 64 bits: QRect's own width() and height() are computed in
// int and overflow for regions that span more than the integer range.
int64_t RightOf(const QRect& r) { return int64_t(r.right()) + 1; }
int64_t BottomOf(const QRect& r) { return int64_t(r.bottom()) + 1; }
// QRect::right() is the last column inside, so a region at left 10 with 5 columns has right() =
// 14, RightOf = 15 and WidthOf = 5.
int64_t WidthOf(const QRect& r) { return RightOf(r) - r.left(); }
int64_t HeightOf(const QRect& r) { return BottomOf(r) - r.top(); }

// Left, Top, Right, Bottom (Right and Bottom exclusive) as a QRect, the edges held to the range.
QRect RegionFromEdges(int64_t l, int64_t t, int64_t r, int64_t b)
{
    // Turns exclusive edges into QRect's inclusive ones: 0 and 100 become left 0, right 99. The
    // subtraction is done in 64 bits, since the lowest 32-bit edge minus 1 would overflow.
    return QRect(QPoint(ClampToInt(l), ClampToInt(t)), QPoint(ClampToInt(r - 1), ClampToInt(b - 1)));
}

// Counterpart of RegionFromEdges. An inclusive right edge at the top of the int range has an
// exclusive edge one beyond it, hence the clamp.
void PutRegion(TByteWriter& w, const QRect& r)
{
    w.Put<int32_t>(r.left());
    w.Put<int32_t>(r.top());
    w.Put<int32_t>(ClampToInt(RightOf(r)));
    w.Put<int32_t>(ClampToInt(BottomOf(r)));
}

// A temporary image object that shows a tile's bitmap without owning it.
class TBorrowedDib {
public:
    // The bitmap must outlive this object; passing false for ownership keeps it with the tile when
    // the wrapper is destroyed.
    explicit TBorrowedDib(QImage* bm) : FDib(false) { FDib.AssignBitmap(bm, false); }
    const TDibObject& Dib() const { return FDib; }

private:
    TDibObject FDib;
};

// Moves the decoded bitmap out of an image object.
std::unique_ptr<QImage> TakeImage(TDibObject& dib)
{
    if (dib.IsEmpty())
        return nullptr;
    QImage* img = dib.Image();
    if (dib.OwnImage()) {
        // Ownership is given up before the pointer is wrapped, otherwise the bitmap would be freed
        // twice, once by dib and once by the new owner.
        dib.SetOwnImage(false);
        return std::unique_ptr<QImage>(img);
    }
    // A bitmap that dib does not own belongs to someone else, so the caller gets its own QImage.
    return std::make_unique<QImage>(*img);
}

} // namespace

// ---- TLargeImageItem --------------------------------------------------------------------------

std::unique_ptr<TLargeImageItem> TLargeImageItem::CreateFromBitmap(const QImage& bm, const QRect& ARegion)
{
    auto item = std::make_unique<TLargeImageItem>();
    // Example: a picture 250 wide and a region at left 200 with width 100 leave 50. A region
    // starting beyond the edge gives 0 instead of a negative width. Left and top are not clipped.
    const int64_t w = std::max<int64_t>(std::min<int64_t>(WidthOf(ARegion), int64_t(bm.width()) - ARegion.left()), 0);
    const int64_t h = std::max<int64_t>(std::min<int64_t>(HeightOf(ARegion), int64_t(bm.height()) - ARegion.top()), 0);
    item->Region = RegionFromEdges(ARegion.left(), ARegion.top(), ARegion.left() + w, ARegion.top() + h);
    // An empty region or picture still yields an item, with its clipped region but no bitmap.
    if (w > 0 && h > 0 && !bm.isNull()) {
        QImage tile = bm.copy(item->Region);
        // Tiles share one pixel format whatever the source had, the one TDibObject::Image() is
        // documented to hold.
        if (tile.format() != DibFormat)
            tile.convertTo(DibFormat);
        if (!tile.isNull())
            item->Image = std::make_unique<QImage>(std::move(tile));
    }
    return item;
}

std::unique_ptr<TLargeImageItem> TLargeImageItem::CreateFromDib(const TDibObject& dib, const QRect& ARegion)
{
    // A missing bitmap is passed on as a null QImage, so the result is an item without a bitmap,
    // not a null pointer.
    return CreateFromBitmap(dib.Image() ? *dib.Image() : QImage(), ARegion);
}

void TLargeImageItem::Draw(QPainter& Canvas, float x, float y, float scaleX, float scaleY, float AOpacity) const
{
    if (!Image || Image->isNull())
        return;
    const qreal oldOpacity = Canvas.opacity();
    const bool oldSmooth = Canvas.testRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied with the painter's opacity so that a fade set by the caller still applies: 0.5 on
    // the canvas and 0.5 here give 0.25.
    Canvas.setOpacity(oldOpacity * double(AOpacity));
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The size comes from the bitmap, not from Region, whose extent across the stacking direction
    // can be larger than the tile.
    Canvas.drawImage(QRectF(x, y, double(Image->width()) * scaleX, double(Image->height()) * scaleY), *Image,
                     QRectF(0, 0, Image->width(), Image->height()));
    // Opacity and smoothing are put back so the next drawing on this canvas is not affected.
    Canvas.setOpacity(oldOpacity);
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, oldSmooth);
}

int TLargeImageItem::DexSize(uint16_t Quality) const
{
    if (!Image || Image->isNull())
        return 0;
    TBorrowedDib d(Image.get());
    return int(d.Dib().GetDEXSize(Quality));
}

// Writes the DEX image, then the 16 region bytes. 0 means that the tile has no bitmap or could not
// be encoded; the region is then left out, so no region stands without its image.
int TLargeImageItem::SaveToBuffer(TByteWriter& Buf, uint16_t Quality) const
{
    if (!Image || Image->isNull())
        return 0;
    TBorrowedDib d(Image.get());
    const uint32_t n = d.Dib().SaveDexToBuffer(Buf, Quality);
    if (!n)
        return 0;
    PutRegion(Buf, Region);
    return int(n) + RegionBytes;
}

int TLargeImageItem::SaveToStream(QIODevice& f, uint16_t Quality) const
{
    QByteArray bytes;
    TByteWriter w(bytes);
    const int n = SaveToBuffer(w, Quality);
    return n && WriteBytes(f, bytes.constData(), bytes.size()) ? n : 0;
}

int TLargeImageItem::LoadFromBuffer(TByteReader& Buf)
{
    Image.reset();
    // Works on a copy of the reader: a rejected image or a cut-off region leaves Buf at the start
    // of the tile.
    TByteReader r = Buf;
    TDibObject dib(false);
    if (!dib.LoadFromBuffer(r) || !r.Has(RegionBytes))
        return 0;
    const int32_t l = r.Get<int32_t>(), t = r.Get<int32_t>(), rt = r.Get<int32_t>(), b = r.Get<int32_t>();
    // The bitmap is moved out before dib goes out of scope, so the pixels need no copying.
    Image = TakeImage(dib);
    Region = RegionFromEdges(l, t, rt, b);
    const int consumed = int(r.Pos() - Buf.Pos());
    Buf = r;
    return consumed;
}

// Unlike the memory reader, this one reads the region even after a rejected DEX image and then
// returns 16. A non-zero result therefore does not prove that a bitmap was loaded; callers have to
// test Image.
int TLargeImageItem::LoadFromStream(QIODevice& f)
{
    Image.reset();
    TDibObject dib(false);
    const bool ok = dib.LoadFromStream(f);
    // Taken from ReadSize because LoadFromStream only answers true or false.
    const int dexBytes = ok ? int(dib.ReadSize()) : 0;
    int32_t l = 0, t = 0, r = 0, b = 0;
    const bool regionOk = ReadLE(f, l) && ReadLE(f, t) && ReadLE(f, r) && ReadLE(f, b);
    if (!ok || !regionOk)
        return regionOk ? RegionBytes : 0;
    Image = TakeImage(dib);
    Region = RegionFromEdges(l, t, r, b);
    return dexBytes + RegionBytes;
}

// ---- TLargeImage ------------------------------------------------------------------------------

namespace {

// Adds a read tile's pixels to Pixels; a tile that would take the whole past MaxLargeImagePixels
// loses its bitmap and is refused like a damaged one.
bool KeepWithinBound(TLargeImageItem& Item, int64_t& Pixels)
{
    if (!Item.Image)
        return false;
    // Pixels runs on over all tiles of one load, so the bound holds for the whole picture and not
    // per tile. The product is made in 64 bits.
    Pixels += int64_t(Item.Image->width()) * Item.Image->height();
    if (Pixels <= MaxLargeImagePixels)
        return true;
    Item.Image.reset();
    return false;
}

} // namespace

// A maximum of 0 or less means no limit: Cut then makes a single tile.
TLargeImage::TLargeImage(int AMax) : FMaxDimension(AMax) {}

void TLargeImage::Clear()
{
    // The maximum dimension stays, so the object can be filled again with the same tile size.
    List.clear();
    FSourceDimension = QSize(0, 0);
}

// Appends tiles of bm: one when it fits (or no maximum is set), else rows or columns of the
// maximum dimension, the last one clipped.
void TLargeImage::Cut(const QImage& bm, bool Rows, bool Columns)
{
    const int W = bm.width(), H = bm.height(), M = FMaxDimension;
    if (bm.isNull())
        return;
    // Both sides must fit for a single tile; otherwise the flags choose the direction.
    if (M <= 0 || (W <= M && H <= M)) {
        List.push_back(TLargeImageItem::CreateFromBitmap(bm, QRect(0, 0, W, H)));
    } else if (Columns) {
        // With M = 1000 a width of 2500 gives columns at 0, 1000 and 2000, the last clipped to
        // 500. Only the width is cut: an 800 x 3000 picture sent here becomes one tile of full
        // height. The 64-bit counter lets the final step pass W without overflowing.
        for (int64_t x = 0; x < W; x += M)
            List.push_back(TLargeImageItem::CreateFromBitmap(bm, QRect(int(x), 0, M, H)));
    } else if (Rows) {
        for (int64_t y = 0; y < H; y += M)
            List.push_back(TLargeImageItem::CreateFromBitmap(bm, QRect(0, int(y), W, M)));
    }
}

void TLargeImage::SplitFromBitmap(const QImage& bm)
{
    // Wider than the maximum: columns (whatever the height); else taller: rows.
    const bool columns = bm.width() > FMaxDimension;
    // Exactly one direction is set, so a picture is cut into strips and never into a grid.
    Cut(bm, !columns, columns);
    SetSourceSize(bm.isNull() ? 0 : bm.width(), bm.isNull() ? 0 : bm.height());
}

void TLargeImage::SplitFromDib(const TDibObject& dib)
{
    SplitFromBitmap(dib.Image() ? *dib.Image() : QImage());
}

// Rt is both the area copied from bm and the tile's place in the whole. Regions are taken to be
// stacked downwards: the height grows by each one, while the width becomes that of the last region
// added.
void TLargeImage::AddBitmap(const QImage& bm, const QRect& Rt)
{
    List.push_back(TLargeImageItem::CreateFromBitmap(bm, Rt));
    FSourceDimension = QSize(ClampToInt(WidthOf(Rt)), ClampToInt(FSourceDimension.height() + HeightOf(Rt)));
}

bool TLargeImage::AddBitmapFromFile(const QString& AFile, bool AVertical)
{
    QImageReader reader(AFile);
    const QImage bm = reader.read();
    if (bm.isNull())
        return false;
    // Vertical stacking cuts into rows and horizontal into columns, so the new strips continue the
    // direction of those already listed.
    Cut(bm, AVertical, !AVertical);
    // Cut places tiles relative to their own file, starting at 0; this moves them behind the
    // earlier files.
    UpdateItemPositions(AVertical);
    // Unlike UpdateItemPositions alone, adding a file also sets the size of the whole.
    int64_t along = 0;
    // Lengths add up and the widest tile sets the other side: stacked vertically, 800 x 1000 and
    // 600 x 500 give 800 x 1500.
    int across = 0;
    for (const auto& it : List) {
        along += AVertical ? it->Height() : it->Width();
        across = std::max(across, AVertical ? it->Width() : it->Height());
    }
    FSourceDimension = AVertical ? QSize(across, ClampToInt(along)) : QSize(ClampToInt(along), across);
    return true;
}

void TLargeImage::LoadBitmapFromSequence(const QStringList& AList, bool AVertical)
{
    Clear();
    // Missing files are passed over, and so are undecodable ones because the result is not looked
    // at; the rest close up without a gap.
    for (const QString& name : AList)
        if (QFile::exists(name))
            AddBitmapFromFile(name, AVertical);
}

void TLargeImage::UpdateItemPositions(bool AVertical)
{
    // Tiles are stacked one after another; across the stacking direction every region is M.
    int64_t pos = 0;
    // Heights 1000 and 500 stacked vertically put the tiles at 0 and 1000. A tile without a bitmap
    // counts as 0 and takes no room.
    for (auto& it : List) {
        if (AVertical) {
            it->Region = QRect(0, ClampToInt(pos), FMaxDimension, it->Height());
            pos += it->Height();
        } else {
            it->Region = QRect(ClampToInt(pos), 0, it->Width(), FMaxDimension);
            pos += it->Width();
        }
    }
}

void TLargeImage::Draw(QPainter& Canvas, const QRectF& SRt, const QRectF& DRt, float AOpacity) const
{
    // An empty source rectangle would make the scales below divide by zero.
    if (List.empty() || SRt.width() == 0 || SRt.height() == 0)
        return;
    const double scaleX = DRt.width() / SRt.width();
    const double scaleY = DRt.height() / SRt.height();
    const int64_t rl = RoundInt(SRt.left()), rt = RoundInt(SRt.top());
    const int64_t rr = RoundInt(SRt.right()), rb = RoundInt(SRt.bottom());
    size_t first = 0;
    for (size_t i = 0; i < List.size(); ++i) {
        const QRect& g = List[i]->Region;
        // Overlap test with exclusive right and bottom edges: a tile ending at 100 is not met by a
        // source that starts at 100.
        if (g.left() < rr && rl < RightOf(g) && g.top() < rb && rt < BottomOf(g)) {
            first = i;
            break;
        }
    }
    // Later tiles are not tested against the source; the loop runs on until a tile starts beyond
    // the destination, which works because positions grow along the list.
    for (size_t i = first; i < List.size(); ++i) {
        const TLargeImageItem& it = *List[i];
        if (!it.Image)
            continue;
        // Example: source 200 wide onto 100 gives scale 0.5; a tile at 300 with source left 250
        // and destination left 10 lands at 50 x 0.5 + 10 = 35.
        const double x = (it.Region.left() - SRt.left()) * scaleX + DRt.left();
        const double y = (it.Region.top() - SRt.top()) * scaleY + DRt.top();
        it.Draw(Canvas, float(x), float(y), float(scaleX), float(scaleY), AOpacity);
        // The first tile that starts beyond the destination is still drawn; the canvas clips it.
        if (x > DRt.right() || y > DRt.bottom())
            break;
    }
}

// Leaves out tiles that DexSize reports as 0, as SaveToBuffer does, and holds the sum to the
// 32-bit maximum instead of letting it wrap.
uint32_t TLargeImage::GetImageSize(uint16_t Quality) const
{
    uint64_t total = LargeHeadBytes;
    for (const auto& it : List)
        if (const int n = it->DexSize(Quality))
            total += uint64_t(n) + RegionBytes;
    return uint32_t(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

uint32_t TLargeImage::SaveToBuffer(TByteWriter& Buf, uint16_t Quality) const
{
    // Tiles without a bitmap (left by a rejected load) are not written: a reader could not
    // take them back. The count field is patched once the written tiles are known.
    QByteArray tiles;
    TByteWriter tw(tiles);
    uint64_t count = 0;
    for (const auto& it : List) {
        // The count field has 16 bits, so writing ends after 65535 tiles.
        if (count == 0xFFFF)
            break;
        if (it->SaveToBuffer(tw, Quality))
            ++count;
    }
    // The head goes out only after the tiles were encoded into their own buffer, so the count
    // covers exactly the tiles that follow.
    Buf.Put<int32_t>(FSourceDimension.width());
    Buf.Put<int32_t>(FSourceDimension.height());
    Buf.Put<uint16_t>(uint16_t(count));
    Buf.Write(tiles);
    return uint32_t(LargeHeadBytes + tiles.size());
}

uint32_t TLargeImage::SaveToStream(QIODevice& f, uint16_t Quality) const
{
    QByteArray bytes;
    TByteWriter w(bytes);
    const uint32_t n = SaveToBuffer(w, Quality);
    return WriteBytes(f, bytes.constData(), bytes.size()) ? n : 0;
}

// Reads from Buf directly, so it stays past the head and the tiles already read when a later one
// is rejected.
uint32_t TLargeImage::LoadFromBuffer(TByteReader& Buf)
{
    Clear();
    if (!Buf.Has(LargeHeadBytes))
        return 0;
    const int32_t w = Buf.Get<int32_t>();
    const int32_t h = Buf.Get<int32_t>();
    const uint16_t count = Buf.Get<uint16_t>();
    FSourceDimension = QSize(w, h);
    uint32_t total = 0;
    int64_t pixels = 0;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TLargeImageItem>();
        const int n = item->LoadFromBuffer(Buf);
        // KeepWithinBound runs only for a tile that was read, so a damaged one adds nothing to the
        // pixel sum.
        const bool kept = n && KeepWithinBound(*item, pixels);
        List.push_back(std::move(item));
        if (!kept)
            break;
        // Counts kept tiles only; the break above comes first.
        total += uint32_t(n);
    }
    return total;
}

uint32_t TLargeImage::LoadFromStream(QIODevice& f)
{
    Clear();
    int32_t w = 0, h = 0;
    uint16_t count = 0;
    if (!ReadLE(f, w) || !ReadLE(f, h) || !ReadLE(f, count))
        return 0;
    FSourceDimension = QSize(w, h);
    uint32_t total = 0;
    int64_t pixels = 0;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<TLargeImageItem>();
        const int n = item->LoadFromStream(f);
        // Tests the bitmap instead of n, which is 16 for a tile whose image was rejected but whose
        // region was read.
        const bool rejected = !item->Image || !KeepWithinBound(*item, pixels);
        List.push_back(std::move(item));
        // Added before the break, so bytes read for a refused tile are included here, unlike in
        // LoadFromBuffer.
        total += uint32_t(n);
        if (rejected)
            break;
    }
    return total;
}

} // namespace pimoli
