// The exercise holder: a scene object that builds exercise objects from compressed exercise
// records, shows one at a time, forwards the exercise commands and turns their events into macros.
#pragma once

#include "core/GeneralTypes.h"
#include "exercises/models/WaveItems.h"
#include "scene/ObjBase.h"
#include "scene/SceneKinds.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QImage;

namespace pimoli {

class TDocumentView;
class TXQObjDocument;
class TExerQuestionItem;
class TXQObjExercise;
class TXQObjODF;
class TXQObjScrollbar;
struct TCharFormatHelper;

// An exercise record after inflating (little-endian, packed):
//   offset  size      field
//   0       21        not read
//   21      1         kind: 1 filling, 2 multiple choice, 3 checker, 4 arranger, 5 connector,
//                     6 multi-checker, 7 complex page, 8 picture tracker, 9 question set,
//                     10 picture matcher
//   22      4         option word (meaning per kind)
//   26      4         data length
//   30      4         request length (0: none)
//   34      1         request kind (0: a document to show)
//   35      1         template flag
//   36      data      kinds 1 .. 6: UTF-16 text ended by NUL or the data's end; 7 .. 10: a buffer
//   36+data request   the request document in the document model's memory form
inline constexpr int ExerRecordHeaderSize = 36;
inline constexpr uint8_t ExerKindCount = 10;

struct TExerRecordHeader {
    uint8_t Kind = 0;
    uint32_t Option = 0;
    uint32_t DataLength = 0;
    uint32_t RequestLength = 0;
    uint8_t RequestKind = 0;
    bool RequestTemplate = false;
};
// False when the block is shorter than the header or its lengths run past its end.
bool ReadExerRecordHeader(const QByteArray& Block, TExerRecordHeader& Header);
// The uncompressed record of those parts (the 21 leading bytes zero).
QByteArray MakeExerRecord(uint8_t Kind, uint32_t Option, const QByteArray& Data,
                          const QByteArray& Request = {}, uint8_t RequestKind = 0, bool Template = false);
// Kind data of an authoring text: UTF-16LE without a terminator.
QByteArray ExerRecordText(const QString& Text);

struct TRequestItemInfo {
    uint32_t riRequestSize = 0;
    uint8_t riRequestType = 0;
    bool riRequestTemplate = false;
    QByteArray riData; // the item's own copy; empty when none
};

class TXQObjExerHolder;

class TXQExerciseItem : public TObject {
public:
    TXQExerciseItem(const TXQObjBase* AHolder, TXQObjExercise* AExercise);
    // The exercise while its holder's scene holds it; none once the scene has freed it.
    TXQObjExercise* Exercise() const;
    uint16_t Style = 0;
    TRequestItemInfo Request;
    QString HelpText;

    bool Visible() const;
    void SetVisible(bool Value);
    void AddRequest(const uint8_t* AData, uint32_t ADataSize, uint8_t RequestType, bool UseTemplate);

private:
    const TXQObjBase* FHolder;           // owns this item
    TXQObjRef<TXQObjExercise> FExercise; // owned by the scene
};

// Property text after the base lines (read stores only; links are made at BeforePlay):
//   Multiple, Document, UseTemplate, Template, AutoArrange, MinHeight (40), MaxHeight (300),
//   Scrollbar, Fontname, Size (10), Bold, Italic, FontColor, UseDibFont, Angle (0), Skew,
//   Orient (0), SkewDis (0), NormalColor, AnswerColor, WrongColor, DotColor, LabelColor,
//   TitleColor, ExplainColor, HighColor, LineColor, AutoShuffle, Spacing (80), HFont,
//   HFontsize (12), HFontBold, HeaderColor, HTextColor, ODF, ODFField, RecNo (0), HelpText, MergeReq
// (in brackets: what a value that is no number reads as). No class data follows the base record.
class TXQObjExerHolder : public TXQObjBase, public IXQHolderKind {
public:
    static constexpr uint8_t HolderStyle = 56;

    TXQObjExerHolder();
    ~TXQObjExerHolder() override;
    std::unique_ptr<TXQObjBase> NewInstance() const override { return std::make_unique<TXQObjExerHolder>(); }

