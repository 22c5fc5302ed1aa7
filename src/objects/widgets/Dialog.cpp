// The dialog object: the record sequence, its sounds through the scene's play requests, property
// text and script properties.
#include "objects/widgets/Dialog.h"

#include "core/GeneralTypes.h"
#include "scene/SoundEntry.h"
#include "objects/widgets/SoundRecords.h"
#include "scene/Scene.h"
#include "scripting/Variables.h"

namespace pimoli {

namespace {

// pnText, pnItemData and pnItemTag act on the record chosen by pnItemIndex, which StartItem also
// moves to the record being played.
enum : uint16_t {
    pnInterval = 91,
    pnText = 131,
    pnItemIndex = 165,
    pnItemData = 168,
    pnCount = 169,
    pnPausing = 176,
    pnItemTag = 398,
};

std::unique_ptr<TMacroList> PreparedMacro(const QString& Text, TXQScene* AParent, TXQObjBase* AObj)
{
    // An empty macro gets no list, which RunPrepared takes as nothing to do.
    if (Text.isEmpty()) return nullptr;
    std::unique_ptr<TMacroList> list = ParseMacroText(Text, true);
    AnalyzeMacroList(AParent, AObj, list.get());
    return list;
}

void RunPrepared(TMacroList* List, TXQObjBase* AObj)
{
    if (!List) return;
    // Each run gets a fresh variable list, so these variables do not carry over from one macro run
    // to the next.
    TVariableList vars;
    List->ExecuteCustom(AObj, &vars);
}

// A record value's lines as a record; none for a value without lines.
std::unique_ptr<TDialogItem> RecordFromLines(const QStringList& Lines, int OffsetSoundID)
{
    if (Lines.isEmpty()) return nullptr;
    auto item = std::make_unique<TDialogItem>();
    int id = PropTextToInt(Lines[0], 0);
    // Negative ids mean no sound and must not be shifted: with an offset of 5, id 2 becomes 7
    // while -1 stays -1.
    if (id >= 0) id += OffsetSoundID;
    item->SoundID = int16_t(id);
    // Missing fields leave their macro empty, so a line with just an id still makes a record.
    if (Lines.size() > 1) item->OnPlay = RecordFieldToMacro(Lines[1]);
    if (Lines.size() > 2) item->OnFinish = RecordFieldToMacro(Lines[2]);
    return item;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

std::unique_ptr<TDialogItem> TDialogItem::CreateFromText(const QString& st)
{
    QStringList lines = RecordLines(st);
    // Stricter than a Record property line, which is accepted with one field.
    if (lines.size() < 2) return nullptr;
    lines[0] = lines[0].trimmed();
    return RecordFromLines(lines, 0);
}

// Parses both macro texts into the lists that ExecutePlay and ExecuteFinish run. Until this has
// been called they do nothing, and a later change of the texts needs another call.
void TDialogItem::Prepare(TXQScene* AParent, TXQObjBase* AObj)
{
    macroPlay = PreparedMacro(OnPlay, AParent, AObj);
    macroFinish = PreparedMacro(OnFinish, AParent, AObj);
}

void TDialogItem::ExecutePlay(TXQObjBase* AObj) { RunPrepared(macroPlay.get(), AObj); }

void TDialogItem::ExecuteFinish(TXQObjBase* AObj) { RunPrepared(macroFinish.get(), AObj); }

QString TDialogItem::ToString() const
{
    return QString::number(SoundID) + QLatin1Char('\t') + MacroToRecordField(OnPlay) + QLatin1Char('\t') +
           MacroToRecordField(OnFinish);
}

// ---------------------------------------------------------------------------------------------
// Life

TXQObjDialog::TXQObjDialog()
{
    FStyle = DialogStyle;
    FID = -1;
    FDib = nullptr;
    FActive = false;
}

TXQObjDialog::~TXQObjDialog()
{
    // Ends a run and stops its sound while the records still exist. In a destructor the call
    // reaches this class's own SetActive.
    SetActive(false);
    FActions.clear();
}

std::unique_ptr<TXQObjBase> TXQObjDialog::NewInstance() const { return std::make_unique<TXQObjDialog>(); }

// A dialog without a scene does not count as being designed.
bool TXQObjDialog::Designing() const { return FParent && FParent->Designing; }

void TXQObjDialog::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = DialogStyle;
    // The playing state is not copied: whatever the source was doing, the copy starts inactive and
    // with no current record.
    FActive = false;
    FID = -1;
    FDib = nullptr;
    FCurrentItem = -1;
    Speaking = false;
    CountTime = 0;
    FFrom = FTo = 0;
    FPausing = false;
    FSelIndex = 0;
    const auto* src = dynamic_cast<const TXQObjDialog*>(AObj);
    // A source of another type, or the object itself, leaves the present records and interval in
    // place.
    if (!src || src == this) return;
    FInterval = src->FInterval;
    FActions.clear();
    for (const auto& record : src->FActions) {
        TDialogItem* item = AddAction(record->SoundID, record->OnPlay, record->OnFinish);
        // Prepared lists are not shared with the source, since they are analysed for one scene and
        // object. Outside design mode they are made here, so the copy need not wait for
        // BeforePlay.
        if (!Designing()) item->Prepare(FParent, this);
    }
}

bool TXQObjDialog::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    FStyle = DialogStyle;
    FActive = false;
    return ok;
}

void TXQObjDialog::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // Records added after this point have no prepared macros until Prepare is called on them;
    // AddAction does not do it.
    for (const auto& item : FActions) item->Prepare(FParent, this);
}

