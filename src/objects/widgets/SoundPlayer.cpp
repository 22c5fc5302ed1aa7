// The sound player object: opening, playing, ranges, cues, property text, script properties and
// the media formula functions.
#include "objects/widgets/SoundPlayer.h"

#include "core/GeneralTypes.h"
#include "database/ODFFile.h"
#include "scene/SoundEntry.h"
#include "objects/widgets/SoundRecords.h"
#include "scene/Scene.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/ScriptPaths.h"
#include "scripting/Variables.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Property ids that SetValue and GetValue switch on; an id missing from a switch goes to the base
// class. pnText is handled here for writing only.
enum : uint16_t {
    pnPlayFrom = 44,
    pnPlayTo = 45,
    pnPosition = 102,
    pnText = 131,
    pnFilename = 153,
    pnPausing = 176,
    pnLength = 225,
    pnPlaying = 373,
    pnReady = 374,
    pnSoundName = 439,
};

// BASS_UNICODE must stay with the file flags, because OpenFromFile passes its path as UTF-16.
constexpr uint32_t FileStreamFlags = BASS_UNICODE | BASS_SAMPLE_FX;
constexpr uint32_t MemoryStreamFlags = BASS_STREAM_PRESCAN | BASS_SAMPLE_FX;

QString WithSlashes(const QString& Name)
{
    QString out = Name;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

// Reads a whole number after trimming; text that isn't one, or that overflows, gives 0. " 1500 "
// gives 1500, while "12.5" and "" give 0.
int64_t ParseWhole(const QString& Text)
{
    bool ok = false;
    const qlonglong v = Text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Position cues

std::unique_ptr<TXQSoundPosItem> TXQSoundPosItem::CreateFromObject(const TXQSoundPosItem& AObj)
{
    // The compiled macro is not carried over, only its text, so the copy runs nothing until
    // PrepareMacro is called on it.
    auto item = std::make_unique<TXQSoundPosItem>();
    item->Position = AObj.Position;
    item->OnPosition = AObj.OnPosition;
    return item;
}

std::unique_ptr<TXQSoundPosItem> TXQSoundPosItem::CreateFromText(const QString& st)
{
    const QStringList lines = RecordLines(st);
    // Both a position and a macro field are required here; SetPropText is more lenient and accepts
    // a record with the position alone.
    if (lines.size() < 2) return nullptr;
    auto item = std::make_unique<TXQSoundPosItem>();
    item->Position = ParseWhole(lines[0]);
    item->OnPosition = RecordFieldToMacro(lines[1]);
    return item;
}

void TXQSoundPosItem::PrepareMacro(TXQScene* AParent, TXQObjBase* AObj)
{
    // The old macro is dropped first, so a cue whose text has become empty has nothing left to
    // execute.
    macroPosition.reset();
    if (OnPosition.isEmpty()) return;
    macroPosition = ParseMacroText(OnPosition, true);
    AnalyzeMacroList(AParent, AObj, macroPosition.get());
}

void TXQSoundPosItem::Execute(TXQObjBase* AObj)
{
    // A cue that was never prepared, or has empty text, is silently skipped.
    if (!macroPosition) return;
    TVariableList vars;
    macroPosition->ExecuteCustom(AObj, &vars);
}

// Gives the value of one "Record" property line: a cue at 1500 becomes "1500", a tab, then the
// macro text encoded by MacroToRecordField.
QString TXQSoundPosItem::ToString() const
{
    return QString::number(Position) + QLatin1Char('\t') + MacroToRecordField(OnPosition);
}

// ---------------------------------------------------------------------------------------------
// Life

TXQObjSoundPlayer::TXQObjSoundPlayer()
{
    FStyle = SoundPlayerStyle;
    FID = -1;
    FDib = nullptr;
    FActive = false;
}

TXQObjSoundPlayer::~TXQObjSoundPlayer()
{
    // While the scene frees its objects no macro may run: the objects it would reach are going.
    if (FParent && FParent->ControlState() == TAnimatorState::anisFreeObjs) FMediaPlaying = false;
    // Must be read before Close, which clears FMediaPlaying and would hide that the stop macro
    // ran.
    const bool stopped = FMediaPlaying && macroOnStop;
    Close();
    // The stop macro ran for an object its scene has let go of already: what it named this
    // object by (a deletion mark, a variable, the focus) goes again (see core/ScriptPin.h).
    if (stopped && FParent) {
        FParent->ForgetObject(this);
        TObject* self = this;
        ForgetObjectsInVariables({&self, 1});
    }
    PosItems.clear();
}

std::unique_ptr<TXQObjBase> TXQObjSoundPlayer::NewInstance() const { return std::make_unique<TXQObjSoundPlayer>(); }

// A player that has no scene counts as not designing.
bool TXQObjSoundPlayer::Designing() const { return FParent && FParent->Designing; }

// Copies the description of the sound (cues, file name, sound name) but not the open stream or its
// range. The base copy runs first, so the fields reset after it hold whatever the base took over.
void TXQObjSoundPlayer::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = SoundPlayerStyle;
    FActive = false;
    FID = -1;
    FDib = nullptr;
    const auto* src = dynamic_cast<const TXQObjSoundPlayer*>(AObj);
    // The self check matters: clearing PosItems below would otherwise destroy the very cues about
    // to be copied.
    if (!src || src == this) return;
    PosItems.clear();
    for (const auto& cue : src->PosItems) {
        PosItems.push_back(TXQSoundPosItem::CreateFromObject(*cue));
        if (!Designing()) PosItems.back()->PrepareMacro(FParent, this);
    }
    FFilename = src->FFilename;
    FSoundName = src->FSoundName;
}

bool TXQObjSoundPlayer::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = SoundPlayerStyle;
    // SetPropText only appends cues as they come, so they are put in order once reading is done.
    SortCues();
    return ok;
}

