// The scene file: reading (with the scenes it imports), writing, merging other scene files in,
// object-only and procedure-only streams, and the object factory's record reader.
#include "scene/Scene.h"

#include "canvas/DibCanvas.h"

#include "core/GeneralTypes.h"
#include "core/PictureLimit.h"
#include "core/Stream.h"
#include "core/VietCodes.h"
#include "scene/SceneKinds.h"
#include "scripting/ScriptPaths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <limits>

namespace pimoli {

namespace {

constexpr char SceneSignature[] = "Sarvelinokta Animation";
// The text fills 22 bytes of this field and zeros fill the rest; the version word follows at
// offset 41.
constexpr int SignatureFieldSize = 41;
// The packed size of THeader: 28 bytes shared with version 8, then 102 reserved, 2 for the picture
// quality and 20 reserved.
constexpr int HeaderSize9 = 152;
constexpr int HeaderSize8 = 28;
constexpr int32_t HeaderMagic = 2008;
// Four 32-bit values: scene width and height, then view width and height. ImportSceneBody skips
// them as one block.
constexpr int SizeBlockBytes = 16;
constexpr qint64 CopyChunk = 1048576;
constexpr uint8_t ProcedureCode = TProcedureInfo::RecordMarker;
constexpr uint16_t PropDibID = 121;
constexpr qsizetype MaxMacroFieldBytes = 65534;
// Containers read their children through ReadAnObject; deeper nesting than this is a damaged or
// hostile file, refused before it can exhaust the stack.
constexpr int MaxObjectNesting = 64;

// The order the writer puts the named scene macros in.
constexpr uint8_t NamedMacroWriteOrder[] = {32, 30, 31, 33, 34, 38, 35, 36, 37, 39, 61, 62};

bool IsSceneVersion(uint32_t Version)
{
    return Version == TXQScene::SceneVersion8 || Version == TXQScene::SceneVersion9;
}

// The signature field and version word: true when both are this format's.
bool ReadSignature(QIODevice& f, uint32_t& Version)
{
    // One read takes the 41-byte field and the 4-byte version together, so a stream shorter than
    // 45 bytes fails before anything is compared.
    uint8_t head[SignatureFieldSize + 4] = {};
    if (!ReadBytes(f, head, sizeof head)) return false;
    if (AnsiBufferToString(head, SignatureFieldSize) != QLatin1String(SceneSignature)) return false;
    TByteReader r(head + SignatureFieldSize, 4);
    Version = r.Get<uint32_t>();
    return true;
}

// A macro or procedure text that its 16-bit length field holds whole.
bool FitsMacroField(const QString& Text) { return EncodeCharEntities(Text).size() <= MaxMacroFieldBytes; }

// The rest of a device, read in bounded chunks.
QByteArray ReadRest(QIODevice& f)
{
    QByteArray rest;
    // Only a random-access device can tell its size in advance; a sequential one simply grows the
    // array chunk by chunk.
    if (!f.isSequential() && f.size() > f.pos()) rest.reserve(qsizetype(f.size() - f.pos()));
    for (;;) {
        const QByteArray chunk = f.read(CopyChunk);
        // An empty chunk means the end of the device or a read error. Both end the loop, and a
        // shortfall shows up later, when a record in the copy turns out to be cut.
        if (chunk.isEmpty()) break;
        rest.append(chunk);
    }
    return rest;
}

// Whether a macro text field (its 16-bit length and that many bytes) lies whole in f.
bool MacroFieldAvailable(QIODevice& f)
{
    uint8_t len[2];
    // Peeking leaves the position on the length field, so ReadMacroText can still read the whole
    // field from its start.
    if (f.peek(reinterpret_cast<char*>(len), 2) != 2) return false;
    const uint16_t n = uint16_t(len[0] | (len[1] << 8));
    // The sum is made in 64 bits and counts the length field itself: a text of 65535 bytes needs
    // 65537 bytes in the stream.
    return LibraryHasBytes(f, uint64_t(n) + 2);
}

// Replaces what follows the last dot, so "intro.old" with ".abc" gives "intro.abc". A dot in first
// place is not taken for an extension: ".old" becomes ".old.abc". An empty Extension just strips
// the old one.
QString ChangeExtension(const QString& Name, const QString& Extension)
{
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? Name.left(dot) : Name) + Extension;
}

// Counts come from the file as signed values; a negative one is read as an empty section.
int ClampCount(int32_t Count) { return Count < 0 ? 0 : Count; }

// Adds in 64 bits because a picture count from the file may be near the int limit, where a plain
// int sum would overflow.
int ProgressMax(int Pictures, int Extra)
{
    return int(std::min<int64_t>(int64_t(Pictures) + Extra, std::numeric_limits<int>::max()));
}

} // namespace

