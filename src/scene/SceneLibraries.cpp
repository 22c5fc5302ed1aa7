// The scene's picture library and sound table, its sound plays (queued and at once) and the sound
// manager's reports about the objects that own sounds.
#include "scene/Scene.h"

#include "core/XQDibObj.h"
#include "database/ODFComps.h"
#include "scene/SceneKinds.h"
#include "scripting/ScriptPaths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pimoli {

// ---------------------------------------------------------------------------------------------
// Pictures

TDibEntry* TXQScene::GetDibEntry(int Index) const
{
    // Any index outside the table gives null instead of an out-of-range access, so callers can
    // pass an unchecked index and test only the result.
    return Index >= 0 && Index < DibCount() ? FDibEntries[size_t(Index)].get() : nullptr;
}

// An entry may be in the library without its picture in memory, since TryRemoveDib unloads
// pictures that are not in use. The first request afterwards reads it again through Reload. The
// result can still be null, for a bad index or when the reload yields nothing, so callers must
// test it.
TDibObject* TXQScene::GetDib(int Index)
{
    TDibEntry* entry = GetDibEntry(Index);
    if (!entry) return nullptr;
    if (!entry->Dib()) entry->Reload();
    return entry->Dib();
}

QString TXQScene::DibName(int Index) const
{
    const TDibEntry* entry = GetDibEntry(Index);
    return entry ? entry->Filename : QString();
}

int TXQScene::AddDibEntry(std::unique_ptr<TDibEntry> Entry)
{
    if (!Entry) return -1;
    // The parent is set before the entry joins the list, because an entry reaches its file and
    // settings through its scene.
    Entry->SetParent(this);
    FDibEntries.push_back(std::move(Entry));
    // The new entry is last, so its index is the count less one: a fourth entry gets index 3. A
    // null entry adds nothing and answers -1.
    return DibCount() - 1;
}

int TXQScene::AddDib(std::unique_ptr<TDibObject> Dib, const QString& AName)
{
    auto entry = std::make_unique<TDibEntry>();
    entry->SetDib(std::move(Dib));
    entry->Filename = AName;
    // The picture has no place in the scene's file. With LoadWhenUsed false, TryRemoveDib leaves
    // it in memory, where it could not be read back from the file.
    entry->Position = 0;
    entry->Size = 0;
    entry->LoadWhenUsed = false;
    return AddDibEntry(std::move(entry));
}

int TXQScene::InsertDib(std::unique_ptr<TDibObject> Dib, int AtIndex)
{
    auto entry = std::make_unique<TDibEntry>();
    entry->SetParent(this);
    entry->SetDib(std::move(Dib));
    entry->LoadWhenUsed = false;
    if (AtIndex >= 0 && AtIndex < DibCount() - 1)
        FDibEntries.insert(FDibEntries.begin() + AtIndex, std::move(entry));
    else
        FDibEntries.push_back(std::move(entry));
    return AtIndex;
}

void TXQScene::RemoveDib(int Index)
{
    if (TDibEntry* entry = GetDibEntry(Index)) {
        // Objects that show the picture let it go before it is freed.
        LibraryPictureFreed(entry->Dib());
        FDibEntries.erase(FDibEntries.begin() + Index);
    }
    // Removal moves every later entry down by one: after entry 2 goes, the old entry 3 answers to
    // index 2. The objects are therefore taken through the whole library again.
    RevalidatePictures();
}

void TXQScene::RevalidatePictures()
{
    for (int i = 0; i < DibCount(); ++i) {
        // GetDib reloads entries whose picture is not in memory, so this pass can bring the whole
        // library in, at a cost of entries times objects.
        TDibObject* dib = GetDib(i);
        for (TXQObjBase* obj : FObjList) obj->ValidateID(dib, i);
    }
}

void TXQScene::AssignDibToObject(TXQObjBase* AObj, int AID)
{
    TDibObject* dib = GetDib(AID);
    // With an unknown index or a picture that does not load, the object keeps the picture it has
    // and no redraw is asked for.
    if (!dib || !AObj) return;
    AObj->SetDibObject(dib);
    NeedDrawNow = true;
}

void TXQScene::UpdateDibEntry(int AID, TDibObject* ADib)
{
    if (!GetDibEntry(AID)) return;
    // Groups and scroll boxes are included although they need not draw a picture themselves,
    // because they hold children that are not walked here.
    for (TXQObjBase* obj : FObjList)
        if (obj->IsDrawingObject() || obj->Style() == ObjStyle::Group || obj->Style() == ObjStyle::Scrollbox)
            obj->ValidateDibID(ADib, AID);
}

void TXQScene::ReplaceDibEntry(int AID, std::unique_ptr<TDibObject> ADib)
{
    TDibEntry* entry = GetDibEntry(AID);
    if (!entry) return;
    entry->Replace(std::move(ADib));
    // ADib was moved from and is null by now, so the new picture must be taken from the entry.
    // Objects are told straight after the exchange so that they do not go on using the former one.
    UpdateDibEntry(AID, entry->Dib());
}