TDialogItem* TXQObjDialog::GetActions(int Index) const
{
    return ValidIndex(Index) ? FActions[size_t(Index)].get() : nullptr;
}

// The list owns the record. The returned pointer survives growth of the list, because the vector
// holds pointers, not the records themselves.
TDialogItem* TXQObjDialog::AddAction(int ASoundID, const QString& AOnPlay, const QString& AOnFinish)
{
    auto item = std::make_unique<TDialogItem>();
    item->SoundID = int16_t(ASoundID);
    item->OnPlay = AOnPlay;
    item->OnFinish = AOnFinish;
    FActions.push_back(std::move(item));
    return FActions.back().get();
}

void TXQObjDialog::SetInterval(int Value) { FInterval = Value < 0 ? int16_t(0) : int16_t(Value); }

// ---------------------------------------------------------------------------------------------
// Playing

void TXQObjDialog::SetActive(bool Value)
{
    if (Value == FActive) return;
    // A dialog without records cannot be switched on and ends up inactive.
    const bool on = Value && !FActions.empty();
    TXQObjBase::SetActive(on);
    FActive = on;
    // One step left: the next Action call counts down to 0 and starts the first record.
    CountTime = 1;
    Speaking = false;
    // NextItem moves forward before it starts a record, so -1 leads to record 0.
    FCurrentItem = -1;
    FFrom = 0;
    FTo = ActionCount() - 1;
    FPausing = false;
    // FActive is already false here, so a sound end reported during the stop is ignored by
    // SoundEnded.
    if (!FActive && FParent) FParent->StopSound(this);
}

void TXQObjDialog::Play(int AFrom, int ATo)
{
    if (FActions.empty()) return;
    if (AFrom < 0) AFrom = 0;
    FFrom = AFrom;
    // The upper end is clamped to the list. If AFrom lies beyond it, as in Play(5, 9) with three
    // records, the next due step finds no record and ends the run.
    FTo = std::min(ATo, ActionCount() - 1);
    // Set directly, because SetActive would reset the range to the whole list.
    FActive = true;
    CountTime = 1;
    Speaking = false;
    FPausing = false;
    // One before the first record: Play(2, 4) sets 1, and NextItem then starts 2.
    FCurrentItem = AFrom - 1;
}

void TXQObjDialog::Action(TXQDibContext* /*ADib*/)
{
    if (!FActive || !FEnabled) return;
    // Tested before the pause, so pausing does not cut off a record whose sound is playing; it
    // holds back the start of the next one.
    if (Speaking) {
        // A request the scene dropped, an entry without bytes or bytes the output cannot play:
        // no end will ever be reported, so the record goes on as one without sound.
        if (!SoundOnItsWay(FCurrentItem)) ItemFinished();
        return;
    }
    if (FPausing) return;
    // With Interval 10 the next record starts on the tenth counted call after the previous one
    // ended.
    if (--CountTime <= 0) NextItem();
}

// Looks first among the scene's waiting requests, then among the manager's ready sounds. Both are
// matched by object and record index, since two records may name the same sound.
bool TXQObjDialog::SoundOnItsWay(int Index) const
{
    if (!FParent) return false;
    for (const auto& request : FParent->QueuedSounds().List)
        if (request->Obj == this && request->ID == Index) return true;
    const TBassSoundManager* manager = FParent->SoundManager.get();
    for (int i = 0; manager && i < manager->Count(); ++i) {
        const TBassSoundItem* sound = manager->Items(i);
        if (sound->ObjectID == this && sound->EventID == Index && sound->SoundReady) return true;
    }
    return false;
}

void TXQObjDialog::NextItem()
{
    // A loop rather than recursion: with Interval 0 every record without sound follows at once.
    while (FActive) {
        if (FCurrentItem < FTo && ValidIndex(FCurrentItem + 1)) {
            ++FCurrentItem;
            // False means there is nothing more to do now: a sound is awaited, the interval is
            // running or the run was ended.
            if (!StartItem(FCurrentItem)) return;
            continue;
        }
        // The run is closed before DoEnd, so a new run started from there is not overwritten
        // afterwards.
        FActive = false;
        FCurrentItem = -1;
        DoEnd();
        return;
    }
}