// Header of the scene file (little-endian, packed); version 8 files store its first 28 bytes.
#pragma pack(push, 1)
struct TXQScene::THeader {
    // The field order is the order in the file. ReadSceneHeader and WriteScene go through it field
    // by field, so a change here has to be made in both of them too.
    int32_t ObjectCount = 0;
    int32_t PictureCount = 0;
    int32_t SoundCount = 0;
    uint32_t MacroCount = 0;       // a 16-bit count, zero-extended
    // Has to equal HeaderMagic, or ReadSceneHeader rejects the file.
    int32_t Magic = 0;
    uint8_t EnableSizeX = 0;
    uint8_t EnableSizeY = 0;
    uint16_t NotesSize = 0;
    uint16_t ImportSize = 0;
    uint16_t DisableAutoDrawing = 0;
    uint8_t Reserved1[102] = {};
    uint16_t PictureQuality = 0;   // written, never read
    uint8_t Reserved2[20] = {};
};
#pragma pack(pop)
// These checks pin the layout: a field added or resized without taking the same bytes from a
// reserved block stops the build. The offset 130 is the 28 shared bytes plus the 102 reserved
// ones.
static_assert(sizeof(TXQScene::THeader) == HeaderSize9);
static_assert(offsetof(TXQScene::THeader, PictureQuality) == 130);

// ---------------------------------------------------------------------------------------------
// Loading

QIODevice* TXQScene::OpenSceneFile()
{
    // The file stays in a local pointer until it is open, so a failed attempt leaves FFileHandle
    // as it was.
    auto file = std::make_unique<QFile>(SceneFilename);
    if (SceneFilename.isEmpty() || !QFileInfo(SceneFilename).isFile() || !file->open(QIODevice::ReadOnly)) {
        ErrorInfo = SceneFilename;
        RaiseOpenError(SceneFilename);
        return nullptr;
    }
    FFileHandle = std::move(file);
    return FFileHandle.get();
}

void TXQScene::RaiseOpenError(const QString& AFilename)
{
    // Without a handler nothing is reported and ErrorInfo is left alone. With one, ErrorInfo is
    // set before the call so that the handler can read it; the code passed is 2 for a sub-scene
    // and 1 for a main scene.
    if (!OnError) return;
    ErrorInfo = SceneFilename;
    OnError(nullptr, ThisIsSubScene ? 2 : 1, AFilename);
}

// Returns the open scene file, or opens SceneFilename again when the handle is gone, as it is
// after SaveToFile. The scene owns the device, so callers must not delete it. The result is null
// when there is no filename or the file cannot be opened.
QIODevice* TXQScene::FileHandle()
{
    if (FFileHandle && FFileHandle->isOpen()) return FFileHandle.get();
    if (SceneFilename.isEmpty()) return nullptr;
    return OpenSceneFile();
}

// Replaces the scene with the one in Filename. Each failure ends with an emptied scene, reset
// state and FSceneReady false. On success the file handle is kept, as entries that load when used
// take their bytes from the scene file later.
bool TXQScene::LoadFromFile(const QString& Filename)
{
    FSceneReady = false;
    FFileHandle.reset();
    SubSceneBelow = false;
    QString name = Filename;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    SceneFilename = name;
    RealSceneFilename = name;
    QIODevice* f = OpenSceneFile();
    if (!f) {
        Empty();
        ResetSceneState();
        return false;
    }
    // A path set beforehand is kept. Otherwise the file's folder is the default, and
    // OnGetScenePath may change it before DataPath and the imports use it.
    if (ScenePath.isEmpty()) {
        ScenePath = QFileInfo(SceneFilename).absolutePath() + QLatin1Char('/');
        if (OnGetScenePath) OnGetScenePath(this, ScenePath);
    }
    if (DataPath.isEmpty()) DataPath = ScenePath;
    if (LoadFromStream(*f)) {
        // Set before the resize macro runs, so the macro already finds the scene marked ready.
        FSceneReady = true;
        RunResizeMacro();
        return true;
    }
    // LoadFromStream returns before emptying anything when the signature does not match, so the
    // old content is cleared here.
    Empty();
    ResetSceneState();
    RaiseOpenError(Filename);
    return false;
}

bool TXQScene::LoadFromStream(QIODevice& f)
{
    uint32_t version = 0;
    // The signature is tested before the scene is emptied: a stream of another format leaves the
    // current content untouched. A matching signature with an unsupported version does empty it.
    if (!ReadSignature(f, version)) return false;
    Empty();
    ResetSceneState();
    const bool ok = IsSceneVersion(version) && ReadSceneBody(f, version);
    // Runs after a failed read as well, with whatever view size the reset or the partial read
    // left.
    SetViewTo(FViewWidth, FViewHeight);
    return ok;
}

bool TXQScene::ReadSceneHeader(QIODevice& f, uint32_t Version, THeader& H)
{
    H = THeader{};
    // Exactly the header's stored length is consumed, 28 or 152 bytes, so that the next read
    // starts at the notes. The fields taken below all lie within the first 28 bytes, which both
    // versions have.
    const int size = Version == SceneVersion8 ? HeaderSize8 : HeaderSize9;
    uint8_t raw[HeaderSize9] = {};
    if (!ReadBytes(f, raw, size)) return false;
    TByteReader r(raw, sizeof raw);
    H.ObjectCount = r.Get<int32_t>();
    H.PictureCount = r.Get<int32_t>();
    H.SoundCount = r.Get<int32_t>();
    H.MacroCount = r.Get<uint32_t>();
    H.Magic = r.Get<int32_t>();
    H.EnableSizeX = r.Get<uint8_t>();
    H.EnableSizeY = r.Get<uint8_t>();
    H.NotesSize = r.Get<uint16_t>();
    H.ImportSize = r.Get<uint16_t>();
    H.DisableAutoDrawing = r.Get<uint16_t>();
    return H.Magic == HeaderMagic;
}

