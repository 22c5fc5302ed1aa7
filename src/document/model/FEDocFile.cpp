// The stored block of a formatted document: every part is checked against the bytes there before
// the document changes, so a damaged block leaves the document as it was.
#include "document/model/FEDocFile.h"

#include "core/DibProcs.h"
#include "document/model/FEBuffer.h"
#include "document/model/FEFonts.h"
#include "document/model/FELinks.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace pimoli {

namespace {

// Builds and reads the stored block: header, font and paragraph tables, markup text, objects,
// links. The identifier decides which parts exist: a template has only the tables, a document that
// uses a template lacks them. LoadData first measures the parts and loads objects and links into
// TStagedParts, and only then clears the document, fills tables and text, and moves the staged
// parts in. Blocks that MapDocumentID marks as old keep raw UTF-16 text and run-length format
// bytes instead of markup. Templates can also be loaded alone, and raw or formatted text put
// straight into a buffer.
uint64_t TablesSize(const TDocumentHeader& H)
{
    return uint64_t(CharFormatSize) * H.FontCount + uint64_t(ParaFormatSize) * H.ParaCount;
}

bool ReadHeader(const uint8_t* Buf, size_t Size, TDocumentHeader& H)
{
    if (!Buf || Size < DocumentHeaderSize) return false;
    std::memcpy(&H, Buf, DocumentHeaderSize);
    return true;
}

// Object counts beyond 16 bits are refused by the object loader as any count above 255 is.
uint16_t ObjectCountArg(uint32_t Count) { return uint16_t(std::min<uint32_t>(Count, 0xFFFF)); }

// Objects read into a list of their own, so that a damaged block adds nothing to the document.
struct TStagedParts {
    std::unique_ptr<TEditorObjects> Objects;
    std::unique_ptr<THyperLinks> Links;
};

// Reads the object block at Index and returns the index after it, -1 when it is damaged.
int64_t StageObjects(TEditorInfo& Info, const uint8_t* Buf, size_t Size, int64_t Index, uint32_t Count,
                     TStagedParts& Parts)
{
    Parts.Objects = std::make_unique<TEditorObjects>(&Info);
    if (Info.eiObjects) Parts.Objects->SetShowContent(Info.eiObjects->ShowContent());
    if (Count == 0) return Index;
    return Parts.Objects->LoadFrom(Buf, Size, Index, ObjectCountArg(Count));
}

bool StageLinks(TEditorInfo& Info, const uint8_t* Buf, size_t Size, int64_t Index, bool Present,
                TStagedParts& Parts)
{
    // An empty table is made even when the block has no links, since CommitParts moves its List in
    // either case.
    Parts.Links = std::make_unique<THyperLinks>(&Info);
    return !Present || Parts.Links->LoadFrom(Buf, Size, size_t(Index)) >= 0;
}

void CommitParts(TEditorInfo& Info, TStagedParts& Parts)
{
    Info.eiObjects->Clear();
    // Extract removes the object from the staged list, which ends the loop; taking the first each
    // time hands them over in stored order.
    while (Parts.Objects->Count() > 0)
        Info.eiObjects->Add(Parts.Objects->Extract(Parts.Objects->GetObject(0)));
    Info.eiLinks->Clear();
    Info.eiLinks->List = std::move(Parts.Links->List);
}

// The paragraph table starts where the font loader stopped. Callers have already compared both
// sizes with Size.
void LoadTables(TEditorInfo& Info, const uint8_t* Buf, size_t Size, const TDocumentHeader& H)
{
    const int64_t paras = Info.eiFonts->LoadFrom(Buf, DocumentHeaderSize, H.FontCount, int64_t(Size));
    Info.eiParas->LoadFrom(Buf, paras, H.ParaCount, int64_t(Size));
}

// The markup of the stored text, up to its closing zero.
QString StoredMarkup(const uint8_t* p, uint32_t Size)
{
    const void* zero = std::memchr(p, 0, Size);
    const qsizetype n = zero ? static_cast<const uint8_t*>(zero) - p : qsizetype(Size);
    return QString::fromUtf8(reinterpret_cast<const char*>(p), n);
}

// Repeats the refusal rule of SetBufferSize, so LoadData can refuse a text before it has cleared
// anything. With a limit of 4000 bytes, 2000 units pass; 2001 pass only when the capacity already
// holds them.
bool FitsLimit(const TEditorBuffer& B, uint64_t Units)
{
    return B.MaximumSize() == 0 || 2 * Units <= B.MaximumSize() || Units <= B.CurrentSize();
}

} // namespace