// Keeps cues in ascending position, which CheckPosition relies on because it walks them with a
// single forward index. The sort is stable, so cues at the same position run in the order they
// were added.
void TXQObjSoundPlayer::SortCues()
{
    std::stable_sort(PosItems.begin(), PosItems.end(),
                     [](const auto& a, const auto& b) { return a->Position < b->Position; });
}

void TXQObjSoundPlayer::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // Cue macros are kept as text until here, where they are compiled against the scene and this
    // player.
    for (const auto& cue : PosItems) cue->PrepareMacro(FParent, this);
}

// An index out of range gives null. The cue stays owned by PosItems, so the pointer must not
// outlive it there.
const TXQSoundPosItem* TXQObjSoundPlayer::Cue(int Index) const
{
    return Index >= 0 && Index < CueCount() ? PosItems[size_t(Index)].get() : nullptr;
}

// Only the macro's text is stored; it has to be compiled by PrepareMacro, as BeforePlay does,
// before the cue can run.
void TXQObjSoundPlayer::AddCue(int64_t APosition, const QString& AMacro)
{
    auto item = std::make_unique<TXQSoundPosItem>();
    item->Position = APosition;
    item->OnPosition = AMacro;
    PosItems.push_back(std::move(item));
    SortCues();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TXQObjSoundPlayer::FreeStream()
{
    // The stream goes before the buffer, since a stream opened from memory reads straight out of
    // FSoundBuffer.
    if (sndStream) BASS_StreamFree(sndStream);
    sndStream = 0;
    FSoundBuffer.clear();
    // Without a stream nothing is open: position, length and range reads must not reach a
    // handle that is gone.
    FReady = false;
    FLength = 0;
    FBytesLength = 0;
}

// Takes over a freshly created stream, whose handle FreeStream later releases, and sets up lengths
// and range for it. A zero handle means BASS could not open the sound; the player is then left not
// ready.
bool TXQObjSoundPlayer::PrepareStream(HSTREAM Stream)
{
    FCount = 0;
    sndStream = Stream;
    if (!Stream) {
        FSoundBuffer.clear();
        FReady = false;
        return false;
    }
    FReady = true;
    const uint64_t bytes = BASS_ChannelGetLength(Stream, BASS_POS_BYTE);
    // BASS reports a failed length query as all bits set, which is stored as 0 rather than as a
    // huge or negative length.
    FBytesLength = bytes == ~uint64_t(0) ? 0 : int64_t(bytes);
    const double seconds = BASS_ChannelBytes2Seconds(Stream, uint64_t(FBytesLength));
    // Milliseconds, with the fraction cut off: 2.3456 seconds gives 2345. BASS signals a
    // conversion error with a negative number, which becomes 0.
    FLength = seconds > 0 ? uint32_t(std::trunc(seconds * 1000)) : 0;
    // A range belongs to one sound, so it starts over with each new stream; callers set a range
    // after opening, not before.
    FStartPos = FEndPos = 0;
    BASS_ChannelSetPosition(Stream, 0, BASS_POS_BYTE);
    return true;
}

bool TXQObjSoundPlayer::OpenFromFile(const QString& AFilename)
{
    // The earlier sound is closed before the name is checked, so a failed open leaves the player
    // without a sound instead of with the old one.
    FreeStream();
    FSoundEntry = nullptr;
    FCount = 0;
    const QString name = WithSlashes(AFilename);
    if (name.isEmpty() || !QFileInfo(name).isFile()) return false;
    const std::u16string wide = name.toStdU16String();
    return PrepareStream(BASS_StreamCreateFile(false, wide.c_str(), 0, 0, FileStreamFlags));
}

bool TXQObjSoundPlayer::OpenFromMemory(const QByteArray& Bytes)
{
    FreeStream();
    FSoundEntry = nullptr;
    FCount = 0;
    if (Bytes.isEmpty()) return false;
    FSoundBuffer = Bytes;
    // Forces a private copy of the bytes. BASS does not copy a memory stream's data, so the
    // pointer handed over below must stay valid and unchanged until FreeStream, whatever the
    // caller does with its own array.
    FSoundBuffer.detach();
    return PrepareStream(BASS_StreamCreateFile(true, FSoundBuffer.constData(), 0, uint64_t(FSoundBuffer.size()),
                                               MemoryStreamFlags));
}

// Opens what the properties name. A sound name takes precedence over a file name, and if it can't
// be found there is no fallback to the file.
void TXQObjSoundPlayer::OpenSound()
{
    if (FSoundName.isEmpty()) {
        if (FFilename.isEmpty() || !FParent) return;
        // The scene folder, and nothing outside the folders scripts may reach.
        if (const QString path = ResolveScriptFile(FFilename, FParent->ScenePath); !path.isEmpty()) OpenFromFile(path);
        return;
    }
    if (!FParent) return;
    TSoundEntry* entry = FParent->GetSoundEntry(FParent->GetSoundName(FSoundName));
    if (!entry) return;
    entry->Reload();
    // FSoundEntry is set only after the open, because OpenFromMemory resets it to null.
    if (OpenFromMemory(entry->Bytes())) FSoundEntry = entry;
}

// A missing or closed database, or an empty memo, returns before the player is touched, so the
// current sound stays open; only OpenFromMemory replaces it.
bool TXQObjSoundPlayer::LoadFromODFMemo(IXQDatabaseKind* ODF, const QString& AField)
{
    if (!ODF || !ODF->ComponentOpen()) return false;
    const TODFFile* file = ODF->DatabaseFile();
    if (!file) return false;
    const QByteArray bytes = file->ReadFromMemo(AField);
    return !bytes.isEmpty() && OpenFromMemory(bytes);
}

// Returns the remembered entry only if the scene still lists it. The pointer is merely compared,
// not followed, because the entry may have been deleted since the sound was opened.
TSoundEntry* TXQObjSoundPlayer::LiveSoundEntry() const
{
    if (!FSoundEntry || !FParent) return nullptr;
    for (int i = 0; i < FParent->SoundCount(); ++i)
        if (FParent->GetSoundEntry(i) == FSoundEntry) return FSoundEntry;
    return nullptr;
}

void TXQObjSoundPlayer::Close()
{
    if (FMediaPlaying) {
        // Cleared before the macro runs, so a Stop or Close called from inside it does not run the
        // stop macro a second time.
        FMediaPlaying = false;
        RunMacro(macroOnStop.get());
    }
    FreeStream();
    // The entry's bytes may go now (they are read again from the scene file when next needed),
    // but only where the entry itself would let them go after a play: an entry that has no file
    // to read them from again keeps them.
    if (TSoundEntry* entry = LiveSoundEntry(); entry && entry->LoadWhenUsed && entry->Position != 0 && !Designing())
        entry->Remove();
    FSoundEntry = nullptr;
    FActive = false;
    FMediaPlaying = false;
    FMediaPausing = false;
}

// ---------------------------------------------------------------------------------------------
// Playing

bool TXQObjSoundPlayer::Playing() const
{
    // A paused or stalled channel also counts as playing, as only BASS_ACTIVE_STOPPED is excluded.
    // FMediaPlaying is a separate flag, which decides whether a stop macro is still due.
    return FReady && BASS_ChannelIsActive(sndStream) != BASS_ACTIVE_STOPPED;
}

// The position in whole milliseconds, cut off rather than rounded; a closed player or a failed
// BASS call gives 0.
int64_t TXQObjSoundPlayer::CurrentPosition() const
{
    if (!FReady) return 0;
    const uint64_t bytes = BASS_ChannelGetPosition(sndStream, BASS_POS_BYTE);
    if (bytes == ~uint64_t(0)) return 0;
    const double seconds = BASS_ChannelBytes2Seconds(sndStream, bytes);
    return seconds > 0 ? int64_t(std::trunc(seconds * 1000)) : 0;
}

// Runs a macro with a fresh variable list. $Position exists only when the caller passes a
// position, which CheckPosition does for the position macro.
void TXQObjSoundPlayer::RunMacro(TMacroList* List, const int64_t* PositionMs)
{
    if (!List) return;
    TVariableList vars;
    if (PositionMs) vars.AddVar(QStringLiteral("$Position"), vkNumber, double(*PositionMs), QString(), nullptr);
    List->ExecuteCustom(this, &vars);
}

void TXQObjSoundPlayer::Play()
{
    if (!FReady) return;
    // The seek comes before the start, so nothing ahead of the range is heard.
    if (RangeApplies()) SeekTo(FStartPos);
    BASS_ChannelPlay(sndStream, false);
    // The third argument is the mask: only the loop bit is changed, and it is cleared, so the
    // sound runs to its end and CheckPosition can notice that.
    BASS_ChannelFlags(sndStream, 0, BASS_SAMPLE_LOOP);
    FMediaPlaying = true;
    RunMacro(macroOnPlay.get());
}

void TXQObjSoundPlayer::Stop()
{
    // Without a started playback there is nothing to stop, which keeps the stop macro to one run
    // for each start.
    if (!FReady || !FMediaPlaying) return;
    BASS_ChannelStop(sndStream);
    FMediaPlaying = false;
    RunMacro(macroOnStop.get());
}

// FMediaPlaying stays set during a pause, and neither the stop nor the play macro runs for pausing
// and resuming.
void TXQObjSoundPlayer::Pause()
{
    if (!Playing()) return;
    FMediaPausing = true;
    BASS_ChannelPause(sndStream);
}

void TXQObjSoundPlayer::Resume()
{
    if (!FMediaPausing) return;
    FMediaPausing = false;
    BASS_ChannelPlay(sndStream, false);
}

// Turns playback on or off, opening the sound on first use. While designing, or when no sound
// could be opened, the player ends up inactive.
void TXQObjSoundPlayer::SetActive(bool Value)
{
    if (Designing()) {
        TXQObjBase::SetActive(false);
        return;
    }
    if (Value && !sndStream) OpenSound();
    if (!sndStream) {
        TXQObjBase::SetActive(false);
        return;
    }
    TXQObjBase::SetActive(Value);
    if (Value) {
        // A player already playing or paused is not started again; ApplyRangeText therefore
        // deactivates it first to force a restart.
        if (FMediaPlaying) return;
        // Index of the next cue to run, with -1 for none left; each new start begins again at the
        // first cue.
        FCurrentPos = PosItems.empty() ? -1 : 0;
        Play();
    } else {
        if (FMediaPlaying) Stop();
        FMediaPausing = false;
    }
}

void TXQObjSoundPlayer::SetStartPos(int64_t Value)
{
    // Ignored while nothing is open, as there is no length to clamp to. With a length of 5000,
    // 7000 becomes 5000 and -1 becomes 0; clamping in 64 bits keeps a negative value from wrapping
    // in the unsigned field.
    if (FReady) FStartPos = uint32_t(std::clamp<int64_t>(Value, 0, FLength));
}

void TXQObjSoundPlayer::SetEndPos(int64_t Value)
{
    if (FReady) FEndPos = uint32_t(std::clamp<int64_t>(Value, 0, FLength));
}

void TXQObjSoundPlayer::SeekTo(int64_t Ms)
{
    if (!FReady) return;
    // BASS counts in seconds here, so 1500 is passed as 1.5. If either the conversion or the
    // positioning fails, a line is logged and playback is left alone.
    const uint64_t bytes = BASS_ChannelSeconds2Bytes(sndStream, double(Ms) / 1000.0);
    if (bytes == ~uint64_t(0) || !BASS_ChannelSetPosition(sndStream, bytes, BASS_POS_BYTE))
        LogMacroLine(FParent, QStringLiteral("Cannot set position for ") + FName + QStringLiteral(" sound player."));
}

// Plays a range given as text. For "intro:1000-2500" the part after the colon is "1000-2500",
// giving a start of 1000 and an end of 2500; what precedes the colon is not used. An end that is
// missing or not a number reads as 0.
void TXQObjSoundPlayer::ApplyRangeText(const QString& AText)
{
    if (!FReady) return;
    const QString text = AText.trimmed();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (text.isEmpty() || colon < 0) return;
    const QString part = text.mid(colon + 1);
    // Setting the same range again while it plays is ignored, so a script that repeats the
    // assignment does not keep restarting the sound.
    if (FMediaPlaying && part.compare(FCurrentText, Qt::CaseInsensitive) == 0) return;
    FCurrentText = part;
    const qsizetype dash = part.indexOf(QLatin1Char('-'));
    if (dash < 0) return;
    const int64_t from = ParseWhole(part.left(dash));
    const int64_t to = ParseWhole(part.mid(dash + 1));
    // Deactivating first ends the current playback, with its stop macro; the new limits must be in
    // place before SetActive(true), because Play seeks to the start position.
    SetActive(false);
    SetStartPos(from);
    SetEndPos(to);
    SetActive(true);
}

void TXQObjSoundPlayer::Action(TXQDibContext* /*ADib*/)
{
    if (!FActive || !FReady) return;
    // The position is examined only on every CheckFrames-th call, so cues, range ends and the
    // position macro are no finer than that interval.
    if (++FCount < CheckFrames) return;
    FCount = 0;
    CheckPosition();
}

// Handles one check in a fixed order: end of the sound, end of the range, a due cue, then the
// position macro. Either end finishes playback and skips the rest.
void TXQObjSoundPlayer::CheckPosition()
{
    const uint64_t bytes = BASS_ChannelGetPosition(sndStream, BASS_POS_BYTE);
    // The last byte already counts as the end: with 1000 bytes, 998 plays on and 999 ends. A
    // failed position query ends playback too.
    if (bytes == ~uint64_t(0) || int64_t(bytes) >= FBytesLength - 1) {
        // Both flags are cleared before the stop macro, so that a macro which activates the player
        // again really starts it; SetActive would otherwise return early.
        FActive = false;
        FMediaPlaying = false;
        RunMacro(macroOnStop.get());
        return;
    }
    const double seconds = BASS_ChannelBytes2Seconds(sndStream, bytes);
    const int64_t ms = seconds > 0 ? int64_t(std::trunc(seconds * 1000)) : 0;
    // Stops at the first check at or past the end, so playback can overshoot a little: with an end
    // of 2500, a check at 2480 goes on and the next at 2510 stops.
    if (RangeApplies() && ms >= int64_t(FEndPos)) {
        BASS_ChannelStop(sndStream);
        FActive = false;
        FMediaPlaying = false;
        RunMacro(macroOnStop.get());
        return;
    }
    // At most one cue runs per check. With cues at 1000 and 1010 and a position of 1200, the first
    // runs now and the second at the next check.
    if (FCurrentPos >= 0 && FCurrentPos < CueCount() && ms >= PosItems[size_t(FCurrentPos)]->Position) {
        TXQSoundPosItem* cue = PosItems[size_t(FCurrentPos)].get();
        // Moved on before the cue runs, so that a cue that restarts playback keeps its restart.
        FCurrentPos = FCurrentPos + 1 < CueCount() ? FCurrentPos + 1 : -1;
        cue->Execute(this);
    }
    // Passes the position measured at the start of this check, even if the cue above has moved
    // playback elsewhere.
    RunMacro(macroOnPosition.get(), &ms);
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjSoundPlayer::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Filename", FFilename);
    AddPropLine(out, "SoundName", FSoundName);
    // Each cue gets its own "Record" line, which SetPropText turns back into one cue.
    for (const auto& cue : PosItems) AddPropLine(out, "Record", cue->ToString());
    return out;
}

void TXQObjSoundPlayer::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Filename") {
        FFilename = Value;
    } else if (Key == u"SoundName") {
        FSoundName = Value;
    } else if (Key == u"Record") {
        const QStringList lines = RecordLines(Value);
        if (lines.isEmpty()) return;
        auto cue = std::make_unique<TXQSoundPosItem>();
        cue->Position = ParseWhole(lines[0]);
        // A record holding only a position is kept as a cue with an empty macro.
        if (lines.size() > 1) cue->OnPosition = RecordFieldToMacro(lines[1]);
        PosItems.push_back(std::move(cue));
    } else {
        TXQObjBase::SetPropText(Key, Value);
    }
}