void TXQScene::Progress(int Max, int Position)
{
    if (OnProgress) OnProgress(this, Max, Position);
}

bool TXQScene::ReadEntries(QIODevice& f, int PictureCount, int SoundCount)
{
    // The two extra steps are one for the sounds and one for the macros and objects, which the
    // caller reports. With 3 pictures the maximum is 5: steps 1 to 3 for pictures, 4 for sounds, 5
    // from the caller.
    const int max = ProgressMax(PictureCount, 2);
    Progress(max, 0);
    int n = 0;
    for (int i = 0; i < PictureCount; ++i) {
        auto entry = std::make_unique<TDibEntry>();
        entry->SetParent(this);
        // An entry joins the list only once it has loaded. Those added before a failure stay
        // there, and the caller decides what becomes of them.
        if (!entry->LoadFromStream(f)) return false;
        FDibEntries.push_back(std::move(entry));
        Progress(max, ++n);
    }
    for (int i = 0; i < SoundCount; ++i) {
        auto entry = std::make_unique<TSoundEntry>();
        entry->SetParent(this);
        if (!entry->LoadFromStream(f)) return false;
        FSoundEntries.push_back(std::move(entry));
    }
    Progress(max, ++n);
    return true;
}

// Reads everything after the version word in the order WriteScene puts it: header, notes, import
// list, sizes, pictures, sounds, macros, objects. Nothing is rolled back on failure; LoadFromFile
// empties the scene then.
bool TXQScene::ReadSceneBody(QIODevice& f, uint32_t Version)
{
    THeader H;
    if (!ReadSceneHeader(f, Version, H)) return false;
    FNotes.clear();
    if (H.NotesSize > 0 && !LibraryReadExact(f, H.NotesSize, FNotes)) return false;
    SceneToImport.clear();
    if (H.ImportSize > 0) {
        QByteArray field;
        if (!LibraryReadExact(f, H.ImportSize, field)) return false;
        TByteReader r(field);
        // The list is stored as 16-bit characters in a zero-padded field, so the first zero ends
        // it. A single leftover byte is ignored.
        while (r.Remaining() >= 2) {
            const uint16_t unit = r.Get<uint16_t>();
            if (unit == 0) break;
            SceneToImport.append(QChar(unit));
        }
    }
    // These flags come from the header already read.
    FEnableSizeX = H.EnableSizeX != 0;
    FEnableSizeY = H.EnableSizeY != 0;
    int32_t sizes[4] = {};
    for (int32_t& v : sizes)
        if (!ReadLE(f, v)) return false;
    SetDibAttr(sizes[0], sizes[1]);
    // The view becomes the scene canvas: a stored size is held to 0..the largest canvas, so the
    // visible bounds built from it stay in range. Sizes a canvas can have read back unchanged.
    FViewWidth = std::clamp(sizes[2], 0, MaxPictureSide);
    FViewHeight = std::clamp(sizes[3], 0, MaxPictureSide);

    const int pictures = ClampCount(H.PictureCount);
    if (!ReadEntries(f, pictures, ClampCount(H.SoundCount))) return false;

    // The macro block and the objects are read from a copy in memory; readers that note positions
    // in it add ObjectPositionInFile to find them in the file.
    FObjectPositionInFile = f.pos();
    QByteArray rest = ReadRest(f);
    QBuffer copy(&rest);
    copy.open(QIODevice::ReadOnly);
    // Only the low 16 bits count, so a stored 0x00010003 means 3 entries. With no macros the block
    // counts as whole and the objects follow at once.
    const TBlockRead macros = H.MacroCount > 0 ? ReadMacroBlock(copy, int(H.MacroCount & 0xFFFF)) : TBlockRead::Whole;
    if (macros == TBlockRead::CutShort) return false;
    // A block that stopped at an unknown code skips the objects but does not fail the load:
    // pictures, sounds and the macros read so far are kept.
    if (macros == TBlockRead::Whole) {
        const int objects = ClampCount(H.ObjectCount);
        for (int i = 1; i <= objects; ++i) {
            std::unique_ptr<TXQObjBase> obj = ReadAnObject(copy, Version, i);
            // Noted before release() empties the pointer, as the test further down needs it. A
            // container that met an unknown child is made and foreign at once: it is added first,
            // then the loop ends.
            const bool made = obj != nullptr;
            if (made) FObjList.Add(obj.release());
            // A type byte no kind has ends the section cleanly: its record's length is not stored,
            // so nothing after it can be found. A record cut short fails the file.
            if (ForeignRecordMet()) break;
            if (!made) return false;
        }
    }
    copy.close();
    Progress(ProgressMax(pictures, 2), pictures + 2);

    DisableAutoDrawing = H.DisableAutoDrawing != 0;
    // Imports run after the scene's own macros and objects are in place, because the merge settles
    // name clashes in favour of what is already there. The update loop below then covers the
    // imported objects too.
    ImportListedScenes();
    DibFontChanged();
    for (int i = 0; i < FObjList.Count(); ++i) FObjList.Items(i)->Update();
    FVisibleBounds = QRect(0, 0, FViewWidth, FViewHeight);
    return true;
}

