// Multi-frame DEX picture components: the owned picture and the picture component.
#pragma once

#include "core/GeneralTypes.h"
#include "core/XQDibObj.h"
#include <QImage>
#include <QIODevice>
#include <QObject>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TKQZResourceFile;
class TODFFile;
class TXQDibContext;

// ---------------------------------------------------------------------------------------------
// Pictures.
//
// Units: a picture holds device pixels; its Scale is device pixels per logical unit, so Width
// and Height are logical. Every draw samples smoothly and multiplies the painter's current
// opacity by its own (fractions 0..1 unless a parameter says percent), restoring it afterwards.
// ---------------------------------------------------------------------------------------------

// One DEX picture, owned, drawn whole or frame by frame.
class TDEXBitmap : public TObject {
public:
    TDEXBitmap() = default;
    ~TDEXBitmap() override;
    TDEXBitmap(const TDEXBitmap&) = delete;
    TDEXBitmap& operator=(const TDEXBitmap&) = delete;

    TDibObject* DEX() const { return FDib.get(); } // null while empty
    void SetDEX(std::unique_ptr<TDibObject> Value);  // takes it (an empty one counts as none)
    // Frames of the picture's frame list, 0 without one. Writing is kept only for a picture
    // without frame list and is overwritten by the next change.
    int FrameCount() const;
    void SetFrameCount(int Value);
    float Scale() const { return FScale; }
    void SetScale(float Value) { FScale = Value; }
    int Width() const;  // picture size / Scale, rounded; 0 when empty
    int Height() const;
    int FrameWidth() const; // the picture's frame cell in pixels, 0 when empty
    int FrameHeight() const;
    TNotifyEvent OnChanged;

    void Clear();
    bool Empty() const { return !FDib; }
    // From another bitmap only: a deep copy of its picture; null changes nothing.
    void Assign(const TDEXBitmap* Source);
    void AssignDib(const TDibObject* Value);
    // Every loader clears first, so a failed load leaves the bitmap empty; true when a picture
    // was taken.
    bool LoadFromStream(QIODevice& Stream);
    void SaveToStream(QIODevice& Stream) const; // DEX at quality 100; nothing when empty
    bool LoadFromFile(const QString& Filename);
    bool SaveToFile(const QString& Filename) const;
    bool LoadFromAnyFile(const QString& Filename); // any format the image codecs decode
    bool LoadFromLib(const QString& ALib, int ID);
    bool LoadFromResource(TKQZResourceFile* ARes, int ID);
    // The DEX picture in memo field AField of record RecNo (the file goes to that record).
    // Without a file the bitmap is only cleared, and no change is announced.
    bool LoadFromMemo(TODFFile* ODF, uint32_t RecNo, const QString& AField);
    bool MakeFromFiles(const QStringList& FileList);
    // Appends b at the right edge (the height stays); false, nothing changed, when either
    // picture is empty.
    bool Add(const TDibObject* b);
    // Cuts AWidth pixels off the right side when the picture is at least that wide.
    bool Reduce(int AWidth);

    TDexFrameItem* GetFrameItem(int Index) const;
    int GetAlphaValue(float X, float Y) const; // at the logical point; 0 when empty

    void Draw(QPainter& ACanvas, float X, float Y) const;
    void DrawMerge(QPainter& ACanvas, float X, float Y, int AMerge) const; // AMerge percent
    void StretchDraw(QPainter& ACanvas, const QRectF& Rt) const;
    // Frame Index (0 outside the frames) at (X, Y) × Scale; a strip draws whole.
    void DrawFrame(QPainter& ACanvas, float X, float Y, int Index, float AOpacity, float Scale) const;
    // The trimmed frame at Pt without its trim offset, the whole rectangle × AScale / Scale().
    void DrawFrameAbsolute(QPainter& ACanvas, const QPointF& Pt, int Index, float AOpacity, float AScale) const;

    void Changed();

private:
    void Take(std::unique_ptr<TDibObject> Dib);

    std::unique_ptr<TDibObject> FDib;
    int FFrameCount = 0;
    float FScale = 1.0f;
};

class TDEXImage;
// Told whenever an image changed (the image's change message).
using TDexImageListener = std::function<void(TDEXImage* Sender)>;

// The picture component: a TDEXBitmap that is either a sprite sheet with a frame list or a
// horizontal strip of Count equal cells. Owned by its QObject parent, when it has one.
class TDEXImage : public QObject, public TObject {
public:
    explicit TDEXImage(QObject* AOwner = nullptr);
    ~TDEXImage() override;

    TDEXBitmap* DEXBitmap() const { return FBitmap.get(); }
    void SetDEXBitmap(const TDEXBitmap* Value);
    int Count() const { return FNum; }
    void SetCount(int Value);
    float Scale() const { return FScale; }
    void SetScale(float Value); // no change message
    int Width() const;          // one cell, logical
    int Height() const;
    float FrameWidth() const;
    float FrameHeight() const;
    TNotifyEvent OnChanged;

    bool IsEmpty() const { return FBitmap->Empty(); }
    void AssignDib(const TDibObject* Value);
    std::unique_ptr<QImage> CreateNewBitmap() const; // a copy of the picture; null when none

    void Draw(QPainter& ACanvas, float X, float Y, int Index) const;
    void Draw(QPainter& ACanvas, float X, float Y, int Index, float AOpacity, float Scale) const;
    // Frame Index stretched into Rt (a trimmed frame where it sat in its cell), AOpacity percent,
    // mirrored about Rt's centre on each axis whose flip is 0 or less.
    void DrawInRect(QPainter& ACanvas, const QRectF& Rt, int AOpacity, int Index, int AFlipX, int AFlipY) const;
    void DrawEx(QPainter& ACanvas, float X, float Y, float dx, float dy, int Index) const;
    // Frame Index at (X, Y) scaled by (dx, dy) about its own centre, AMerge percent.
    void DrawMergeEx(QPainter& ACanvas, float X, float Y, int AMerge, float dx, float dy, int Index) const;
    void DrawOnContext(TXQDibContext* Context, float X, float Y, int AMerge, float dx, float dy, int Index) const;

    void Add(const TDibObject* DEX); // one more cell; nothing when either picture is empty
    void Remove(int Num);            // Num cells fewer

    // The change message: every listener hears each change, after which OnChanged runs.
    int Subscribe(TDexImageListener Listener); // an id for Unsubscribe
    void Unsubscribe(int Id);
    void Changed();

private:
    void BitmapChanged();

    std::unique_ptr<TDEXBitmap> FBitmap;
    int FNum = 1;
    float FScale = 1.0f;
    std::vector<std::pair<int, TDexImageListener>> FListeners;
    int FNextListener = 1;
};

// ---------------------------------------------------------------------------------------------
// Drawing helpers shared with the glyph button.
// ---------------------------------------------------------------------------------------------

// Src of Image (pixels) into Dst (painter units), smooth, at AOpacity times the painter's own.
void DrawPicture(QPainter& P, const QImage& Image, const QRectF& Dst, const QRectF& Src, float AOpacity);
// The trimmed rectangle of a frame in its sheet.
QRectF FrameSource(const TDexFrameItem& F);
// The trimmed frame placed by its offset, every coordinate × K, then moved by (X, Y).
QRectF FrameDestination(const TDexFrameItem& F, float K, float X, float Y);

} // namespace pimoli
