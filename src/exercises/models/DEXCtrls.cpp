// Multi-frame DEX picture components: the owned picture and the picture component.
#include "exercises/models/DEXCtrls.h"

#include "core/DibProcs.h"
#include "core/XQContext.h"
#include "database/ODFFile.h"
#include <QFile>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// A scale that can divide: anything not above 0 counts as 1.
float SafeScale(float Scale) { return Scale > 0 && std::isfinite(Scale) ? Scale : 1.0f; }

// Separates pictures that carry their own frame table from plain strips, since the drawing methods
// pick source rectangles differently for the two. Null counts as having no frames.
bool HasFrames(const TDibObject* Dib) { return Dib && Dib->FrameCount() > 0; }

// Gives null for an empty source as well as a missing one, so the result can go straight to Take.
std::unique_ptr<TDibObject> CopyOf(const TDibObject* Source)
{
    if (!Source || Source->IsEmpty())
        return nullptr;
    auto dib = std::make_unique<TDibObject>(false);
    dib->CopyFrom(Source);
    return dib;
}

} // namespace

void DrawPicture(QPainter& P, const QImage& Image, const QRectF& Dst, const QRectF& Src, float AOpacity)
{
    if (Image.isNull() || AOpacity <= 0 || Dst.width() <= 0 || Dst.height() <= 0 || Src.width() <= 0
        || Src.height() <= 0)
        return;
    const qreal oldOpacity = P.opacity();
    const bool smooth = P.testRenderHint(QPainter::SmoothPixmapTransform);
    P.setOpacity(oldOpacity * std::min(AOpacity, 1.0f));
    P.setRenderHint(QPainter::SmoothPixmapTransform, true);
    P.drawImage(Dst, Image, Src);
    P.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    P.setOpacity(oldOpacity);
}

QRectF FrameSource(const TDexFrameItem& F)
{
    return QRectF(F.Position.x(), F.Position.y(), F.Size.width(), F.Size.height());
}

// K scales the offset and the size but not X and Y, so callers pass a position that is already
// scaled. With Offset 4, width 20, K 0.5 and X 10, the frame covers 12 to 22.
QRectF FrameDestination(const TDexFrameItem& F, float K, float X, float Y)
{
    return QRectF(F.Offset.x() * K + X, F.Offset.y() * K + Y, F.Size.width() * K, F.Size.height() * K);
}

// ---- TDEXBitmap -------------------------------------------------------------------------------

TDEXBitmap::~TDEXBitmap() = default;

// Takes ownership and turns an empty picture into null, which lets the other methods test FDib
// alone. It notifies nobody; callers run Changed once the new picture is in place.
void TDEXBitmap::Take(std::unique_ptr<TDibObject> Dib)
{
    FDib = Dib && !Dib->IsEmpty() ? std::move(Dib) : nullptr;
}

void TDEXBitmap::SetDEX(std::unique_ptr<TDibObject> Value)
{
    Clear();
    Take(std::move(Value));
    Changed();
}

int TDEXBitmap::FrameCount() const { return FDib ? FDib->FrameCount() : 0; }

// Applies only to a picture without its own frames. The value bounds the index in DrawFrame and
// DrawFrameAbsolute, does not alter what FrameCount() returns, and lasts until the next Changed.
void TDEXBitmap::SetFrameCount(int Value)
{
    if (FDib && !HasFrames(FDib.get()))
        FFrameCount = Value;
}

// Width and height are the pixel size divided by the scale: 100 pixels at scale 2 give 50.
int TDEXBitmap::Width() const { return FDib ? RoundInt(FDib->Width() / double(SafeScale(FScale))) : 0; }
int TDEXBitmap::Height() const { return FDib ? RoundInt(FDib->Height() / double(SafeScale(FScale))) : 0; }
// Unlike Width and Height, the frame sizes stay in the picture's own pixels; TDEXImage divides
// them by the scale itself.
int TDEXBitmap::FrameWidth() const { return FDib ? FDib->FrameWidth() : 0; }
int TDEXBitmap::FrameHeight() const { return FDib ? FDib->FrameHeight() : 0; }

void TDEXBitmap::Clear() { FDib.reset(); }

void TDEXBitmap::Assign(const TDEXBitmap* Source)
{
    if (!Source)
        return;
    // Copied before clearing, so that assigning a bitmap to itself keeps its picture.
    std::unique_ptr<TDibObject> copy = CopyOf(Source->FDib.get());
    Clear();
    Take(std::move(copy));
    Changed();
}

