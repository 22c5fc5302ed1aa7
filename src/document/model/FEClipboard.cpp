// Clipboard fragments of formatted documents: built from a selection, and pasted with every
// size and count checked against the bytes the clipboard gave.
#include "document/model/FEClipboard.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEFonts.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace pimoli {

namespace {

// Moves part of a document through the clipboard as one self-contained block. Copying writes the
// source's whole font and paragraph tables, so the format bytes can go out unchanged; pasting
// loads these tables and the objects into temporary lists, then translates the bytes to the
// indexes and IDs of the target document. InsertDataFrom makes its checks before it opens the gap
// at the caret, and that gap is the first change to the text. Plain text travels beside the block
// and is used when the clipboard lacks it.
constexpr char16_t chSpace = u' ';

// Objects of the anchors in [S, S + n) that exist, in text order.
std::vector<TObjectItem*> AnchoredObjects(const TEditorInfo& Info, uint32_t S, uint32_t n)
{
    std::vector<TObjectItem*> out;
    const char16_t* t = Info.eiBuffers->TextBuffer();
    const uint8_t* f = Info.eiBuffers->FormatBuffer();
    // An anchor's format byte is its object's ID. An anchor without an object is skipped here but
    // stays in the text, and pasting turns it into a space.
    for (uint32_t i = S; i < S + n; ++i)
        if (t[i] == chObject)
            if (TObjectItem* obj = Info.eiObjects->ObjectOfID(f[i])) out.push_back(obj);
    return out;
}

// The document's index of the font a fragment byte names, the mark bit dropped.
uint8_t MapFontByte(TEditorInfo& Info, TEditorFonts* Fonts, uint8_t Byte)
{
    // Without a table in the fragment the byte is taken as the document's own index.
    if (!Fonts) return Byte;
    const int index = Byte & ~MarkBit;
    // An index beyond the fragment's table falls back to the document's font 0.
    if (index >= Fonts->Count()) return 0;
    const TFontItem* item = Fonts->GetFormatItem(index);
    TCharFormat f{};
    item->GetAttr(&f);
    return uint8_t(Info.eiFonts->GetFormat(0, f));
}

uint8_t MapParaByte(TEditorInfo& Info, TEditorParagraphs* Paras, uint8_t Byte)
{
    if (!Paras) return Byte;
    // Past the table's end this gives its format 0.
    const TParagraphItem* item = Paras->GetFormatItem(Byte);
    return Info.eiParas->GetFormat(0, item->Format());
}

} // namespace

