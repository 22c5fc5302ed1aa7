// Image object operations: sizing, scaling, copies, hit tests, frames, tiled copy and drawing.
#include "core/XQDibObj.h"
#include "core/GeneralTypes.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstring>

namespace pimoli {

namespace {

// CopyPixels takes four bytes a pixel from this format, so another choice must keep that size or
// change the copy too.
constexpr QImage::Format DibFormat = QImage::Format_ARGB32_Premultiplied;

// Smooth resampling at an opacity for the span of one drawing call; the canvas gets its own
// settings back afterwards.
class TDrawScope {
public:
    // The canvas's opacity and hint are read in the initialiser list, before the body changes
    // them, so the destructor has the caller's values to put back.
    TDrawScope(QPainter& p, float AOpacity)
        : FPainter(p), FOpacity(p.opacity()), FSmooth(p.testRenderHint(QPainter::SmoothPixmapTransform))
    {
        // Multiplied rather than set, so an opacity already on the canvas still counts: 0.5 on the
        // canvas and 0.5 asked for draw at 0.25.
        p.setOpacity(FOpacity * double(AOpacity));
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    ~TDrawScope()
    {
        FPainter.setOpacity(FOpacity);
        FPainter.setRenderHint(QPainter::SmoothPixmapTransform, FSmooth);
    }
    // A copy would restore the canvas a second time, perhaps after the caller had changed it
    // again.
    TDrawScope(const TDrawScope&) = delete;
    TDrawScope& operator=(const TDrawScope&) = delete;

private:
    // Held by reference: the canvas must outlive the scope.
    QPainter& FPainter;
    qreal FOpacity;
    bool FSmooth;
};

// Gives a cleared bitmap, or a null image when a side is zero or less or the memory cannot be had.
// Callers test for null instead of checking the sizes themselves.
QImage TransparentImage(int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    QImage img(w, h, DibFormat);
    if (!img.isNull())
        img.fill(Qt::transparent);
    return img;
}

// Copies the overlapping part of src to (0, 0) of dst, pixel for pixel.
void CopyPixels(const QImage& src, QImage& dst)
{
    // A source already in DibFormat is only shared here; another format costs a converted copy, as
    // the rows below are moved as raw bytes.
    const QImage in = src.format() == DibFormat ? src : src.convertToFormat(DibFormat);
    // A 100 x 50 source and an 80 x 60 target share 80 x 50 pixels; the target's last 10 rows keep
    // what they held.
    const int w = std::min(in.width(), dst.width());
    const int h = std::min(in.height(), dst.height());
    // Row by row, since images of different widths have rows of different lengths in memory.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst.scanLine(y), in.constScanLine(y), size_t(w) * 4);
}

QImage StretchImage(const QImage& src, int w, int h)
{
    // Nothing to stretch still gives a transparent picture of the size asked for; a size of zero
    // or less gives a null image.
    if (w <= 0 || h <= 0 || src.isNull())
        return TransparentImage(w, h);
    QImage out = src.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // scaled() may answer in another format than its source, and the rest of the object counts on
    // DibFormat.
    if (out.format() != DibFormat)
        out.convertTo(DibFormat);
    return out;
}

} // namespace

// ---- size, scale and copies -------------------------------------------------------------------

void TDibObject::SetSize(int AWidth, int AHeight)
{
    // The old pixels are not kept; ResizeTo and ScaleTo are the calls that carry them over.
    QImage img = TransparentImage(AWidth, AHeight);
    if (FImage) {
        *FImage = std::move(img); // a borrowed bitmap is resized where it lives
    } else {
        FImage = new QImage(std::move(img));
        FOwnImage = true;
    }
    // Taken from the bitmap and not from the arguments, so a refused size or a failed allocation
    // leaves 0 x 0.
    FWidth = FImage->isNull() ? 0 : FImage->width();
    FHeight = FImage->isNull() ? 0 : FImage->height();
    CreateAlphaBuffer();
}

void TDibObject::ResizeTo(int AWidth, int AHeight)
{
    if (IsEmpty()) {
        SetSize(AWidth, AHeight);
        return;
    }
    // A larger size adds transparent pixels at the right and bottom, a smaller one cuts there.
    // With a null result nothing is copied, but the null image still replaces the old one.
    QImage img = TransparentImage(AWidth, AHeight);
    if (!img.isNull())
        CopyPixels(*FImage, img);
    ReplaceImage(std::move(img));
    CreateAlphaBuffer();
}

void TDibObject::ScaleTo(int AWidth, int AHeight)
{
    if (IsEmpty()) {
        SetSize(AWidth, AHeight);
        return;
    }
    // The stretched picture is complete before the old one is replaced, as it is read from it. The
    // sides scale apart, so proportions hold only if the caller keeps them.
    ReplaceImage(StretchImage(*FImage, AWidth, AHeight));
    CreateAlphaBuffer();
}

void TDibObject::Rescale(float AScale)
{
    // A 200 x 100 picture at 0.5 becomes 100 x 50. The frame list is scaled by the same factor
    // afterwards, so that its rectangles go on matching the pixels.
    ScaleTo(RoundInt(double(FWidth) * double(AScale)), RoundInt(double(FHeight) * double(AScale)));
    if (FFrames)
        FFrames->Scale(AScale);
}

std::unique_ptr<TDibObject> TDibObject::CreateScale(int w, int h) const
{
    // The copy takes over whether an alpha buffer is needed, but not the frame list. It is never
    // nil: an empty source gives a transparent bitmap of the size asked for.
    auto dib = std::make_unique<TDibObject>(FAlphaBufferNeeded);
    dib->SetSize(w, h);
    if (!IsEmpty() && !dib->IsEmpty()) {
        *dib->FImage = StretchImage(*FImage, w, h);
        // SetSize made its plane from the cleared bitmap, so it is made again from the stretched
        // pixels.
        dib->CreateAlphaBuffer();
    }
    return dib;
}

std::unique_ptr<QImage> TDibObject::CreateThumbnail(int AWidth, int AHeight) const
{
    auto bm = std::make_unique<QImage>(TransparentImage(AWidth, AHeight));
    // The result is never a nil pointer, but the image in it is null when the size asked for is
    // not positive.
    if (IsEmpty() || bm->isNull())
        return bm;
    const double pw = FImage->width(), ph = FImage->height();
    // The smaller ratio lets the whole picture fit. 200 x 100 into 50 x 50 gives min(0.25, 0.5) =
    // 0.25, so 50 x 25 drawn at (0, 12.5), with transparent bands above and below. Small pictures
    // are enlarged the same way.
    const double s = std::min(double(AWidth) / pw, double(AHeight) / ph);
    const double dw = pw * s, dh = ph * s;
    const QRectF dest((AWidth - dw) / 2, (AHeight - dh) / 2, dw, dh);
    QPainter p(bm.get());
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(dest, *FImage, QRectF(0, 0, pw, ph));
    return bm;
}

void TDibObject::CopyFrom(const TDibObject* Src)
{
    // Without this test Clear would wipe the source before it is read.
    if (Src == this)
        return;
    // Cleared before the source is looked at, so a nil or empty source leaves this object empty.
    Clear();
    if (!Src || Src->IsEmpty())
        return;
    QImage img = *Src->FImage; // implicitly shared: either side detaches when painted on
    if (img.format() != DibFormat)
        img.convertTo(DibFormat);
    FImage = new QImage(std::move(img));
    FOwnImage = true;
    FWidth = FImage->width();
    FHeight = FImage->height();
    CreateAlphaBuffer();
    // The frames go into a list of this object's own, through Assign. Tiles of a large image are
    // not copied.
    if (Src->FrameCount() > 0) {
        FFrames = std::make_unique<TDexFrameList>();
        FFrames->Assign(Src->FFrames.get());
    }
}

// ---- hit testing ------------------------------------------------------------------------------

int TDibObject::AlphaAt(int x, int y) const
{
    // Points outside count as fully transparent. PosInFrame can return such points, for instance
    // column FWidth for a mirrored x of 0, so callers may pass its result straight on.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0;
    // Must come before the plane is looked at. If there is still none afterwards, each point
    // inside the picture counts as opaque.
    ResolveAlpha();
    if (FAlphaBuffer.empty())
        return 255;
    // Row by row from the top: in a picture 10 wide, (3, 2) is entry 23. Widened before
    // multiplying so that a large picture does not overflow int.
    const size_t i = size_t(y) * size_t(FWidth) + size_t(x);
    return i < FAlphaBuffer.size() ? FAlphaBuffer[i] : 0;
}

// Maps a point on the drawn frame to a pixel of the whole picture. A negative AFrame means the
// whole picture, a frame list comes next, and without one the picture is cut into AMaxFrame equal
// cells. Negative dx or dy mirrors that axis. DesPt is written only when the answer is true.
bool TDibObject::PosInFrame(const QPoint& SourcePt, int AFrame, int AMaxFrame, bool AVertical, int dx, int dy,
                            QPoint& DesPt) const
{
    const int x = SourcePt.x(), y = SourcePt.y();
    if (AFrame < 0) {
        if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
            return false;
        // Mirrored points read column Width - x (row Height - y): stored hit maps rely on it.
        DesPt = QPoint(dx < 0 ? FWidth - x : x, dy < 0 ? FHeight - y : y);
        return true;
    }
    if (FrameCount() > 0) {
        const TDexFrameItem* it = GetFrameInfo(AFrame);
        if (!it)
            return false;
        // In 64 bits: the frame's values come from the file. A point beyond the int range is
        // held at its end, where no picture reaches.
        const int64_t lx = int64_t(x) - (dx > 0 ? it->Offset.x() : it->flipOffset.x());
        const int64_t ly = int64_t(y) - (dy > 0 ? it->Offset.y() : it->flipOffset.y());
        const int64_t w = it->Size.width(), h = it->Size.height();
        // The last column and row of a frame never hit, as stored content expects.
        if (lx < 0 || ly < 0 || lx >= w - 1 || ly >= h - 1)
            return false;
        // With Position.x 100, a width of 20 and lx 5, the column is 105, or 100 + 20 - 5 = 115
        // when mirrored.
        DesPt = QPoint(ClampToInt(it->Position.x() + (dx < 0 ? w - lx : lx)),
                       ClampToInt(it->Position.y() + (dy < 0 ? h - ly : ly)));
        return true;
    }
    // Also keeps the divisions below from dividing by zero.
    if (AMaxFrame < 1)
        return false;
    // Whole pixels only: 100 wide in 3 frames gives cells of 33, and the last column belongs to
    // none.
    const int cw = AVertical ? FWidth : FWidth / AMaxFrame;
    const int ch = AVertical ? FHeight / AMaxFrame : FHeight;
    if (x < 0 || y < 0 || x >= cw || y >= ch)
        return false;
    int64_t px = dx < 0 ? cw - x : x;
    // Mirrored within the cell first, then moved to the frame. With rows of 30, y 4 in frame 2 is
    // row 64, or 26 + 60 = 86 when mirrored.
    int64_t py = dy < 0 ? ch - y : y;
    if (AVertical)
        py += int64_t(AFrame) * ch;
    else
        px += int64_t(AFrame) * cw;
    DesPt = QPoint(ClampToInt(px), ClampToInt(py));
    return true;
}

// ---- frames -----------------------------------------------------------------------------------

void TDibObject::SetFrameDimension(int AWidth, int AHeight)
{
    if (!FFrames)
        FFrames = std::make_unique<TDexFrameList>();
    FFrames->SetWidth(AWidth);
    FFrames->SetHeight(AHeight);
}

void TDibObject::AddFrameInfo(const QPoint& APos, const QPoint& AOfs, const QSize& ASize, const QSize& AOSize,
                              const QString& AName)
{
    if (!FFrames)
        FFrames = std::make_unique<TDexFrameList>();
    FFrames->AddFrameInfo(APos, AOfs, ASize, AOSize, AName);
}

void TDibObject::AssignFrameInfo(const TDexFrameList* Source)
{
    // No source means no frames: the list itself goes, and lookups fall back to equal cells.
    if (!Source) {
        FFrames.reset();
        return;
    }
    // Assigning a list to itself is stopped here, before Assign would read and write the same one.
    if (Source == FFrames.get())
        return;
    if (!FFrames)
        FFrames = std::make_unique<TDexFrameList>();
    FFrames->Assign(Source);
}

// A nil ADib changes nothing, while one without a frame list takes this object's list away.
void TDibObject::AssignFramesInfoFromDib(const TDibObject* ADib)
{
    if (ADib)
        AssignFrameInfo(ADib->FFrames.get());
}

void TDibObject::CreateFrames(int ANumFrames, bool InHorizontal)
{
    if (!FFrames)
        FFrames = std::make_unique<TDexFrameList>();
    // The old frames go even when the count is below 1, which leaves an empty list.
    FFrames->Clear();
    if (ANumFrames < 1)
        return;
    // Cut as PosInFrame cuts its cells, with InHorizontal the opposite of AVertical. 100 wide in 3
    // frames starts them at 0, 33 and 66.
    const int cw = InHorizontal ? FWidth / ANumFrames : FWidth;
    const int ch = InHorizontal ? FHeight : FHeight / ANumFrames;
    const QSize cell(cw, ch);
    for (int i = 0; i < ANumFrames; ++i) {
        const QPoint pos = InHorizontal ? QPoint(i * cw, 0) : QPoint(0, i * ch);
        // A refused frame ends the loop; those added before it stay.
        if (!FFrames->AddFrameInfo(pos, QPoint(0, 0), cell, cell, QStringLiteral("frame_%1").arg(i)))
            break;
    }
    FFrames->SetWidth(cw);
    FFrames->SetHeight(ch);
}

// The caller owns the copy; nil means there is no such frame. The pixels are placed at the frame's
// Offset inside the full frame size, so a trimmed frame keeps its place.
std::unique_ptr<TDibObject> TDibObject::CloneFrame(int index) const
{
    const TDexFrameItem* it = GetFrameInfo(index);
    if (!it)
        return nullptr;
    auto dib = std::make_unique<TDibObject>(FAlphaBufferNeeded);
    dib->SetSize(FrameWidth(), FrameHeight());
    if (!IsEmpty() && !dib->IsEmpty()) {
        QPainter p(dib->FImage);
        // Source mode writes the pixels with their alpha as they are instead of blending them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(it->Offset, *FImage, QRect(it->Position, it->Size));
    }
    // Without UseAlphaBuffer the copy keeps the plane SetSize made for the cleared bitmap, as
    // stored content expects of its hit tests.
    if (FAlphaBufferNeeded)
        dib->CreateAlphaBuffer();
    return dib;
}

void TDibObject::MakeFramesFromFiles(const QStringList& Files)
{
    if (Files.isEmpty())
        return;
    // An empty list of names keeps the current picture, but once names are given it is gone, even
    // if none of them can be read.
    Clear();
    std::vector<QImage> pictures;
    int cw = 0, ch = 0;
    for (const QString& name : Files) {
        if (!QFile::exists(name))
            continue;
        QImageReader reader(name);
        QImage img = reader.read();
        if (img.isNull())
            continue;
        // Each cell takes the largest width and height. Pictures of 10 x 20 and 30 x 15 make a
        // strip of 60 x 20, the second at x 30, each in the top left of its cell. Skipped files
        // leave no gap.
        cw = std::max(cw, img.width());
        ch = std::max(ch, img.height());
        pictures.push_back(std::move(img));
    }
    if (pictures.empty())
        return;
    // Multiplied in 64 bits and capped, so that many wide pictures cannot wrap round to a small or
    // negative width.
    QImage strip = TransparentImage(int(std::min<int64_t>(int64_t(cw) * int64_t(pictures.size()), 1 << 30)), ch);
    if (strip.isNull())
        return;
    {
        // The painter has a block of its own because it must be finished before the strip is moved
        // away.
        QPainter p(&strip);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (size_t i = 0; i < pictures.size(); ++i)
            p.drawImage(QPoint(int(i) * cw, 0), pictures[i]);
    }
    ReplaceImage(std::move(strip));
    CreateAlphaBuffer();
}

// ---- tiled copy -------------------------------------------------------------------------------

void TDibObject::RequireForLargeImage(int MaxSize)
{
    // Tiles are made once: a later call with another MaxSize changes nothing.
    if (FLargeImage)
        return;
    FLargeImage = std::make_unique<TLargeImage>(MaxSize);
    FLargeImage->SplitFromDib(*this);
    FUsingLargeImage = true;
}

void TDibObject::AddBitmapForLargeImage(const QImage& bm, const QRect& Rt)
{
    if (!FLargeImage)
        FLargeImage = std::make_unique<TLargeImage>(0);
    FLargeImage->AddBitmap(bm, Rt);
    // From here the object's size is that of the tiles and may differ from FImage's.
    FWidth = FLargeImage->Width();
    FHeight = FLargeImage->Height();
    // The plane is indexed by Width: one built for the old size would be read out of place.
    ResolveAlpha();
    if (FAlphaBuffer.size() != size_t(std::max(FWidth, 0)) * size_t(std::max(FHeight, 0)))
        FreeAlphaBuffer();
    FUsingLargeImage = true;
}

void TDibObject::ClearSubLargeImage()
{
    // Only the tiles go. The tile object and FUsingLargeImage stay, so DrawLargeImage does not
    // fall back to FImage.
    if (FLargeImage)
        FLargeImage->Clear();
}

// ---- drawing ----------------------------------------------------------------------------------

void TDibObject::Draw(QPainter& ACanvas, const QPointF& pt, float AScale, float AOpacity) const
{
    // Written as a negation so that a scale that is not a number is turned away along with zero
    // and negatives.
    if (IsEmpty() || !(AScale > 0))
        return;
    TDrawScope scope(ACanvas, AOpacity);
    // The scale divides: a picture 200 wide covers 100 units at a scale of 2.
    ACanvas.drawImage(QRectF(pt, QSizeF(FWidth / double(AScale), FHeight / double(AScale))), *FImage,
                      QRectF(0, 0, FImage->width(), FImage->height()));
}

void TDibObject::DrawFrame(QPainter& ACanvas, const QPointF& pt, int FrameIdx, float AScale, float AOpacity) const
{
    // An unknown index, or no frames at all, draws the whole picture.
    const TDexFrameItem* it = FrameCount() > 0 ? GetFrameInfo(FrameIdx) : nullptr;
    if (!it) {
        Draw(ACanvas, pt, AScale, AOpacity);
        return;
    }
    if (IsEmpty() || !(AScale > 0))
        return;
    const double s = AScale;
    TDrawScope scope(ACanvas, AOpacity);
    // The offset shrinks with the picture: at a scale of 2, an Offset.x of 10 from pt.x 50 starts
    // at 55.
    ACanvas.drawImage(QRectF(pt.x() + it->Offset.x() / s, pt.y() + it->Offset.y() / s, it->Size.width() / s,
                             it->Size.height() / s),
                      *FImage, QRectF(it->Position, QSizeF(it->Size)));
}

void TDibObject::DrawLargeImage(QPainter& Canvas, const QRectF& SRt, const QRectF& DRt, float AOpacity) const
{
    // The flag decides, not the tiles: once it is set, a picture without tiles draws nothing.
    if (FUsingLargeImage) {
        if (FLargeImage)
            FLargeImage->Draw(Canvas, SRt, DRt, AOpacity);
        return;
    }
    if (IsEmpty())
        return;
    TDrawScope scope(Canvas, AOpacity);
    Canvas.drawImage(DRt, *FImage, SRt);
}

void TDibObject::Draw9Patches(QPainter& Canvas, const QRectF& Rt, float AScale, float AOpacity) const
{
    if (IsEmpty() || !(AScale > 0))
        return;
    const int L = FCapInsets.left(), T = FCapInsets.top(), R = FCapInsets.right(), B = FCapInsets.bottom();
    const int Wp = FImage->width(), Hp = FImage->height();
    const double s = AScale;
    // The 1 taken off the caps lets the middle run under the far cap, closing the seam. At scale
    // 1, a width of 100 with caps of 10 gives 81, so it spans 10 to 91 while the right cap starts
    // at 90.
    const double CW = Rt.width() - RoundInt((L + R - 1) / s);
    const double CH = Rt.height() - RoundInt((T + B - 1) / s);
    const double l = L / s, t = T / s, r = R / s, b = B / s;
    const double x0 = Rt.left(), x1 = Rt.left() + l, x2 = Rt.right() - r;
    const double y0 = Rt.top(), y1 = Rt.top() + t, y2 = Rt.bottom() - b;
    // Source and target rectangles stand in the same order, row by row from the top left, as the
    // loop pairs them by index. Corners keep their scaled size, edges stretch one way and the
    // centre both.
    const QRect src[9] = {
        {0, 0, L, T},       {L, 0, Wp - L - R, T},       {Wp - R, 0, R, T},
        {0, T, L, Hp - T - B}, {L, T, Wp - L - R, Hp - T - B}, {Wp - R, T, R, Hp - T - B},
        {0, Hp - B, L, B},  {L, Hp - B, Wp - L - R, B},  {Wp - R, Hp - B, R, B}};
    const QRectF dst[9] = {
        {x0, y0, l, t},  {x1, y0, CW, t},  {x2, y0, r, t},
        {x0, y1, l, CH}, {x1, y1, CW, CH}, {x2, y1, r, CH},
        {x0, y2, l, b},  {x1, y2, CW, b},  {x2, y2, r, b}};
    TDrawScope scope(Canvas, AOpacity);
    for (int i = 0; i < 9; ++i)
        // QPainter reads a source side of 0 as "to the edge", so empty sources are skipped too.
        if (dst[i].width() > 0 && dst[i].height() > 0 && src[i].width() > 0 && src[i].height() > 0)
            Canvas.drawImage(dst[i], *FImage, QRectF(src[i]));
}

} // namespace pimoli
