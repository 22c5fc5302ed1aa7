// Image object: construction, alpha plane, and the DEX readers and writers (layout in XQDibObj.h).
#include "core/XQDibObj.h"
#include "core/GeneralTypes.h"
#include "core/WorkLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pimoli {

namespace {

constexpr QImage::Format DibFormat = QImage::Format_ARGB32_Premultiplied;
// This many bytes must be present before ParseHeader runs. ReadDex and LoadFromStream both check
// that first.
constexpr size_t DexHeaderBytes = sizeof(TDexHeader);
constexpr int BmpFileHeaderSize = 14;

// Reads field by field in stored order rather than copying the struct, so the result does not hang
// on the compiler's padding or on alignment of p. The widths read add up to 24 bytes.
TDexHeader ParseHeader(const uint8_t* p)
{
    TByteReader r(p, DexHeaderBytes);
    TDexHeader h{};
    h.Magic = r.Get<uint16_t>();
    h.Reserved = r.Get<uint16_t>();
    h.Version = r.Get<uint32_t>();
    h.TotalSize = r.Get<uint32_t>();
    h.Depth = r.Get<uint16_t>();
    h.ImageSize = r.Get<uint32_t>();
    h.AlphaSize = r.Get<uint32_t>();
    h.HeaderSize = r.Get<uint8_t>();
    h.HasFrames = r.Get<uint8_t>();
    return h;
}

// Mirror of ParseHeader: the order and width of the fields must stay the same in both, or saved
// images can no longer be read back.
void WriteHeader(TByteWriter& w, const TDexHeader& h)
{
    w.Put<uint16_t>(h.Magic);
    w.Put<uint16_t>(h.Reserved);
    w.Put<uint32_t>(h.Version);
    w.Put<uint32_t>(h.TotalSize);
    w.Put<uint16_t>(h.Depth);
    w.Put<uint32_t>(h.ImageSize);
    w.Put<uint32_t>(h.AlphaSize);
    w.Put<uint8_t>(h.HeaderSize);
    w.Put<uint8_t>(h.HasFrames);
}

bool HeaderAccepted(const TDexHeader& h)
{
    // Magic forms the low half and Reserved the high half of one 32-bit value, so a wrong Reserved
    // field rejects the header just as a wrong Magic does.
    const uint32_t first = uint32_t(h.Magic) | (uint32_t(h.Reserved) << 16);
    return first == DexMagic && h.HeaderSize == DexHeaderSize && h.ImageSize != 0;
}

// Assembled low byte first, so p needs no alignment and the host's byte order does not matter: 28
// 00 00 00 gives 40. The caller must know that four bytes are there.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Decodes encoded picture bytes held in memory, without copying them.
QImage DecodeImage(const uint8_t* p, size_t n, const char* format = nullptr)
{
    // loadFromData is given an int length, so a larger size has to be turned away before the cast.
    // Failure of any kind comes back as a null image.
    if (n == 0 || n > size_t(std::numeric_limits<int>::max()))
        return {};
    QImage img;
    if (!img.loadFromData(p, int(n), format))
        return {};
    return img;
}

// A headerless DIB (info header, colour table, rows) decoded by the BMP codec behind a 14-byte
// file header whose pixel offset is 14 + info header size + colour table size.
QImage DecodeHeaderlessDib(const uint8_t* p, size_t n)
{
    // Sixteen bytes cover the bit-count reads below, the furthest being two bytes at offset 14.
    // The upper bound leaves room for the 14 bytes put in front.
    if (n < 16 || n > size_t(std::numeric_limits<int>::max()) - BmpFileHeaderSize)
        return {};
    const uint32_t infoSize = ReadU32(p);
    // With infoSize no larger than n, the later tests infoSize >= 20 and infoSize >= 36 also prove
    // that the fields at offsets 16 and 32 lie inside the buffer.
    if (infoSize < 12 || infoSize > n)
        return {};
    uint64_t tableSize = 0;
    if (infoSize == 12) { // OS/2 core header: 3-byte table entries
        const uint16_t bits = ReadU16(p + 10);
        // Three bytes for each of 2^bits colours: 8 bits give 3 << 8 = 768 bytes. Deeper pictures
        // have no table here.
        tableSize = bits <= 8 ? uint64_t(3) << bits : 0;
    } else {
        const uint16_t bits = ReadU16(p + 14);
        const uint32_t compression = infoSize >= 20 ? ReadU32(p + 16) : 0;
        uint64_t entries = infoSize >= 36 ? ReadU32(p + 32) : 0;
        // A colour count of zero means a full table at 8 bits or fewer. An 8-bit picture with a
        // 40-byte header then has 256 entries, 1024 bytes, and its pixels start at 14 + 40 + 1024
        // = 1078.
        if (entries == 0 && bits <= 8)
            entries = uint64_t(1) << bits;
        tableSize = 4 * entries;
        // Only the 40-byte header keeps its masks outside itself; longer headers have fields for
        // them, already counted in infoSize.
        if (infoSize == 40 && compression == 3) // BI_BITFIELDS: three masks after the header
            tableSize += 12;
    }
    // The colour count comes straight from the data and four times it can pass 32 bits. Clamping
    // keeps a huge offset huge, where a plain cast would wrap it to a small, plausible one.
    const uint64_t offset = std::min<uint64_t>(BmpFileHeaderSize + uint64_t(infoSize) + tableSize, 0xFFFFFFFFu);
    // Left uninitialised because the two copies below fill all n + 14 bytes.
    QByteArray file(qsizetype(n) + BmpFileHeaderSize, Qt::Uninitialized);
    uint8_t* f = reinterpret_cast<uint8_t*>(file.data());
    const uint32_t fileSize = uint32_t(n + BmpFileHeaderSize);
    const uint32_t off = uint32_t(offset);
    // The BMP file header: signature, file size, four reserved bytes and pixel offset, with the
    // numbers stored low byte first.
    const uint8_t head[BmpFileHeaderSize] = {
        0x42, 0x4D,
        uint8_t(fileSize), uint8_t(fileSize >> 8), uint8_t(fileSize >> 16), uint8_t(fileSize >> 24),
        0, 0, 0, 0,
        uint8_t(off), uint8_t(off >> 8), uint8_t(off >> 16), uint8_t(off >> 24)};
    std::memcpy(f, head, sizeof head);
    std::memcpy(f + BmpFileHeaderSize, p, n);
    return DecodeImage(f, file.size(), "BMP");
}

// Bytes a headerless DIB needs by its info header: the header, the colour table and the rows
// (twice the 8-bit rows for run-length coding); 0 for a header that gives no size.
uint64_t DibBytesNeeded(const QByteArray& Head)
{
    const auto* p = reinterpret_cast<const uint8_t*>(Head.constData());
    const size_t n = size_t(Head.size());
    if (n < 16)
        return 0;
    const uint32_t infoSize = ReadU32(p);
    // Any header longer than 12 bytes needs 36 bytes in hand because the colour count at offset 32
    // is read below. InflateDib asks for just that many.
    if (infoSize < 12 || infoSize > DibMaxInfoHeader || (infoSize > 12 && n < 36))
        return 0;
    uint64_t w, h, bits, table, compression = 0;
    if (infoSize == 12) {
        w = ReadU16(p + 4);
        h = ReadU16(p + 6);
        bits = ReadU16(p + 10);
        table = bits <= 8 ? uint64_t(3) << bits : 0;
    } else {
        // Both sizes are signed here, and a negative height marks rows stored from the top.
        // Widening to 64 bits before abs matters because the most negative 32-bit value has no
        // positive 32-bit counterpart.
        const int32_t sw = int32_t(ReadU32(p + 4)), sh = int32_t(ReadU32(p + 8));
        w = uint64_t(std::abs(int64_t(sw)));
        h = uint64_t(std::abs(int64_t(sh)));
        bits = ReadU16(p + 14);
        compression = infoSize >= 20 ? ReadU32(p + 16) : 0;
        const uint64_t most = bits <= 8 ? uint64_t(1) << bits : 256;
        const uint64_t used = ReadU32(p + 32);
        // A colour count of zero or one beyond the most the depth allows counts as the full table,
        // so a false count cannot raise the limit. For 8 bits and a count of 0 this gives 4 * 256
        // + 12 = 1036 bytes.
        table = 4 * (used == 0 || used > most ? most : used) + 12; // room for the bitfield masks
    }
    if (bits == 0 || bits > 32)
        return 0;
    uint64_t rows;
    // A run of one pixel takes two bytes, each row end two more and the picture end a last two.
    // For 10 x 4 pixels that is (20 + 2) * 4 + 2 = 90 bytes.
    if (compression == 1 || compression == 2) // RLE8, RLE4: at worst two bytes a pixel and a row end
        rows = (2 * w + 2) * h + 2;
    else if (compression == 0 || compression == 3 || compression == 6)
        rows = uint64_t(DibRowStride(int64_t(w * bits))) * h;
    else
        return 0;
    // The slack tolerates a few bytes beyond the computed size, and MaxInflatedSize caps the
    // result whatever dimensions the header claims.
    return std::min<uint64_t>(infoSize + table + rows + uint64_t(DibInflateSlack), uint64_t(MaxInflatedSize));
}

// A packed headerless DIB inflated no further than its info header needs; empty when it would
// inflate past that or fails.
QByteArray InflateDib(const uint8_t* src, size_t srcLen)
{
    if (srcLen == 0 || srcLen > size_t(std::numeric_limits<int>::max()))
        return {};
    // Inflates in two passes: the first 36 bytes reach to the end of the colour count, enough for
    // DibBytesNeeded to set the limit for the second, full pass.
    const QByteArray head = ZInflatePrefix(src, qsizetype(srcLen), 36);
    const uint64_t limit = DibBytesNeeded(head);
    if (limit == 0)
        return {};
    return ZDecompressWithin(src, qsizetype(srcLen), qsizetype(limit));
}

// Inflates a zlib stream that must yield exactly Expected bytes; false for anything else.
bool InflateExact(const uint8_t* src, size_t srcLen, std::vector<uint8_t>& out, size_t Expected)
{
    if (Expected == 0 || srcLen > std::numeric_limits<uLong>::max())
        return false;
    out.resize(Expected);
    // len goes in as the capacity and comes back as the bytes produced. A longer stream makes
    // uncompress fail, while a shorter one returns Z_OK with a smaller len, so both tests are
    // needed.
    uLongf len = uLongf(Expected);
    const int rc = uncompress(out.data(), &len, src, uLong(srcLen));
    if (rc != Z_OK || len != Expected) {
        // Leaves no half-filled plane behind, since callers read an empty vector as having no
        // plane.
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

// Alpha bytes of every pixel, rows from the top; empty when every pixel is opaque. Pixels outside
// the image (a plane larger than the bitmap) count as transparent.
std::vector<uint8_t> BuildPlane(const QImage& src, int W, int H)
{
    std::vector<uint8_t> plane;
    if (src.isNull() || W <= 0 || H <= 0)
        return plane;
    QImage conv;
    const QImage* img = &src;
    // These three formats all keep alpha in the top byte of a 32-bit pixel, so they are read in
    // place. Anything else is converted first, and conv has to outlive the loop because img points
    // at it.
    if (src.format() != QImage::Format_ARGB32_Premultiplied && src.format() != QImage::Format_ARGB32
        && src.format() != QImage::Format_RGB32) {
        conv = src.convertToFormat(DibFormat);
        img = &conv;
    }
    // Starting from zero is what makes the part of the plane beyond the bitmap transparent; the
    // loops below write only the overlap.
    plane.assign(size_t(W) * size_t(H), 0);
    const int cw = std::min(W, img->width());
    const int ch = std::min(H, img->height());
    // Running AND of the alpha bytes, which stays 0xFF only while all of them are 0xFF. It starts
    // at 0 when the plane reaches past the bitmap, so such a plane is never dropped as opaque.
    uint8_t all = (cw == W && ch == H) ? 0xFF : 0;
    for (int y = 0; y < ch; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(img->constScanLine(y));
        uint8_t* d = plane.data() + size_t(y) * size_t(W);
        int x = 0;
#if defined(__SSE2__)
        // Sixteen pixels a step: the alpha bytes shifted down and packed (no value saturates).
        __m128i allv = _mm_set1_epi8(char(all));
        for (; x + 16 <= cw; x += 16) {
            const __m128i* p = reinterpret_cast<const __m128i*>(s + x);
            const __m128i a0 = _mm_srli_epi32(_mm_loadu_si128(p), 24), a1 = _mm_srli_epi32(_mm_loadu_si128(p + 1), 24);
            const __m128i a2 = _mm_srli_epi32(_mm_loadu_si128(p + 2), 24), a3 = _mm_srli_epi32(_mm_loadu_si128(p + 3), 24);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), bytes);
            allv = _mm_and_si128(allv, bytes);
        }
        // Folds the sixteen lanes back into the scalar: the mask is 0xFFFF only if each lane is
        // still 0xFF. Once all is 0, the next row's lanes start at 0 too and cannot recover.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(allv, _mm_set1_epi8(char(0xFF)))) != 0xFFFF)
            all = 0;
#endif
        // Finishes the last cw % 16 pixels of a row, or the whole row when built without SSE2.
        for (; x < cw; ++x) {
            const uint8_t a = uint8_t(s[x] >> 24);
            d[x] = a;
            all &= a;
        }
    }
    // An empty plane stands for an opaque picture throughout the class: ApplyAlphaPlane then does
    // nothing and BuildDex writes no alpha part.
    if (all == 0xFF) {
        plane.clear();
        plane.shrink_to_fit();
    }
    return plane;
}

// An opaque copy: every pixel un-premultiplied, alpha 255.
QImage MakeOpaque(const QImage& src)
{
    const QImage in = src.format() == DibFormat ? src : src.convertToFormat(DibFormat);
    QImage out(in.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int y = 0; y < in.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            const QRgb p = s[x];
            // Colours are stored multiplied by alpha, so half-transparent red 0x80800000 must
            // become 0xFFFF0000, not dark red. A fully transparent pixel has no colour left to
            // recover and turns black.
            d[x] = qAlpha(p) == 255 ? p : (qUnpremultiply(p) | 0xFF000000u);
        }
    }
    return out;
}