// Reads Count entries, each a code byte followed by a procedure record or a macro text. CutShort
// means the data ended early and fails the load; Stopped means an unknown code. If a code occurs
// twice, the later text replaces the earlier one.
TXQScene::TBlockRead TXQScene::ReadMacroBlock(QIODevice& f, int Count)
{
    for (int i = 0; i < Count; ++i) {
        uint8_t code = 0;
        if (!ReadLE(f, code)) return TBlockRead::CutShort;
        if (code == ProcedureCode) {
            auto proc = std::make_unique<TProcedureInfo>();
            if (!proc->Read(f)) return TBlockRead::CutShort;
            ProcList->Add(std::move(proc));
            continue;
        }
        std::unique_ptr<TMacroList>* slot = MacroSlotOfCode(code);
        // An entry of a kind this reader does not know has no length to skip it by: the block,
        // and the objects after it, cannot be read on.
        if (!slot) return TBlockRead::Stopped;
        // Checked first, so that a text running past the end is reported as a cut instead of being
        // handed to ReadMacroText.
        if (!MacroFieldAvailable(f)) return TBlockRead::CutShort;
        *slot = ReadMacroText(f);
    }
    return TBlockRead::Whole;
}

std::unique_ptr<TXQObjBase> TXQScene::ReadAnObject(QIODevice& f, uint32_t Version, int /*Idx*/)
{
    // Set in advance so that each early return below counts as a cut, except for the unknown kind,
    // which sets its own result.
    FLastRecordRead = TRecordRead::CutShort;
    int16_t pictureIndex = 0;
    uint8_t style = 0;
    if (!ReadLE(f, pictureIndex)) return nullptr;
    // During an import the file's picture numbers are moved behind the scene's own: with 10
    // pictures already present, number 3 becomes 13. A negative number is left unchanged. Outside
    // an import the offset is 0.
    if (pictureIndex >= 0) pictureIndex = int16_t(pictureIndex + FOffsetDibID);
    if (!ReadLE(f, style)) return nullptr;
    const TSceneObjectKind* kind = FindSceneObjectKind(style);
    if (!kind) {
        FLastRecordRead = TRecordRead::UnknownKind;
        return nullptr;
    }
    // The outermost object is read at depth 0, so 64 levels are accepted and a 65th is refused.
    // The result is still CutShort here, so a file this deep fails.
    if (FReadDepth >= MaxObjectNesting) return nullptr;
    TDibEntry* entry = kind->ReceivesPicture ? GetDibEntry(pictureIndex) : nullptr;
    bool ok = true;
    // A container's reader calls ReadAnObject again for its children. The counter tracks that
    // recursion, and FLastRecordRead comes back holding the outcome of the last child, which is
    // why it is examined and set anew below.
    ++FReadDepth;
    std::unique_ptr<TXQObjBase> obj = kind->Read(this, entry ? entry->Dib() : nullptr, f, Version, ok);
    --FReadDepth;
    // A container that stopped at a child of a kind no module has keeps what it read, and the
    // stream is foreign from there on; anything else that ends a record early is a cut.
    const bool foreign = FLastRecordRead == TRecordRead::UnknownKind;
    if (!obj || !ok) {
        FLastRecordRead = foreign ? TRecordRead::UnknownKind : TRecordRead::CutShort;
        return nullptr;
    }
    FLastRecordRead = foreign ? TRecordRead::UnknownKind : TRecordRead::Made;
    // FID holds the shifted number, so it refers to the picture's place in this scene's library,
    // not in the imported file.
    obj->FID = pictureIndex;
    obj->SetParent(this);
    obj->FStyle = style;
    // The offset is above 0 only while importing into a scene that already has pictures. With
    // offset 0 the numbers in the file need no change.
    if (FOffsetDibID > 0 && style == ObjStyle::Scrollbar) {
        // The imported scroll bar's button pictures belong to the other scene's library.
        if (auto* bar = dynamic_cast<IXQScrollbarKind*>(obj.get())) {
            bar->SetBoxButtonID(-1);
            bar->SetUpButtonID(-1);
            bar->SetDownButtonID(-1);
        }
        obj->SetValue(PropDibID, -1, QString(), nullptr);
        if (auto* bar = dynamic_cast<IXQScrollbarKind*>(obj.get())) bar->SetSmallStyle(false);
    }
    return obj;
}

void TXQScene::ImportListedScenes()
{
    // In design mode the listed scenes stay out, since merged objects would become part of what
    // WriteScene saves. Without a scene path there is no folder to resolve the names in.
    if (Designing || ScenePath.isEmpty()) return;
    const QString suffix = QFileInfo(SceneFilename).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    for (const QString& part : SceneToImport.split(QLatin1Char(';'))) {
        // Each name is cut down to its last path component and given this scene's own extension.
        // For a scene "game.abc" the entry "..\parts\menu.old" becomes "menu.abc". Backslashes are
        // turned first so that fileName() finds the last component on each platform.
        QString name = part.trimmed();
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = QFileInfo(name).fileName();
        if (name.isEmpty()) continue;
        // The list comes from the file: only scenes inside the script folders, links resolved.
        const QString path = ResolveScriptFile(ChangeExtension(name, extension), ScenePath);
        // The result is ignored, so one scene that fails to import does not keep the others from
        // being tried.
        if (!path.isEmpty()) ImportFromFile(path);
    }
}

// ---------------------------------------------------------------------------------------------
// Import

