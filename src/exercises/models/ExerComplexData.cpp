// The complex page's data buffer, item records and files.
#include "exercises/models/ExerComplex.h"

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace pimoli {

namespace {

// Turns a page into one little-endian byte buffer and back, and wraps that for files.
// GetDataBuffer encodes the picture first, since its size goes into the header, then writes
// header, font name, picture and item records. SetDataBuffer empties the page, checks signature
// and total, and gives ReadPage a reader limited to that total. ReadPage fills picture, font and
// items directly, so a failure part way is undone by its caller.
constexpr char Signature[] = "KQZDF";
constexpr char OldSignature[] = "LCKDF";
constexpr int MaxFontName = 255;

QString NativePath(const QString& FileName)
{
    QString p = FileName;
    p.replace(u'\\', u'/');
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Item records

void TExerComplexItem::WriteToBuffer(TByteWriter& Buf)
{
    // Must come first: the stored count and the loop below both rely on frTextSize matching
    // frText.
    UpdateTextSize();
    Buf.Put<uint8_t>(uint8_t(frStyle));
    Buf.Put<int32_t>(frRegion.Left);
    Buf.Put<int32_t>(frRegion.Top);
    Buf.Put<int32_t>(frRegion.Right);
    Buf.Put<int32_t>(frRegion.Bottom);
    Buf.Put<int32_t>(frData);
    Buf.Put<uint16_t>(frTextSize);
    if (frTextSize == 0) return;
    // The count includes the closing zero unit: "abc" has size 8, so 8 / 2 - 1 = 3 units are
    // written before the zero.
    const int units = frTextSize / 2 - 1;
    for (int i = 0; i < units; ++i) Buf.Put<uint16_t>(frText[i].unicode());
    Buf.Put<uint16_t>(0);
}

std::unique_ptr<TExerComplexItem> TExerComplexItem::ReadFromBuffer(TExerComplexModel* AParent, TByteReader& Buf)
{
    // One test covers the whole fixed head, so the reads up to the text length cannot run short.
    if (!Buf.Has(RecordHeadSize)) return nullptr;
    auto item = std::make_unique<TExerComplexItem>(AParent);
    item->frStyle = TExerComplexItemType(Buf.Get<uint8_t>());
    int32_t l = Buf.Get<int32_t>(), t = Buf.Get<int32_t>(), r = Buf.Get<int32_t>(), b = Buf.Get<int32_t>();
    // Reversed edges are put in order, so Width and Height are not negative: Left 50 and Right 10
    // load as 10 and 50.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    item->frRegion = {l, t, r, b};
    item->frData = Buf.Get<int32_t>();
    const uint16_t n = Buf.Get<uint16_t>();
    if (!Buf.Has(n)) return nullptr;
    const uint8_t* p = Buf.Current();
    QString text;
    for (int i = 0; i + 1 < n; i += 2) {
        const char16_t u = char16_t(p[i] | (p[i + 1] << 8));
        if (u == 0) break;
        text.append(QChar(u));
    }
    // Moves on by the stored length, even if a zero unit ended the text early; otherwise the next
    // record would be read from the wrong place.
    Buf.Skip(n);
    item->frText = text;
    item->frTextSize = n;
    return item;
}

// ---------------------------------------------------------------------------------------------
// The page buffer

QByteArray TExerComplexModel::GetDataBuffer(int Quality, uint32_t* DataSize)
{
    if (DataSize) *DataSize = 0;
    if (!FPicture || FPicture->IsEmpty()) return {};
    QByteArray picture;
    TByteWriter pw(picture);
    FPicture->SaveToBuffer(pw, uint16_t(std::clamp(Quality, 1, 100)));

    const QByteArray name = StringToAnsi(FFont.family().left(MaxFontName));
    QByteArray out;
    TByteWriter w(out);
    // Six bytes are the five letters and the array's own zero, which fills offset 5 of the header.
    w.Write(Signature, 6);
    w.Put<uint32_t>(0); // total, patched below
    w.Put<uint32_t>(uint32_t(picture.size()));
    w.Put<uint16_t>(uint16_t(std::min<size_t>(ItemList.size(), 0xFFFF)));
    w.Put<uint8_t>(Style);
    w.Put<uint16_t>(uint16_t(std::clamp<double>(FFont.pointSizeF(), 0, 0xFFFF)));
    w.Put<uint16_t>(uint16_t(name.size() + 1));
    // Any count but 0 means a tiled picture, so a page of more than 255 tiles stores 255.
    w.Put<uint8_t>(uint8_t(std::min(FPicture->SubImageCount(), 255)));
    w.Put<uint8_t>(uint8_t(std::clamp(RoundInt(FPictureScale), 0, 255)));
    w.Write(name);
    w.Put<uint8_t>(0);
    w.Write(picture);
    size_t written = 0;
    for (const auto& it : ItemList) {
        // Stops after 65535 records, the same cap as the count in the header.
        if (written++ == 0xFFFF) break;
        it->WriteToBuffer(w);
    }
    // The length is known only now, so it is put over the placeholder at offset 6.
    const uint32_t total = qToLittleEndian(uint32_t(out.size()));
    std::memcpy(out.data() + 6, &total, 4);
    if (DataSize) *DataSize = uint32_t(out.size());
    return out;
}

bool TExerComplexModel::SetDataBuffer(const uint8_t* Buf, size_t Size)
{
    // The old page goes before the new bytes are looked at, so a refused buffer leaves an empty
    // page.
    FPicture.reset();
    ClearItems();
    if (!Buf) {
        UpdateScrollbar();
        DoRefresh();
        return false;
    }
    TByteReader head(Buf, Size);
    if (!head.Has(HeaderSize)) return false;
    char sig[6] = {};
    std::memcpy(sig, Buf, 6);
    // The length runs to the first zero, so the sixth byte must be 0: five right letters followed
    // by another letter do not match.
    const QByteArray signature(sig, qsizetype(strnlen(sig, 6)));
    if (signature != Signature && signature != OldSignature) return false;
    // The header's total bounds every read; a buffer shorter than it claims is refused.
    head.Skip(6);
    const uint32_t total = head.Get<uint32_t>();
    if (total < uint32_t(HeaderSize) || total > Size) return false;
    TByteReader r(Buf, total);
    r.Skip(10);
    if (!ReadPage(r)) {
        FPicture.reset();
        ClearItems();
        UpdateScrollbar();
        DoRefresh();
        return false;
    }
    UpdateScrollbar();
    UpdateConnectRegions();
    FState = TExerciseState::esDoing;
    FontChanged();
    return true;
}

bool TExerComplexModel::ReadPage(TByteReader& r)
{
    const uint32_t pictureSize = r.Get<uint32_t>();
    const uint16_t itemCount = r.Get<uint16_t>();
    r.Skip(1); // style
    const uint16_t fontSize = r.Get<uint16_t>();
    const uint16_t nameSize = r.Get<uint16_t>();
    const uint8_t subImages = r.Get<uint8_t>();
    const uint8_t scale = r.Get<uint8_t>();
    if (!r.Ok()) return false;

    bool hasName = false;
    QString name;
    if (nameSize != 0) {
        if (!r.Has(nameSize)) return false;
        // At most 256 bytes are decoded, but the whole block is skipped so that the picture starts
        // in the right place.
        name = AnsiBufferToString(r.Current(), std::min<size_t>(nameSize, 256));
        r.Skip(nameSize);
        hasName = true;
    }

    if (!r.Has(pictureSize)) return false;
    auto picture = std::make_unique<TLargeImage>(TileLimit);
    if (subImages != 0) {
        // A reader of its own keeps the tiles from running into the item records; r then moves on
        // by the stored size.
        TByteReader block(r.Current(), pictureSize);
        picture->LoadFromBuffer(block);
        for (const auto& tile : picture->List)
            if (!tile->Image) return false;
        r.Skip(pictureSize);
    } else {
        TDibObject dib(false);
        if (!dib.LoadFromBuffer(r)) return false;
        picture->SplitFromDib(dib);
    }
    FPicture = std::move(picture);
    // DrawPicture divides by the scale, so 0 must not get through.
    FPictureScale = scale == 0 ? 1.0f : float(scale);

    float size = fontSize;
    if (hasName) {
        // The handler may change name, size and FRaiseEdit, so it runs before the font is set.
        if (OnMapFont) OnMapFont(this, name, size, FRaiseEdit);
        FFont.setFamily(name);
        Fontname = name;
    } else {
        Fontname.clear();
    }
    // Qt refuses sizes of 0; such a page keeps the size it had.
    if (size > 0) FFont.setPointSizeF(size);

    for (int i = 0; i < itemCount; ++i) {
        std::unique_ptr<TExerComplexItem> item = TExerComplexItem::ReadFromBuffer(this, r);
        if (!item) return false;
        TExerComplexItem* it = AddItem(std::move(item));
        it->CreateEdit();
        if (it->frEditor) it->frEditor->SetTag(i);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

bool TExerComplexModel::SaveToFile(const QString& FileName)
{
    uint32_t size = 0;
    const QByteArray buf = GetDataBuffer(100, &size);
    // Returns before the file is opened, so a page without a picture does not wipe an existing
    // file.
    if (buf.isEmpty()) return false;
    QFile f(NativePath(FileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(buf) == buf.size();
}

bool TExerComplexModel::LoadFromFile(const QString& FileName)
{
    QFile f(NativePath(FileName));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    return SetDataBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

void TExerComplexModel::LoadImageFromFile(const QString& FileName)
{
    TDibObject dib(false);
    if (dib.LoadFromDEXFile(NativePath(FileName)) && !dib.IsEmpty()) {
        // The limit grows with the image: 3000 pixels wide gives 3000, 800 gives 1024.
        auto picture = std::make_unique<TLargeImage>(std::max(dib.Width(), int(TileLimit)));
        picture->SplitFromDib(dib);
        FPicture = std::move(picture);
    }
    UpdateScrollbar();
    DoRefresh();
}

} // namespace pimoli