int TXQScene::LoadDibMemoToEntry(const TODFFile* AODF, const QString& AField, int AID)
{
    // The entry is checked before the memo is read, so a bad index costs no decoding. When the
    // field yields no picture the old one stays; 1 is returned only after a replacement.
    if (!AODF || !GetDibEntry(AID)) return 0;
    std::unique_ptr<TDibObject> dib = ReadMemoDib(AODF, AField);
    if (!dib) return 0;
    ReplaceDibEntry(AID, std::move(dib));
    return 1;
}

bool TXQScene::PictureInUse(int Index, const TXQObjBase* Obj) const
{
    for (TXQObjBase* obj : FObjList)
        if (obj->UsedDibID(Index, Obj)) return true;
    return false;
}

// Gives back the memory of a picture that no object uses any more. It applies only outside design
// mode and to entries marked LoadWhenUsed, which GetDib can load again later.
void TXQScene::TryRemoveDib(int Index, TXQObjBase* Obj)
{
    TDibEntry* entry = GetDibEntry(Index);
    if (Designing || !entry || !entry->LoadWhenUsed) return;
    if (PictureInUse(Index, Obj)) return;
    // Objects receive null for this index before the data goes. In the other order they could hold
    // a pointer to a freed picture.
    for (TXQObjBase* obj : FObjList) obj->ValidateID(nullptr, Index);
    UnloadPicture(Index);
}

void TXQScene::UnloadPicture(int Index)
{
    if (Designing) return;
    // The entry itself stays in the list, so no index shifts, unlike in RemoveDib.
    if (TDibEntry* entry = GetDibEntry(Index)) entry->Remove();
}

void TXQScene::Clean()
{
    // Objects drop their images first, because the entries own the pictures those images point to.
    for (TXQObjBase* obj : FObjList) obj->SetNullImage();
    for (const auto& entry : FDibEntries) entry->Clean();
}

bool TXQScene::CheckImageNames() const
{
    // An empty library counts as valid.
    return std::all_of(FDibEntries.begin(), FDibEntries.end(), [](const auto& e) { return e->IsValid(); });
}

// ---------------------------------------------------------------------------------------------
// Sound table

TSoundEntry* TXQScene::GetSoundEntry(int Index) const
{
    return Index >= 0 && Index < SoundCount() ? FSoundEntries[size_t(Index)].get() : nullptr;
}

int TXQScene::GetSoundName(const QString& AName) const
{
    // With duplicate names the lowest index wins. The -1 for an unknown name is refused by
    // GetSoundEntry, so it can be passed on as an index.
    for (int i = 0; i < SoundCount(); ++i)
        if (MacroSameText(FSoundEntries[size_t(i)]->SoundName, AName)) return i;
    return -1;
}

TSoundEntry* TXQScene::InsertSound(const QByteArray& Bytes, int AtIndex)
{
    auto entry = std::make_unique<TSoundEntry>();
    entry->SetParent(this);
    entry->AssignSound(Bytes);
    entry->Position = 0;
    // Bytes that live in memory only cannot come back from the file once a play let them go, so
    // outside design mode such an entry keeps them.
    entry->LoadWhenUsed = Designing;
    // The plain pointer is taken before the move, which leaves entry null. It stays good when the
    // vector grows, since only the owning pointers are shifted, not the entries.
    TSoundEntry* made = entry.get();
    if (AtIndex >= 0 && AtIndex < SoundCount() - 1)
        FSoundEntries.insert(FSoundEntries.begin() + AtIndex, std::move(entry));
    else
        FSoundEntries.push_back(std::move(entry));
    return made;
}

// The index -1 fails the range test in InsertSound, so the entry goes to the end.
TSoundEntry* TXQScene::AddSound(const QByteArray& Bytes) { return InsertSound(Bytes, -1); }

void TXQScene::MoveSoundItemUp(int Idx)
{
    if (Idx <= 0 || Idx >= SoundCount()) return;
    // Only the owning pointers change places. Queued requests name entries by address and so still
    // play the sound they were made for.
    std::swap(FSoundEntries[size_t(Idx)], FSoundEntries[size_t(Idx - 1)]);
}

void TXQScene::MoveSoundItemDown(int Idx)
{
    if (Idx < 0 || Idx >= SoundCount() - 1) return;
    std::swap(FSoundEntries[size_t(Idx)], FSoundEntries[size_t(Idx + 1)]);
}

void TXQScene::RemoveSound(int Idx)
{
    if (TSoundEntry* entry = GetSoundEntry(Idx)) {
        // A request queued for the entry would start freed bytes.
        std::erase_if(FSounds.List, [entry](const std::unique_ptr<TSoundItem>& item) { return item->Entry == entry; });
        FSoundEntries.erase(FSoundEntries.begin() + Idx);
    }
    for (TXQObjBase* obj : FObjList) {
        if (auto* group = dynamic_cast<IXQGroupKind*>(obj)) group->SoundRemoved(Idx);
        if (auto* dialog = dynamic_cast<IXQDialogKind*>(obj)) dialog->SoundRemoved(Idx);
    }
}

