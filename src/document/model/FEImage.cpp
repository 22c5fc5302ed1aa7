// Picture holder: decoding, dark-mode copy, drawing and thumbnails.
#include "document/model/FEImage.h"
#include "database/ODFComps.h"

#include "core/PictureLimit.h"
#include "core/XQDibObj.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <vector>

namespace pimoli {

namespace {

// Turns stored picture bytes into one premultiplied ARGB bitmap, keeps an inverted copy of it for
// dark mode, and paints or shrinks the result. Stream and memo loading both end in SetImageData,
// which picks the DEX decoder or the platform codecs; file loading decodes by itself. The inverted
// copy is derived on the first dark draw, so the methods that replace or drop the picture reset it
// as well. Changed is raised last, when the new state is in place.
bool WithinPictureLimit(const QSize& Size)
{
    return Size.width() <= MaxPictureSide && Size.height() <= MaxPictureSide;
}

// Data for the platform codecs, refused before decoding when it declares a picture past the limit.
QImage DecodeWithinLimit(const uint8_t* Bytes, uint32_t Size)
{
    // The array borrows the caller's bytes without copying them, so they must stay valid until the
    // read below has finished.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes),
                                              qsizetype(std::min<uint32_t>(Size, INT32_MAX)));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is asked for before any pixels are decoded, so an oversized picture costs no bitmap
    // memory. A format that cannot tell its size gives an invalid one, which is why the decoded
    // image is measured again.
    const QSize declared = reader.size();
    if (declared.isValid() && !WithinPictureLimit(declared)) return {};
    QImage img = reader.read();
    return WithinPictureLimit(img.size()) ? img : QImage();
}

} // namespace

TKQZImage::TKQZImage() = default;
TKQZImage::~TKQZImage() = default;

void TKQZImage::Changed()
{
    if (OnChanged) OnChanged(this);
}

// With a null Value the pixels already held stay, or an empty QImage is created if there were
// none; the change is reported either way.
void TKQZImage::SetImage(const QImage* Value)
{
    if (!FImage) FImage = std::make_unique<QImage>();
    if (Value) *FImage = Value->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    FInvertImage.reset();
    Changed();
}

void TKQZImage::Clear()
{
    FImage.reset();
    FInvertImage.reset();
    Changed();
}

bool TKQZImage::IsDexData(const uint8_t* p, uint32_t Size)
{
    // The length test comes first so that p[22] lies inside the block. One 32-bit compare covers
    // the magic and the zero after it: bytes 0A DE 00 00.
    return p && Size > 24 && qFromLittleEndian<uint32_t>(p) == 0x0000DE0Au && p[22] == 24;
}