void TXQObjSoundPlayer::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // Rounds a script number to a whole one. Infinite and NaN values become 0 and the rest is
    // clamped first, because casting a double outside the 64-bit range is undefined.
    const auto whole = [IValue] { return int64_t(std::nearbyint(std::isfinite(IValue) ? std::clamp(IValue, -9e15, 9e15) : 0.0)); };
    switch (pn) {
    case pnPosition: SeekTo(whole()); break;
    // These are read-only: writes are swallowed here and don't reach the base class.
    case pnLength:
    case pnPlaying:
    case pnReady: break;
    case pnPlayFrom: SetStartPos(whole()); break;
    case pnPlayTo: SetEndPos(whole()); break;
    case pnPausing:
        if (whole() != 0)
            Pause();
        else
            Resume();
        break;
    case pnText: ApplyRangeText(SValue); break;
    // Only the name changes. A sound already open stays in use, since SetActive calls OpenSound
    // only when there is no stream.
    case pnSoundName: FSoundName = SValue; break;
    // Scripts can set a bare file name only, as any folders are cut off: "music\intro.mp3" is
    // stored as "intro.mp3". SetPropText stores its value unchanged.
    case pnFilename: FFilename = QFileInfo(WithSlashes(SValue)).fileName(); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjSoundPlayer::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnPosition: Value = double(CurrentPosition()); break;
    case pnLength: Value = FLength; break;
    case pnPlayFrom: Value = FStartPos; break;
    case pnPlayTo: Value = FEndPos; break;
    case pnPlaying: Value = Playing() ? 1 : 0; break;
    case pnReady: Value = FReady ? 1 : 0; break;
    case pnPausing: Value = FMediaPausing ? 1 : 0; break;
    case pnSoundName: SValue = FSoundName; return vkString;
    case pnFilename: SValue = FFilename; return vkString;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    // Shared ending of the numeric properties, which leave the switch by break; the two text
    // properties return directly so that their string isn't cleared.
    SValue.clear();
    return vkNumber;
}

