// Memo files: first-fit allocation with splitting, chains, freeing, reading and copying.
#include "database/ODFMemo.h"

#include "core/Stream.h"
#include "database/ODFProcs.h"
#include "database/ODFReplace.h"
#include <QFile>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <unordered_set>
#include <vector>
#include <sys/stat.h>

namespace pimoli {

namespace {

constexpr char MemoIdent[] = "Pimoli record database memo file, format 3";
static_assert(sizeof(MemoIdent) <= 46);
constexpr qint64 MaxMemoFile = 0xFFFFFFFFLL;
constexpr qint64 CopyPiece = 1 << 20;

bool ReadAt(QIODevice& S, qint64 Pos, void* Dst, qint64 N)
{
    return S.seek(Pos) && ReadBytes(S, Dst, N);
}

bool WriteAt(QIODevice& S, qint64 Pos, const void* Src, qint64 N)
{
    return S.seek(Pos) && WriteBytes(S, Src, N);
}

bool WriteHeader(QIODevice& S, const TMemoHeader& H)
{
    return WriteAt(S, 0, &H, sizeof H);
}

// A block header that lies inside the file and describes a block of sane sizes.
bool ReadBlock(QIODevice& S, qint64 FileSize, qint64 Pos, TMemoBlock& B)
{
    if (Pos < MemoHeaderSize || Pos + MemoBlockHeaderSize > FileSize) return false;
    if (!ReadAt(S, Pos, &B, sizeof B)) return false;
    return B.mbCapacity >= MemoBlockHeaderSize && B.mbUsed <= B.mbCapacity &&
           (B.mbUsed == 0 || B.mbUsed >= MemoBlockHeaderSize);
}

// A block header that crosses a page is noted before it changes, so that a kill cannot leave it
// half written (see TOverwriteNote); one beyond the end is new and needs no note.
bool WriteBlock(QIODevice& S, qint64 Pos, const TMemoBlock& B)
{
    auto* file = qobject_cast<QFileDevice*>(&S);
    TMemoBlock old{};
    if (!file || !CrossesPage(Pos, sizeof B) || Pos + qint64(sizeof B) > S.size() || !ReadAt(S, Pos, &old, sizeof old))
        return WriteAt(S, Pos, &B, sizeof B);
    const TOverwriteNote note(file->fileName(), Pos, &old, &B, sizeof B);
    if (note.Settled()) MemoFileChanged(file->fileName());
    return note.Ok() && WriteAt(S, Pos, &B, sizeof B);
}

// Where allocation ends: the header's end when it lies within the file, else the file's size.
qint64 AreaEnd(const TMemoHeader& H, qint64 FileSize)
{
    return H.mhEnd >= MemoHeaderSize && H.mhEnd <= FileSize ? qint64(H.mhEnd) : FileSize;
}

// First block from Start (a block's offset, 58 the first) with more than 12 bytes to spare, or -1.
qint64 FindFreeBlock(QIODevice& S, qint64 FileSize, qint64 End, TMemoBlock& Found, qint64 Start)
{
    for (qint64 p = Start; p + MemoBlockHeaderSize <= End;) {
        TMemoBlock b;
        if (!ReadBlock(S, FileSize, p, b) || p + b.mbCapacity > End) return -1;
        if (b.mbCapacity - b.mbUsed > MemoBlockHeaderSize) {
            Found = b;
            return p;
        }
        p += b.mbCapacity;
    }
    return -1;
}

// Follows a chain from Position, calling Take(dataPos, bytes) for the data of each block; the
// walk keeps to Size bytes and to the file, and stops on a block it has seen. A free block counts
// as used in full when FreeAsFull, as empty otherwise.
template <class F> uint32_t WalkChain(QIODevice& S, uint32_t Position, uint32_t Size, bool FreeAsFull, F Take)
{
    const qint64 fileSize = S.size();
    std::unordered_set<uint32_t> seen;
    uint32_t done = 0;
    qint64 remaining = Size;
    for (uint32_t p = Position; p && remaining > 0 && seen.insert(p).second;) {
        TMemoBlock b;
        if (!ReadBlock(S, fileSize, p, b)) break;
        uint32_t used = b.mbUsed;
        if (used == 0 && FreeAsFull) used = b.mbCapacity;
        const qint64 take = std::min<qint64>(used, remaining);
        if (take > MemoBlockHeaderSize) {
            const qint64 n = std::min<qint64>(take - MemoBlockHeaderSize, fileSize - (qint64(p) + MemoBlockHeaderSize));
            if (n <= 0 || !Take(qint64(p) + MemoBlockHeaderSize, n)) break;
            done += uint32_t(n);
            if (n < take - MemoBlockHeaderSize) break;
        }
        if (b.mbUsed == MemoBlockHeaderSize) break;
        remaining -= used;
        p = b.mbNext;
    }
    return done;
}

// What this process knows of where a memo file has room, so that first fit need not read
// every block header on each store: every block below Known that has room is among Roomy (which
// may also hold blocks that filled since; they are read and dropped). Kept per file with the
// header and size the file had after the last store or free here, and used only while the file
// still has them: a file another writer changed is read from its start again. Blocks are only
// ever split, never joined, so a block's offset stays a block's offset.
struct TRoomMap {
    qint64 Known = MemoHeaderSize;
    std::set<qint64> Roomy;
    uint32_t Used = 0, End = 0, Count = 0;
    qint64 Size = -1;
};

class TRoomMaps {
public:
    static TRoomMaps& Instance()
    {
        static TRoomMaps maps;
        return maps;
    }
    // The map of the file as it stands; an empty one when none holds.
    TRoomMap Take(QIODevice& S, const TMemoHeader& H, bool* Held = nullptr)
    {
        const auto key = KeyOf(S);
        std::lock_guard<std::mutex> lock(FLock);
        const auto it = FMaps.find(key);
        const bool held = key.second && it != FMaps.end() && it->second.Used == H.mhUsed &&
                          it->second.End == H.mhEnd && it->second.Count == H.mhCount && it->second.Size == S.size();
        if (Held) *Held = held;
        if (!held) return TRoomMap{};
        TRoomMap map = std::move(it->second);
        FMaps.erase(it);
        return map;
    }
    // Keeps Map for the file, which now has header H.
    void Keep(QIODevice& S, const TMemoHeader& H, TRoomMap&& Map)
    {
        const auto key = KeyOf(S);
        if (!key.second) return;
        Map.Used = H.mhUsed;
        Map.End = H.mhEnd;
        Map.Count = H.mhCount;
        Map.Size = S.size();
        std::lock_guard<std::mutex> lock(FLock);
        FMaps[key] = std::move(Map);
    }