bool TXQObjDialog::StartItem(int Index)
{
    FSelIndex = Index;
    TDialogItem* item = FActions[size_t(Index)].get();
    // OnPlay comes before the sound request, so the macro can still change the record's sound or
    // stop the dialog.
    item->ExecutePlay(this);
    if (!FActive) return false; // the macro ended the run
    // The record index goes along with the request; SoundOnItsWay later looks for it.
    if (item->SoundID >= 0 && FParent && FParent->PlaySoundItem(item->SoundID, this, Index)) {
        Speaking = true;
        return false;
    }
    // No sound, or one the scene refused: the record is over at once.
    item->ExecuteFinish(this);
    Speaking = false;
    CountTime = FInterval;
    // FActive is read again because OnFinish may have ended the run. With a longer interval Action
    // does the waiting.
    return FInterval == 0 && FActive;
}

void TXQObjDialog::ItemFinished()
{
    if (FActive && ValidIndex(FCurrentItem)) FActions[size_t(FCurrentItem)]->ExecuteFinish(this);
    // Cleared after OnFinish and before NextItem, which sets it again if the next record has a
    // sound.
    Speaking = false;
    CountTime = FInterval;
    if (FInterval == 0 && FActive) NextItem();
}

void TXQObjDialog::SoundEnded(int /*SoundID*/)
{
    // Only the awaited end finishes a record: a report that arrives while the dialog waits (a
    // sound of an earlier run) must not run OnFinish a second time.
    if (FActive && Speaking && ValidIndex(FCurrentItem)) ItemFinished();
}

// ---------------------------------------------------------------------------------------------
// Items

void TXQObjDialog::SoundRemoved(int Idx)
{
    for (const auto& item : FActions)
        if (item->SoundID > Idx) --item->SoundID;
}

QString TXQObjDialog::GetItemText(int Index) const
{
    const TDialogItem* item = GetActions(Index);
    const TSoundEntry* entry = item && FParent ? FParent->GetSoundEntry(item->SoundID) : nullptr;
    return entry ? entry->SoundName : QString();
}

int TXQObjDialog::GetItemData(int Index) const
{
    const TDialogItem* item = GetActions(Index);
    return item ? item->SoundID : -1;
}

void TXQObjDialog::SetItemText(int Index, const QString& Value)
{
    if (TDialogItem* item = GetActions(Index)) item->SoundID = int16_t(FParent ? FParent->GetSoundName(Value) : -1);
}

void TXQObjDialog::SetItemData(int Index, int ID)
{
    TDialogItem* item = GetActions(Index);
    if (!item) return;
    // Accepts -1 for no sound or an existing table index. Anything else leaves the record as it
    // was, and without a scene -1 alone is accepted.
    if (ID == -1 || (FParent && ID >= 0 && ID < FParent->SoundCount())) item->SoundID = int16_t(ID);
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjDialog::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Interval", QString::number(FInterval));
    // Written in list order, which is the playing order, because reading appends.
    for (const auto& item : FActions) AddPropLine(out, "Record", item->ToString());
    return out;
}

void TXQObjDialog::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Interval") {
        FInterval = int16_t(PropTextToInt(Value, 0));
    } else if (Key == u"Record") {
        // Adds to the records already there rather than replacing them. The offset fits the ids to
        // the sound table of the scene being filled.
        if (auto item = RecordFromLines(RecordLines(Value), FParent ? FParent->OffsetSoundID() : 0))
            FActions.push_back(std::move(item));
    } else {
        TXQObjBase::SetPropText(Key, Value);
    }
}

void TXQObjDialog::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnInterval: SetInterval(int16_t(RoundInt(IValue))); break;
    // Stored unchecked: with an index outside the list the item reads give an empty text, -1 or 0,
    // and the writes do nothing.
    case pnItemIndex: FSelIndex = RoundInt(IValue); break;
    // The count cannot be written; the empty case keeps the write from reaching the base class.
    case pnCount: break;
    case pnText: SetItemText(FSelIndex, SValue); break;
    case pnItemData: SetItemData(FSelIndex, RoundInt(IValue)); break;
    case pnItemTag:
        if (TDialogItem* item = GetActions(FSelIndex)) item->Tag = RoundInt(IValue);
        break;
    case pnPausing: FPausing = RoundInt(IValue) != 0; break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjDialog::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnInterval: Value = FInterval; break;
    case pnItemIndex: Value = FSelIndex; break;
    case pnCount: Value = ActionCount(); break;
    case pnText: SValue = GetItemText(FSelIndex); return vkString;
    case pnItemData: Value = GetItemData(FSelIndex); break;
    case pnItemTag: {
        const TDialogItem* item = GetActions(FSelIndex);
        Value = item ? item->Tag : 0;
        break;
    }
    case pnPausing: Value = FPausing ? 1 : 0; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    // Shared by the number cases, so no old text is left beside the number.
    SValue.clear();
    return vkNumber;
}

void TXQObjDialog::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (const int id : {pnInterval, pnItemIndex, pnCount, pnText, pnItemData, pnItemTag, pnPausing})
        AddPropertyToList(List, id);
}

void RegisterDialogObject()
{
    RegisterSceneObjectKind(TXQObjDialog::DialogStyle, SceneObjectKindOf<TXQObjDialog>("TXQObjDialog", false));
}

} // namespace pimoli