void TXQObjSoundPlayer::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // pnFilename is left out of the list, although GetValue and SetValue both handle it.
    for (const int id : {pnPosition, pnLength, pnPlayFrom, pnPlayTo, pnPlaying, pnReady, pnPausing, pnText, pnSoundName})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Custom macros

void TXQObjSoundPlayer::ClearMacros()
{
    TXQObjBase::ClearMacros();
    macroOnPlay.reset();
    macroOnStop.reset();
    macroOnPosition.reset();
}

// Macro numbers start at 1. The same numbering is used by the name, prototype and set methods
// below, so the four must change together.
TMacroList* TXQObjSoundPlayer::GetCustomMacroIndex(int idx) const
{
    switch (idx) {
    case 1: return macroOnPlay.get();
    case 2: return macroOnStop.get();
    case 3: return macroOnPosition.get();
    default: return nullptr;
    }
}

QString TXQObjSoundPlayer::GetCustomMacroName(int idx) const
{
    switch (idx) {
    case 1: return QStringLiteral("OnPlay");
    case 2: return QStringLiteral("OnStopped");
    case 3: return QStringLiteral("OnPosChanged");
    default: return {};
    }
}

QString TXQObjSoundPlayer::GetCustomMacroPrototype(int idx) const
{
    // Only the position macro takes a variable, the $Position that RunMacro supplies; the
    // prototypes of the others are just their names.
    return idx == 3 ? QStringLiteral("OnPosChanged($Position)") : GetCustomMacroName(idx);
}

