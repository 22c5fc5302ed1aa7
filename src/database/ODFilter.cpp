// Filter files: writing, reading and keeping record-number lists.
#include "database/ODFilter.h"

#include "core/Stream.h"
#include "database/ODFFile.h"
#include "database/ODFProcs.h"
#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace pimoli {

namespace {
// Stores a list of record numbers as 4-byte entries behind a small header, in a file or in memory.
// A created filter (FMode 1) grows through Write, and its header learns the total only in Finish,
// which the destructor calls too. An opened filter is read, and moves into memory at its first
// Edit. The factories return an object even when they fail, so FState must be 0 before the filter
// is used.
constexpr qint64 FilterHeaderSize = sizeof(TFilterInfo);
}

std::unique_ptr<TODFFilter> TODFFilter::Create(const QString& Pathname)
{
    std::unique_ptr<TODFFilter> filter(new TODFFilter);
    filter->FMode = 1;
    if (ODFFileInUse(Pathname)) return filter;
    auto file = std::make_unique<QFile>(Pathname);
    if (!OpenShared(*file, QIODevice::ReadWrite | QIODevice::Truncate, fmShareCompat)) return filter;
    filter->Handle = std::move(file);
    filter->FState = filter->WriteHeader() ? 0 : -1;
    return filter;
}

std::unique_ptr<TODFFilter> TODFFilter::CreateMemory()
{
    std::unique_ptr<TODFFilter> filter(new TODFFilter);
    filter->FMode = 1;
    // The buffer works directly on FMemory, which lets RecordAt read entries without moving the
    // stream.
    auto buffer = std::make_unique<QBuffer>(&filter->FMemory);
    buffer->open(QIODevice::ReadWrite);
    filter->Handle = std::move(buffer);
    filter->FState = filter->WriteHeader() ? 0 : -1;
    return filter;
}

std::unique_ptr<TODFFilter> TODFFilter::Open(const QString& Pathname)
{
    std::unique_ptr<TODFFilter> filter(new TODFFilter);
    auto file = std::make_unique<QFile>(Pathname);
    if (!OpenShared(*file, QIODevice::ReadOnly, fmShareDenyNone)) return filter;
    filter->Handle = std::move(file);
    const bool read = ReadBytes(*filter->Handle, &filter->Header, FilterHeaderSize);
    // The size must fit the count exactly: three entries make 3 * 4 + 6 = 18 bytes.
    filter->FState = read && filter->Header.ftiID == FilterFileID &&
                             filter->Handle->size() == qint64(filter->Header.ftiQuantity) * 4 + FilterHeaderSize
                         ? 0 : -1;
    return filter;
}

TODFFilter::~TODFFilter()
{
    Finish();
}

bool TODFFilter::WriteHeader()
{
    return Handle && Handle->seek(0) && WriteBytes(*Handle, &Header, FilterHeaderSize);
}

bool TODFFilter::Write(uint32_t i)
{
    if (FMode != 1 || FState != 0) return false;
    // Goes to the end each time, because RecordAt moves the same handle.
    if (!Handle->seek(Handle->size()) || !WriteLE(*Handle, i)) return false;
    ++Count;
    return true;
}

// Rewrites just the header, so it may be called repeatedly between writes. Returns false for an
// opened filter.
bool TODFFilter::Finish()
{
    if (FMode != 1 || !Handle) return false;
    Header.ftiQuantity = Count;
    return WriteHeader();
}

uint32_t TODFFilter::RecordAt(uint32_t i) const
{
    if (FState != 0 || i < 1) return 0;
    // Entries count from 1: number 3 lies at 6 + 4 * 2 = 14. Past the end the result is 0.
    const qint64 at = FilterHeaderSize + 4 * qint64(i - 1);
    uint32_t rec = 0;
    if (!FMemory.isNull()) {
        if (at + 4 > FMemory.size()) return 0;
        std::memcpy(&rec, FMemory.constData() + at, 4);
        return rec;
    }
    if (!Handle->seek(at) || !ReadLE(*Handle, rec)) return 0;
    return rec;
}

bool TODFFilter::Edit(const std::function<void(std::vector<uint32_t>&)>& Change)
{
    if (FState != 0) return false;
    // While writing, the header's count is out of date, so Count is used.
    const qint64 n = FMode == 1 ? Count : Header.ftiQuantity;
    std::vector<uint32_t> entries(static_cast<size_t>(n));
    // The entries must be loaded before the handle is replaced below.
    if (n && (!Handle->seek(FilterHeaderSize) || !ReadBytes(*Handle, entries.data(), 4 * n))) return false;
    Change(entries);
    if (FMode == 0 && FMemory.isNull()) {
        // A filter read from a file is changed in a copy; the file stays as it is.
        auto buffer = std::make_unique<QBuffer>(&FMemory);
        buffer->open(QIODevice::ReadWrite);
        Handle = std::move(buffer);
    }
    // The view's count follows the change; in write mode the header itself waits for Finish.
    const int64_t delta = int64_t(entries.size()) - n;
    Header.ftiQuantity = uint32_t(std::max<int64_t>(0, int64_t(Header.ftiQuantity) + delta));
    if (FMode == 1) Count = uint32_t(entries.size());
    const qint64 size = FilterHeaderSize + 4 * qint64(entries.size());
    // The new buffer starts empty, so the header is written for an opened filter; a created one
    // has had its header since creation.
    return ResizeStream(*Handle, size) && (FMode == 1 || WriteHeader()) && Handle->seek(FilterHeaderSize) &&
           WriteBytes(*Handle, entries.data(), 4 * qint64(entries.size()));
}

// Makes room for a new record number. Inserting 3 at position 2 turns 2, 3, 5 into 2, 3, 4, 6. The
// shift comes first, or the new entry would be raised too. A position outside the list only
// renumbers.
bool TODFFilter::NumberInserted(uint32_t Num, uint32_t APosition)
{
    return Edit([&](std::vector<uint32_t>& e) {
        for (uint32_t& v : e)
            if (v >= Num) ++v;
        if (APosition >= 1 && APosition <= e.size() + 1) e.insert(e.begin() + (APosition - 1), Num);
    });
}

bool TODFFilter::NumberRemoved(uint32_t Num)
{
    return Edit([&](std::vector<uint32_t>& e) {
        // Erasing must come before the shift: removing 3 from 3, 4 leaves 3, while shifting first
        // would turn the 4 into a 3 and erase it as well.
        std::erase(e, Num);
        for (uint32_t& v : e)
            if (v > Num) --v;
    });
}

} // namespace pimoli