    // Forgets what it knew of the file at Path.
    void Forget(const QString& Path)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(Path).constData(), &st) != 0) return;
        std::lock_guard<std::mutex> lock(FLock);
        FMaps.erase({uint64_t(st.st_dev), uint64_t(st.st_ino)});
    }

private:
    static std::pair<uint64_t, uint64_t> KeyOf(QIODevice& S)
    {
        auto* file = qobject_cast<QFileDevice*>(&S);
        struct stat st {};
        if (!file || file->handle() < 0 || ::fstat(file->handle(), &st) != 0) return {0, 0};
        return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    }
    std::mutex FLock;
    std::map<std::pair<uint64_t, uint64_t>, TRoomMap> FMaps;
};

bool HasRoom(const TMemoBlock& B)
{
    return B.mbCapacity - B.mbUsed > MemoBlockHeaderSize;
}

// First fit through the map: the lowest block with room, -1 when none lies below End.
qint64 FirstFit(QIODevice& S, qint64 FileSize, qint64 End, TMemoBlock& Found, TRoomMap& Map)
{
    while (!Map.Roomy.empty() && *Map.Roomy.begin() < Map.Known) {
        const qint64 p = *Map.Roomy.begin();
        if (p + MemoBlockHeaderSize <= End && ReadBlock(S, FileSize, p, Found) && p + Found.mbCapacity <= End &&
            HasRoom(Found))
            return p;
        Map.Roomy.erase(Map.Roomy.begin());
    }
    const qint64 at = FindFreeBlock(S, FileSize, End, Found, Map.Known);
    Map.Known = at < 0 ? End : at;
    if (at >= 0) Map.Roomy.insert(at);
    return at;
}

} // namespace

