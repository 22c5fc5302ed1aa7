// Picture holder of embedded pictures: one bitmap decoded from DEX or codec data, drawn stretched,
// with an inverted copy for dark mode and two ways of making a thumbnail.
#pragma once

#include "core/GeneralTypes.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <functional>
#include <memory>

class QPainter;
class QIODevice;

namespace pimoli {

class TODFObj;

class TKQZImage : public TObject {
public:
    TKQZImage();
    ~TKQZImage() override;

    const QImage* Image() const { return FImage.get(); }
    void SetImage(const QImage* Value);
    void Clear();
    // Decodes the block: DEX data by its signature, anything else through the image codecs. An
    // undecodable block leaves no picture. Size 0 leaves no picture and reports no change.
    void SetImageData(const void* p, uint32_t Size);
    void LoadFromStream(QIODevice* AStream, uint32_t dataSize);
    // The memo AFieldname of record recno of an active database component; nothing but dropping
    // the picture when it is inactive or the memo is empty.
    void LoadFromMemo(TODFObj* odf, const QString& AFieldname, int recno);
    // A file the codecs cannot read leaves the picture unchanged; false then (and when missing).
    bool LoadImageFromFile(const QString& AFile);
    void Draw(QPainter* ACanvas, const QRectF& Rt, float AOpacity);
    bool Empty() const { return !FImage || FImage->isNull() || FImage->width() == 0 || FImage->height() == 0; }
    int Width() const { return FImage ? FImage->width() : 0; }
    int Height() const { return FImage ? FImage->height() : 0; }
    bool IsOldFormat() const { return FOldFormat; }
    bool DarkMode() const { return FDarkMode; }
    void SetDarkMode(bool Value) { FDarkMode = Value; }
    bool HasInvertImage() const { return FInvertImage != nullptr; }
    const QImage* InvertImage() const { return FInvertImage.get(); }

    std::unique_ptr<QImage> CreateThumbnail(int w, int h);
    std::unique_ptr<QImage> CreateThumbnailImage(int w, int h) const;
    // Never enlarged; the longer side fitted into w x h with the other scaled to match.
    static QSize FittedSize(int W, int H, int w, int h);
    // True for a block the DEX decoder takes: longer than 24 bytes, magic $DE0A, a 16-bit zero and
    // a header size of 24 at offset 22.
    static bool IsDexData(const uint8_t* p, uint32_t Size);

    std::function<void(TKQZImage* Sender)> OnChanged;

private:
    void Changed();
    void BuildInvertImage();

    std::unique_ptr<QImage> FImage;
    std::unique_ptr<QImage> FInvertImage;
    bool FOldFormat = false;
    bool FDarkMode = false;
};

} // namespace pimoli