QByteArray GetClipboardFragment(TEditorInfo& Info, uint32_t S, uint32_t n)
{
    const uint32_t len = Info.eiBuffers->TextLength();
    if (S >= len) return {};
    n = std::min(n, len - S);
    if (n == 0) return {};
    const std::vector<TObjectItem*> objects = AnchoredObjects(Info, S, n);
    uint64_t objectBytes = 0;
    for (const TObjectItem* obj : objects) objectBytes += obj->GetDataSize();

    TDocumentHeader h;
    h.Identifier = DocumentNormalID;
    h.TextSize = 2 * n + 2;
    // Here this counts format bytes, one per unit, where a saved document keeps its markup size: 3
    // units give a TextSize of 8 and 3 format bytes.
    h.StoredTextSize = n;
    h.FontCount = uint16_t(Info.eiFonts->Count());
    h.ParaCount = uint16_t(Info.eiParas->Count());
    h.TextOffset = DocumentHeaderSize + Info.eiFonts->Size() + Info.eiParas->Size();
    h.ObjectCount = uint32_t(objects.size());
    h.HasLinks = 0;

    const uint64_t size = uint64_t(h.TextOffset) + h.TextSize + objectBytes + n;
    QByteArray out(qsizetype(size), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(p, &h, DocumentHeaderSize);
    int64_t at = Info.eiFonts->SaveTo(p, DocumentHeaderSize);
    at = Info.eiParas->SaveTo(p, at);
    std::memcpy(p + at, Info.eiBuffers->TextBuffer() + S, size_t(n) * 2);
    at += h.TextSize; // the zero unit is already there
    for (TObjectItem* obj : objects) {
        obj->WriteTo(p, at);
        at += obj->GetDataSize();
    }
    std::memcpy(p + at, Info.eiBuffers->FormatBuffer() + S, n);
    return out;
}

// The selection's ends may come in either order. The caller owns the result until it hands it to
// the clipboard.
QMimeData* CreateClipboardData(TEditorInfo& Info)
{
    if (!Info.eiSelecting) return nullptr;
    const uint32_t S = std::min(Info.eiSelStart, Info.eiSelEnd);
    const uint32_t E = std::max(Info.eiSelStart, Info.eiSelEnd);
    const QByteArray fragment = GetClipboardFragment(Info, S, E - S);
    if (fragment.isEmpty()) return nullptr;
    // A fragment that is not empty proves that S lies inside the text, so the subtraction cannot
    // wrap.
    const uint32_t n = std::min(E, Info.eiBuffers->TextLength()) - S;
    auto* data = new QMimeData;
    data->setData(ClipboardFormatName, fragment);
    data->setText(QString(reinterpret_cast<const QChar*>(Info.eiBuffers->TextBuffer() + S), qsizetype(n)));
    return data;
}

void CopyToClipboard(TEditorInfo& Info)
{
    if (!Info.eiSelecting) return;
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return;
    // Cleared first, so a selection that yields no data leaves the clipboard empty.
    cb->clear();
    if (QMimeData* data = CreateClipboardData(Info)) cb->setMimeData(data);
}

uint32_t InsertDataFrom(TEditorInfo& Info, const uint8_t* Buf, size_t Size)
{
    if (!Buf || Size < DocumentHeaderSize) return 0;
    TDocumentHeader h;
    std::memcpy(&h, Buf, DocumentHeaderSize);
    if (h.Identifier != DocumentNormalID && h.Identifier != DocumentUseTemplateID) return 0;
    if (h.TextSize < 2) return 0;
    // TextSize includes the end unit: 8 bytes mean 3 units.
    const uint32_t units = h.TextSize / 2 - 1;
    // The format bytes after the objects are as many as the units.
    if (units == 0 || h.StoredTextSize != units) return 0;

    const uint64_t fontsAt = DocumentHeaderSize;
    // Offsets come from the counts in 64 bits, so large counts cannot wrap and the comparison with
    // Size holds.
    const uint64_t parasAt = fontsAt + uint64_t(CharFormatSize) * h.FontCount;
    const uint64_t textAt = parasAt + uint64_t(ParaFormatSize) * h.ParaCount;
    const uint64_t objectsAt = textAt + uint64_t(units + 1) * 2;
    if (objectsAt > Size) return 0;

    TEditorObjects objects(&Info);
    objects.SetShowContent(Info.eiObjects->ShowContent());
    int64_t formatsAt = int64_t(objectsAt);
    if (h.ObjectCount > 0) {
        const uint32_t count = h.ObjectCount; // a copy: the packed field is not aligned
        // Clamped because a plain cast would turn 65537 into 1; the loader refuses the clamped
        // count.
        formatsAt = objects.LoadFrom(Buf, Size, int64_t(objectsAt), uint16_t(std::min<uint32_t>(count, 0xFFFF)));
        if (formatsAt < 0) return 0;
    }
    if (uint64_t(formatsAt) + units > Size) return 0;

    // Both tables fit, as the text behind them was found to end within Size.
    std::unique_ptr<TEditorFonts> fonts;
    if (h.FontCount > 0) {
        fonts = std::make_unique<TEditorFonts>(&Info);
        fonts->LoadFrom(Buf, int64_t(fontsAt), h.FontCount, int64_t(Size));
    }
    std::unique_ptr<TEditorParagraphs> paras;
    if (h.ParaCount > 0) {
        paras = std::make_unique<TEditorParagraphs>(&Info);
        paras->LoadFrom(Buf, int64_t(parasAt), h.ParaCount, int64_t(Size));
    }

    TEditorBuffer& b = *Info.eiBuffers;
    const uint32_t at = Info.eiIndex;
    // The last point that can refuse. The pointers below are fetched after it because it may
    // reallocate.
    if (!b.InsertBuffer(at, units)) return 0;
    std::memcpy(b.TextData() + at, Buf + textAt, size_t(units) * 2);
    std::memcpy(b.FormatData() + at, Buf + formatsAt, units);
    char16_t* t = b.TextData();
    uint8_t* f = b.FormatData();
    // A NUL inside the pasted units would end the document there. With the text whole, the
    // format lookups below see every unit the document now has.
    std::replace(t + at, t + at + units, chNull, chSpace);
    b.UpdateLength();

    for (uint32_t i = at; i < at + units; ++i) {
        switch (t[i]) {
        case chObject: {
            TObjectItem* obj = objects.ObjectOfID(f[i]);
            // IDs from the fragment may already be in use in the document, so each object gets a
            // new one.
            const uint8_t id = obj ? Info.eiObjects->GetNewID() : 0;
            if (id == 0) {
                // No such object, or no free ID: an anchor of ID 0 would name nothing.
                t[i] = chSpace;
                f[i] = 0;
                break;
            }
            // Extract takes the object out of the temporary list, so a second anchor with the same
            // ID finds none and becomes a space.
            std::unique_ptr<TObjectItem> moved = objects.Extract(obj);
            moved->MutableInfo().oiID = id;
            moved->SetEditorInfo(&Info);
            Info.eiObjects->Add(std::move(moved));
            f[i] = id;
            break;
        }
        case chCR:
            f[i] = MapParaByte(Info, paras.get(), f[i]);
            break;
        case chLF:
            break;
        default:
            f[i] = MapFontByte(Info, fonts.get(), f[i]);
        }
    }
    b.UpdateLength();
    return units;
}

// A fragment is preferred and its result is final: when InsertDataFrom refuses it, the plain text
// is not tried.
uint32_t PasteFromMimeData(TEditorInfo& Info, const QMimeData* Data)
{
    if (!Data) return 0;
    if (Data->hasFormat(ClipboardFormatName)) {
        const QByteArray fragment = Data->data(ClipboardFormatName);
        return InsertDataFrom(Info, reinterpret_cast<const uint8_t*>(fragment.constData()), size_t(fragment.size()));
    }
    if (!Data->hasText()) return 0;
    QString text = Data->text();
    if (text.isEmpty()) return 0;
    // As in a fragment, a NUL would end the document inside the pasted text.
    text.replace(QChar(chNull), QChar(chSpace));
    TEditorBuffer& b = *Info.eiBuffers;
    // Plain text takes the font at the caret; its breaks get byte 0 from InsertChar.
    const uint8_t font = b.FormatAt(Info.eiIndex);
    if (!b.InsertChar(reinterpret_cast<const char16_t*>(text.utf16()), font, uint32_t(text.size()), Info.eiIndex))
        return 0;
    return uint32_t(text.size());
}

uint32_t PasteFromClipboard(TEditorInfo& Info)
{
    QClipboard* cb = QGuiApplication::clipboard();
    return cb ? PasteFromMimeData(Info, cb->mimeData()) : 0;
}

// Tells only that a usable kind of data is offered; a damaged fragment still makes the paste
// return 0.
bool CanPaste()
{
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* data = cb ? cb->mimeData() : nullptr;
    return data && (data->hasFormat(ClipboardFormatName) || data->hasText());
}

} // namespace pimoli
