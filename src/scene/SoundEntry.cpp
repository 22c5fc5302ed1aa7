// The scene's sound table and its play requests.
#include "scene/SoundEntry.h"

#include "core/Stream.h"

#include <algorithm>
#include <cstring>

namespace pimoli {

bool TSoundEntry::LoadFromStream(QIODevice& f)
{
    // Old bytes go first: LoadSoundFromStream reads nothing while the buffer is filled, and a
    // failed load must leave the entry empty.
    FBuffer.clear();
    uint16_t n = 0;
    if (!ReadLE(f, n)) return false;
    SoundStyle = 1;
    SoundName = QStringLiteral("Sound_");
    if (n > 0) {
        QByteArray field;
        // The whole field is read, n + 1 bytes with the NUL, so the stream stands at the next
        // value even when only the first 256 bytes are used.
        if (!LibraryReadExact(f, uint64_t(n) + 1, field)) return false;
        const QString text = AnsiBufferToString(reinterpret_cast<const uint8_t*>(field.constData()),
                                                std::min<size_t>(size_t(field.size()), SoundNameFieldSize));
        const ushort first = text.isEmpty() ? 0 : text.at(0).unicode();
        // A first character of 1 to 4 is the style and is cut off: code 2 followed by "Ding" gives
        // style 2 and the name "Ding". Otherwise the whole text is the name and the style stays 1.
        if (first >= 1 && first <= 4) {
            SoundStyle = uint8_t(first);
            SoundName = text.mid(1);
        } else {
            SoundName = text;
        }
    }
    uint32_t storedPosition = 0;
    uint8_t loadWhenUsed = 0;
    if (!ReadLE(f, storedPosition) || !ReadLE(f, Size) || !ReadLE(f, loadWhenUsed)) return false;
    LoadWhenUsed = loadWhenUsed != 0;
    if (FParent && FParent->LibraryAlwaysLoadSound()) LoadWhenUsed = false;
    // The stored offset is replaced by where the data really starts in this stream; Reload seeks
    // there later.
    Position = uint32_t(f.pos());
    if (Designing() || !LoadWhenUsed) return LoadSoundFromStream(f);
    return LibrarySkip(f, Size);
}

bool TSoundEntry::LoadSoundFromStream(QIODevice& f)
{
    if (HasBuffer() || Size == 0) return true;
    return LibraryReadExact(f, Size, FBuffer);
}

bool TSoundEntry::SaveSoundToStream(QIODevice& f) const
{
    if (!HasBuffer() || Size == 0) return true;
    return WriteBytes(f, FBuffer.constData(), std::min<qint64>(Size, FBuffer.size()));
}

bool TSoundEntry::SaveToStream(QIODevice& f)
{
    const bool hadBytes = HasBuffer();
    if (Size > 0 && !hadBytes) {
        Reload();
        // A head that announces bytes which do not follow would break the rest of the file.
        if (!HasBuffer()) return false;
    }
    uint8_t field[SoundNameFieldSize] = {};
    const uint8_t style = SoundStyle >= 1 && SoundStyle <= 4 ? SoundStyle : 1;
    StringToAnsiBuffer(QString(QChar(style)) + SoundName, field, SoundNameFieldSize - 1);
    // n is at most 255, so n + 1 stays inside the field. Style 2 with "Ding" gives n = 5 and six
    // bytes written.
    const uint16_t n = uint16_t(strnlen(reinterpret_cast<const char*>(field), SoundNameFieldSize - 1));
    const bool ok = WriteLE(f, n) && WriteBytes(f, field, qint64(n) + 1) && WriteLE(f, Position)
        && WriteLE(f, Size) && WriteLE(f, uint8_t(LoadWhenUsed ? 1 : 0)) && SaveSoundToStream(f);
    // Bytes fetched only for this save are dropped again; bytes that were in memory before stay.
    if (!hadBytes && LoadWhenUsed && !Designing()) Remove();
    return ok;
}

void TSoundEntry::Reload()
{
    // Failure is not reported, so callers check HasBuffer afterwards. A successful seek leaves the
    // shared file handle at another position.
    if (Position == 0 || HasBuffer() || !FParent) return;
    QIODevice* f = FParent->LibraryFileHandle();
    if (!f || !f->seek(qint64(Position))) return;
    LoadSoundFromStream(*f);
}

TBassSoundItem* TSoundEntry::Play(TObject* AObj, int ID, bool Loop)
{
    TBassSoundManager* manager = FParent ? FParent->LibrarySoundManager() : nullptr;
    if (!manager) return nullptr;
    if (!HasBuffer()) Reload();
    if (!HasBuffer()) return nullptr;
    // The manager uses AutoSetVolume for the next start only, and the entry's own Volume is
    // cleared with it, so a later start does not inherit it.
    manager->AutoSetVolume = Volume;
    Volume = NoSoundVolume;
    TBassSoundItem* item = manager->Play(FBuffer.constData(), uint32_t(FBuffer.size()), AObj, ID, Loop);
    // The manager's item made its own copy of the bytes, so dropping them here does not cut off
    // the playing sound.
    if (LoadWhenUsed && !Designing()) Remove();
    return item;
}

void TSoundEntry::Stop()
{
    if (TBassSoundManager* manager = FParent ? FParent->LibrarySoundManager() : nullptr) manager->StopAll();
    if (LoadWhenUsed && !Designing()) Remove();
}

void TSoundEntry::AssignSound(const QByteArray& Bytes)
{
    FBuffer = Bytes;
    Size = uint32_t(Bytes.size());
}

void TSoundList::SetVolume(int AVolume)
{
    for (const auto& item : List) {
        item->Volume = AVolume;
        if (item->Entry) item->Entry->Volume = AVolume;
    }
}

void TSoundList::PlayQueued()
{
    std::vector<std::unique_ptr<TSoundItem>> queued;
    // The swap leaves List empty before the first start, so a handler that adds or clears requests
    // cannot disturb this walk.
    queued.swap(List);
    for (auto it = queued.rbegin(); it != queued.rend(); ++it) {
        TSoundItem& request = **it;
        if (!request.Entry) continue;
        // Play resets the entry's Volume, so it is copied in for each request: two requests for
        // one entry at 50 both start at 50. A request without a volume leaves the entry's own in
        // force.
        if (request.Volume != NoSoundVolume) request.Entry->Volume = request.Volume;
        request.Entry->Play(request.Obj, request.ID, false);
    }
}

} // namespace pimoli