bool TXQObjSoundPlayer::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    switch (idx) {
    case 1: macroOnPlay = std::move(macro); return true;
    case 2: macroOnStop = std::move(macro); return true;
    case 3: macroOnPosition = std::move(macro); return true;
    // For an unknown number the macro is not moved, so the caller still owns it.
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Formula functions

namespace {

// Gives null when the first argument is not an object or is an object of another kind; both
// functions below then return the formula's default result.
TXQObjSoundPlayer* PlayerArg(const TFormulaCall& C)
{
    const TFormulaValue v = C.Arg(0);
    return v.IsObject() ? dynamic_cast<TXQObjSoundPlayer*>(v.Object) : nullptr;
}

// MEDIALOADFROMFILE(player, file name): 1 when the player opened the file, else 0. The name is
// taken inside the scene's data folder, and only inside the folders scripts may reach.
uint8_t FnMediaLoadFromFile(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjSoundPlayer* player = PlayerArg(C);
    if (!player) return FormulaDefaultResult(C.Function(), V);
    const TFormulaValue name = C.Arg(1);
    if (!name.IsText()) return FormulaDefaultResult(C.Function(), V);
    const QString base = player->Parent() ? player->Parent()->DataPath : QString();
    // An empty name still goes on to OpenFromFile, which closes the earlier sound and reports
    // failure, so the result is 0.
    const QString path = name.Text.isEmpty() ? QString() : ResolveScriptPath(WithSlashes(name.Text), base);
    // A name outside those folders is as good as a missing file.
    V = player->OpenFromFile(path) ? 1 : 0;
    return TXQObjBase::vkNumber;
}

// MEDIALOADFROMODF(player, database object, field): 1 when the memo's sound was opened, else 0.
uint8_t FnMediaLoadFromODF(const TFormulaCall& C, double& V, QString&, TObject*&)
{
    TXQObjSoundPlayer* player = PlayerArg(C);
    if (!player) return FormulaDefaultResult(C.Function(), V);
    const TFormulaValue db = C.Arg(1);
    // The cast goes to the database interface rather than to one class, so any object that
    // implements it is accepted.
    auto* database = db.IsObject() ? dynamic_cast<IXQDatabaseKind*>(db.Object) : nullptr;
    if (!database) return FormulaDefaultResult(C.Function(), V);
    const TFormulaValue field = C.Arg(2);
    if (!field.IsText()) return FormulaDefaultResult(C.Function(), V);
    V = player->LoadFromODFMemo(database, field.Text) ? 1 : 0;
    return TXQObjBase::vkNumber;
}

} // namespace

void RegisterSoundPlayerObject()
{
    RegisterSceneObjectKind(TXQObjSoundPlayer::SoundPlayerStyle,
                            SceneObjectKindOf<TXQObjSoundPlayer>("TXQObjSoundPlayer", false));
    RegisterFormulaFunction(132, FnMediaLoadFromFile);
    RegisterFormulaFunction(133, FnMediaLoadFromODF);
}

} // namespace pimoli