void MemoFileChanged(const QString& Path)
{
    TRoomMaps::Instance().Forget(Path);
}

bool CreateMemoFile(const QString& Path)
{
    QFile file(Path);
    if (!OpenShared(file, QIODevice::ReadWrite | QIODevice::Truncate, fmShareExclusive)) return false;
    TMemoHeader h{};
    std::memcpy(h.mhIdent, MemoIdent, sizeof MemoIdent);
    h.mhUsed = 0;
    h.mhEnd = MemoHeaderSize;
    h.mhCount = 0;
    return WriteHeader(file, h) && file.flush();
}

bool ReadMemoHeader(QIODevice& Stream, TMemoHeader& Header)
{
    return Stream.size() >= MemoHeaderSize && ReadAt(Stream, 0, &Header, sizeof Header);
}

uint32_t WriteMemoChain(QIODevice& Stream, const void* Data, uint32_t& Size)
{
    TMemoHeader h;
    if (!ReadMemoHeader(Stream, h)) return 0;
    const qint64 fileSize = Stream.size();
    qint64 end = AreaEnd(h, fileSize);
    const uint32_t used0 = h.mhUsed;
    const auto* src = static_cast<const uint8_t*>(Data);
    qint64 left = Size;
    if (end + left + MemoBlockHeaderSize > MaxMemoFile) return 0;
    uint32_t first = 0;
    // The blocks taken below the end, given back when a later write is refused, so that a failed
    // store leaves the counts as they were and no block in use that no chain names.
    std::vector<std::pair<qint64, TMemoBlock>> taken;
    auto giveBack = [&] {
        for (const auto& [at, b] : taken) WriteBlock(Stream, at, TMemoBlock{b.mbCapacity, 0, b.mbNext});
        return 0u;
    };
    TRoomMap map = TRoomMaps::Instance().Take(Stream, h);

    if (qint64(h.mhEnd) == qint64(h.mhUsed) + MemoHeaderSize) {
        // Nothing anywhere has room: one block at the end.
        const uint32_t w = uint32_t(left + MemoBlockHeaderSize);
        if (!WriteBlock(Stream, end, TMemoBlock{w, w, 0}) || !WriteAt(Stream, end + MemoBlockHeaderSize, src, left))
            return 0;
        first = uint32_t(end);
        end += w;
        h.mhUsed += w;
        map.Roomy.clear();
        map.Known = end;
    } else {
        qint64 prev = 0;
        do {
            const qint64 want = left + MemoBlockHeaderSize;
            TMemoBlock b{};
            qint64 at = FirstFit(Stream, fileSize, end, b, map);
            if (at < 0) {
                // Blocks at the end are taken whole: up to the new end nothing has room.
                if (map.Known == end) map.Known = end + want;
                at = end;
                b = TMemoBlock{uint32_t(want), 0, 0};
                end += want;
            }
            const uint32_t t = uint32_t(std::min<qint64>(want, b.mbCapacity - b.mbUsed));
            if (b.mbUsed > 0) {
                // Split off the slack. The new block's header goes first, so that a walk over
                // the blocks stays whole if the old header is never shrunk.
                const qint64 cut = at + b.mbUsed;
                if (!WriteBlock(Stream, cut, TMemoBlock{b.mbCapacity - b.mbUsed, t, 0})) return giveBack();
                taken.emplace_back(cut, TMemoBlock{b.mbCapacity - b.mbUsed, t, 0});
                if (!WriteBlock(Stream, at, TMemoBlock{b.mbUsed, b.mbUsed, b.mbNext})) return giveBack();
                map.Roomy.erase(at);
                at = cut;
                b = TMemoBlock{b.mbCapacity - b.mbUsed, t, 0};
            } else {
                b.mbUsed = t;
                if (!WriteBlock(Stream, at, b)) return giveBack();
                taken.emplace_back(at, b);
            }
            if (HasRoom(b)) map.Roomy.insert(at);
            else map.Roomy.erase(at);
            if (prev) {
                const uint32_t link = uint32_t(at);
                if (!WriteAt(Stream, prev + 8, &link, 4)) return giveBack();
            } else {
                first = uint32_t(at);
            }
            const qint64 n = t - MemoBlockHeaderSize;
            if (!WriteAt(Stream, at + MemoBlockHeaderSize, src, n)) return giveBack();
            src += n;
            left -= n;
            if (left == 0) {
                const uint32_t zero = 0;
                if (!WriteAt(Stream, at + 8, &zero, 4)) return giveBack();
            }
            h.mhUsed += t;
            prev = at;
        } while (left > 0);
    }
    h.mhCount += 1;
    h.mhEnd = uint32_t(end);
    if (!WriteHeader(Stream, h)) return giveBack();
    TRoomMaps::Instance().Keep(Stream, h, std::move(map));
    Size = h.mhUsed - used0;
    return first;
}