bool ValidVersion(uint32_t Identifier)
{
    return Identifier == DocumentNormalID || Identifier == DocumentUseTemplateID || Identifier == DocumentTemplateID;
}

// 0x0602 becomes 0x0702 with Old set; 0x0604 has no such kind and comes back as it stands for the
// caller to judge.
uint16_t MapDocumentID(uint16_t Identifier, bool& Old)
{
    Old = false;
    const uint16_t form = Identifier & 0xFF00;
    const uint16_t kind = Identifier & 0x00FF;
    if ((form == 0x0500 || form == 0x0600) && kind >= 1 && kind <= 3) {
        Old = true;
        return uint16_t(0x0700 | kind);
    }
    return Identifier;
}

uint16_t DocumentID(const TEditorInfo& Info)
{
    switch (Info.eiEditorType) {
    case TEditorDocumentType::dtUseTemplate: return DocumentUseTemplateID;
    case TEditorDocumentType::dtTemplate: return DocumentTemplateID;
    default: return DocumentNormalID;
    }
}

uint32_t DocumentDataSize(TEditorInfo& Info)
{
    const uint16_t id = DocumentID(Info);
    uint64_t size = DocumentHeaderSize;
    if (id != DocumentUseTemplateID) size += Info.eiFonts->Size() + Info.eiParas->Size();
    if (id != DocumentTemplateID) {
        size += Info.eiObjects->GetSize();
        if (Info.eiLinks->Count() > 0) size += uint64_t(Info.eiLinks->DataSize());
    }
    return uint32_t(size + 1);
}