bool TXQScene::ImportFromFile(const QString& Filename)
{
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) return false;
    uint32_t version = 0;
    // The steps run left to right and stop at the first failure, so this scene is not changed
    // before signature, version and header have been accepted.
    const bool ok = ReadSignature(file, version) && IsSceneVersion(version) && ImportSceneBody(file, version);
    file.close();
    return ok;
}

// Adds another scene's pictures, sounds, macros and objects to this one. A failure undoes nothing:
// what was merged before it remains.
bool TXQScene::ImportSceneBody(QIODevice& f, uint32_t Version)
{
    THeader H;
    if (!ReadSceneHeader(f, Version, H)) return false;
    // This scene keeps its own notes, import list and sizes. Because the other file's list is
    // skipped, imports do not chain from file to file.
    if (!LibrarySkip(f, H.NotesSize) || !LibrarySkip(f, H.ImportSize) || !LibrarySkip(f, SizeBlockBytes))
        return false;

    // Resets the import state on each way out. An offset left behind would shift the picture
    // numbers of the next object read, for instance by ImportObject.
    struct TImportScope {
        TXQScene& Scene;
        ~TImportScope()
        {
            Scene.FOffsetDibID = 0;
            Scene.FOffsetSoundID = 0;
            Scene.FImporting = false;
        }
    } scope{*this};
    // The imported file is closed afterwards, so its entries read their data now and never look
    // for it again in this scene's own file.
    FImporting = true;
    const int pictures = ClampCount(H.PictureCount);
    // Has to be taken before ReadEntries appends: the count of pictures present is the index at
    // which the imported picture 0 will land.
    FOffsetDibID = DibCount();
    FOffsetSoundID = SoundCount();
    const size_t firstDib = FDibEntries.size(), firstSound = FSoundEntries.size();
    const bool entriesRead = ReadEntries(f, pictures, ClampCount(H.SoundCount));
    // Runs even if ReadEntries failed, because the entries it had added by then stay in the list.
    // A loaded picture that is not stored in its own file is copied into a new object, which the
    // entry holds from then on. Position is zeroed since it refers to the imported file.
    for (size_t i = firstDib; i < FDibEntries.size(); ++i) {
        TDibEntry& entry = *FDibEntries[i];
        if (entry.Dib() && !entry.StoredInFile) {
            auto pinned = std::make_unique<TDibObject>(true);
            pinned->CopyFrom(entry.Dib());
            entry.Replace(std::move(pinned));
        }
        entry.Position = 0;
    }
    for (size_t i = firstSound; i < FSoundEntries.size(); ++i) FSoundEntries[i]->Position = 0;
    // Ends entry reading only; the offsets stay in force for the objects below.
    FImporting = false;
    if (!entriesRead) return false;

    QByteArray rest = ReadRest(f);
    QBuffer copy(&rest);
    copy.open(QIODevice::ReadOnly);
    if (H.MacroCount > 0 && !MergeMacroBlock(copy, int(H.MacroCount & 0xFFFF))) return false;
    const int objects = ClampCount(H.ObjectCount);
    bool ok = true;
    for (int i = 1; i <= objects; ++i) {
        std::unique_ptr<TXQObjBase> obj = ReadAnObject(copy, Version, i);
        const bool foreign = ForeignRecordMet();
        // A null result at an unknown kind ends the import as a success with what was read so far.
        // A record cut short makes it fail.
        if (!obj) {
            ok = foreign;
            break;
        }
        // The scene's own object of that name stays.
        if (!ObjectNameExists(obj->ObjName())) FObjList.Add(obj.release());
        if (foreign) break;
    }
    copy.close();
    Progress(ProgressMax(pictures, 2), pictures + 2);
    // Outside design mode the objects are not updated here; during a load ReadSceneBody updates
    // the whole list after the last import.
    if (Designing)
        for (int i = 0; i < FObjList.Count(); ++i) FObjList.Items(i)->Update();
    return ok;
}