    // ---- overrides ----
    void CopyFrom(const TXQObjBase* AObj) override;
    void SizeChanged() override;
    void SetVisible(bool Value) override;
    void BeforePlay() override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext*) override {}
    void SetNullImage() override {}
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void BeforeFree() override;
    void ClearMacros() override;
    uint16_t GetCustomMacroCount() const override { return 5; }
    TMacroList* GetCustomMacroIndex(int idx) const override;
    QString GetCustomMacroName(int idx) const override;
    QString GetCustomMacroPrototype(int idx) const override;
    bool SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro) override;

    // ---- IXQHolderKind ----
    void Clear() override;
    TObject* AddExerciseFromID(int DataID, const QString& AHelpText) override;

    // ---- exercises ----
    // Builds from one compressed record; takes the block and leaves it empty.
    TXQExerciseItem* AddExerciseEx(QByteArray& AData, const QString& AHelpText);
    // Builds one exercise of kind AStyle from uncompressed kind data; takes reqBm.
    TXQExerciseItem* AddExercise(uint8_t AStyle, const QByteArray& AData, uint32_t AOption,
                                 std::unique_ptr<QImage> reqBm);
    void PrepareExercise(TXQObjExercise* Obj);
    std::unique_ptr<QImage> RenderRequest(const QByteArray& Data, uint8_t RequestKind, bool Template);
    void ShowExerise(int Index);
    bool LoadRecord(int N);

    bool IsEmpty() const { return FExers.empty(); }
    int Count() const { return int(FExers.size()); }
    TXQExerciseItem* Item(int Index) const;
    TXQExerciseItem* CurrentExer() const { return FCurrentExer; }
    int CurrentExerIndex() const { return FCurrentExerIndex; }

    float Done();
    float DoneAll();
    void Answer();
    void AnswerAll();
    void HintMe();
    void Redo();
    void RedoAll();
    bool ButtonsNeeded() const;
    bool CanHint() const;
    bool CanDone() const;
    bool CanAnswer() const;
    bool Doing() const;
    QString GetHelpText() const;
    std::unique_ptr<TSentenceList> GetSentences() const;
    QString SelText() const;
    void SetSelText(const QString& st);
    void SetEnableTracking(bool Value);
    void SetSoundPos(double APos);
    void RunStatusCommand(const QString& Command);

    // ---- settings ----
    bool Multiple() const { return FMultiple; }
    void SetMultiple(bool Value) { FMultiple = Value; }
    bool MergeRequest() const { return FMergeRequest; }
    void SetMergeRequest(bool Value) { FMergeRequest = Value; }
    float Mark() const { return FMark; }
    float MaxMark() const { return FMaxMark; }
    float ResultMark() const { return FResultMark; }
    int Recno() const { return FRecno; }
    float Angle() const { return FAngle; }
    void SetAngle(float Value) { FAngle = Value; }
    void SetSkew(bool Value) { FSkew = Value; }
    void SetSkewOrientation(uint8_t Value) { FSkewOrient = Value; }
    float SkewDistance() const { return FSkewDistance; }
    void SetSkewDistance(float Value);
    int MinDocHeight() const { return FMinHeight; }
    void SetMinDocHeight(int Value);
    int MaxDocHeight() const { return FMaxHeight; }
    void SetMaxDocHeight(int Value);
    float ScalePara() const { return FScalePara; }
    void SetScalePara(float Value) { FScalePara = Value < 1 ? 1 : Value; }
    const QString& ScrollbarName() const { return FScrollbarName; }
    void SetScrollbarName(const QString& Value);
    const QString& RequestDocName() const { return FReqDocName; }
    void SetRequestDocName(const QString& Value);
    const QString& ODFName() const { return FODFName; }
    void SetODFName(const QString& Value);
    const QString& Fieldname() const { return FFieldname; }
    void SetFieldname(const QString& Value) { FFieldname = Value; }
    const QString& Helpname() const { return FHelpname; }
    void SetHelpname(const QString& Value) { FHelpname = Value; }
    int Spacing() const { return FSpace; }
    void SetSpacing(int Value) { FSpace = Value; }
    void SetFontName(const QString& Value) { FFontname = Value; }
    void SetFontSize(int Value) { FFontSize = Value; }
    void SetTextColor(TColor Value) { FTextColor = Value; }
    void SetLineColor(TColor Value) { FLineColor = Value; }
    TColor LineColor() const { return FLineColor; }
    void SetHighlightColor(TColor Value) { FHighlightColor = Value; }
    TColor HighlightColor() const { return FHighlightColor; }
    void SetAutoShuffle(bool Value) { FAutoShuffle = Value; }
    bool AutoShuffle() const { return FAutoShuffle; }
    TXQObjScrollbar* Scrollbar() const;
    TXQObjODF* ODF() const;
    TDocumentView* RenderView() const { return FDoc.get(); }