QByteArray GetData(TEditorInfo& Info)
{
    const uint16_t id = DocumentID(Info);
    const QByteArray text = GetMarkupText(*Info.eiBuffers).toUtf8();
    // The closing zero is counted, so 9 bytes of markup store as 10; an empty text stores nothing
    // at all.
    const uint32_t stored = text.isEmpty() ? 0 : uint32_t(text.size()) + 1;
    const bool links = Info.eiLinks->Count() > 0;

    TDocumentHeader h;
    h.Identifier = id;
    h.TextSize = Info.eiBuffers->BufferSize();
    h.StoredTextSize = stored;
    // The counts are written even for a kind that leaves the parts out, so a reader must go by the
    // identifier before it uses them.
    h.FontCount = uint16_t(Info.eiFonts->Count());
    h.ParaCount = uint16_t(Info.eiParas->Count());
    h.TextOffset = uint32_t(DocumentHeaderSize + TablesSize(h));
    h.ObjectCount = uint32_t(Info.eiObjects->Count());
    h.HasLinks = links ? 1 : 0;

    uint64_t size = DocumentHeaderSize;
    if (id != DocumentUseTemplateID) size += TablesSize(h);
    // This sum must match the writes below part for part, because they go into a block of exactly
    // this size without further checks.
    if (id != DocumentTemplateID) size += stored + Info.eiObjects->GetSize() + (links ? Info.eiLinks->DataSize() : 0);
    QByteArray out(qsizetype(size), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(p, &h, DocumentHeaderSize);
    int64_t at = DocumentHeaderSize;
    if (id != DocumentUseTemplateID) {
        at = Info.eiFonts->SaveTo(p, at);
        at = Info.eiParas->SaveTo(p, at);
    }
    if (id != DocumentTemplateID) {
        if (stored) {
            std::memcpy(p + at, text.constData(), size_t(text.size()));
            at += stored; // the closing zero is already there
        }
        at = Info.eiObjects->SaveTo(p, at);
        if (links) Info.eiLinks->SaveTo(p, size_t(at));
    }
    return out;
}

bool SaveToStream(TEditorInfo& Info, QIODevice* AStream)
{
    if (!AStream) return false;
    const QByteArray block = GetData(Info);
    // A short write gives false, though part of the block may already be in the stream.
    return AStream->write(block) == block.size();
}

bool LoadData(TEditorInfo& Info, const uint8_t* Buffer, size_t Size)
{
    TDocumentHeader h;
    if (!ReadHeader(Buffer, Size, h)) return false;
    bool old = false;
    const uint16_t id = MapDocumentID(h.Identifier, old);
    if (!ValidVersion(id)) return false;
    TEditorBuffer& b = *Info.eiBuffers;

    uint64_t at = DocumentHeaderSize + (id != DocumentUseTemplateID ? TablesSize(h) : 0);
    if (at > Size) return false;

    const uint64_t units = h.TextSize / 2;
    TStagedParts parts;
    uint64_t textAt = at;
    uint64_t runsAt = 0;
    if (id != DocumentTemplateID) {
        // Every unit of the text takes at least one byte of its markup, so a text size beyond
        // the markup's disagrees with the block.
        const uint64_t textBytes = old ? h.TextSize : h.StoredTextSize;
        if (textAt + textBytes > Size || (!old && units > uint64_t(h.StoredTextSize) + 1)) return false;
        if (!FitsLimit(b, std::max<uint64_t>(units, 2))) return false;
        at = textAt + textBytes;
        const int64_t objectsEnd = StageObjects(Info, Buffer, Size, int64_t(at), h.ObjectCount, parts);
        if (objectsEnd < 0) return false;
        at = uint64_t(objectsEnd);
        if (old) {
            runsAt = at;
            if (at + h.StoredTextSize > Size) return false;
            at += h.StoredTextSize;
        }
        if (!StageLinks(Info, Buffer, Size, int64_t(at), h.HasLinks != 0, parts)) return false;
    }

    // From here nothing refuses. These two calls matter for a template, which returns before
    // CommitParts and leaves an empty document with new tables.
    Info.eiObjects->Clear();
    Info.eiLinks->Clear();
    // A document that uses a template keeps the tables it already has.
    if (id != DocumentUseTemplateID) LoadTables(Info, Buffer, Size, h);
    if (id == DocumentTemplateID) {
        b.PrepareLoad(2);
        b.UpdateLength();
        return true;
    }
    // Every unit is zero first, so raw text without an end mark still ends.
    b.PrepareLoad(uint32_t(std::max<uint64_t>(units, 2)));
    if (!old) {
        ParseMarkupText(b, StoredMarkup(Buffer + textAt, h.StoredTextSize));
    } else {
        // The capacity always exceeds the units asked for, so the copy and the runs stay in it.
        std::memcpy(b.TextData(), Buffer + textAt, size_t(units) * 2);
        const uint8_t* runs = Buffer + runsAt;
        uint8_t* fmt = b.FormatData();
        const uint32_t cap = b.CurrentSize();
        uint32_t j = 0;
        // The runs are pairs of count and byte: 3, 1, 2, 0 gives 1 1 1 0 0. A single byte left
        // over is ignored, and j stops at the capacity however large the counts are.
        for (uint32_t k = 0; k + 1 < h.StoredTextSize && j < cap; k += 2)
            for (uint32_t c = 0; c < runs[k] && j < cap; ++c) fmt[j++] = runs[k + 1];
    }
    b.UpdateLength();
    CommitParts(Info, parts);
    return true;
}

int32_t LoadTemplateFromBuffer(TEditorInfo& Info, const uint8_t* Buf, size_t ASize)
{
    TDocumentHeader h;
    if (ASize <= DocumentHeaderSize || !ReadHeader(Buf, ASize, h)) return 0;
    bool old = false;
    const uint16_t id = MapDocumentID(h.Identifier, old);
    // A use-template block is refused because it carries no tables. The document's text and
    // objects stay; only its tables are replaced.
    if (id != DocumentNormalID && id != DocumentTemplateID) return 0;
    if (DocumentHeaderSize + TablesSize(h) > ASize) return 0;
    LoadTables(Info, Buf, ASize, h);
    Info.eiBuffers->UpdateLength();
    return 1;
}

int32_t LoadTemplate(TEditorInfo& Info, const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= qint64(DocumentHeaderSize)) return 0;
    // Only the header and the tables are wanted, however long the document behind them is.
    QByteArray block = f.read(DocumentHeaderSize);
    TDocumentHeader h;
    if (!ReadHeader(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size()), h)) return 0;
    // A header may state tables larger than the file, so the read is bounded by the file's size;
    // the missing bytes then make LoadTemplateFromBuffer refuse. A header that states no tables is
    // refused too, as nothing follows it.
    block += f.read(qint64(std::min<uint64_t>(TablesSize(h), uint64_t(f.size()))));
    return LoadTemplateFromBuffer(Info, reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size()));
}