// Merges rather than replaces: a procedure whose name exists is dropped, and a macro is taken only
// if its slot is empty, except for codes 32 and 34, which are joined.
bool TXQScene::MergeMacroBlock(QIODevice& f, int Count)
{
    for (int i = 0; i < Count; ++i) {
        uint8_t code = 0;
        if (!ReadLE(f, code)) return false;
        if (code == ProcedureCode) {
            auto proc = std::make_unique<TProcedureInfo>();
            if (!proc->Read(f)) return false;
            if (!ProcList->GetProc(proc->piName)) ProcList->Add(std::move(proc));
            continue;
        }
        if (!MacroFieldAvailable(f)) return false;
        // The text is read before its slot is looked up, so an entry with an unknown code is
        // passed over and reading goes on. ReadMacroBlock stops at such a code instead.
        std::unique_ptr<TMacroList> imported = ReadMacroText(f);
        std::unique_ptr<TMacroList>* slot = MacroSlotOfCode(code);
        if (!slot || !imported) continue;
        if (!*slot) {
            *slot = std::move(imported);
        } else if (code == 32 || code == 34) {
            // Init and app macros run both: the imported text first.
            const QString joined = imported->Decode(0) + QStringLiteral("\r\n") + (*slot)->Decode(0);
            // If the joined text does not parse, the scene's own macro stays as it was.
            if (std::unique_ptr<TMacroList> merged = ParseMacroText(joined)) *slot = std::move(merged);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Saving

int TXQScene::MacroBlockCount() const
{
    // Has to match the number of entries WriteMacroBlock writes. The reader goes by this count
    // alone, so a wrong one would make it take object bytes for macros or macros for objects.
    int count = ProcList->Count();
    for (const auto& slot : macroDownKeys) count += slot ? 1 : 0;
    for (const auto& slot : macroUpKeys) count += slot ? 1 : 0;
    // The twelve slots here correspond in number to the codes in NamedMacroWriteOrder; a new named
    // macro has to be added in both places.
    for (const auto* slot : {&macroOnInit, &macroProc, &macroOnScroll, &macroOnFadeOut, &macroOnApp, &macroOnClose,
                             &macroOnMouseDown, &macroOnMouseMove, &macroOnMouseUp, &macroOnResize,
                             &macroOnKeyPressed, &macroOnGoBack})
        count += *slot ? 1 : 0;
    return count;
}

bool TXQScene::WriteMacroBlock(QIODevice& f)
{
    // The slot pointer is used unchecked, so each code from 1 to 20 and each one in
    // NamedMacroWriteOrder must have a slot. An empty slot writes nothing.
    for (uint8_t code = 1; code <= 20; ++code)
        if (TMacroList* list = MacroSlotOfCode(code)->get(); list && !list->Write(f, code)) return false;
    for (uint8_t code : NamedMacroWriteOrder)
        if (TMacroList* list = MacroSlotOfCode(code)->get(); list && !list->Write(f, code)) return false;
    return ProcList->Write(f);
}

bool TXQScene::PrepareEntriesForSave(std::vector<TDibEntry*>& ReloadedDibs, std::vector<TSoundEntry*>& ReloadedSounds)
{
    // Entries that load when used hold nothing until shown or played: their bytes come from the
    // scene file now, before anything is written (the file may be the one being replaced).
    for (const auto& entry : FDibEntries) {
        // Skips entries already in memory, pictures stored in files of their own, and entries
        // without data.
        if (entry->Dib() || entry->StoredInFile || entry->Size == 0) continue;
        entry->Reload();
        if (!entry->Dib()) return false;
        // Recorded one by one, so after a failure halfway the caller still knows which entries to
        // drop again.
        ReloadedDibs.push_back(entry.get());
    }
    for (const auto& entry : FSoundEntries) {
        if (entry->HasBuffer() || entry->Size == 0) continue;
        entry->Reload();
        if (!entry->HasBuffer()) return false;
        ReloadedSounds.push_back(entry.get());
    }
    return true;
}

bool TXQScene::SaveToStream(QIODevice& f, uint32_t Version)
{
    // Entry positions describe this scene's own file; a stream of some other kind leaves them so.
    std::vector<uint32_t> dibPositions, soundPositions;
    for (const auto& e : FDibEntries) dibPositions.push_back(e->Position);
    for (const auto& e : FSoundEntries) soundPositions.push_back(e->Position);
    // The whole scene is built in memory first, so a refused save writes nothing to f.
    QByteArray bytes;
    const bool ok = WriteScene(bytes, Version) && WriteBytes(f, bytes.constData(), bytes.size());
    // Keeps the specific reason WriteScene may have given; only a failure to write to f lacks one
    // at this point.
    if (!ok && FSaveError == TSceneSaveError::None) FSaveError = TSceneSaveError::WriteFailed;
    for (size_t i = 0; i < FDibEntries.size(); ++i) FDibEntries[i]->Position = dibPositions[i];
    for (size_t i = 0; i < FSoundEntries.size(); ++i) FSoundEntries[i]->Position = soundPositions[i];
    return ok;
}

// Saves as version 9 and makes Filename this scene's own file. On success the entries keep the
// positions WriteScene gave them, since they now describe that file; SaveToStream puts the old
// ones back.
bool TXQScene::SaveToFile(const QString& Filename)
{
    std::vector<uint32_t> dibPositions, soundPositions;
    for (const auto& e : FDibEntries) dibPositions.push_back(e->Position);
    for (const auto& e : FSoundEntries) soundPositions.push_back(e->Position);
    // The bytes are made while the entries can still read from the old file, which may be the
    // one being replaced; the file is replaced whole or not at all.
    QByteArray bytes;
    bool ok = WriteScene(bytes, SceneVersion9);
    // Closed before the replacement, because some platforms do not let an open file be replaced.
    // FileHandle opens the file again when it is next needed.
    FFileHandle.reset();
    if (ok) {
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure
        // before that leaves the old file intact.
        QSaveFile file(Filename);
        ok = file.open(QIODevice::WriteOnly) && WriteBytes(file, bytes.constData(), bytes.size()) && file.commit();
        if (!ok) FSaveError = TSceneSaveError::WriteFailed;
    }
    if (!ok) {
        // SceneFilename still names the old file here, so its positions are restored for later
        // reloads.
        for (size_t i = 0; i < FDibEntries.size(); ++i) FDibEntries[i]->Position = dibPositions[i];
        for (size_t i = 0; i < FSoundEntries.size(); ++i) FSoundEntries[i]->Position = soundPositions[i];
        return false;
    }
    SceneFilename = Filename;
    RealSceneFilename = Filename;
    ScenePath = QFileInfo(Filename).absolutePath() + QLatin1Char('/');
    return true;
}

// Checks the limits first, then loads missing entry data, then writes the sections in the order
// ReadSceneBody expects. Each refusal leaves its reason in FSaveError.
bool TXQScene::WriteScene(QByteArray& Out, uint32_t Version)
{
    FSaveError = TSceneSaveError::None;
    auto refuse = [this](TSceneSaveError Error) {
        FSaveError = Error;
        return false;
    };
    if (!IsSceneVersion(Version)) return refuse(TSceneSaveError::WriteFailed);
    QString importList = SceneToImport;
    if (importList.size() > MaxImportChars) return refuse(TSceneSaveError::ImportListTooLong);
    // The header stores this length in 16 bits; a longer text would be cut by the conversion below
    // and shift all that follows.
    if (FNotes.size() > 0xFFFF) return refuse(TSceneSaveError::NotesTooLarge);
    const int macroCount = MacroBlockCount();
    if (macroCount > 0xFFFF) return refuse(TSceneSaveError::TooManyMacros);
    // The encoded text is measured, not the character count, as encoding can lengthen it. Codes in
    // this range that have no slot are passed over.
    for (uint8_t code = 1; code <= 62; ++code)
        if (std::unique_ptr<TMacroList>* slot = MacroSlotOfCode(code); slot && *slot && !FitsMacroField((*slot)->Decode(0)))
            return refuse(TSceneSaveError::MacroTooLong);
    for (int i = 0; i < ProcList->Count(); ++i) {
        const TProcedureInfo* proc = ProcList->GetItem(i);
        if (proc->piMacro && !FitsMacroField(proc->piMacro->Decode(0))) return refuse(TSceneSaveError::MacroTooLong);
    }

    std::vector<TDibEntry*> reloadedDibs;
    std::vector<TSoundEntry*> reloadedSounds;
    const bool prepared = PrepareEntriesForSave(reloadedDibs, reloadedSounds);
    // What was read only for writing goes again afterwards, as the entries would drop it.
    struct TDropAfter {
        TXQScene& Scene;
        std::vector<TDibEntry*>& Dibs;
        std::vector<TSoundEntry*>& Sounds;
        // As a destructor this also runs when the save is refused partway, including when
        // PrepareEntriesForSave itself fails. In design mode the data stays loaded.
        ~TDropAfter()
        {
            if (Scene.Designing) return;
            for (TDibEntry* e : Dibs)
                if (e->LoadWhenUsed) e->Remove();
            for (TSoundEntry* e : Sounds)
                if (e->LoadWhenUsed) e->Remove();
        }
    } drop{*this, reloadedDibs, reloadedSounds};
    if (!prepared) return refuse(TSceneSaveError::EntryDataMissing);

    Out.clear();
    QBuffer out(&Out);
    out.open(QIODevice::WriteOnly);
    const int pictures = DibCount();
    const int max = ProgressMax(pictures, 3);
    int position = 1;
    Progress(max, position);

    uint8_t signature[SignatureFieldSize] = {};
    // At most 40 characters are passed into the zeroed 41-byte field, so its last byte remains
    // zero.
    StringToAnsiBuffer(QLatin1String(SceneSignature), signature, SignatureFieldSize - 1);
    THeader H;
    H.ObjectCount = ObjectCount();
    H.PictureCount = pictures;
    H.SoundCount = SoundCount();
    H.MacroCount = uint32_t(macroCount);
    H.Magic = HeaderMagic;
    H.EnableSizeX = FEnableSizeX ? 1 : 0;
    H.EnableSizeY = FEnableSizeY ? 1 : 0;
    H.NotesSize = uint16_t(FNotes.size());
    // The field has a fixed length whenever a list exists and is absent otherwise; the text is
    // padded with zeros to that length below.
    H.ImportSize = importList.isEmpty() ? 0 : ImportFieldSize;
    H.DisableAutoDrawing = DisableAutoDrawing ? 1 : 0;
    H.PictureQuality = uint16_t(GetDibSaveQuality());
    QByteArray head;
    TByteWriter w(head);
    w.Write(signature, sizeof signature);
    w.Put<uint32_t>(Version);
    w.Put<int32_t>(H.ObjectCount);
    w.Put<int32_t>(H.PictureCount);
    w.Put<int32_t>(H.SoundCount);
    w.Put<uint32_t>(H.MacroCount);
    w.Put<int32_t>(H.Magic);
    w.Put<uint8_t>(H.EnableSizeX);
    w.Put<uint8_t>(H.EnableSizeY);
    w.Put<uint16_t>(H.NotesSize);
    w.Put<uint16_t>(H.ImportSize);
    w.Put<uint16_t>(H.DisableAutoDrawing);
    // Version 8 ends its header here, at 28 bytes.
    if (Version == SceneVersion9) {
        w.Fill(0, sizeof H.Reserved1);
        w.Put<uint16_t>(H.PictureQuality);
        w.Fill(0, sizeof H.Reserved2);
    }
    w.Write(FNotes);
    if (!importList.isEmpty()) {
        const size_t start = w.Size();
        for (const QChar c : importList) w.Put<uint16_t>(c.unicode());
        w.Fill(0, ImportFieldSize - (w.Size() - start));
    }
    // ReadSceneBody takes these four values back in this order.
    for (int32_t v : {FWidth, FHeight, FViewWidth, FViewHeight}) w.Put<int32_t>(v);
    if (!WriteBytes(out, head.constData(), head.size())) return refuse(TSceneSaveError::WriteFailed);

    for (const auto& entry : FDibEntries) {
        if (!entry->SaveToStream(out)) return refuse(TSceneSaveError::WriteFailed);
        Progress(max, ++position);
    }
    if (SoundCount() > 0) {
        for (const auto& entry : FSoundEntries) {
            // The stored position is where the entry's bytes land in this file, the last field.
            QByteArray probe;
            QBuffer probeDevice(&probe);
            probeDevice.open(QIODevice::WriteOnly);
            if (!entry->SaveToStream(probeDevice)) return refuse(TSceneSaveError::EntryDataMissing);
            // The data is the last Size bytes of the record, so the trial write shows how much
            // precedes it. With out at 1000, a record of 60 bytes and a Size of 40, the data
            // starts at 1020. The second write then stores that position, which works because the
            // value does not change the record's length.
            entry->Position = uint32_t(out.pos() + (probe.size() - qint64(entry->Size)));
            if (!entry->SaveToStream(out)) return refuse(TSceneSaveError::WriteFailed);
        }
        Progress(max, ++position);
    }
    if (macroCount > 0 && !WriteMacroBlock(out)) return refuse(TSceneSaveError::WriteFailed);
    Progress(max, ++position);
    for (TXQObjBase* obj : FObjList)
        if (!obj->Write(out)) return refuse(TSceneSaveError::ObjectRefused);
    Progress(max, ++position);
    out.close();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Object-only and procedure-only streams, single objects

bool TXQScene::SaveObjectsTo(QIODevice& f)
{
    // The stream holds a 16-bit count and the object records, without signature or pictures.
    // Picture numbers are therefore only meaningful to a scene with the same library.
    FSaveError = TSceneSaveError::None;
    if (ObjectCount() > 0xFFFF) {
        FSaveError = TSceneSaveError::TooManyObjects;
        return false;
    }
    // Collected in memory so that f receives nothing if an object refuses.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    bool ok = WriteLE(out, uint16_t(ObjectCount()));
    for (TXQObjBase* obj : FObjList) {
        if (!ok) break;
        ok = obj->Write(out);
        if (!ok) FSaveError = TSceneSaveError::ObjectRefused;
    }
    out.close();
    if (!ok) return false;
    if (!WriteBytes(f, bytes.constData(), bytes.size())) {
        FSaveError = TSceneSaveError::WriteFailed;
        return false;
    }
    return true;
}

bool TXQScene::LoadObjectsFrom(QIODevice& f)
{
    // The current objects go first, so they are lost even if the stream proves unreadable.
    FreeObjects();
    if (!f.seek(0)) return false;
    uint16_t count = 0;
    if (!ReadLE(f, count)) return false;
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<TXQObjBase> obj = ReadAnObject(f, SceneVersion9, i);
        // A short or foreign stream is not an error here: the objects read up to that point are
        // kept.
        if (!obj) break;
        FObjList.Add(obj.release());
        if (ForeignRecordMet()) break;
    }
    // Tells whether the stream announced any objects, not whether all of them were read.
    return count != 0;
}

bool TXQScene::SaveProcsToStream(QIODevice& f)
{
    // The count is stored in 16 bits. Unlike SaveObjectsTo, a failure here leaves FSaveError
    // unchanged.
    if (ProcList->Count() > 0xFFFF) return false;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const bool ok = WriteLE(out, uint16_t(ProcList->Count())) && ProcList->Write(out);
    out.close();
    return ok && WriteBytes(f, bytes.constData(), bytes.size());
}

void TXQScene::LoadProcsFromStream(QIODevice& f)
{
    ProcList->FreeAll();
    if (!f.seek(0)) return;
    uint16_t count = 0;
    if (!ReadLE(f, count)) return;
    for (int i = 0; i < count; ++i) {
        uint8_t code = 0;
        // Each record starts with a code byte, as in the macro block. Only procedures occur in
        // this stream, so the byte is read to step past it and selects nothing.
        if (!ReadLE(f, code)) return;
        auto proc = std::make_unique<TProcedureInfo>();
        // Procedures read before a cut stay in the list.
        if (!proc->Read(f)) return;
        ProcList->Add(std::move(proc));
    }
}

// Adds the single object record in AFile, read as version 9. Its name is not compared with
// existing ones, unlike in a scene import. The object now belongs to the scene's list, and the
// returned pointer merely refers to it; null means nothing was added.
TXQObjBase* TXQScene::ImportObject(const QString& AFile)
{
    QFile file(AFile);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    std::unique_ptr<TXQObjBase> obj = ReadAnObject(file, SceneVersion9, 0);
    file.close();
    if (!obj) return nullptr;
    TXQObjBase* made = obj.release();
    FObjList.Add(made);
    return made;
}

TXQObjBase* TXQScene::ImportObjectFromStream(QIODevice* f)
{
    if (!f) return nullptr;
    // Reads from the stream's current position without rewinding, so several records can be taken
    // one after another. The caller keeps the stream.
    std::unique_ptr<TXQObjBase> obj = ReadAnObject(*f, SceneVersion9, 0);
    if (!obj) return nullptr;
    TXQObjBase* made = obj.release();
    FObjList.Add(made);
    // Called once the object is in the list; ImportObject leaves this step out.
    made->UpdateParent();
    return made;
}

} // namespace pimoli