// Reads exactly n bytes; refuses a size the device cannot hold before allocating for it.
bool ReadExact(QIODevice& f, uint64_t n, QByteArray& out)
{
    if (n > uint64_t(std::numeric_limits<int>::max()))
        return false;
    // A device with random access knows its size, so a false length in a header fails here instead
    // of causing a large allocation.
    if (!f.isSequential() && int64_t(n) > f.size() - f.pos())
        return false;
    if (!f.isSequential()) {
        out.resize(qsizetype(n));
        return ReadBytes(f, out.data(), qint64(n));
    }
    out.clear();
    // A sequential device cannot tell how much is coming, so the buffer grows by at most 1 MiB at
    // a time as data arrives: 2.5 MiB is read as 1, 1 and 0.5. A false length then costs little
    // memory. After a failure out holds a partial result.
    constexpr qint64 chunk = 1 << 20;
    while (uint64_t(out.size()) < n) {
        const qint64 want = std::min<qint64>(chunk, qint64(n - uint64_t(out.size())));
        const qsizetype old = out.size();
        out.resize(old + want);
        if (!ReadBytes(f, out.data() + old, want))
            return false;
    }
    return true;
}

// ApplyAlphaPlane for an RGB32 decode, whose alpha bytes the codecs set to 255: each pixel under a
// plane byte A other than 255 becomes its colour premultiplied by A (qPremultiply's rounding) with
// alpha A. Runs of opaque plane bytes are skipped without touching the pixels.
void ApplyPlaneToOpaque(QImage& img, const uint8_t* plane)
{
    if (!plane)
        return;
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        QRgb* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Rows of the plane are w bytes apart without padding, so plane must hold w * h bytes.
        // ReadBody ensures this by inflating to exactly that size.
        const uint8_t* a = plane + size_t(y) * size_t(w);
        int x = 0;
#if defined(__SSE2__)
        const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
        const __m128i ones = _mm_set1_epi8(char(0xFF));
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(0x80);
        while (x + 16 <= w) {
            const __m128i a16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(a16, ones)) == 0xFFFF) {
                x += 16;
                continue;
            }
            // The sixteen bytes are mixed, so they are handled as four groups of four pixels,
            // again skipping a group that is wholly opaque.
            for (const int end = x + 16; x < end; x += 4) {
                uint32_t a4;
                std::memcpy(&a4, a + x, 4);
                if (a4 == 0xFFFFFFFFu)
                    continue;
                // Forces the pixel's own alpha to 255, so that multiplying all four channels by A
                // leaves exactly A in the alpha channel.
                const __m128i p = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x)), opaque);
                __m128i av = _mm_cvtsi32_si128(int(a4));
                av = _mm_unpacklo_epi8(av, av);
                av = _mm_unpacklo_epi16(av, av); // each plane byte repeated over its pixel's 4 bytes
                __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(av, zero));
                __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(av, zero));
                // Divides by 255 with rounding as (t + (t >> 8) + 128) >> 8. Colour 200 under A =
                // 128 gives t = 25600, then 25600 + 100 + 128 = 25828, and 25828 >> 8 = 100. The
                // largest sum, 65025 + 254 + 128 = 65407, still fits an unsigned 16-bit lane.
                lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
                hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
                // Alpha lanes: 255 x A / 255 = A.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(px + x), _mm_packus_epi16(lo, hi));
            }
        }