void TKQZImage::SetImageData(const void* p, uint32_t Size)
{
    FImage.reset();
    if (Size == 0 || !p) {
        FInvertImage.reset();
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(p);
    if (IsDexData(bytes, Size)) {
        TDibObject dib(false);
        const uint8_t* cur = bytes;
        size_t left = Size;
        if (dib.LoadFromBuffer(cur, left) && dib.Image() && !dib.Image()->isNull() &&
            WithinPictureLimit(dib.Image()->size())) {
            FOldFormat = dib.IsOldFormat();
            FImage = std::make_unique<QImage>(dib.Image()->convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    } else {
        const QImage img = DecodeWithinLimit(bytes, Size);
        if (!img.isNull())
            FImage = std::make_unique<QImage>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    FInvertImage.reset();
    Changed();
}

void TKQZImage::LoadFromStream(QIODevice* AStream, uint32_t dataSize)
{
    FImage.reset();
    FInvertImage.reset();
    if (!AStream || dataSize == 0) return;
    // A stream that ends early gives a shorter block, so the decoder is told the number of bytes
    // read, not dataSize.
    const QByteArray block = AStream->read(qint64(dataSize));
    SetImageData(block.constData(), uint32_t(block.size()));
}

void TKQZImage::LoadFromMemo(TODFObj* odf, const QString& AFieldname, int recno)
{
    FImage.reset();
    FInvertImage.reset();
    if (!odf || !odf->Active() || !odf->ODF()) return;
    odf->ODF()->Go(uint32_t(recno));
    const QByteArray block = odf->ODF()->ReadFromMemo(AFieldname);
    if (!block.isEmpty()) SetImageData(block.constData(), uint32_t(block.size()));
}

bool TKQZImage::LoadImageFromFile(const QString& AFile)
{
    QString name = AFile;
    name.replace(QChar(u'\\'), QChar(u'/'));
    if (!QFile::exists(name)) return false;
    QImage img;
    if (!img.load(name)) return false;
    FImage = std::make_unique<QImage>(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    FInvertImage.reset();
    Changed();
    return true;
}

void TKQZImage::BuildInvertImage()
{
    if (Empty()) return;
    // This may share its pixels with FImage at first; scanLine detaches the copy before the first
    // write, so the original keeps its colours.
    FInvertImage = std::make_unique<QImage>(FImage->convertToFormat(QImage::Format_ARGB32_Premultiplied));
    for (int y = 0; y < FInvertImage->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(FInvertImage->scanLine(y));
        for (int x = 0; x < FInvertImage->width(); ++x) {
            // Colours are inverted without their alpha factor. Half-transparent white (alpha 128)
            // is stored as 128; inverting that directly gives 127, still nearly white, while 255
            // becomes 0, a proper black.
            const QRgb c = qUnpremultiply(row[x]);
            row[x] = qPremultiply(qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c)));
        }
    }
}

void TKQZImage::Draw(QPainter* ACanvas, const QRectF& Rt, float AOpacity)
{
    if (!ACanvas || !ACanvas->isActive() || Empty()) return;
    const QImage* src = FImage.get();
    if (FDarkMode) {
        if (!FInvertImage) BuildInvertImage();
        if (FInvertImage) src = FInvertImage.get();
    }
    ACanvas->save();
    ACanvas->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The opacity multiplies what the painter already has, so 0.5 within a painter at 0.5 draws at
    // 0.25; restore brings the old value back.
    ACanvas->setOpacity(ACanvas->opacity() * AOpacity);
    ACanvas->drawImage(Rt, *src);
    ACanvas->restore();
}

QSize TKQZImage::FittedSize(int W, int H, int w, int h)
{
    auto round = [](double v) { return RoundInt(v); };
    if (W <= w && H <= h) return {W, H};
    // Catches a zero side before the divisions below: 0 x 500 into 100 x 100 gives 0 x 100.
    if (W <= 0 || H <= 0) return {std::min(W, w), std::min(H, h)};
    if (W > w) {
        // The width is fitted first and the height only if that is still too tall: 400 x 200 into
        // 100 x 100 gives 100 x 50, but 400 x 1000 first gives 100 x 250 and then 40 x 100.
        QSize r(w, round(double(H) / W * w));
        if (r.height() > h) r = QSize(round(double(W) / H * h), h);
        return r;
    }
    QSize r(round(double(W) / H * h), h);
    if (r.width() > w) r = QSize(w, round(double(H) / W * w));
    return r;
}

// Paints through Draw, so dark mode gives an inverted thumbnail, whereas CreateThumbnailImage
// scales the original colours. An empty picture gives a null image, not a null pointer, when w and
// h are not negative.
std::unique_ptr<QImage> TKQZImage::CreateThumbnail(int w, int h)
{
    const QSize s = FittedSize(Width(), Height(), w, h);
    auto r = std::make_unique<QImage>(std::max(0, s.width()), std::max(0, s.height()),
                                      QImage::Format_ARGB32_Premultiplied);
    r->fill(Qt::transparent);
    if (!r->isNull()) {
        QPainter p(r.get());
        Draw(&p, QRectF(0, 0, r->width(), r->height()), 1.0f);
    }
    return r;
}

std::unique_ptr<QImage> TKQZImage::CreateThumbnailImage(int w, int h) const
{
    if (Empty()) return std::make_unique<QImage>();
    const QSize s = FittedSize(Width(), Height(), w, h);
    return std::make_unique<QImage>(FImage->scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace pimoli
