// Narration sentences and their stored form.
#include "exercises/models/WaveItems.h"

#include "database/ODFComps.h"
#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring>

namespace pimoli {

// The && chain stops at the first failed write, so a false result can leave part of a record on
// the device. The field order must match ReadMem, which also decodes records read from a device.
bool TWaveSentence::Write(QIODevice& f) const
{
    return WriteLE(f, WaveStart) && WriteLE(f, WaveEnd) && WriteLE(f, TextStart) && WriteLE(f, TextLen)
        && WriteLE(f, uint8_t(Used ? 1 : 0));
}

std::unique_ptr<TWaveSentence> TWaveSentence::Read(QIODevice& f)
{
    // GetSize() has to equal what ReadMem consumes: 4 + 4 + 2 + 2 + 1 = 13 bytes.
    uint8_t record[GetSize()];
    if (!ReadBytes(f, record, GetSize())) return nullptr;
    TByteReader r(record, GetSize());
    return ReadMem(r);
}

void TWaveSentence::WriteMem(TByteWriter& p) const
{
    p.Put(WaveStart);
    p.Put(WaveEnd);
    p.Put(TextStart);
    p.Put(TextLen);
    p.Put(uint8_t(Used ? 1 : 0));
}

std::unique_ptr<TWaveSentence> TWaveSentence::ReadMem(TByteReader& p)
{
    // Checking the whole record first means a short buffer gives null, not a half-filled sentence.
    if (!p.Has(GetSize())) return nullptr;
    auto s = std::make_unique<TWaveSentence>();
    s->WaveStart = p.Get<uint32_t>();
    s->WaveEnd = p.Get<uint32_t>();
    s->TextStart = p.Get<uint16_t>();
    s->TextLen = p.Get<uint16_t>();
    s->Used = p.Get<uint8_t>() != 0;
    return s;
}

// The list takes ownership; the returned pointer survives later growth of the vector, since only
// the owning pointers move, but not the sentence's deletion.
TWaveSentence* TSentenceList::Add(std::unique_ptr<TWaveSentence> p)
{
    if (!p) return nullptr;
    FList.push_back(std::move(p));
    return FList.back().get();
}

TWaveSentence* TSentenceList::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

int32_t TSentenceList::IndexOf(const TWaveSentence* p) const
{
    if (!p) return -1;
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].get() == p) return int32_t(i);
    return -1;
}

void TSentenceList::DeleteItem(int idx)
{
    if (idx >= 0 && idx < Count()) FList.erase(FList.begin() + idx);
}

// A null or unlisted pointer becomes index -1, which DeleteItem ignores. A match is by address,
// not by equal content, and destroys the sentence.
void TSentenceList::RemoveItem(const TWaveSentence* p)
{
    DeleteItem(IndexOf(p));
}

TWaveSentence* TSentenceList::ItemInTime(uint32_t ATime) const
{
    for (const auto& s : FList)
        if (s->InTime(ATime)) return s.get();
    return nullptr;
}

TWaveSentence* TSentenceList::ItemAtTime(uint32_t ATime) const
{
    // Integer division rounds down to a multiple of 100, so 1234 looks for a WaveStart of exactly
    // 1200; a sentence starting at 1250 can never match here.
    const uint32_t t = ATime / 100 * 100;
    for (const auto& s : FList)
        if (s->WaveStart == t) return s.get();
    return nullptr;
}

namespace {

// Text ends are taken in 32 bits, so TextStart + TextLen never wraps.
uint32_t TextEnd(const TWaveSentence& s) { return uint32_t(s.TextStart) + s.TextLen; }
// Both ends count: with TextStart 10 and TextLen 5, positions 10 to 15 match. If the next sentence
// starts at 15, the earlier one in the list wins.
bool HoldsText(const TWaveSentence& s, uint32_t APos) { return s.TextStart <= APos && APos <= TextEnd(s); }

} // namespace

TWaveSentence* TSentenceList::ItemAtText(uint32_t APos) const
{
    for (const auto& s : FList)
        if (HoldsText(*s, APos)) return s.get();
    return nullptr;
}