#endif
        for (; x < w; ++x) {
            const uint8_t A = a[x];
            // The old alpha byte is masked off before A takes its place; the colour is still
            // unmultiplied because the decode was opaque.
            if (A != 255)
                px[x] = qPremultiply((px[x] & 0x00FFFFFFu) | (uint32_t(A) << 24));
        }
    }
}

// Reads as far as byte 13, so callers first make sure that a whole frame list header is at hand.
bool FrameHeaderAccepted(const uint8_t* p)
{
    return ReadU32(p) == DexFrameListMagic && ReadU16(p + 12) == DexFrameListHeaderSize;
}

bool IsDexName(const QString& AName)
{
    // Only the part after the last dot counts, in any letter case: "a.b.ZQI" matches, a file named
    // just "dex" does not. CreateFromFile and SaveToFile both choose the format by this test.
    const QString ext = QFileInfo(AName).suffix();
    return ext.compare(QLatin1String("zqi"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("dex"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- construction and clearing ------------------------------------------------------------------

TDibObject::TDibObject(bool UseAlphaBuffer) : FAlphaBufferNeeded(UseAlphaBuffer) {}

TDibObject::~TDibObject()
{
    Clear();
}

// Does not report failure through the pointer: the result of the load is dropped, and a file that
// cannot be read gives an object without an image.
std::unique_ptr<TDibObject> TDibObject::CreateFromFile(const QString& AFilename, bool UseAlphaBuffer)
{
    auto dib = std::make_unique<TDibObject>(UseAlphaBuffer);
    if (IsDexName(AFilename))
        dib->LoadFromDEXFile(AFilename);
    else
        dib->LoadFromFile(AFilename);
    return dib;
}

// Returns the object to having no picture, plane or frames. Loaders call it first, so a failed
// load also loses the previous content. FOwnImage keeps its old value, which means nothing while
// FImage is null.
void TDibObject::Clear()
{
    FFrames.reset();
    // A borrowed bitmap is only forgotten here; its owner still has to free it.
    if (FOwnImage)
        delete FImage;
    FImage = nullptr;
    FreeAlphaBuffer();
    FLargeImage.reset();
    FWidth = 0;
    FHeight = 0;
}

// Swaps in new pixels and takes the size from them. The alpha plane is neither freed nor rebuilt
// here.
void TDibObject::ReplaceImage(QImage&& Img)
{
    if (Img.format() != DibFormat)
        Img.convertTo(DibFormat);
    // An owned QImage is assigned into rather than replaced, so pointers to it stay valid.
    if (FImage && FOwnImage) {
        *FImage = std::move(Img);
    } else {
        // A borrowed bitmap stays the caller's, untouched; the object now owns its own.
        FImage = new QImage(std::move(Img));
        FOwnImage = true;
    }
    FWidth = FImage->isNull() ? 0 : FImage->width();
    FHeight = FImage->isNull() ? 0 : FImage->height();
}

// Takes the pointer itself, not a copy. With AOwnBitmap the object deletes it later; without, the
// caller must keep it alive as long as it is in use here. Passing the current bitmap again changes
// ownership to the new flag, and null leaves the object empty.
void TDibObject::AssignBitmap(QImage* bm, bool AOwnBitmap)
{
    if (bm == FImage)
        FImage = nullptr; // re-assigning our own bitmap must not free it
    Clear();
    FImage = bm;
    FOwnImage = AOwnBitmap;
    // Only an owned bitmap is converted, as a borrowed one must not be altered. FImage can
    // therefore be in another format, which BuildPlane and MakeOpaque handle by converting a copy.
    if (bm && AOwnBitmap && !bm->isNull() && bm->format() != DibFormat)
        bm->convertTo(DibFormat);
    FWidth = bm && !bm->isNull() ? bm->width() : 0;
    FHeight = bm && !bm->isNull() ? bm->height() : 0;
    // Has to follow the size assignments, because the plane is built from FWidth and FHeight.
    if (FAlphaBufferNeeded)
        CreateAlphaBuffer();
}

bool TDibObject::AssignDib(const uint8_t* p, size_t dataSize)
{
    Clear();
    if (!p)
        return false;
    if (!TakeDecoded(DecodeHeaderlessDib(p, dataSize)))
        return false;
    if (FAlphaBufferNeeded)
        CreateAlphaBuffer();
    return true;
}

// Overwrites FImage without freeing it, so the object must have been cleared before. All paths
// that lead here call Clear first.
bool TDibObject::TakeDecoded(QImage&& Decoded)
{
    if (Decoded.isNull())
        return false;
    // JPEG decodes to RGB32, whose relabelling as premultiplied ARGB costs nothing.
    Decoded.convertTo(DibFormat);
    // Checked again because a conversion that cannot get memory leaves a null image.
    if (Decoded.isNull())
        return false;
    FImage = new QImage(std::move(Decoded));
    FOwnImage = true;
    FWidth = FImage->width();
    FHeight = FImage->height();
    return true;
}

// ---- alpha plane ------------------------------------------------------------------------------

void TDibObject::CreateAlphaBuffer()
{
    FreeAlphaBuffer();
    if (!FImage || FImage->isNull())
        return;
    FAlphaBuffer = BuildPlane(*FImage, FWidth, FHeight);
}

// Const, yet it fills the plane and lowers the pending mark, so that const methods such as
// BuildDex can have the plane completed on demand.
void TDibObject::BuildPendingAlpha() const
{
    FAlphaPending = false;
    FAlphaBuffer.clear();
    if (FImage && !FImage->isNull())
        FAlphaBuffer = BuildPlane(*FImage, FWidth, FHeight);
}

void TDibObject::FreeAlphaBuffer()
{
    // Dropping the mark as well keeps a freed plane from still being listed as waiting to be
    // built.
    FAlphaPending = false;
    FAlphaBuffer.clear();
    FAlphaBuffer.shrink_to_fit();
}

// A stored plane stays only when UseAlphaBuffer asks for one and it is not all opaque (a plane is
// never kept for an opaque picture, so a re-save writes none).
void TDibObject::KeepPlaneIfNeeded()
{
    ResolveAlpha();
    // all_of is true for an empty plane too, which makes the call harmless there. Loaders must
    // apply the plane to the pixels before coming here, since it may be gone afterwards.
    if (!FAlphaBufferNeeded
        || std::all_of(FAlphaBuffer.begin(), FAlphaBuffer.end(), [](uint8_t a) { return a == 255; }))
        FreeAlphaBuffer();
}

// Multiplies the plane into the pixels, so it must run just once for a decoded picture: a second
// run would take a pixel under A = 128 from alpha 128 down to 64.
void TDibObject::ApplyAlphaPlane()
{
    ResolveAlpha();
    if (FAlphaBuffer.empty() || !FImage || FImage->isNull() || FWidth <= 0 || FHeight <= 0)
        return;
    const int w = std::min(FWidth, FImage->width());
    const int h = std::min(FHeight, FImage->height());
    for (int y = 0; y < h; ++y) {
        // Rows of the plane are FWidth apart even when the bitmap is narrower, so w must not be
        // used as the step.
        const uint8_t* a = FAlphaBuffer.data() + size_t(y) * size_t(FWidth);
        QRgb* px = reinterpret_cast<QRgb*>(FImage->scanLine(y));
        int x = 0;
        while (x < w) {
            // Most planes are long runs of opaque bytes: skip them eight at a time.
            if (x + 8 <= w) {
                uint64_t eight;
                // memcpy permits any alignment, and the all-ones test gives the same answer in
                // either byte order.
                std::memcpy(&eight, a + x, 8);
                if (eight == ~uint64_t(0)) {
                    x += 8;
                    continue;
                }
            }
            const uint8_t A = a[x];
            if (A != 255) {
                const QRgb p = px[x];
                const uint32_t pa = qAlpha(p);
                if (pa == 255) {
                    px[x] = qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), A));
                } else {
                    // The colour is already multiplied by the old alpha, so it is divided out
                    // before the combined alpha goes in. With pa = 128 and A = 128, op is about
                    // 0.502 and na is 64.25 cut to 64.
                    const QRgb u = qUnpremultiply(p);
                    const float op = float(A) / 255.0f;
                    const int na = int(float(pa) * op);
                    px[x] = qPremultiply(qRgba(qRed(u), qGreen(u), qBlue(u), na));
                }
            }
            ++x;
        }
    }
}

// ---- reading ----------------------------------------------------------------------------------

bool TDibObject::ReadFrames(TByteReader& Body)
{
    // Too few bytes for a list header fails the load, unlike a complete header that is not
    // recognised. In that second case Body is not moved, so the list's bytes are not counted as
    // read.
    if (!Body.Has(DexFrameListHeaderSize))
        return false;
    // A frame list whose own header is rejected leaves the picture without frames.
    if (!FrameHeaderAccepted(Body.Current()))
        return true;
    if (!FFrames)
        FFrames = std::make_unique<TDexFrameList>();
    return FFrames->LoadFromBuffer(Body) != 0;
}

// Both callers have made sure that Body holds ImageSize + AlphaSize bytes. The two parts are
// skipped before decoding, which leaves Body at the frame list for the end.
bool TDibObject::ReadBody(const TDexHeader& H, TByteReader& Body)
{
    const uint8_t* pic = Body.Current();
    Body.Skip(H.ImageSize);
    const uint8_t* alpha = Body.Current();
    Body.Skip(H.AlphaSize);

    QImage img = DecodeImage(pic, H.ImageSize);
    // An RGB32 decode (JPEG) is opaque already: under a plane it is relabelled rather than
    // converted, and only the pixels the plane makes transparent are rewritten.
    const bool opaqueRgb = H.AlphaSize != 0 && img.format() == QImage::Format_RGB32;
    // Must come before TakeDecoded: with the format already right, its conversion leaves the
    // pixels as they are.
    if (opaqueRgb)
        img.reinterpretAsFormat(DibFormat);
    if (!TakeDecoded(std::move(img)))
        return false;
    // Depth 32 without an alpha part is what BuildDex writes for PNG, where transparency sits in
    // the picture, so the plane is taken from the pixels. At other depths without an alpha part
    // the picture gets no plane.
    if (H.AlphaSize == 0 && H.Depth == 32) {
        if (FAlphaBufferNeeded)
            CreateAlphaBuffer();
    } else if (H.AlphaSize != 0) {
        // A plane that does not inflate to exactly one byte per pixel is left out.
        const bool plane = InflateExact(alpha, H.AlphaSize, FAlphaBuffer, size_t(FWidth) * size_t(FHeight));
        // ApplyPlaneToOpaque relies on all pixels being opaque and can only serve the RGB32 case;
        // other pictures may carry alpha of their own, which ApplyAlphaPlane combines with the
        // plane.
        if (plane && opaqueRgb)
            ApplyPlaneToOpaque(*FImage, FAlphaBuffer.data());
        else if (plane)
            ApplyAlphaPlane();
        KeepPlaneIfNeeded();
    }
    return !H.HasFrames || ReadFrames(Body);
}

// Earlier layout: picture and alpha are each a headerless DIB, deflated separately in the version
// tested below. Unlike in ReadBody, an alpha part that cannot be used fails the whole load.
bool TDibObject::ReadOldBody(const TDexHeader& H, TByteReader& Body)
{
    const bool packed = H.Version == DexCompressedOldVersion;
    const uint8_t* pic = Body.Current();
    Body.Skip(H.ImageSize);
    const uint8_t* alpha = Body.Current();
    Body.Skip(H.AlphaSize);

    // Declared at this level because p points into it until the picture has been decoded.
    QByteArray unpacked;
    const uint8_t* p = pic;
    size_t n = H.ImageSize;
    if (packed) {
        unpacked = InflateDib(pic, H.ImageSize);
        if (unpacked.isEmpty())
            return false;
        p = reinterpret_cast<const uint8_t*>(unpacked.constData());
        n = size_t(unpacked.size());
    }
    if (!TakeDecoded(DecodeHeaderlessDib(p, n)))
        return false;

    if (H.AlphaSize != 0) {
        QByteArray alphaUnpacked;
        const uint8_t* a = alpha;
        size_t an = H.AlphaSize;
        if (packed) {
            alphaUnpacked = InflateDib(alpha, H.AlphaSize);
            if (alphaUnpacked.isEmpty())
                return false;
            a = reinterpret_cast<const uint8_t*>(alphaUnpacked.constData());
            an = size_t(alphaUnpacked.size());
        }
        // 8-bit DIB: info header size at 0, bits per pixel at 14, colour count at 32 (0 = 256);
        // rows bottom-up after the info header and the 4-byte colour entries.
        if (an < 36)
            return false;
        const uint64_t infoSize = ReadU32(a);
        const uint64_t bits = ReadU16(a + 14);
        uint64_t colours = ReadU32(a + 32);
        if (colours == 0)
            colours = 256;
        // With a 40-byte header and 256 colours the rows start at 40 + 1024 = 1064.
        const uint64_t start = infoSize + 4 * colours;
        const uint64_t stride = uint64_t(DibRowStride(int64_t(FWidth) * int64_t(bits)));
        const uint64_t W = uint64_t(FWidth), Hh = uint64_t(FHeight);
        // Asks only W bytes of the last stored row, so missing padding at the very end is
        // accepted. Hh - 1 cannot wrap, because TakeDecoded has accepted a picture with at least
        // one row.
        if (start + (Hh - 1) * stride + W > an)
            return false;
        FAlphaBuffer.resize(size_t(W * Hh));
        // Turns the rows over while dropping their padding: with Hh = 3, plane row 0 comes from
        // stored row 2. Each stored byte is used directly as alpha, without a look at the colour
        // table.
        for (uint64_t y = 0; y < Hh; ++y)
            std::memcpy(FAlphaBuffer.data() + y * W, a + start + (Hh - 1 - y) * stride, size_t(W));
        ApplyAlphaPlane();
        KeepPlaneIfNeeded();
    }
    if (H.HasFrames && !ReadFrames(Body))
        return false;
    FOldFormat = true;
    return true;
}

bool TDibObject::ReadDex(TByteReader& Buf)
{
    Clear();
    FReadSize = 0;
    if (!Buf.Has(DexHeaderBytes))
        return false;
    const TDexHeader H = ParseHeader(Buf.Current());
    if (!HeaderAccepted(H))
        return false;
    // A second reader that starts after the header, so body.Pos() counts body bytes alone and Buf
    // stays where it was until the load has succeeded.
    TByteReader body(Buf.Current() + DexHeaderBytes, Buf.Remaining() - DexHeaderBytes);
    // Added in 64 bits, since two 32-bit sizes could wrap to a small sum and pass the check.
    if (!body.Has(uint64_t(H.ImageSize) + H.AlphaSize)) // both parts present before any decoding
        return false;
    const bool ok = H.Version < DexVersion ? ReadOldBody(H, body) : ReadBody(H, body);
    if (!ok) {
        Clear();
        return false;
    }
    // Counts what was really consumed; the header's TotalSize plays no part in reading.
    FReadSize = uint32_t(DexHeaderBytes + body.Pos());
    Buf.Skip(FReadSize);
    return true;
}

bool TDibObject::LoadFromBuffer(TByteReader& Buf)
{
    return ReadDex(Buf);
}

// The caller's pointer and size move past the image on success only, so several images can be read
// in a row.
bool TDibObject::LoadFromBuffer(const uint8_t*& Buf, size_t& Size)
{
    TByteReader r(Buf, Size);
    if (!ReadDex(r))
        return false;
    Buf += r.Pos();
    Size -= r.Pos();
    return true;
}

bool TDibObject::LoadFromBytes(const QByteArray& Bytes)
{
    TByteReader r(Bytes);
    return ReadDex(r);
}

// Reads header, then both parts, then frames. After a failure the object is empty, but the device
// is not moved back to where it started.
bool TDibObject::LoadFromStream(QIODevice& f)
{
    Clear();
    FReadSize = 0;
    // Every device is read as a stream (a memory device too): a frame list whose header is
    // rejected has still been read past.
    uint8_t head[DexHeaderBytes];
    if (!ReadBytes(f, head, DexHeaderBytes))
        return false;
    const TDexHeader H = ParseHeader(head);
    if (!HeaderAccepted(H))
        return false;
    QByteArray parts;
    if (!ReadExact(f, uint64_t(H.ImageSize) + H.AlphaSize, parts))
        return false;
    TDexHeader noFrames = H;
    // parts ends where the frame list would begin, so the body readers must not look for one
    // there; the frames are read from the device further down.
    noFrames.HasFrames = 0;
    TByteReader body(parts);
    const bool ok = H.Version < DexVersion ? ReadOldBody(noFrames, body) : ReadBody(noFrames, body);
    if (!ok) {
        Clear();
        return false;
    }
    uint64_t consumed = DexHeaderBytes + uint64_t(parts.size());
    if (H.HasFrames) {
        // Peeking leaves the header in the device, because the frame list's own loader starts
        // reading at it.
        const QByteArray peek = f.peek(DexFrameListHeaderSize);
        if (peek.size() < DexFrameListHeaderSize) {
            Clear();
            return false;
        }
        if (!FrameHeaderAccepted(reinterpret_cast<const uint8_t*>(peek.constData()))) {
            // Steps over the rejected header and counts it, so FReadSize agrees with the device's
            // position.
            f.skip(DexFrameListHeaderSize);
            consumed += DexFrameListHeaderSize;
        } else {
            if (!FFrames)
                FFrames = std::make_unique<TDexFrameList>();
            const int n = FFrames->LoadFromStream(f);
            if (!n) {
                Clear();
                return false;
            }
            consumed += uint64_t(n);
        }
    }
    FReadSize = uint32_t(consumed);
    return true;
}

bool TDibObject::LoadFromDEXFile(const QString& AName)
{
    QFile file(AName);
    if (!file.open(QIODevice::ReadOnly)) {
        Clear();
        return false;
    }
    return LoadFromStream(file);
}

bool TDibObject::LoadFromFile(const QString& AName)
{
    Clear();
    QString name = AName;
    // Lets paths written with backslashes work where only the slash separates folders:
    // "pics\a.png" becomes "pics/a.png".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QImageReader reader(name);
    if (!TakeDecoded(reader.read()))
        return false;
    if (FAlphaBufferNeeded)
        CreateAlphaBuffer();
    return true;
}

// ---- writing ----------------------------------------------------------------------------------

bool TDibObject::BuildDex(uint16_t Quality, TDexHeader& H, QByteArray& Picture, QByteArray& Alpha,
                          QByteArray& FrameBytes) const
{
    // Encodes all parts before any caller writes a byte, because the header that goes first holds
    // their sizes.
    if (IsEmpty())
        return false;
    // FAlphaBuffer is read directly below, so a plane still pending has to be built by now.
    ResolveAlpha();
    Alpha.clear();
    H = TDexHeader{};
    H.Magic = uint16_t(DexMagic);
    H.Version = DexVersion;
    H.HeaderSize = DexHeaderSize;
    // From 100 upwards the picture is a PNG that carries its own alpha: no alpha part is written,
    // and Depth 32 tells ReadBody to look in the pixels.
    if (Quality >= 100) {
        Picture = BitmapToPNGBytes(*FImage);
        H.Depth = 32;
    } else {
        // JPEG has no alpha, so the colours go in unmultiplied and the transparency travels as a
        // separate deflated plane, which ReadBody multiplies back in.
        Picture = BitmapToJPEGBytes(MakeOpaque(*FImage), Quality);
        H.Depth = 24;
        const int w = FImage->width(), h = FImage->height();
        // The stored plane is trusted to be current only if the object keeps one and its size
        // matches the bitmap. Otherwise an empty FAlphaBuffer may just mean that none was kept, so
        // a plane is built from the pixels.
        const bool ownPlaneFits = FAlphaBufferNeeded && FWidth == w && FHeight == h;
        std::vector<uint8_t> local;
        if (!ownPlaneFits)
            local = BuildPlane(*FImage, w, h);
        const std::vector<uint8_t>& plane = ownPlaneFits ? FAlphaBuffer : local;
        if (!plane.empty() && ZCompressBuffer(plane.data(), qsizetype(plane.size()), Alpha) <= 0)
            Alpha.clear();
    }
    // A picture that could not be encoded would make an image no reader accepts.
    if (Picture.isEmpty())
        return false;
    FrameBytes.clear();
    // An empty frame list leaves HasFrames at 0, since a reader that sees the flag set expects a
    // list header to follow.
    if (FFrames && FFrames->Count() > 0) {
        TByteWriter fw(FrameBytes);
        FFrames->SaveToBuffer(fw);
        H.HasFrames = 1;
    }
    H.ImageSize = uint32_t(Picture.size());
    H.AlphaSize = uint32_t(Alpha.size());
    H.TotalSize = uint32_t(DexHeaderBytes) + H.ImageSize + H.AlphaSize + uint32_t(FrameBytes.size());
    return true;
}

// Does the full encoding just to learn the size, so it costs about as much as saving.
uint32_t TDibObject::GetDEXSize(uint16_t Quality) const
{
    TDexHeader H;
    QByteArray pic, alpha, frames;
    return BuildDex(Quality, H, pic, alpha, frames) ? H.TotalSize : 0;
}

uint32_t TDibObject::SaveDexToBuffer(TByteWriter& Buf, uint16_t Quality) const
{
    TDexHeader H;
    QByteArray pic, alpha, frames;
    if (!BuildDex(Quality, H, pic, alpha, frames))
        return 0;
    // Picture, alpha and frames follow the header in the order in which ReadBody skips through
    // them.
    WriteHeader(Buf, H);
    Buf.Write(pic);
    Buf.Write(alpha);
    Buf.Write(frames);
    return H.TotalSize;
}

uint32_t TDibObject::SaveDexToBuffer(uint8_t* Buf, size_t Capacity, uint16_t Quality) const
{
    const QByteArray bytes = SaveDexToBytes(Quality);
    // The image is complete before its size is compared with Capacity, so Buf receives all of it
    // or nothing.
    if (!Buf || bytes.isEmpty() || size_t(bytes.size()) > Capacity)
        return 0;
    std::memcpy(Buf, bytes.constData(), size_t(bytes.size()));
    return uint32_t(bytes.size());
}

// The count returned by SaveDexToBuffer is dropped; a failed encoding shows as an empty array,
// which is what the callers test.
QByteArray TDibObject::SaveDexToBytes(uint16_t Quality) const
{
    QByteArray out;
    TByteWriter w(out);
    SaveDexToBuffer(w, Quality);
    return out;
}

uint32_t TDibObject::SaveDibExToStream(QIODevice& f, uint16_t Quality) const
{
    const QByteArray bytes = SaveDexToBytes(Quality);
    if (bytes.isEmpty() || !WriteBytes(f, bytes.constData(), bytes.size()))
        return 0;
    return uint32_t(bytes.size());
}

bool TDibObject::SaveToDexFile(const QString& AName, uint16_t Quality) const
{
    QFile file(AName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return SaveDibExToStream(file, Quality) != 0;
}

bool TDibObject::SaveToFile(const QString& AName) const
{
    // Quality 100 selects the PNG branch of BuildDex, so a save by name alone loses no picture
    // detail to JPEG.
    if (IsDexName(AName))
        return SaveToDexFile(AName, 100);
    if (IsEmpty())
        return false;
    // QImage picks the format from the file name's suffix and returns false when it cannot write
    // that one.
    return FImage->save(AName);
}

} // namespace pimoli