// The new chain is written before the old one is freed, so that a refused write leaves the old
// memo whole.
uint32_t ReplaceMemoChain(QIODevice& Stream, uint32_t Position, const void* Data, uint32_t& Size)
{
    const uint32_t first = WriteMemoChain(Stream, Data, Size);
    if (first) FreeMemoChain(Stream, Position);
    return first;
}

bool FreeMemoChain(QIODevice& Stream, uint32_t Position)
{
    TMemoHeader h;
    if (!ReadMemoHeader(Stream, h)) return false;
    const qint64 fileSize = Stream.size();
    bool held = false;
    TRoomMap map = TRoomMaps::Instance().Take(Stream, h, &held);
    std::unordered_set<uint32_t> seen;
    for (uint32_t p = Position; p && seen.insert(p).second;) {
        TMemoBlock b;
        if (!ReadBlock(Stream, fileSize, p, b)) break;
        const uint32_t total = h.mhUsed, used = b.mbUsed;
        h.mhUsed = total - std::min(total, used);
        if (b.mbUsed && !WriteBlock(Stream, p, TMemoBlock{b.mbCapacity, 0, b.mbNext})) return false;
        if (b.mbCapacity > MemoBlockHeaderSize) map.Roomy.insert(p);
        p = b.mbNext;
    }
    if (h.mhCount > 0) h.mhCount -= 1;
    if (!WriteHeader(Stream, h)) return false;
    if (held) TRoomMaps::Instance().Keep(Stream, h, std::move(map));
    return true;
}

uint32_t ReadMemoChain(QIODevice& Stream, QByteArray& Dest, uint32_t Position, uint32_t Size)
{
    return WalkChain(Stream, Position, Size, true, [&](qint64 pos, qint64 n) {
        const qsizetype at = Dest.size();
        Dest.resize(at + qsizetype(n));
        if (ReadAt(Stream, pos, Dest.data() + at, n)) return true;
        Dest.resize(at);
        return false;
    });
}

uint32_t CopyMemoChain(QIODevice& Stream, QIODevice& Dest, uint32_t Position, uint32_t Size)
{
    std::vector<char> piece;
    return WalkChain(Stream, Position, Size, false, [&](qint64 pos, qint64 n) {
        for (qint64 done = 0; done < n;) {
            const qint64 k = std::min(CopyPiece, n - done);
            piece.resize(size_t(k));
            if (!ReadAt(Stream, pos + done, piece.data(), k) || !WriteBytes(Dest, piece.data(), k)) return false;
            done += k;
        }
        return true;
    });
}

bool MemoIsSingleBlock(QIODevice& Stream, uint32_t Position, uint32_t Size)
{
    TMemoBlock b;
    return ReadBlock(Stream, Stream.size(), Position, b) && b.mbUsed >= Size &&
           qint64(Position) + b.mbUsed <= Stream.size();
}

bool MemoBlocksConsistent(QIODevice& Stream)
{
    TMemoHeader h;
    if (!ReadMemoHeader(Stream, h)) return false;
    const qint64 fileSize = Stream.size();
    if (h.mhEnd < MemoHeaderSize || h.mhEnd > fileSize) return false;
    qint64 p = MemoHeaderSize;
    while (p < h.mhEnd) {
        TMemoBlock b;
        if (!ReadBlock(Stream, fileSize, p, b) || p + b.mbCapacity > h.mhEnd) return false;
        p += b.mbCapacity;
    }
    return p == h.mhEnd;
}

} // namespace pimoli