// ---------------------------------------------------------------------------------------------
// Plays

bool TXQScene::PlaySoundItem(int Index, TXQObjBase* ObjOwner, int AID)
{
    // Only queues the sound: the logic step starts it through StartQueuedSounds. True therefore
    // means that the entry exists and was queued, not that it is audible yet.
    TSoundEntry* entry = GetSoundEntry(Index);
    if (!entry) return false;
    auto item = std::make_unique<TSoundItem>();
    item->Obj = ObjOwner;
    item->ID = AID;
    item->Entry = entry;
    FSounds.Add(std::move(item));
    return true;
}

bool TXQScene::PlaySoundItem(const QString& AName, TXQObjBase* ObjOwner, int AID)
{
    const int index = GetSoundName(AName);
    return index >= 0 && PlaySoundItem(index, ObjOwner, AID);
}

void TXQScene::PlayMSSoundItem(TXQObjBase* Obj, int ID, int Index, bool Loop)
{
    // Starts the sound at once, past the queue that PlaySoundItem fills. An unknown index is
    // ignored.
    if (TSoundEntry* entry = GetSoundEntry(Index)) entry->Play(Obj, ID, Loop);
}

void TXQScene::PlayMSSoundItem(TXQObjBase* Obj, int ID, const QString& AName, bool Loop)
{
    PlayMSSoundItem(Obj, ID, GetSoundName(AName), Loop);
}

void TXQScene::PlaySoundData(const QByteArray& Bytes, TXQObjBase* Obj, int ID)
{
    if (Bytes.isNull()) return;
    SoundManager->Play(Bytes, Obj, ID, false);
}

void TXQScene::PlaySoundData(const TXQData* data, TXQObjBase* Obj, int ID)
{
    if (data) PlaySoundData(data->Bytes(), Obj, ID);
}

// Tries the name as given, then its bare file name in the scene's folder and after that in the
// data folder. For example, "sounds\beep.wav" becomes "sounds/beep.wav", and if that cannot be
// played, "beep.wav" is looked for in ScenePath and then DataPath. When no place fits, nothing is
// played.
void TXQScene::PlaySoundFile(const QString& AFile, bool Loop, TXQObjBase* Obj, int ID)
{
    // Scripts name these files: every place tried must lie inside the folders scripts may reach.
    auto playable = [](const QString& Path) { return QFileInfo(Path).isFile() && InsideScriptFolders(Path); };
    QString path = AFile;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!playable(path)) {
        const QString name = QFileInfo(path).fileName();
        path.clear();
        for (const QString& folder : {ScenePath, DataPath}) {
            // A path that ends in a slash has no file name, and an empty folder would turn the
            // candidate into a path relative to the current directory.
            if (name.isEmpty() || folder.isEmpty()) continue;
            const QString candidate = folder + name;
            if (playable(candidate)) {
                path = candidate;
                break;
            }
        }
        if (path.isEmpty()) return;
    }
    SoundManager->PlayFile(path, Obj, ID, Loop);
}

void TXQScene::StopSound(TXQObjBase* AObj)
{
    // Null means every sound. A sound player object is stopped through its own interface, any
    // other owner through the sound manager.
    if (!AObj)
        SoundManager->StopAll();
    else if (auto* player = dynamic_cast<IXQSoundPlayerKind*>(AObj))
        player->Stop();
    else
        SoundManager->Stop(AObj);
}

void TXQScene::StopMSSound() { SoundManager->StopAllWithoutLoop(); }

void TXQScene::SetSoundVolume(TXQObjBase* AObj, int ID, int AVolume)
{
    SoundManager->SetVolume(AObj, ID, AVolume);
    FSounds.SetVolume(AVolume);
}

// ---------------------------------------------------------------------------------------------
// Sound manager reports

void TXQScene::SoundEnded(TObject* /*Sender*/, TObject* Obj, int ID)
{
    auto* owner = dynamic_cast<TXQObjBase*>(Obj);
    if (!owner) return;
    // The flag is cleared before the owner is told, so whatever the owner's SoundEnded does to it,
    // such as by starting another sound, is not overwritten here.
    owner->FSounding = false;
    owner->SoundEnded(ID);
}

void TXQScene::ObjPlayed(TObject* /*Sender*/, TObject* Obj, int /*ID*/)
{
    if (auto* owner = dynamic_cast<TXQObjBase*>(Obj)) owner->FSounding = true;
}

void TXQScene::ObjStop(TObject* /*Sender*/, TObject* Obj, int ID)
{
    auto* owner = dynamic_cast<TXQObjBase*>(Obj);
    if (!owner) return;
    // This is where the report differs from SoundEnded: a dialog is also made inactive, before it
    // hears that its sound is over.
    if (owner->Style() == ObjStyle::Dialog) owner->SetActive(false);
    owner->FSounding = false;
    owner->SoundEnded(ID);
}

} // namespace pimoli
