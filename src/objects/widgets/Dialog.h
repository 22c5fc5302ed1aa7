// The dialog object (module Talvo.Dialog, scene type 35): an invisible object that plays a spoken
// dialogue, a list of records each naming a sound-table entry with a macro run before its sound
// and one run after it, waiting Interval logic steps between records and running OnEnd after the
// last.
#pragma once

#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

// One record of a dialogue.
class TDialogItem {
public:
    int16_t SoundID = -1;   // sound-table index; negative: no sound
    int Tag = 0;            // for scripts; neither stored nor copied
    QString OnPlay;
    QString OnFinish;
    std::unique_ptr<TMacroList> macroPlay, macroFinish; // none until prepared

    // The record form (id, TAB, OnPlay, TAB, OnFinish); none unless it has at least two lines.
    static std::unique_ptr<TDialogItem> CreateFromText(const QString& st);
    void Prepare(TXQScene* AParent, TXQObjBase* AObj);
    void ExecutePlay(TXQObjBase* AObj);
    void ExecuteFinish(TXQObjBase* AObj);
    QString ToString() const;
};

// Property text, after the base lines:
//   key       value                                          read
//   Interval  decimal                                        0 when not a number; not clamped
//   Record    one line per record: sound id, TAB, OnPlay,    adds a record (id 0 when not a
//             TAB, OnFinish, the macros' line breaks as ESC  number; a scene being imported
//                                                            shifts non-negative ids)
// Nothing is appended after the base record. A read dialog is inactive.
class TXQObjDialog : public TXQObjBase, public IXQDialogKind {
public:
    static constexpr uint8_t DialogStyle = 35;

    TXQObjDialog(); // Create: no records, Interval 10, inactive
    ~TXQObjDialog() override;

    int ActionCount() const { return int(FActions.size()); }
    TDialogItem* GetActions(int Index) const;
    TDialogItem* AddAction(int ASoundID, const QString& AOnPlay, const QString& AOnFinish);
    int16_t Interval() const { return FInterval; }
    void SetInterval(int Value); // a negative value becomes 0
    int CurrentItem() const { return FCurrentItem; }
    bool IsSpeaking() const { return Speaking; }
    int CountDown() const { return CountTime; }
    bool Pausing() const { return FPausing; }
    void SetPausing(bool Value) { FPausing = Value; }
    int SelIndex() const { return FSelIndex; }

    // Records AFrom to ATo (clamped into the list); the first starts at the next logic step.
    void Play(int AFrom, int ATo) override;
    void SoundRemoved(int Idx) override;
    QString GetItemText(int Index) const override;
    int GetItemData(int Index) const override;
    void SetItemText(int Index, const QString& Value);
    void SetItemData(int Index, int ID);

    // ---- overrides ----
    void SetActive(bool Value) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void SoundEnded(int SoundID) override;
    std::unique_ptr<TXQObjBase> NewInstance() const override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* /*ADib*/) override {}
    void BeforePlay() override;
    bool MouseMove(float, float) override { return false; }
    bool MouseDown(float, float) override { return false; }
    bool MouseUp(float, float, TMouseGestureInfo*) override { return false; }

private:
    bool ValidIndex(int Index) const { return Index >= 0 && Index < ActionCount(); }
    bool Designing() const;
    void NextItem();
    bool StartItem(int Index);   // true when the next record is due at once
    void ItemFinished();
    bool SoundOnItsWay(int Index) const;

    std::vector<std::unique_ptr<TDialogItem>> FActions;
    int FCurrentItem = -1;
    bool Speaking = false;
    int16_t FInterval = 10;
    int CountTime = 0;
    int FFrom = 0;
    int FTo = 0;
    bool FPausing = false;
    int FSelIndex = -1;
};

void RegisterDialogObject();

} // namespace pimoli