private:
    using TBuilder = TXQObjExercise* (TXQObjExerHolder::*)(const QByteArray& AData, uint32_t AOption,
                                                           std::unique_ptr<QImage>& reqBm);
    static const TBuilder Builders[ExerKindCount + 1];
    TXQObjExercise* BuildFilling(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildChoice(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildChecker(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildArranger(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildConnector(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildMultiChecker(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildComplex(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildTracker(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildQuestioner(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);
    TXQObjExercise* BuildPicMatcher(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm);

    TXQObjExercise* LiveExercise(const TXQExerciseItem* Item) const; // none once the scene freed it
    TXQObjExercise* Shown() const { return LiveExercise(FCurrentExer); }
    bool InPlayedScene() const;
    TXQObjBase* LinkByName(const QString& AName, uint8_t AStyle) const;
    void LinkObjects();
    void DropExercises();
    void ExerciseChanged();
    void ExerciseHottrack(const QString& ID);
    TXQObjDocument* RequestDocument() const;
    void ShowRequest(const QByteArray& Data);
    void ArrangeRequest();
    void ExerciseButtonClick(const QString& AText);
    void ExerciseButtonAttached();
    void ExerciseQuestionClick(TExerQuestionItem* AQues);
    void CreateFont(TCharFormatHelper& AFormat);
    QString RecordHelpText(int N) const;

    bool FNeedLoading = false;
    float FAngle = 0;
    bool FSkew = false;
    uint8_t FSkewOrient = 0;
    float FSkewDistance = 0;
    std::vector<std::unique_ptr<TXQExerciseItem>> FExers;
    TXQExerciseItem* FCurrentExer = nullptr;
    uint32_t FExersLoaded = 0; // counts the times the exercises were dropped
    int FCurrentExerIndex = -1;
    bool FMultiple = false;
    float FMark = 0;
    float FMaxMark = 4.0f;
    float FResultMark = 0;
    bool FAutoShuffle = true;
    bool FMergeRequest = false;
    bool FUseTemplate = false;
    QString FTemplate;
    QString FReqDocName;
    TXQObjRef<TXQObjBase> FReqDoc;
    std::unique_ptr<TDocumentView> FDoc;
    bool FAutoArrange = false;
    int FMinHeight = 40;
    int FMaxHeight = 300;
    float FScalePara = 1.0f;
    bool FUseDibFont = false;
    QString FFontname = QStringLiteral("Arial");
    int FFontSize = 12;
    bool FFontBold = false;
    bool FFontItalic = false;
    TColor FTextColor = 0;
    QString FScrollbarName;
    TXQObjRef<TXQObjScrollbar> FScrollbar;
    TColor FNormalColor = 0x945000;
    TColor FAnswerColor = 0x8000A6;
    TColor FWrongColor = 0x0000D0;
    TColor FLineColor = 0xFFCA24;
    TColor FHighlightColor = 0xF2D6B4;
    QString FHeaderFontName = QStringLiteral("Arial");
    float FHeaderFontSize = 14.0f;
    bool FHeaderFontBold = true;
    TColor FHeaderColor = 0xC0C0C0;
    TColor FHeaderTextColor = 0xFFFFFF;
    TColor FNumberColor = 0x963C00;
    TColor FRedColor = 0x162292;
    TColor FBlueColor = 0x9C5E22;
    TColor FDotColor = 0xBE8634;
    int FSpace = 80;
    bool FEnalbeTracking = true;
    std::unique_ptr<TSentenceList> FSentences;
    const TWaveSentence* FCurrSent = nullptr;
    QString FODFName;
    TXQObjRef<TXQObjODF> FODF;
    QString FFieldname;
    QString FHelpname;
    int FRecno = 0;
    std::unique_ptr<TMacroList> macroChanged, macroButtonClick, macroButtonAttached, macroOnQuesClick,
        macroCreateFont;
};

void RegisterHolderObject();

} // namespace pimoli