int32_t LoadTemplateFromResource(TEditorInfo& Info, TKQZResourceFile* ResFile, int ID)
{
    if (!ResFile) return 0;
    QString name;
    const QByteArray data = ResFile->GetResourceData(ID, name);
    return LoadTemplateFromBuffer(Info, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
}

bool LoadTextFrom(TEditorBuffer& Buffer, const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Buffer.Clear();
        return false;
    }
    const qint64 size = f.size();
    const QByteArray bytes = f.readAll();
    // Unlike in LoadData, a failure empties the buffer.
    if (bytes.size() != size || uint64_t(size) + 2 > UINT32_MAX || !Buffer.PrepareLoad(uint32_t(size + 2))) {
        Buffer.Clear();
        return false;
    }
    std::memcpy(Buffer.TextData(), bytes.constData(), size_t(bytes.size()));
    // For 7 bytes the pair goes to units 3 and 4, which overwrites the half unit left by the odd
    // byte. The size + 2 units asked for exceed what the bytes need, so both writes fit.
    const uint32_t end = uint32_t(size / 2);
    Buffer.TextData()[end] = chNull;
    Buffer.TextData()[end + 1] = chNull;
    Buffer.UpdateLength();
    return true;
}

bool AddFormatText(TEditorBuffer& Buffer, const char16_t* TBuf, size_t TLen, const uint8_t* FBuf, size_t FLen)
{
    if (!TBuf && TLen) return false;
    const size_t len = size_t(std::find(TBuf, TBuf + TLen, chNull) - TBuf);
    if (!FBuf || FLen < len + 2 || len > UINT32_MAX / 2) return false;
    // One gap for the two breaks and the text, so a refusal leaves the document as it was.
    static constexpr char16_t breaks[] = {chCR, chLF, chCR, chLF};
    const uint32_t end = Buffer.TextLength();
    // With 10 units in the document the text starts at 14, behind one empty paragraph; an empty
    // document gets no breaks.
    const uint32_t gap = end > 0 ? uint32_t(std::size(breaks)) : 0;
    if (!Buffer.InsertBuffer(end, gap + uint32_t(len))) return false;
    std::memcpy(Buffer.TextData() + end, breaks, gap * sizeof(char16_t));
    std::memset(Buffer.FormatData() + end, 0, gap);
    const uint32_t at = end + gap;
    if (len) std::memcpy(Buffer.TextData() + at, TBuf, len * sizeof(char16_t));
    // These bytes also replace those of the end pair, which InsertBuffer has moved behind the
    // text; hence the two extra bytes FBuf must hold.
    std::memcpy(Buffer.FormatData() + at, FBuf, len + 2);
    Buffer.UpdateLength();
    return true;
}

} // namespace pimoli