// Value may be the very picture held here, which Clear would destroy, so the copy has to come
// first.
void TDEXBitmap::AssignDib(const TDibObject* Value)
{
    std::unique_ptr<TDibObject> copy = CopyOf(Value);
    Clear();
    Take(std::move(copy));
    Changed();
}

// The old picture goes before reading starts, so a failed load leaves the bitmap empty, and
// Changed still runs so that the owner hears about it.
bool TDEXBitmap::LoadFromStream(QIODevice& Stream)
{
    Clear();
    auto dib = std::make_unique<TDibObject>(false);
    if (dib->LoadFromStream(Stream))
        Take(std::move(dib));
    Changed();
    return !Empty();
}

void TDEXBitmap::SaveToStream(QIODevice& Stream) const
{
    if (FDib)
        FDib->SaveDibExToStream(Stream, 100);
}

bool TDEXBitmap::LoadFromFile(const QString& Filename)
{
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        Changed();
        return false;
    }
    return LoadFromStream(file);
}

// Success needs both a picture and a non-empty file. The file is opened with truncation first, so
// earlier contents are lost even when there is no picture to write.
bool TDEXBitmap::SaveToFile(const QString& Filename) const
{
    QFile file(Filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    SaveToStream(file);
    return FDib && file.size() > 0;
}

bool TDEXBitmap::LoadFromAnyFile(const QString& Filename)
{
    Clear();
    auto dib = std::make_unique<TDibObject>(false);
    if (dib->LoadFromFile(Filename))
        Take(std::move(dib));
    Changed();
    return !Empty();
}

bool TDEXBitmap::LoadFromLib(const QString& ALib, int ID)
{
    Clear();
    TKQZResourceFile res(ALib);
    if (res.IsValid())
        Take(res.GetDibObject(ID));
    Changed();
    return !Empty();
}

bool TDEXBitmap::LoadFromResource(TKQZResourceFile* ARes, int ID)
{
    Clear();
    if (ARes)
        Take(ARes->GetDibObject(ID));
    Changed();
    return !Empty();
}

bool TDEXBitmap::LoadFromMemo(TODFFile* ODF, uint32_t RecNo, const QString& AField)
{
    Clear();
    if (!ODF) return false;
    // The record must be selected before the read, because ReadFromMemo is given only the field
    // name. The previous record is not restored here.
    ODF->Go(RecNo);
    const QByteArray data = ODF->ReadFromMemo(AField);
    auto dib = std::make_unique<TDibObject>(false);
    if (!data.isEmpty() && dib->LoadFromBytes(data))
        Take(std::move(dib));
    Changed();
    return !Empty();
}

bool TDEXBitmap::MakeFromFiles(const QStringList& FileList)
{
    Clear();
    auto dib = std::make_unique<TDibObject>(false);
    dib->MakeFramesFromFiles(FileList);
    Take(std::move(dib));
    Changed();
    return !Empty();
}

// Widens the picture and paints b at the old right edge: 300 pixels plus 100 give 400, with b
// starting at x 300. The height stays, so a taller b is cut off at the bottom. An existing picture
// is required; this does not start a new one.
bool TDEXBitmap::Add(const TDibObject* b)
{
    if (!FDib || !b || b->IsEmpty())
        return false;
    const int oldWidth = FDib->Width();
    FDib->ResizeTo(oldWidth + b->Width(), FDib->Height());
    if (FDib->IsEmpty())
        return false;
    {
        // The painter has its own block so that it has finished with the image before
        // CreateAlphaBuffer runs.
        QPainter p(FDib->Image());
        p.drawImage(QPoint(oldWidth, 0), *b->Image());
    }
    FDib->CreateAlphaBuffer();
    Changed();
    return true;
}

// Cuts AWidth pixels, not frames, off the right edge. Cutting the full width leaves no picture at
// all, and a cut of 0 still succeeds and notifies.
bool TDEXBitmap::Reduce(int AWidth)
{
    if (!FDib || AWidth < 0 || FDib->Width() < AWidth)
        return false;
    FDib->ResizeTo(FDib->Width() - AWidth, FDib->Height());
    if (FDib->IsEmpty())
        FDib.reset();
    Changed();
    return true;
}

TDexFrameItem* TDEXBitmap::GetFrameItem(int Index) const { return FDib ? FDib->GetFrameInfo(Index) : nullptr; }

// X and Y are in scaled units and are multiplied back to picture pixels: at scale 2, x 10 reads
// pixel column 20.
int TDEXBitmap::GetAlphaValue(float X, float Y) const
{
    if (!FDib)
        return 0;
    return FDib->AlphaAt(RoundInt(double(X) * FScale), RoundInt(double(Y) * FScale));
}

void TDEXBitmap::Draw(QPainter& ACanvas, float X, float Y) const { DrawMerge(ACanvas, X, Y, 100); }

void TDEXBitmap::DrawMerge(QPainter& ACanvas, float X, float Y, int AMerge) const
{
    if (!FDib || !FDib->Image())
        return;
    const float s = SafeScale(FScale);
    DrawPicture(ACanvas, *FDib->Image(), QRectF(X, Y, FDib->Width() / s, FDib->Height() / s),
                QRectF(0, 0, FDib->Width(), FDib->Height()), AMerge / 100.0f);
}

void TDEXBitmap::StretchDraw(QPainter& ACanvas, const QRectF& Rt) const
{
    if (!FDib || !FDib->Image())
        return;
    DrawPicture(ACanvas, *FDib->Image(), Rt, QRectF(0, 0, FDib->Width(), FDib->Height()), 1.0f);
}

// An index out of range falls back to frame 0 here, while DrawFrameAbsolute draws nothing for one.
// A picture without frames is drawn whole whatever the index. Scale also moves the position: X 10
// at Scale 2 lands at 20.
void TDEXBitmap::DrawFrame(QPainter& ACanvas, float X, float Y, int Index, float AOpacity, float Scale) const
{
    if (Index < 0 || Index >= FFrameCount)
        Index = 0;
    if (!FDib || !FDib->Image())
        return;
    const QImage& img = *FDib->Image();
    if (HasFrames(FDib.get())) {
        const TDexFrameItem* f = FDib->GetFrameInfo(Index);
        if (!f)
            return;
        DrawPicture(ACanvas, img, FrameDestination(*f, Scale / SafeScale(FScale), X * Scale, Y * Scale),
                    FrameSource(*f), AOpacity);
        return;
    }
    const float k = Scale / SafeScale(FScale);
    DrawPicture(ACanvas, img, QRectF(X * Scale, Y * Scale, FDib->Width() * k, FDib->Height() * k),
                QRectF(0, 0, FDib->Width(), FDib->Height()), AOpacity);
}

// Pt is divided by the picture's scale along with the size, and the frame's own Offset is not
// applied. With AScale 1 and a picture scale of 2, Pt.x 40 lands at 20.
void TDEXBitmap::DrawFrameAbsolute(QPainter& ACanvas, const QPointF& Pt, int Index, float AOpacity,
                                   float AScale) const
{
    if (Index < 0 || Index >= FFrameCount || !FDib || !FDib->Image())
        return;
    const TDexFrameItem* f = FDib->GetFrameInfo(Index);
    if (!f)
        return;
    const float k = AScale / SafeScale(FScale);
    DrawPicture(ACanvas, *FDib->Image(),
                QRectF(Pt.x() * k, Pt.y() * k, f->Size.width() * k, f->Size.height() * k), FrameSource(*f),
                AOpacity);
}

// The frame count is refreshed before the callback, so a handler that draws sees the bounds of the
// new picture.
void TDEXBitmap::Changed()
{
    FFrameCount = FrameCount();
    if (OnChanged)
        OnChanged(this);
}

// ---- TDEXImage --------------------------------------------------------------------------------

TDEXImage::TDEXImage(QObject* AOwner) : QObject(AOwner), FBitmap(std::make_unique<TDEXBitmap>())
{
    // Changes made directly on the bitmap reach the image's listeners through this hook.
    FBitmap->OnChanged = [this](TObject*) { BitmapChanged(); };
}

TDEXImage::~TDEXImage()
{
    // The hook captures this, so it is cut before the members are torn down.
    FBitmap->OnChanged = nullptr;
}

// Assign already notifies through the hook when Value is not null, so listeners must tolerate
// hearing of one assignment twice.
void TDEXImage::SetDEXBitmap(const TDEXBitmap* Value)
{
    FBitmap->Assign(Value);
    Changed();
}

// A picture with its own frames dictates the count; Value is then ignored and nobody is notified
// from here. For a strip, Value is the number of equal cells side by side, at least 1.
void TDEXImage::SetCount(int Value)
{
    const int frames = FBitmap->FrameCount();
    if (frames > 0) {
        FNum = frames;
        return;
    }
    Value = std::max(Value, 1);
    if (Value != FNum) {
        FNum = Value;
        Changed();
    }
}

// The scale is kept in both objects and must agree: strip sizes come from the bitmap's copy, while
// source rectangles use this one.
void TDEXImage::SetScale(float Value)
{
    if (Value != FScale) {
        FScale = Value;
        FBitmap->SetScale(Value);
    }
}

// The width of one frame, not of the whole strip. Integer division drops a remainder: a scaled
// width of 100 with 3 cells gives 33.
int TDEXImage::Width() const
{
    if (IsEmpty())
        return 0;
    if (FBitmap->FrameCount() > 0)
        return RoundInt(FrameWidth());
    return FBitmap->Width() / std::max(FNum, 1);
}

int TDEXImage::Height() const
{
    if (IsEmpty())
        return 0;
    if (FBitmap->FrameCount() > 0)
        return RoundInt(FrameHeight());
    return FBitmap->Height();
}

float TDEXImage::FrameWidth() const { return FBitmap->FrameWidth() / SafeScale(FScale); }
float TDEXImage::FrameHeight() const { return FBitmap->FrameHeight() / SafeScale(FScale); }

void TDEXImage::AssignDib(const TDibObject* Value)
{
    FBitmap->AssignDib(Value);
    Changed();
}

// The caller gets an independent deep copy of the whole picture, all frames included, in unscaled
// pixels.
std::unique_ptr<QImage> TDEXImage::CreateNewBitmap() const
{
    const TDibObject* dib = FBitmap->DEX();
    if (!dib || !dib->Image())
        return nullptr;
    return std::make_unique<QImage>(dib->Image()->copy());
}

void TDEXImage::Draw(QPainter& ACanvas, float X, float Y, int Index) const { Draw(ACanvas, X, Y, Index, 1.0f, 1.0f); }

void TDEXImage::Draw(QPainter& ACanvas, float X, float Y, int Index, float AOpacity, float Scale) const
{
    const TDibObject* dib = FBitmap->DEX();
    if (Index < 0 || Index >= FNum || !dib || !dib->Image())
        return;
    if (HasFrames(dib)) {
        const TDexFrameItem* f = dib->GetFrameInfo(Index);
        if (!f)
            return;
        DrawPicture(ACanvas, *dib->Image(), FrameDestination(*f, Scale / SafeScale(FScale), X * Scale, Y * Scale),
                    FrameSource(*f), AOpacity);
        return;
    }
    // Cell sizes are in scaled units, so the source is multiplied back to pixels. A 400-pixel
    // strip of 4 cells at scale 2 has w 50; index 3 then reads from 3 * 50 * 2 = 300, 100 pixels
    // wide.
    const float w = float(Width()), h = float(Height()), s = FScale;
    DrawPicture(ACanvas, *dib->Image(), QRectF(X * Scale, Y * Scale, w * Scale, h * Scale),
                QRectF(Index * w * s, 0, w * s, h * s), AOpacity);
}

void TDEXImage::DrawInRect(QPainter& ACanvas, const QRectF& Rt, int AOpacity, int Index, int AFlipX,
                           int AFlipY) const
{
    const TDibObject* dib = FBitmap->DEX();
    if (Index < 0 || Index >= FNum || !dib || !dib->Image())
        return;
    QRectF src, dst;
    if (HasFrames(dib)) {
        const TDexFrameItem* f = dib->GetFrameInfo(Index);
        if (!f || f->OriginSize.width() <= 0 || f->OriginSize.height() <= 0)
            return;
        // Rt stands for the frame's full OriginSize, and the stored part keeps its place within
        // it. With Rt 200 wide and an origin width of 100, kx is 2, so Offset 10 and width 60
        // become 20 and 120.
        const double kx = Rt.width() / f->OriginSize.width();
        const double ky = Rt.height() / f->OriginSize.height();
        src = FrameSource(*f);
        dst = QRectF(Rt.left() + f->Offset.x() * kx, Rt.top() + f->Offset.y() * ky, f->Size.width() * kx,
                     f->Size.height() * ky);
    } else {
        const float w = float(Width()), h = float(Height()), s = FScale;
        src = QRectF(w * Index * s, 0, w * s, h * s);
        dst = Rt;
    }
    // Zero counts as a flip, just like a negative value; only positive values keep the direction.
    const qreal fx = AFlipX <= 0 ? -1 : 1;
    const qreal fy = AFlipY <= 0 ? -1 : 1;
    const bool mirrored = fx < 0 || fy < 0;
    QTransform saved;
    if (mirrored) {
        saved = ACanvas.transform();
        // Mirroring is about the centre of Rt rather than of dst, so a frame's margins swap sides:
        // a part at 20 to 140 in a rectangle 200 wide ends up at 60 to 180.
        const QPointF c = Rt.center();
        ACanvas.translate(c);
        ACanvas.scale(fx, fy);
        ACanvas.translate(-c);
    }
    DrawPicture(ACanvas, *dib->Image(), dst, src, AOpacity / 100.0f);
    if (mirrored)
        ACanvas.setTransform(saved);
}

void TDEXImage::DrawEx(QPainter& ACanvas, float X, float Y, float dx, float dy, int Index) const
{
    DrawMergeEx(ACanvas, X, Y, 100, dx, dy, Index);
}

// Scales about the centre of the frame's cell, so it grows evenly on both sides: a cell 40 wide at
// X 100 with dx 2 covers 80 to 160. A negative factor mirrors it. AMerge is a percentage.
void TDEXImage::DrawMergeEx(QPainter& ACanvas, float X, float Y, int AMerge, float dx, float dy, int Index) const
{
    if (Index < 0 || Index >= FNum || IsEmpty())
        return;
    const QPointF c(X + Width() / 2.0, Y + Height() / 2.0);
    const QTransform saved = ACanvas.transform();
    ACanvas.translate(c);
    ACanvas.scale(dx, dy);
    ACanvas.translate(-c);
    Draw(ACanvas, X, Y, Index, AMerge / 100.0f, 1.0f);
    ACanvas.setTransform(saved);
}

void TDEXImage::DrawOnContext(TXQDibContext* Context, float X, float Y, int AMerge, float dx, float dy,
                              int Index) const
{
    if (!Context || Index < 0 || Index >= FNum || IsEmpty())
        return;
    const int w = Width(), h = Height();
    // AMerge is clamped before narrowing, since -1 would otherwise wrap round to 65535.
    Context->DrawDib(FBitmap->DEX(), QPointF(X, Y), QPointF(double(Index) * w, 0), QSizeF(w, h), QPointF(dx, dy),
                     uint16_t(std::clamp(AMerge, 0, 65535)));
}

void TDEXImage::Add(const TDibObject* DEX)
{
    if (!FBitmap->Add(DEX))
        return;
    const int frames = FBitmap->FrameCount();
    // The bitmap's own notification went out before a strip's count was raised, so the Changed
    // below is the one that reports the new count.
    FNum = frames > 0 ? frames : FNum + 1;
    Changed();
}

// Takes Num cells off the right end: a 400-pixel strip of 4 cells with Num 1 loses 100 pixels and
// keeps 3 cells.
void TDEXImage::Remove(int Num)
{
    const TDibObject* dib = FBitmap->DEX();
    if (!dib || Num < 0)
        return;
    // The cell width in the picture's own pixels, so that scaled strips lose whole cells.
    const int64_t cut = int64_t(Num) * (dib->Width() / std::max(FNum, 1));
    // The 64-bit cut is compared with the width before it is narrowed to int, so a huge Num cannot
    // overflow. Reduce may destroy the picture, so dib must not be used after this point.
    if (cut > dib->Width() || !FBitmap->Reduce(int(cut)))
        return;
    const int frames = FBitmap->FrameCount();
    FNum = frames > 0 ? frames : std::max(FNum - Num, 1);
    Changed();
}

// Ids only count up, so one that was given back does not come to mean a later listener. Listeners
// are told in the order they subscribed.
int TDEXImage::Subscribe(TDexImageListener Listener)
{
    const int id = FNextListener++;
    FListeners.emplace_back(id, std::move(Listener));
    return id;
}

void TDEXImage::Unsubscribe(int Id)
{
    std::erase_if(FListeners, [Id](const auto& l) { return l.first == Id; });
}

void TDEXImage::Changed()
{
    // A listener may subscribe or unsubscribe while it is told; each one still subscribed hears it.
    const auto listeners = FListeners;
    // The loop runs over the copy, so a listener added during the round first hears the next
    // change. OnChanged comes after all listeners.
    for (const auto& [id, listener] : listeners) {
        const bool still = std::any_of(FListeners.begin(), FListeners.end(),
                                       [id = id](const auto& l) { return l.first == id; });
        if (still && listener)
            listener(this);
    }
    if (OnChanged)
        OnChanged(this);
}

// The count is brought in line before anyone is told. SetCount stays silent for a picture with
// frames, so this sends one notification. A strip keeps its previous count, because its pixels do
// not reveal how many cells it has.
void TDEXImage::BitmapChanged()
{
    if (FBitmap->FrameCount() > 0)
        SetCount(FBitmap->FrameCount());
    Changed();
}

} // namespace pimoli