// Like ItemAtText, but a position in the gap between two neighbours goes to the later one: with
// texts at 10 to 15 and 20 to 25, position 17 gives the second. Positions before the first text or
// after the last give null. The gap test relies on the list being in text order.
TWaveSentence* TSentenceList::WaveOfText(uint32_t APos) const
{
    for (size_t i = 0; i < FList.size(); ++i) {
        if (HoldsText(*FList[i], APos)) return FList[i].get();
        if (i + 1 < FList.size() && APos > TextEnd(*FList[i]) && APos < FList[i + 1]->TextStart)
            return FList[i + 1].get();
    }
    return nullptr;
}

bool TSentenceList::SaveToStream(QIODevice& f) const
{
    if (!WriteLE(f, Magic) || !WriteLE(f, uint32_t(FList.size()))) return false;
    for (const auto& s : FList)
        if (!s->Write(f)) return false;
    return true;
}

bool TSentenceList::LoadFromStream(QIODevice& f)
{
    Clear();
    uint32_t magic = 0, count = 0;
    if (!ReadLE(f, magic) || magic != Magic || !ReadLE(f, count)) return false;
    // The header's count is only believed as far as the device still holds records.
    if (uint64_t(count) * TWaveSentence::GetSize() > uint64_t(std::max<qint64>(f.bytesAvailable(), 0)))
        return false;
    // Records gather in a local vector, so a failure midway leaves the list empty rather than
    // partly loaded.
    std::vector<std::unique_ptr<TWaveSentence>> items;
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto s = TWaveSentence::Read(f);
        if (!s) return false;
        items.push_back(std::move(s));
    }
    FList = std::move(items);
    return true;
}

bool TSentenceList::SaveToMemory(uint8_t* Buf, size_t BufSize) const
{
    // The copy below takes the length of the built bytes, so Size() must cover the 8-byte header
    // plus every record.
    if (!Buf || BufSize < Size()) return false;
    QByteArray bytes;
    TByteWriter w(bytes);
    w.Put(Magic);
    w.Put(uint32_t(FList.size()));
    for (const auto& s : FList) s->WriteMem(w);
    std::memcpy(Buf, bytes.constData(), size_t(bytes.size()));
    return true;
}

bool TSentenceList::LoadFromMemory(const uint8_t* Buf, int32_t ASize)
{
    Clear();
    if (!Buf || ASize < 8) return false;
    TByteReader r(Buf, size_t(ASize));
    const uint32_t magic = r.Get<uint32_t>(), count = r.Get<uint32_t>();
    // The product is taken in 64 bits so a huge count cannot wrap past the test. Once it holds,
    // ReadMem finds every record complete and no null enters the list; extra bytes after the
    // records are ignored.
    if (magic != Magic || uint64_t(ASize) < 8 + uint64_t(count) * TWaveSentence::GetSize()) return false;
    FList.reserve(count);
    for (uint32_t i = 0; i < count; ++i) FList.push_back(TWaveSentence::ReadMem(r));
    return true;
}

bool TSentenceList::SaveToFile(const QString& APath) const
{
    QFile f(APath);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && SaveToStream(f);
}

bool TSentenceList::LoadFromFile(const QString& APath)
{
    // Clearing comes before opening, so a file that cannot be opened also leaves the list empty.
    Clear();
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) && LoadFromStream(f);
}

void TSentenceList::LoadFromODFMemo(TODFObj* ODF, const QString& AField)
{
    // These early returns keep the current sentences; once a non-empty block is found,
    // LoadFromMemory clears them even if it then rejects the data.
    if (!ODF || !ODF->Active() || !ODF->ODF()) return;
    const QByteArray block = ODF->ODF()->ReadFromMemo(AField);
    if (block.isEmpty()) return;
    LoadFromMemory(reinterpret_cast<const uint8_t*>(block.constData()), int32_t(std::min<qsizetype>(block.size(), INT32_MAX)));
}

// Drops each sentence whose time range encloses another's, keeping the narrower: of 0 to 500 and
// 100 to 300, the first goes. For equal ranges the earliest in the list stays.
void TSentenceList::Optimize()
{
    // Walking backwards keeps the remaining indexes valid after a deletion.
    for (int i = Count() - 1; i >= 0; --i) {
        const TWaveSentence& s = *FList[size_t(i)];
        for (int j = 0; j < Count(); ++j) {
            const TWaveSentence& o = *FList[size_t(j)];
            if (j != i && o.WaveStart >= s.WaveStart && s.WaveEnd >= o.WaveEnd) {
                DeleteItem(i);
                // The break is required, as s refers to the sentence just destroyed.
                break;
            }
        }
    }
}

} // namespace pimoli
