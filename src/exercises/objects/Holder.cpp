// The exercise holder scene object and its exercise records.
#include "exercises/objects/Holder.h"

#include "core/Stream.h"
#include "core/WorkLimits.h"
#include "database/ODFComps.h"
#include "database/ODFField.h"
#include "database/ODFFile.h"
#include "document/scene/Document.h"
#include "document/view/DocView.h"
#include "document/view/FEMain.h"
#include "exercises/models/ExerArranger.h"
#include "exercises/models/ExerChecker.h"
#include "exercises/models/ExerMatcher.h"
#include "exercises/models/ExerMultiChecks.h"
#include "exercises/models/ExerQAs.h"
#include "exercises/models/Tracker.h"
#include "exercises/objects/ArrangerObj.h"
#include "exercises/objects/CheckerObj.h"
#include "exercises/objects/ConnectorObj.h"
#include "exercises/objects/ExerComplexObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "exercises/objects/FillingObj.h"
#include "exercises/objects/MultiCheckerObj.h"
#include "exercises/objects/PicMatcherObj.h"
#include "exercises/objects/Questioner.h"
#include "exercises/objects/TrackerObj.h"
#include "objects/widgets/ODFObj.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"
#include "scripting/Variables.h"

#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace pimoli {

namespace {
// Property numbers for SetValue, GetValue and GetPropsToList. The selection, tracking, item index,
// question and answer numbers are also passed on unchanged to the shown exercise, so they must
// stay equal to the numbers the exercise objects use.
enum : uint16_t {
    pnFontName = 92, pnBold = 93, pnItalic = 94, pnSize = 96, pnUseDibFont = 98, pnPosition = 102, pnAngle = 125,
    pnFontColor = 137, pnRecno = 150, pnItemIndex = 165, pnCount = 169, pnSelData = 202, pnEnableTracking = 211,
    pnOrientation = 213, pnScrollbar = 240, pnHighlightColor = 242, pnLineColor = 263, pnUseTemplate = 269,
    pnTemplateFile = 270, pnSkew = 271, pnSkewDistance = 272, pnODF = 273, pnFieldname = 274,
    pnNormalColor = 280, pnAnswerColor = 281, pnWrongColor = 282, pnDotColor = 285, pnAutoShuffle = 287,
    pnLabelColor = 289, pnTitleColor = 290, pnExplainColor = 291, pnSpacing = 297, pnHeaderFontname = 299,
    pnHeaderFontSize = 300, pnHeaderFontBold = 301, pnHeaderColor = 302, pnHeaderTextColor = 303,
    pnDocument = 310, pnMultiple = 311, pnStatus = 312, pnIndex = 313, pnResultMark = 314,
    pnButtonsNeeded = 315, pnCanAnswer = 316, pnCanHint = 317, pnCanDone = 318, pnDoing = 319,
    pnHelpText = 320, pnSoundPos = 321, pnAutoArrange = 322, pnMinDocHeight = 323, pnMaxDocHeight = 324,
    pnAnswer = 325, pnQuestion = 326, pnHelpTextField = 328, pnAddExercises = 329, pnIsEmpty = 330,
    pnMergeRequest = 405, pnScaleParagraph = 406,
};

constexpr uint8_t EventHottrack = 15;
// Styles that LinkByName demands of a named object. A name that belongs to an object of another
// style gives no link.
constexpr uint8_t ScrollbarType = 33, DocumentType = 46, DatabaseType = 38;
// Record kinds, which are also positions in the Builders table: 8 is built by BuildTracker and 9
// by BuildQuestioner.
constexpr uint8_t KindTracker = 8, KindQuestions = 9;

// Slot n of the custom macros, counted from 1, has its name at n - 1. The order must match the
// cases in GetCustomMacroIndex and SetCustomMacro.
const char* const MacroNames[5] = {"OnChanged", "OnButonClicked", "OnButtonAttached", "OnQuestion", "OnCreateFont"};
// The names in brackets are the variables that the event methods below put in the macro's list, so
// a renamed variable has to change in both places.
const char* const MacroPrototypes[5] = {"OnChanged", "OnButtonClicked ($Text)", "OnButtonAttached",
                                        "OnQuestion($Index, $Question, $CurAnswer, $QuesSoundID, $Picture)",
                                        "OnCreateFont($Name, $Size, $Color)"};

// Kinds 7, 9 and 10 are those made by BuildComplex, BuildQuestioner and BuildPicMatcher.
bool IsComplexFamily(uint16_t Kind) { return Kind == 7 || Kind == 9 || Kind == 10; }
// These kinds also take the selection and tracking properties; SelText, SetSelText and
// SetEnableTracking pass nothing to the others.
bool TakesSelection(uint16_t Kind) { return IsComplexFamily(Kind) || Kind == KindTracker; }

// Copies the bytes because the header's numbers sit at offsets 22, 26 and 30, none a multiple of
// 4, where a direct 32-bit read could be misaligned. The caller must have checked that four bytes
// are there.
uint32_t ReadU32(const char* P)
{
    uint32_t v;
    std::memcpy(&v, P, 4);
    return qFromLittleEndian(v);
}

// Kinds 1 .. 6 carry UTF-16 text up to a NUL character or the end of the data.
QString RecordText(const QByteArray& AData)
{
    // An odd last byte is ignored: 7 bytes give 3 characters.
    const qsizetype units = AData.size() / 2;
    QString s(units, Qt::Uninitialized);
    qsizetype n = 0;
    for (; n < units; ++n) {
        // Low byte first, so 41 00 becomes 0041, the letter A. The casts to uint8_t matter where
        // char is signed: a byte of E9 would otherwise spread its sign into the high half.
        const auto lo = uint8_t(AData[2 * n]), hi = uint8_t(AData[2 * n + 1]);
        const char16_t c = char16_t(lo | (hi << 8));
        if (c == 0) break;
        s[n] = QChar(c);
    }
    // The string was created without being filled, so everything from the NUL on must be cut off.
    // With no NUL, n equals units and the whole text stays.
    s.truncate(n);
    return s;
}

// The packed record inflated no further than the lengths in its header need; empty when it would
// inflate past that or fails.
QByteArray InflateExerRecord(const QByteArray& Packed)
{
    // First pass: inflates just the fixed header, which tells how long the rest ought to be.
    const QByteArray head = ZInflatePrefix(Packed.constData(), Packed.size(), ExerRecordHeaderSize);
    if (head.size() < ExerRecordHeaderSize) return {};
    // Offsets 26 and 30 are the data and request lengths, as in ReadExerRecordHeader. Data of 1000
    // bytes and a request of 500 need the header size plus 1500. The sum is made in 64 bits, since
    // two 32-bit lengths can exceed 32 bits together.
    const uint64_t need = uint64_t(ExerRecordHeaderSize) + ReadU32(head.constData() + 26) + ReadU32(head.constData() + 30);
    // A little slack is allowed over the stated lengths, but MaxPackedRecordSize stays the ceiling
    // however large the header's numbers are.
    const uint64_t limit = std::min<uint64_t>(need + uint64_t(ExerRecordSlack), uint64_t(MaxPackedRecordSize));
    return ZDecompressWithin(Packed.constData(), Packed.size(), qsizetype(limit));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Records

bool ReadExerRecordHeader(const QByteArray& Block, TExerRecordHeader& Header)
{
    // A block shorter than the header leaves Header untouched. If the final length test fails
    // instead, the fields have been filled but must not be used.
    if (Block.size() < ExerRecordHeaderSize) return false;
    const char* p = Block.constData();
    Header.Kind = uint8_t(p[21]);
    Header.Option = ReadU32(p + 22);
    Header.DataLength = ReadU32(p + 26);
    Header.RequestLength = ReadU32(p + 30);
    Header.RequestKind = uint8_t(p[34]);
    Header.RequestTemplate = p[35] != 0;
    // In 64 bits, so that two large lengths cannot wrap round to a small sum.
    const uint64_t need = uint64_t(ExerRecordHeaderSize) + Header.DataLength + Header.RequestLength;
    // Bytes left over after the request are accepted. Callers rely on this test when they take the
    // data and the request out of the block by their lengths.
    return need <= uint64_t(Block.size());
}

// The reverse of ReadExerRecordHeader, with the same offsets; bytes 0 to 20 stay zero. The result
// is the plain record, while AddExerciseEx expects it packed.
QByteArray MakeExerRecord(uint8_t Kind, uint32_t Option, const QByteArray& Data, const QByteArray& Request,
                          uint8_t RequestKind, bool Template)
{
    QByteArray out(ExerRecordHeaderSize, '\0');
    auto put = [&out](int At, uint32_t V) {
        // Converted to little endian first, so the record has the same bytes on every host.
        V = qToLittleEndian(V);
        std::memcpy(out.data() + At, &V, 4);
    };
    out[21] = char(Kind);
    put(22, Option);
    put(26, uint32_t(Data.size()));
    put(30, uint32_t(Request.size()));
    out[34] = char(RequestKind);
    out[35] = char(Template ? 1 : 0);
    return out + Data + Request;
}

// The reverse of RecordText: two bytes a character, low byte first. No NUL is added, since the
// reader also stops at the end of the data; a NUL inside the text would end it early when read
// back.
QByteArray ExerRecordText(const QString& Text)
{
    QByteArray out;
    out.reserve(Text.size() * 2);
    for (QChar c : Text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Items

TXQExerciseItem::TXQExerciseItem(const TXQObjBase* AHolder, TXQObjExercise* AExercise)
    : FHolder(AHolder), FExercise(AExercise)
{
}

// The stored pointer is resolved through the holder at each use, since the scene owns the exercise
// and may have freed it. Callers must be ready for null.
TXQObjExercise* TXQExerciseItem::Exercise() const { return FHolder->Resolve(FExercise); }

bool TXQExerciseItem::Visible() const
{
    const TXQObjExercise* ex = Exercise();
    return ex && ex->Visible();
}

void TXQExerciseItem::SetVisible(bool Value)
{
    if (TXQObjExercise* ex = Exercise()) ex->SetVisible(Value);
}

// The bytes are copied, so AData need only live for the call; AddExerciseEx passes a pointer into
// its own local block.
void TXQExerciseItem::AddRequest(const uint8_t* AData, uint32_t ADataSize, uint8_t RequestType, bool UseTemplate)
{
    Request.riRequestSize = ADataSize;
    Request.riRequestType = RequestType;
    Request.riRequestTemplate = UseTemplate;
    // The size above is stored even when no bytes were given, which is why ShowExerise tests both
    // the size and the data.
    Request.riData = AData && ADataSize ? QByteArray(reinterpret_cast<const char*>(AData), ADataSize) : QByteArray();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

TXQObjExerHolder::TXQObjExerHolder()
{
    FID = -1;
    FDib = nullptr;
    FStyle = HolderStyle;
    macroUserName = QStringLiteral("OnHotrack");
}

// The scene frees the exercise objects; by now they may be gone, so they are only let go.
TXQObjExerHolder::~TXQObjExerHolder() = default;

// The exercises are deleted here, while FParent can still be reached, because the destructor does
// not delete them. The base's part comes last.
void TXQObjExerHolder::BeforeFree()
{
    Clear();
    FSentences.reset();
    FDoc.reset();
    TXQObjBase::BeforeFree();
}

// Copies the settings and starts the running state afresh. The source's exercises, links, marks
// and sentences are not taken over: links are found again by name, and exercises come from loading
// records. A source that is not a holder gives only what the base copies.
void TXQObjExerHolder::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = HolderStyle;
    FDib = nullptr;
    const auto* s = dynamic_cast<const TXQObjExerHolder*>(AObj);
    if (!s) return;
    FAngle = s->FAngle;
    FSkew = s->FSkew;
    FSkewOrient = s->FSkewOrient;
    FSkewDistance = s->FSkewDistance;
    FMultiple = s->FMultiple;
    FUseDibFont = s->FUseDibFont;
    FFontname = s->FFontname;
    FFontSize = s->FFontSize;
    FFontBold = s->FFontBold;
    FFontItalic = s->FFontItalic;
    FTextColor = s->FTextColor;
    FHeaderFontName = s->FHeaderFontName;
    FHeaderFontSize = s->FHeaderFontSize;
    FHeaderFontBold = s->FHeaderFontBold;
    FHeaderColor = s->FHeaderColor;
    FHeaderTextColor = s->FHeaderTextColor;
    FMergeRequest = s->FMergeRequest;
    FUseTemplate = s->FUseTemplate;
    FTemplate = s->FTemplate;
    FReqDocName = s->FReqDocName;
    FAutoArrange = s->FAutoArrange;
    FMinHeight = s->FMinHeight;
    FMaxHeight = s->FMaxHeight;
    FScalePara = s->FScalePara;
    FScrollbarName = s->FScrollbarName;
    FNormalColor = s->FNormalColor;
    FAnswerColor = s->FAnswerColor;
    FWrongColor = s->FWrongColor;
    FLineColor = s->FLineColor;
    FHighlightColor = s->FHighlightColor;
    FNumberColor = s->FNumberColor;
    FRedColor = s->FRedColor;
    FBlueColor = s->FBlueColor;
    FDotColor = s->FDotColor;
    FSpace = s->FSpace;
    FMaxMark = s->FMaxMark;
    FAutoShuffle = s->FAutoShuffle;
    FEnalbeTracking = s->FEnalbeTracking;
    FODFName = s->FODFName;
    FFieldname = s->FFieldname;
    FHelpname = s->FHelpname;
    FExers.clear();
    FCurrentExer = nullptr;
    FCurrentExerIndex = -1;
    FMark = FResultMark = 0;
    FRecno = 0;
    FScrollbar = nullptr;
    FReqDoc = nullptr;
    FODF = nullptr;
    FSentences.reset();
    FCurrSent = nullptr;
    FDoc.reset();
    // In a scene that already plays, the links are looked up at once from the copied names;
    // otherwise BeforePlay does it.
    if (FParent && FParent->Playing()) LinkObjects();
}

// ---------------------------------------------------------------------------------------------
// Object base

void TXQObjExerHolder::SizeChanged()
{
    TXQObjBase::SizeChanged();
    if (TXQObjExercise* ex = Shown()) ex->SetSize(FWidth, FHeight);
}

// The exercises are the holder's children, which the base shows and hides with it; only the
// shown one may come back, or every exercise would show at once, one over the other.
void TXQObjExerHolder::SetVisible(bool Value)
{
    // The base goes first because it shows or hides all the children alike; the loop then hides
    // those that are not current.
    TXQObjBase::SetVisible(Value);
    // Hiding an exercise runs its scroll bar's macros, which may load other exercises: by index,
    // the list as it is now (see core/ScriptPin.h).
    for (size_t i = 0; i < FExers.size(); ++i) {
        const TXQExerciseItem* item = FExers[i].get();
        if (TXQObjExercise* ex = LiveExercise(item); ex && item != FCurrentExer) ex->SetVisible(false);
    }
    // Shown() is asked only after the loop, because a macro run there may have changed which
    // exercise is current.
    if (TXQObjExercise* ex = Shown()) ex->SetVisible(Visible());
}

void TXQObjExerHolder::BeforePlay()
{
    TXQObjBase::BeforePlay();
    // A record number set before play therefore does not start a load by itself; Action loads only
    // after a change made once play has begun.
    FNeedLoading = false;
    LinkObjects();
}

// Carries out the load that setting the record number asked for. Because it waits until here, a
// script may set the record number, field and database in any order, and of several numbers set in
// a row just the last is loaded.
void TXQObjExerHolder::Action(TXQDibContext* ADib)
{
    if (FNeedLoading) {
        if (InPlayedScene() && ODF() && !FFieldname.isEmpty()) LoadRecord(FRecno);
        // Cleared even when the conditions for loading were not met, so a failed attempt is not
        // repeated at every Action.
        FNeedLoading = false;
    }
    TXQObjBase::Action(ADib);
}

// While the scene plays the exercises take the pointer, never the holder; otherwise a point hits
// the holder's box turned by its angle and sheared by its skew, as its exercises will be.
bool TXQObjExerHolder::PtInObject(float X, float Y)
{
    if (FParent && FParent->Playing()) return false;
    // The point is turned and sheared back into the holder's upright frame, where a plain
    // rectangle test is enough.
    return BoundsRect().contains(SceneToLocalRotatedSkewed(X, Y, *this, FAngle, FSkew, FSkewOrient == 1, FSkewDistance));
}

// X and Y are relative to the holder here, so its position is added before the scene-coordinate
// test. Every point of the box counts as solid.
bool TXQObjExerHolder::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

// ---------------------------------------------------------------------------------------------
// Links

bool TXQObjExerHolder::InPlayedScene() const { return FParent && !FParent->Designing; }

TXQObjExercise* TXQObjExerHolder::LiveExercise(const TXQExerciseItem* Item) const
{
    return Item ? Item->Exercise() : nullptr;
}

// Null for an empty name, in a scene under design, for an unknown name, or when the object found
// has another style. The callers keep the name anyway, so a link that fails now can be found
// later.
TXQObjBase* TXQObjExerHolder::LinkByName(const QString& AName, uint8_t AStyle) const
{
    if (AName.isEmpty() || !InPlayedScene()) return nullptr;
    TXQObjBase* obj = FParent->GetObjectName(AName);
    return obj && obj->Style() == AStyle ? obj : nullptr;
}

// Passes each stored name through its own setter, which assigns the name to itself and looks the
// object up again. BeforePlay calls this, as does CopyFrom in a playing scene.
void TXQObjExerHolder::LinkObjects()
{
    SetScrollbarName(FScrollbarName);
    SetRequestDocName(FReqDocName);
    SetODFName(FODFName);
}

TXQObjScrollbar* TXQObjExerHolder::Scrollbar() const
{
    return Resolve(FScrollbar);
}

TXQObjODF* TXQObjExerHolder::ODF() const { return Resolve(FODF); }

void TXQObjExerHolder::SetScrollbarName(const QString& Value)
{
    FScrollbarName = Value;
    if (Value.isEmpty()) return;
    auto* bar = dynamic_cast<TXQObjScrollbar*>(LinkByName(Value, ScrollbarType));
    FScrollbar = bar;
    // The bar first works for the holder itself. Once an exercise is shown, ShowExerise points the
    // bar at that exercise.
    if (bar) bar->SetRelObject(this);
}

void TXQObjExerHolder::SetRequestDocName(const QString& Value)
{
    FReqDocName = Value;
    if (Value.isEmpty()) return;
    // Kept as a plain scene object; RequestDocument casts it to the document class at each use.
    FReqDoc = LinkByName(Value, DocumentType);
}

void TXQObjExerHolder::SetODFName(const QString& Value)
{
    FODFName = Value;
    if (Value.isEmpty()) return;
    FODF = dynamic_cast<TXQObjODF*>(LinkByName(Value, DatabaseType));
}

// 120 is kept as 89 and -100 as -89.
void TXQObjExerHolder::SetSkewDistance(float Value) { FSkewDistance = std::clamp(Value, -89.0f, 89.0f); }

// The minimum is held between 0 and the present maximum: with a maximum of 300, asking for 500
// gives 300. To raise both, set the maximum first.
void TXQObjExerHolder::SetMinDocHeight(int Value) { FMinHeight = std::min(std::max(Value, 0), FMaxHeight); }

// The minimum is not adjusted when the maximum falls below it; ArrangeRequest then lets the
// minimum win.
void TXQObjExerHolder::SetMaxDocHeight(int Value) { FMaxHeight = std::max(Value, 0); }

// ---------------------------------------------------------------------------------------------
// Adding

TObject* TXQObjExerHolder::AddExerciseFromID(int DataID, const QString& AHelpText)
{
    TXQObjectManager* handles = FParent ? FParent->ObjectManager() : nullptr;
    const TXQData* data = handles ? handles->GetData(DataID) : nullptr;
    if (!data || data->Bytes().isEmpty()) return nullptr;
    // AddExerciseEx empties the array it is given, so it gets a copy and the stored data stays
    // intact for the next use.
    QByteArray copy = data->Bytes();
    return AddExerciseEx(copy, AHelpText);
}

// Turns a packed record into a shown exercise: inflate, check the header, draw or keep the
// request, build the object, show it. A record that cannot be unpacked returns null before
// anything changes, so the exercises already loaded remain. The caller's array is emptied in any
// case.
TXQExerciseItem* TXQObjExerHolder::AddExerciseEx(QByteArray& AData, const QString& AHelpText)
{
    if (AData.isEmpty()) return nullptr;
    QByteArray packed;
    // The bytes are taken from the caller so that the packed form can be released as soon as the
    // block is inflated, and both are not held while the exercise is built.
    packed.swap(AData);
    const QByteArray block = InflateExerRecord(packed);
    packed = QByteArray();
    TExerRecordHeader h;
    if (!ReadExerRecordHeader(block, h)) return nullptr;
    // The request follows directly after the data. The pointer is valid because the header check
    // proved that both lengths fit, and only for as long as block lives.
    const auto* request = reinterpret_cast<const uint8_t*>(block.constData()) + ExerRecordHeaderSize + h.DataLength;
    std::unique_ptr<QImage> picture;
    // A merged request is drawn into a picture that becomes part of the exercise. Without merging,
    // its bytes are stored with the item further down, and ShowExerise puts them in the request
    // document.
    if (FMergeRequest && h.RequestLength != 0) {
        const QByteArray copy(reinterpret_cast<const char*>(request), h.RequestLength);
        picture = RenderRequest(copy, h.RequestKind, h.RequestTemplate);
        // FDoc is still null when RenderRequest refused before creating it. The view is kept for
        // later records, but its content is not needed once drawn.
        if (FDoc) FDoc->Clear();
    }
    const QByteArray data = block.mid(ExerRecordHeaderSize, h.DataLength);
    TXQExerciseItem* item = AddExercise(h.Kind, data, h.Option, std::move(picture));
    if (item) {
        item->HelpText = AHelpText;
        if (!FMergeRequest && h.RequestLength != 0)
            item->AddRequest(request, h.RequestLength, h.RequestKind, h.RequestTemplate);
    }
    // The newest exercise is the last in the list. A holder without Multiple has just one, and
    // ShowExerise turns the index into 0.
    ShowExerise(Count() - 1);
    return item;
}

// Builds the new object before touching the old ones. Then a holder with Multiple hides the shown
// exercise and appends, while any other holder drops all it had. That second step is also taken
// when the kind is unknown and nothing was built.
TXQExerciseItem* TXQObjExerHolder::AddExercise(uint8_t AStyle, const QByteArray& AData, uint32_t AOption,
                                               std::unique_ptr<QImage> reqBm)
{
    TXQObjExercise* obj = nullptr;
    // The range test keeps a kind read from a record from indexing outside the table; slot 0 is
    // empty.
    if (AStyle >= 1 && AStyle <= ExerKindCount && Builders[AStyle]) obj = (this->*Builders[AStyle])(AData, AOption, reqBm);
    if (FMultiple) {
        if (TXQObjExercise* ex = Shown()) ex->SetVisible(false);
    } else {
        Clear();
    }
    if (!obj) return nullptr;
    // FParent needs no test here: the builders return null without a scene, and that case has
    // already left.
    FParent->InsertObjectAbove(this, obj);
    auto item = std::make_unique<TXQExerciseItem>(this, obj);
    item->Style = AStyle;
    obj->SetParentObjName(FName);
    // With Multiple the exercise starts hidden, and ShowExerise makes it visible after hiding the
    // former one. Otherwise it follows the holder at once.
    obj->SetVisible(Visible() && !FMultiple);
    FExers.push_back(std::move(item));
    // The list owns the item. Each item has its own allocation, so adding more does not move it,
    // but Clear destroys it.
    return FExers.back().get();
}

// The part common to all the builders: gives the exercise the holder's scene, place, size, font
// and skew. The values are passed on at this moment, so later changes to the holder's font or
// angle take effect with the next exercise built.
void TXQObjExerHolder::PrepareExercise(TXQObjExercise* Obj)
{
    Obj->SetParent(FParent);
    Obj->SetPosition(Fx, Fy);
    Obj->SetSize(FWidth, FHeight);
    Obj->SetUseDibFont(FUseDibFont);
    Obj->SetFontName(FFontname);
    Obj->SetFontSize(FFontSize);
    Obj->SetFontBold(FFontBold);
    Obj->SetFontItalic(FFontItalic);
    Obj->SetFontColor(FTextColor);
    Obj->SetAngle(FAngle);
    Obj->SetSkew(FSkew);
    Obj->SetSkewOrientation(FSkewOrient);
    Obj->SetSkewDistance(FSkewDistance);
    Obj->SetScrollbarName(FScrollbarName);
    // The handler keeps a bare pointer to this holder, so the exercise must not call it after the
    // holder is gone; BeforeFree drops the exercises for that reason too.
    Obj->OnChanged = [this](TObject*) { ExerciseChanged(); };
    // The exercise joins a scene that may already be playing, so its start of play is run here,
    // after the settings it may need, such as the scroll bar's name.
    Obj->BeforePlay();
}

// The builders: none without a scene to place the object in.
TXQObjExercise* TXQObjExerHolder::BuildFilling(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>&)
{
    if (!FParent) return nullptr;
    // A plain new: the object passes to the scene when AddExercise inserts it, and DropExercises
    // has the scene delete it. The other builders do the same.
    auto* obj = new TXQObjFilling;
    // The pattern of the builders: updating off, common and special settings, updating on, and the
    // content last, so that it is set into an exercise already fully configured.
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    obj->SetTextColors(FNormalColor, FAnswerColor, FWrongColor);
    // The holder's number, red and blue colours serve here as label, title and bold colours,
    // matching the property names LabelColor, TitleColor and ExplainColor.
    obj->SetLabelColor(FNumberColor);
    obj->SetTitleColor(FRedColor);
    obj->SetBoldColor(FBlueColor);
    obj->ComplexModel()->DotColor = FDotColor;
    obj->SetEnableUpdate(true);
    // Just the low 8 bits of the option word give the style: 0x102 gives style 2.
    obj->SetExerciseStyle(uint8_t(AOption));
    if (!AData.isEmpty()) obj->SetDataText(RecordText(AData));
    return obj;
}

TXQObjExercise* TXQObjExerHolder::BuildChoice(const QByteArray& AData, uint32_t, std::unique_ptr<QImage>& reqBm)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjExerQA;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    TQAExerciseModel* m = obj->QAModel();
    m->SetNumberColor(FNumberColor);
    m->SetLineColor(FLineColor);
    m->SetUseFormatText(true);
    // The picture is moved into the model. Kinds 2, 3, 5 and 6 take it this way; for the others it
    // stays with AddExercise and is freed when that returns.
    m->SetRequestBitmap(std::move(reqBm));
    obj->SetEnableUpdate(true);
    if (!AData.isEmpty()) obj->SetDataText(RecordText(AData));
    return obj;
}

TXQObjExercise* TXQObjExerHolder::BuildChecker(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjChecker;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    obj->SetUseDibFont(FUseDibFont);
    TExerciseCheckerModel* m = obj->CheckerModel();
    m->SetNumberColor(FNumberColor);
    m->SetLineColor(FLineColor);
    m->SetHighlightColor(FHighlightColor);
    // For this kind the whole option word is one number, with no flag bits.
    m->SetStatusNumber(int(AOption));
    m->SetRequestBitmap(std::move(reqBm));
    obj->SetEnableUpdate(true);
    if (!AData.isEmpty()) obj->SetDataText(RecordText(AData));
    return obj;
}

TXQObjExercise* TXQObjExerHolder::BuildArranger(const QByteArray& AData, uint32_t, std::unique_ptr<QImage>&)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjArranger;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    TExerciseArrangerModel* m = obj->ArrangerModel();
    m->SetUseSpecText(true);
    obj->SetTextColors(FNormalColor, FAnswerColor, FWrongColor);
    m->SetAutoLineHeight(true);
    // Numbers take the red colour here, where the choice, checker and multiple check builders use
    // FNumberColor.
    m->SetNumberColor(FRedColor);
    obj->SetAutoShuffle(FAutoShuffle);
    obj->SetEnableUpdate(true);
    if (!AData.isEmpty()) obj->SetDataText(RecordText(AData));
    return obj;
}

TXQObjExercise* TXQObjExerHolder::BuildConnector(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>& reqBm)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjConnector;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    TExerciseMatcherModel* m = obj->MatcherModel();
    m->SetBetweenSpace(FSpace);
    // A narrow holder overrides the Spacing setting: a width of 399 gives a gap of 45, while 400
    // keeps FSpace. PrepareExercise has already set the width tested here.
    if (obj->Width() / 4 < 100) m->SetBetweenSpace(45);
    m->SetLineColor(FLineColor);
    m->SetHighlightColor(FHighlightColor);
    m->SetAutoShuffle(FAutoShuffle);
    obj->SetOption(AOption);
    m->SetRequestBitmap(std::move(reqBm));
    obj->SetEnableUpdate(true);
    if (!AData.isEmpty()) obj->SetDataText(RecordText(AData));
    return obj;
}

TXQObjExercise* TXQObjExerHolder::BuildMultiChecker(const QByteArray& AData, uint32_t AOption,
                                                    std::unique_ptr<QImage>& reqBm)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjMultiChecker;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    TExerMultiCheckModel* m = obj->MultiCheckModel();
    m->SetNumberColor(FNumberColor);
    m->SetLineColor(FLineColor);
    m->SetHighlightColor(FHighlightColor);
    obj->SetHeaderFontName(FHeaderFontName);
    obj->SetHeaderFontSize(FHeaderFontSize);
    obj->SetHeaderFontBold(FHeaderFontBold);
    m->SetHeaderColor(FHeaderColor);
    m->SetHeaderTextColor(FHeaderTextColor);
    // The sense is reversed: option 0 gives check mode 1, and any other value gives mode 0.
    obj->SetCheckMode(AOption == 0 ? 1 : 0);
    m->SetRequestBitmap(std::move(reqBm));
    obj->SetEnableUpdate(true);
    if (!AData.isEmpty()) obj->SetDataText(RecordText(AData));
    return obj;
}

TXQObjExercise* TXQObjExerHolder::BuildComplex(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>&)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjComplex;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    obj->SetTextColors(FNormalColor, FAnswerColor, FWrongColor);
    obj->ComplexModel()->AutoShuffle = FAutoShuffle;
    obj->OnHottrack = [this](TObject*, const TComplexRect&, const QString& ID) { ExerciseHottrack(ID); };
    obj->SetEnableUpdate(true);
    TExerComplexModel* m = obj->ComplexModel();
    // The option word holds flags in its high bits and a colour in its low 24. 0x520000FF has bits
    // 25, 28 and 30 set: bold font, Options gains 2 and 8, and the colour is 0000FF. The flags are
    // added to whatever Options the model starts with.
    if (AOption & (1u << 25)) obj->SetFontBold(true);
    if (AOption & (1u << 28)) m->Options |= 2;
    if (AOption & (1u << 29)) m->Options |= 4;
    if (AOption & (1u << 30)) m->Options |= 8;
    // A colour of 0 counts as none: the model keeps its own highlight colour, and the connecting
    // lines take the holder's line colour.
    if (const TColor c = AOption & 0xFFFFFF) {
        m->HighlightColor = c;
        m->ConnectLineColor = c;
    } else {
        m->ConnectLineColor = FLineColor;
    }
    // These pages receive the raw bytes, while kinds 1 to 6 receive decoded text.
    if (!AData.isEmpty()) obj->SetDataBuffer(reinterpret_cast<const uint8_t*>(AData.constData()), size_t(AData.size()));
    return obj;
}

// Question sets and picture matchers: bit 30 of the option word gives Options 8, the low 24 bits
// when not 0 the highlight colour.
static void ApplyButtonPageOption(TXQObjComplex* Obj, uint32_t AOption)
{
    TExerComplexModel* m = Obj->ComplexModel();
    // Options is replaced as a whole here, where BuildComplex adds to it.
    m->Options = (AOption & (1u << 30)) ? 8 : 0;
    if (const TColor c = AOption & 0xFFFFFF) m->HighlightColor = c;
}

TXQObjExercise* TXQObjExerHolder::BuildQuestioner(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>&)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjQuestioner;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    // A click on a question comes back to the holder, which runs its OnQuestion macro.
    obj->SetOnQuestionClick([this](TObject*, TExerQuestionItem* AQues) { ExerciseQuestionClick(AQues); });
    obj->SetEnableUpdate(true);
    ApplyButtonPageOption(obj, AOption);
    if (!AData.isEmpty()) obj->SetDataBuffer(reinterpret_cast<const uint8_t*>(AData.constData()), size_t(AData.size()));
    return obj;
}

TXQObjExercise* TXQObjExerHolder::BuildPicMatcher(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>&)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjPicMatcher;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    // The three events are passed to the holder's own macros, so a script written for the holder
    // sees them without knowing the exercise object.
    obj->OnHottrack = [this](TObject*, const TComplexRect&, const QString& ID) { ExerciseHottrack(ID); };
    obj->OnButtonClick = [this](TObject*, const QString& AText) { ExerciseButtonClick(AText); };
    obj->OnAttached = [this](TObject*) { ExerciseButtonAttached(); };
    obj->SetShowText(false);
    obj->SetEnableUpdate(true);
    ApplyButtonPageOption(obj, AOption);
    if (!AData.isEmpty()) obj->SetDataBuffer(reinterpret_cast<const uint8_t*>(AData.constData()), size_t(AData.size()));
    return obj;
}

// The builder of each kind, by its number in the record.
const TXQObjExerHolder::TBuilder TXQObjExerHolder::Builders[ExerKindCount + 1] = {
    nullptr,
    &TXQObjExerHolder::BuildFilling,
    &TXQObjExerHolder::BuildChoice,
    &TXQObjExerHolder::BuildChecker,
    &TXQObjExerHolder::BuildArranger,
    &TXQObjExerHolder::BuildConnector,
    &TXQObjExerHolder::BuildMultiChecker,
    &TXQObjExerHolder::BuildComplex,
    &TXQObjExerHolder::BuildTracker,
    &TXQObjExerHolder::BuildQuestioner,
    &TXQObjExerHolder::BuildPicMatcher,
};

// Draws a request into a bitmap with a hidden document view. Null when the holder is narrower than
// 100, the data is empty or the request is not of kind 0; the exercise is then built without a
// picture.
std::unique_ptr<QImage> TXQObjExerHolder::RenderRequest(const QByteArray& Data, uint8_t RequestKind, bool Template)
{
    if (FWidth < 100 || Data.isEmpty() || RequestKind != 0) return nullptr;
    // The view is made at the first request and reused, so the settings inside this block are made
    // once. Those after it are repeated because they can change between records.
    if (!FDoc) {
        QWidget* viewer = FParent && FParent->Player() ? FParent->Player()->Viewer() : nullptr;
        FDoc = std::make_unique<TDocumentView>(viewer);
        FDoc->setVisible(false);
        FDoc->SetOptions({});
        FDoc->SetScaleFactor(1);
        // Lets the OnCreateFont macro change the fonts of the request text through CreateFont.
        FDoc->SetOnCreateFont([this](QObject*, TCharFormatHelper& F) { CreateFont(F); });
    }
    FDoc->SetUseDibFont(FUseDibFont);
    // The template is loaded before the data, the same order as in ShowRequest.
    if (Template && !FTemplate.isEmpty()) FDoc->LoadTemplate(ResolveTemplatePath(FParent, FTemplate));
    // The page gets the holder's width, so its lines break to fit the exercise it becomes part of.
    FDoc->setGeometry(0, 0, FWidth, 100);
    FDoc->SetData(reinterpret_cast<const uint8_t*>(Data.constData()), size_t(Data.size()));
    if (FScalePara != 1) FDoc->ScaleParagraphs(FScalePara);
    return FDoc->RenderToBitmap();
}

// ---------------------------------------------------------------------------------------------
// Showing

TXQExerciseItem* TXQObjExerHolder::Item(int Index) const
{
    // An index outside the list gives null, which LiveExercise accepts.
    return Index >= 0 && Index < Count() ? FExers[size_t(Index)].get() : nullptr;
}

// Makes one exercise current: hides the old, shows the new, points the scroll bar at it, updates
// the request document and fetches its sentences. Without Multiple every index means 0. Asking for
// the current index does nothing, so DropExercises must reset it to -1 for a newly loaded first
// exercise to appear.
void TXQObjExerHolder::ShowExerise(int Index)
{
    if (!FMultiple) Index = 0;
    if (Index == FCurrentExerIndex || Index < 0 || Index >= Count()) return;
    // Showing and hiding run the macros of the exercises' scroll bar, which may load other
    // exercises: the list is looked at again after each (see core/ScriptPin.h).
    const uint32_t loaded = FExersLoaded;
    if (TXQObjExercise* ex = Shown()) ex->SetVisible(false);
    // DropExercises raises FExersLoaded, so a changed count means that a macro replaced the list
    // and this call's index no longer applies. The Count test covers a list that has become
    // shorter.
    if (loaded != FExersLoaded || Index >= Count()) return;
    // The new exercise is made current before it becomes visible, so macros started by showing it
    // already see the right index and item.
    FCurrentExerIndex = Index;
    FCurrentExer = FExers[size_t(Index)].get();
    TXQObjExercise* ex = Shown();
    if (ex) ex->SetVisible(Visible());
    if (loaded != FExersLoaded) return;
    // Asked again, because the exercise may have gone while its macros ran, even though the list
    // was not dropped.
    ex = Shown();
    if (TXQObjScrollbar* bar = Scrollbar(); bar && ex) bar->SetRelObject(ex);
    if (!FMergeRequest && FCurrentExer) {
        const TRequestItemInfo& r = FCurrentExer->Request;
        // An exercise without a request hides the document, or the former exercise's text would
        // stay on screen. A request of a type other than 0 leaves the document as it is.
        if (r.riRequestSize == 0 || r.riData.isEmpty()) {
            if (TXQObjBase* doc = Resolve(FReqDoc)) doc->SetVisible(false);
        } else if (r.riRequestType == 0) {
            // The record's own template flag replaces the UseTemplate setting, which then reads
            // back as the last request's value.
            FUseTemplate = r.riRequestTemplate;
            ShowRequest(r.riData);
        }
    }
    // The holder owns the list used by SetSoundPos. FCurrSent points into the former list, which
    // this assignment destroys, so it is cleared with it.
    FSentences = ex ? ex->GetSentences() : nullptr;
    FCurrSent = nullptr;
}

TXQObjDocument* TXQObjExerHolder::RequestDocument() const
{
    return dynamic_cast<TXQObjDocument*>(Resolve(FReqDoc));
}

// Puts a request in the linked document and makes it visible. Empty data hides the document, and
// without a linked document nothing happens.
void TXQObjExerHolder::ShowRequest(const QByteArray& Data)
{
    TXQObjDocument* doc = RequestDocument();
    if (!doc) return;
    TDocumentView* view = doc->Document();
    if (Data.isEmpty() || !view) {
        doc->SetVisible(false);
        return;
    }
    if (FUseTemplate && !FTemplate.isEmpty()) view->LoadTemplate(ResolveTemplatePath(FParent, FTemplate));
    view->SetData(reinterpret_cast<const uint8_t*>(Data.constData()), size_t(Data.size()));
    doc->SetVisible(true);
    // Done last, since the document's height is known only once its text has been set.
    if (FAutoArrange) ArrangeRequest();
}

// The request document takes the height of its text within the limits; the holder and its shown
// exercise fill the room below it down to where the holder ended.
void TXQObjExerHolder::ArrangeRequest()
{
    TXQObjDocument* doc = RequestDocument();
    if (!doc || !doc->Document()) return;
    // The maximum is applied first and the minimum second, so the minimum wins if they cross: with
    // a minimum of 200 and a maximum of 100, a text of 150 gives 200.
    const int h = std::max(std::min(int(doc->Document()->DocumentHeight()), FMaxHeight), FMinHeight);
    // The old lower edge is taken before anything moves. Example: a document at 20 with text 180
    // high, and a holder at 100 with height 400. The edge is 500, the document becomes 190 high,
    // the holder's top moves to 210 and its height to 290.
    const float bottom = YPos() + float(Height());
    doc->SetSize(doc->Width(), h + 10);
    const float top = doc->YPos() + float(h + 10);
    SetPosition(XPos(), top);
    SetSize(Width(), RoundInt(bottom - top));
    // SizeChanged passes just the size on to the shown exercise, so its position is set here.
    if (TXQObjExercise* ex = Shown()) ex->SetPosition(ex->XPos(), top);
}

// Has the scene delete the exercise objects, then forgets the items. Those whose object is already
// gone are skipped. FParent is reached only for a live exercise, and none is built without a
// scene.
void TXQObjExerHolder::DropExercises()
{
    for (const auto& item : FExers)
        if (TXQObjExercise* ex = LiveExercise(item.get())) FParent->DeleteThis(ex);
    FExers.clear();
    // Tells a ShowExerise still running further up the call chain that its list is gone.
    ++FExersLoaded;
    FCurrentExer = nullptr;
    FCurrentExerIndex = -1;
}

// FCurrSent points into FSentences, so the two are cleared together.
void TXQObjExerHolder::Clear()
{
    DropExercises();
    FSentences.reset();
    FCurrSent = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Commands and queries

float TXQObjExerHolder::Done()
{
    TXQObjExercise* ex = Shown();
    // Kept in FMark because CanAnswer compares it with the mark needed. With no exercise shown it
    // becomes 0.
    FMark = ex ? ex->Done() : 0;
    return FMark;
}

// The plain average over the exercises that can be edited; the others count neither in the sum nor
// in the number. Marks of 100 and 50 beside one that is not editable give 75, and with none
// editable the result is 0. FMark is left alone.
float TXQObjExerHolder::DoneAll()
{
    float sum = 0;
    int n = 0;
    // The exercises' commands lay them out, which runs their scroll bar's macros; these may add or
    // drop exercises: by index, the list as it is now (see core/ScriptPin.h).
    for (size_t i = 0; i < FExers.size(); ++i)
        if (TXQObjExercise* ex = LiveExercise(FExers[i].get()); ex && ex->Editable()) {
            sum += ex->Done();
            ++n;
        }
    return n ? sum / float(n) : 0;
}

void TXQObjExerHolder::Answer()
{
    if (TXQObjExercise* ex = Shown()) ex->Answer();
}

// Goes through all the exercises without the Editable test that DoneAll makes.
void TXQObjExerHolder::AnswerAll()
{
    // By index, as in DoneAll.
    for (size_t i = 0; i < FExers.size(); ++i)
        if (TXQObjExercise* ex = LiveExercise(FExers[i].get())) ex->Answer();
}

void TXQObjExerHolder::HintMe()
{
    if (TXQObjExercise* ex = Shown()) ex->Hint();
}

void TXQObjExerHolder::Redo()
{
    if (TXQObjExercise* ex = Shown()) ex->ReDo();
}

void TXQObjExerHolder::RedoAll()
{
    // By index, as in DoneAll.
    for (size_t i = 0; i < FExers.size(); ++i)
        if (TXQObjExercise* ex = LiveExercise(FExers[i].get())) ex->ReDo();
}

bool TXQObjExerHolder::ButtonsNeeded() const
{
    const TXQObjExercise* ex = Shown();
    return ex && ex->Editable();
}

bool TXQObjExerHolder::CanHint() const
{
    const TXQObjExercise* ex = Shown();
    return ex && ex->CanHint();
}

bool TXQObjExerHolder::CanDone() const
{
    const TXQObjExercise* ex = Shown();
    if (!ex) return false;
    // FCurrentExer is read without a test, here and in the methods below, because a shown exercise
    // implies a current item.
    const uint16_t kind = FCurrentExer->Style;
    // A tracker is refused before its object is asked.
    if (kind == KindTracker || kind < 1 || kind > ExerKindCount) return false;
    return ex->CanDone();
}

// Question sets may show their answers once their state is done. For the other kinds the mark from
// the last Done must have reached FMaxMark and the answers must not be showing already. DoneAll
// does not help here, as it does not set FMark.
bool TXQObjExerHolder::CanAnswer() const
{
    const TXQObjExercise* ex = Shown();
    if (!ex) return false;
    if (FCurrentExer->Style == KindQuestions) return ex->Status() == TExerciseState::esDone;
    return FMark >= FMaxMark && ex->Status() != TExerciseState::esAnswered;
}

bool TXQObjExerHolder::Doing() const
{
    const TXQObjExercise* ex = Shown();
    return ex && ex->Doing();
}

QString TXQObjExerHolder::GetHelpText() const { return FCurrentExer ? FCurrentExer->HelpText : QString(); }

// A new list for the caller to own, separate from the one that SetSoundPos works with.
std::unique_ptr<TSentenceList> TXQObjExerHolder::GetSentences() const
{
    TXQObjExercise* ex = Shown();
    return ex ? ex->GetSentences() : nullptr;
}

// Read through the exercise's property number, so one path serves all the kinds that have a
// selection without naming their classes. For the rest the answer is empty.
QString TXQObjExerHolder::SelText() const
{
    TXQObjExercise* ex = Shown();
    if (!ex || !TakesSelection(FCurrentExer->Style)) return {};
    double v = 0;
    QString s;
    TObject* o = nullptr;
    ex->GetValue(pnSelData, v, s, o);
    return s;
}

void TXQObjExerHolder::SetSelText(const QString& st)
{
    TXQObjExercise* ex = Shown();
    if (ex && TakesSelection(FCurrentExer->Style)) ex->SetValue(pnSelData, 0, st, nullptr);
}

// The flag is stored in any case, but only the exercise shown now is told, and only if its kind
// takes it.
void TXQObjExerHolder::SetEnableTracking(bool Value)
{
    FEnalbeTracking = Value;
    TXQObjExercise* ex = Shown();
    if (ex && TakesSelection(FCurrentExer->Style)) ex->SetValue(pnEnableTracking, Value ? 1 : 0, QString(), nullptr);
}

// Selects the sentence heard at a sound position, using the list fetched by ShowExerise; without
// that list nothing happens. A negative position ends the following and clears the selection.
void TXQObjExerHolder::SetSoundPos(double APos)
{
    if (!FSentences) return;
    if (APos < 0) {
        FCurrSent = nullptr;
        SetSelText(QString());
        return;
    }
    // The fraction is cut off before rounding, so 1250.9 looks up 1250 and a sentence is not
    // chosen before its time.
    const TWaveSentence* s = FSentences->ItemInTime(RoundBounded<uint32_t>(std::trunc(APos)));
    // Between sentences the last one stays selected. Within one sentence repeated calls do
    // nothing, which spares the exercise a new selection at each position report.
    if (!s || s == FCurrSent) return;
    FCurrSent = s;
    SetSelText(s->Content);
}

// A script writes a command to the status property and reads the mark from the result property.
// Blanks around the word and its case do not matter, so " doneall " works. Only Done and DoneAll
// change FResultMark; an unknown word is ignored.
void TXQObjExerHolder::RunStatusCommand(const QString& Command)
{
    const QString c = Command.trimmed();
    auto is = [&c](const char* Name) { return c.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
    if (is("Done"))
        FResultMark = Done();
    else if (is("DoneAll"))
        FResultMark = DoneAll();
    else if (is("Answer"))
        Answer();
    else if (is("AnswerAll"))
        AnswerAll();
    else if (is("Hint"))
        HintMe();
    else if (is("Redo"))
        Redo();
    else if (is("RedoAll"))
        RedoAll();
}

// ---------------------------------------------------------------------------------------------
// Database records

QString TXQObjExerHolder::RecordHelpText(int N) const
{
    // Each step down to the file may be missing. Any gap, like an unset or unknown field name,
    // gives an empty help text and does not stop the exercise from loading.
    TXQObjODF* odf = ODF();
    TODFFile* file = odf && odf->ODF() ? odf->ODF()->ODF() : nullptr;
    if (FHelpname.isEmpty() || !file) return {};
    const TStructItem* f = file->GetStructOfName(FHelpname);
    if (!f) return {};
    // Moves the file's current record. LoadRecord already stands on N when it calls this.
    file->Go(uint32_t(N));
    // The field's type number decides how it is read: 0, 1 and 11 as a string, 9 as a memo, and
    // other types give no text.
    switch (f->FieldType()) {
    case 0:
    case 1:
    case 11: return file->GetStringValue(FHelpname);
    case 9: return ReadMemoText(file, FHelpname);
    default: return {};
    }
}

// Reads record N from the linked database and adds it as an exercise. True only if an exercise was
// built; otherwise the database may still have been activated and its position moved.
bool TXQObjExerHolder::LoadRecord(int N)
{
    TXQObjODF* odf = ODF();
    if (!odf) return false;
    odf->SetActive(true);
    TODFObj* db = odf->ODF();
    TODFFile* file = db && db->Active() ? db->ODF() : nullptr;
    // Records count from 1 to Reccount. The sign is tested before the cast, so the unsigned
    // comparison sees positive numbers only.
    if (!file || N <= 0 || uint32_t(N) > file->Reccount()) return false;
    file->Go(uint32_t(N));
    QByteArray block = file->ReadFromMemo(FFieldname);
    if (block.isEmpty()) return false;
    const QString help = RecordHelpText(N);
    return AddExerciseEx(block, help) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Events and custom macros

void TXQObjExerHolder::ExerciseChanged()
{
    if (macroChanged) macroChanged->Execute(this, 100);
}

void TXQObjExerHolder::ExerciseHottrack(const QString& ID)
{
    if (!macroOnUser || !FParent) return;
    int v = 0;
    // The region's ID is offered both as text and as a number: "12" gives 12, and an ID that is
    // not a whole number gives 0. The event values must be set before the macro runs, as it reads
    // them from the scene.
    FParent->SetEventString(ID);
    FParent->SetEventValue1(ReadWholeInt(ID, v) ? v : 0);
    FParent->SetEventValue2(0);
    RunEventMacro(macroOnUser.get(), EventHottrack);
}

void TXQObjExerHolder::ExerciseButtonClick(const QString& AText)
{
    if (!macroButtonClick) return;
    // The list lives on the stack and holds what the macro can read for this one run.
    TVariableList vars;
    vars.AddVar(QStringLiteral("$Text"), vkString, 0, AText, nullptr);
    macroButtonClick->ExecuteCustom(this, &vars);
}

void TXQObjExerHolder::ExerciseButtonAttached()
{
    if (macroButtonAttached) macroButtonAttached->Execute(this, 100);
}

void TXQObjExerHolder::ExerciseQuestionClick(TExerQuestionItem* AQues)
{
    if (!macroOnQuesClick || !AQues) return;
    // The variable names must match the OnQuestion prototype above. $Picture is passed as 0.
    TVariableList vars;
    vars.AddVar(QStringLiteral("$Index"), vkNumber, AQues->ItemIndex, QString(), nullptr);
    vars.AddVar(QStringLiteral("$Question"), vkString, 0, AQues->Question, nullptr);
    vars.AddVar(QStringLiteral("$CurAnswer"), vkString, 0, AQues->CurrentAnswer, nullptr);
    vars.AddVar(QStringLiteral("$QuesSoundID"), vkNumber, double(AQues->QuesSound), QString(), nullptr);
    vars.AddVar(QStringLiteral("$Picture"), vkNumber, 0, QString(), nullptr);
    macroOnQuesClick->ExecuteCustom(this, &vars);
}

// Gives the macro a font's name, size and colour as variables and takes back whatever they hold
// after it has run. Without a macro the format stays as it was.
void TXQObjExerHolder::CreateFont(TCharFormatHelper& AFormat)
{
    if (!macroCreateFont) return;
    TVariableList vars;
    vars.AddVar(QStringLiteral("$Name"), vkString, 0, AFormat.ftFaceName, nullptr);
    vars.AddVar(QStringLiteral("$Size"), vkNumber, AFormat.ftHeight, QString(), nullptr);
    vars.AddVar(QStringLiteral("$Color"), vkNumber, double(AFormat.ftColor), QString(), nullptr);
    macroCreateFont->ExecuteCustom(this, &vars);
    if (const TVariableItem* v = vars.GetVar(u"$Name")) AFormat.ftFaceName = v->StValue;
    // The macro's number is rounded, then narrowed to the 16-bit height field.
    if (const TVariableItem* v = vars.GetVar(u"$Size")) AFormat.ftHeight = int16_t(RoundInt(v->Value));
    if (const TVariableItem* v = vars.GetVar(u"$Color")) AFormat.ftColor = TColor(RoundInt(v->Value));
}

void TXQObjExerHolder::ClearMacros()
{
    // The base clears its own macros; the five below belong to the holder.
    TXQObjBase::ClearMacros();
    macroChanged.reset();
    macroButtonClick.reset();
    macroButtonAttached.reset();
    macroOnQuesClick.reset();
    macroCreateFont.reset();
}

// Slots count from 1. The list returned still belongs to the holder.
TMacroList* TXQObjExerHolder::GetCustomMacroIndex(int idx) const
{
    switch (idx) {
    case 1: return macroChanged.get();
    case 2: return macroButtonClick.get();
    case 3: return macroButtonAttached.get();
    case 4: return macroOnQuesClick.get();
    case 5: return macroCreateFont.get();
    default: return nullptr;
    }
}

QString TXQObjExerHolder::GetCustomMacroName(int idx) const
{
    return idx >= 1 && idx <= 5 ? QString::fromLatin1(MacroNames[idx - 1]) : QString();
}

QString TXQObjExerHolder::GetCustomMacroPrototype(int idx) const
{
    return idx >= 1 && idx <= 5 ? QString::fromLatin1(MacroPrototypes[idx - 1]) : QString();
}

// On success the slot takes the macro over, destroying the former one, and the caller's pointer is
// left empty. With an unknown slot the caller keeps its macro.
bool TXQObjExerHolder::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    std::unique_ptr<TMacroList>* slot = nullptr;
    switch (idx) {
    case 1: slot = &macroChanged; break;
    case 2: slot = &macroButtonClick; break;
    case 3: slot = &macroButtonAttached; break;
    case 4: slot = &macroOnQuesClick; break;
    case 5: slot = &macroCreateFont; break;
    default: return false;
    }
    *slot = std::move(macro);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjExerHolder::GetPropText()
{
    // The keys here must match those in SetPropText. Three colours go by names other than their
    // fields: LabelColor is FNumberColor, TitleColor is FRedColor and ExplainColor is FBlueColor.
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    auto num = [](int v) { return QString::number(v); };
    line("Multiple", PropBoolToText(FMultiple));
    line("Document", FReqDocName);
    line("UseTemplate", PropBoolToText(FUseTemplate));
    line("Template", FTemplate);
    line("AutoArrange", PropBoolToText(FAutoArrange));
    line("MinHeight", num(FMinHeight));
    line("MaxHeight", num(FMaxHeight));
    line("Scrollbar", FScrollbarName);
    line("Fontname", FFontname);
    line("Size", num(FFontSize));
    line("Bold", PropBoolToText(FFontBold));
    line("Italic", PropBoolToText(FFontItalic));
    line("FontColor", ColorToPropText(FTextColor));
    line("UseDibFont", PropBoolToText(FUseDibFont));
    line("Angle", PropFloatToText(FAngle));
    line("Skew", PropBoolToText(FSkew));
    line("Orient", num(FSkewOrient));
    line("SkewDis", PropFloatToText(FSkewDistance));
    line("NormalColor", ColorToPropText(FNormalColor));
    line("AnswerColor", ColorToPropText(FAnswerColor));
    line("WrongColor", ColorToPropText(FWrongColor));
    line("DotColor", ColorToPropText(FDotColor));
    line("LabelColor", ColorToPropText(FNumberColor));
    line("TitleColor", ColorToPropText(FRedColor));
    line("ExplainColor", ColorToPropText(FBlueColor));
    line("HighColor", ColorToPropText(FHighlightColor));
    line("LineColor", ColorToPropText(FLineColor));
    line("AutoShuffle", PropBoolToText(FAutoShuffle));
    line("Spacing", num(FSpace));
    line("HFont", FHeaderFontName);
    line("HFontsize", PropFloatToText(FHeaderFontSize));
    line("HFontBold", PropBoolToText(FHeaderFontBold));
    line("HeaderColor", ColorToPropText(FHeaderColor));
    line("HTextColor", ColorToPropText(FHeaderTextColor));
    line("ODF", FODFName);
    line("ODFField", FFieldname);
    line("RecNo", num(FRecno));
    line("HelpText", FHelpname);
    line("MergeReq", PropBoolToText(FMergeRequest));
    return out;
}

// Values go straight to the fields, not through the setters. Linked objects are just named, as
// they may not exist yet while a scene is being read; LinkObjects finds them later. It also keeps
// the order of lines harmless: with a maximum of 300, SetMinDocHeight would cut a MinHeight of 350
// before a following MaxHeight of 400 was read. A number that cannot be read gives the default
// passed with it, such as 40 or 300.
void TXQObjExerHolder::SetPropText(const QString& Key, const QString& Value)
{
    const auto is = [&Key](const char* K) { return Key == QLatin1String(K); };
    if (is("Multiple")) FMultiple = PropTextToBool(Value);
    else if (is("Document")) FReqDocName = Value;
    else if (is("UseTemplate")) FUseTemplate = PropTextToBool(Value);
    else if (is("Template")) FTemplate = Value;
    else if (is("AutoArrange")) FAutoArrange = PropTextToBool(Value);
    else if (is("MinHeight")) FMinHeight = PropTextToInt(Value, 40);
    else if (is("MaxHeight")) FMaxHeight = PropTextToInt(Value, 300);
    else if (is("Scrollbar")) FScrollbarName = Value;
    else if (is("Fontname")) FFontname = Value;
    else if (is("Size")) FFontSize = PropTextToInt(Value, 10);
    else if (is("Bold")) FFontBold = PropTextToBool(Value);
    else if (is("Italic")) FFontItalic = PropTextToBool(Value);
    else if (is("FontColor")) FTextColor = PropTextToColor(Value);
    else if (is("UseDibFont")) FUseDibFont = PropTextToBool(Value);
    else if (is("Angle")) FAngle = float(PropTextToFloat(Value, 0));
    else if (is("Skew")) FSkew = PropTextToBool(Value);
    else if (is("Orient")) FSkewOrient = uint8_t(PropTextToInt(Value, 0));
    else if (is("SkewDis")) FSkewDistance = float(PropTextToFloat(Value, 0));
    else if (is("NormalColor")) FNormalColor = PropTextToColor(Value);
    else if (is("AnswerColor")) FAnswerColor = PropTextToColor(Value);
    else if (is("WrongColor")) FWrongColor = PropTextToColor(Value);
    else if (is("DotColor")) FDotColor = PropTextToColor(Value);
    else if (is("LabelColor")) FNumberColor = PropTextToColor(Value);
    else if (is("TitleColor")) FRedColor = PropTextToColor(Value);
    else if (is("ExplainColor")) FBlueColor = PropTextToColor(Value);
    else if (is("HighColor")) FHighlightColor = PropTextToColor(Value);
    else if (is("LineColor")) FLineColor = PropTextToColor(Value);
    else if (is("AutoShuffle")) FAutoShuffle = PropTextToBool(Value);
    else if (is("Spacing")) FSpace = PropTextToInt(Value, 80);
    else if (is("HFont")) FHeaderFontName = Value;
    else if (is("HFontsize")) FHeaderFontSize = float(PropTextToFloat(Value, 12));
    else if (is("HFontBold")) FHeaderFontBold = PropTextToBool(Value);
    else if (is("HeaderColor")) FHeaderColor = PropTextToColor(Value);
    else if (is("HTextColor")) FHeaderTextColor = PropTextToColor(Value);
    else if (is("ODF")) FODFName = Value;
    else if (is("ODFField")) FFieldname = Value;
    else if (is("RecNo")) FRecno = PropTextToInt(Value, 0);
    else if (is("HelpText")) FHelpname = Value;
    else if (is("MergeReq")) FMergeRequest = PropTextToBool(Value);
    else TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjExerHolder::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // Any number other than 0 switches a yes-or-no property on.
    const bool on = IValue != 0;
    const auto colour = [IValue] { return TColor(RoundInt(IValue)); };
    TXQObjExercise* ex = Shown();
    // Item index and answer are passed on to an exercise of object style 55 and to no other; for
    // the rest, setting them does nothing.
    const bool questions = ex && ex->Style() == 55;
    switch (pn) {
    // The font, colour and skew cases store the value for exercises built later and do not touch
    // the one shown.
    case pnFontName: FFontname = SValue; break;
    case pnBold: FFontBold = on; break;
    case pnItalic: FFontItalic = on; break;
    case pnSize: FFontSize = RoundInt(IValue); break;
    case pnUseDibFont: FUseDibFont = on; break;
    case pnAngle: FAngle = float(IValue); break;
    case pnFontColor: FTextColor = colour(); break;
    case pnRecno: {
        const int n = RoundInt(IValue);
        // Setting the same number again does not reload the record. A new number empties the
        // holder at once, while the load itself waits for Action.
        if (n == FRecno) break;
        Clear();
        FRecno = n;
        FNeedLoading = true;
        break;
    }
    case pnItemIndex:
    case pnAnswer:
        if (questions) ex->SetValue(pn, IValue, SValue, ObjValue);
        break;
    case pnSelData: SetSelText(SValue); break;
    case pnEnableTracking: SetEnableTracking(on); break;
    case pnOrientation: FSkewOrient = uint8_t(RoundInt(IValue)); break;
    case pnScrollbar: SetScrollbarName(SValue); break;
    case pnHighlightColor: FHighlightColor = colour(); break;
    case pnLineColor: FLineColor = colour(); break;
    case pnUseTemplate: FUseTemplate = on; break;
    case pnTemplateFile: FTemplate = SValue; break;
    case pnSkew: FSkew = on; break;
    case pnSkewDistance: SetSkewDistance(float(IValue)); break;
    case pnODF: SetODFName(SValue); break;
    case pnFieldname: FFieldname = SValue; break;
    case pnNormalColor: FNormalColor = colour(); break;
    case pnAnswerColor: FAnswerColor = colour(); break;
    case pnWrongColor: FWrongColor = colour(); break;
    case pnDotColor: FDotColor = colour(); break;
    case pnAutoShuffle: FAutoShuffle = on; break;
    case pnLabelColor: FNumberColor = colour(); break;
    case pnTitleColor: FRedColor = colour(); break;
    case pnExplainColor: FBlueColor = colour(); break;
    case pnSpacing: FSpace = RoundInt(IValue); break;
    case pnHeaderFontname: FHeaderFontName = SValue; break;
    case pnHeaderFontSize: FHeaderFontSize = float(IValue); break;
    case pnHeaderFontBold: FHeaderFontBold = on; break;
    case pnHeaderColor: FHeaderColor = colour(); break;
    case pnHeaderTextColor: FHeaderTextColor = colour(); break;
    case pnDocument: SetRequestDocName(SValue); break;
    case pnMultiple: FMultiple = on; break;
    case pnStatus: RunStatusCommand(SValue); break;
    case pnIndex: ShowExerise(RoundInt(IValue)); break;
    case pnSoundPos: SetSoundPos(IValue); break;
    case pnAutoArrange: FAutoArrange = on; break;
    case pnMinDocHeight: SetMinDocHeight(RoundInt(IValue)); break;
    case pnMaxDocHeight: SetMaxDocHeight(RoundInt(IValue)); break;
    case pnHelpTextField: FHelpname = SValue; break;
    // Replaces the whole set with the records listed, in that order. "3, 5,x,7" loads 3, 5 and 7:
    // blanks are trimmed, and a piece that is not a positive number is skipped. A record that
    // fails to load does not stop the rest, and the last one loaded ends up shown.
    case pnAddExercises: {
        if (!FMultiple || !ODF() || FFieldname.isEmpty()) break;
        Clear();
        for (const QString& piece : SValue.split(QLatin1Char(','))) {
            const int n = PropTextToInt(piece.trimmed(), 0);
            if (n > 0) LoadRecord(n);
        }
        break;
    }
    case pnMergeRequest: FMergeRequest = on; break;
    case pnScaleParagraph: SetScalePara(float(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjExerHolder::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    // Text properties return through this at once; numbers are collected in v and handed over at
    // the end, where SValue is cleared.
    const auto text = [&](const QString& s) {
        Value = 0;
        SValue = s;
        return vkString;
    };
    TXQObjExercise* ex = Shown();
    const bool questions = ex && ex->Style() == 55;
    double v = 0;
    switch (pn) {
    case pnFontName: return text(FFontname);
    case pnBold: v = FFontBold; break;
    case pnItalic: v = FFontItalic; break;
    case pnSize: v = FFontSize; break;
    case pnUseDibFont: v = FUseDibFont; break;
    case pnAngle: v = FAngle; break;
    case pnFontColor: v = FTextColor; break;
    case pnRecno: v = FRecno; break;
    case pnItemIndex:
        // The question exercise fills the outputs itself. Without one the item index is -1, and
        // question and answer are empty.
        if (questions) return ex->GetValue(pn, Value, SValue, retObj);
        v = -1;
        break;
    case pnAnswer:
    case pnQuestion:
        if (questions) return ex->GetValue(pn, Value, SValue, retObj);
        return text(QString());
    case pnCount: v = Count(); break;
    case pnSelData: return text(SelText());
    case pnEnableTracking: v = FEnalbeTracking; break;
    case pnOrientation: v = FSkewOrient; break;
    case pnScrollbar: return text(FScrollbarName);
    case pnHighlightColor: v = FHighlightColor; break;
    case pnLineColor: v = FLineColor; break;
    case pnUseTemplate: v = FUseTemplate; break;
    case pnTemplateFile: return text(FTemplate);
    case pnSkew: v = FSkew; break;
    case pnSkewDistance: v = FSkewDistance; break;
    case pnODF: return text(FODFName);
    case pnFieldname: return text(FFieldname);
    case pnNormalColor: v = FNormalColor; break;
    case pnAnswerColor: v = FAnswerColor; break;
    case pnWrongColor: v = FWrongColor; break;
    case pnDotColor: v = FDotColor; break;
    case pnAutoShuffle: v = FAutoShuffle; break;
    case pnLabelColor: v = FNumberColor; break;
    case pnTitleColor: v = FRedColor; break;
    case pnExplainColor: v = FBlueColor; break;
    case pnSpacing: v = FSpace; break;
    case pnHeaderFontname: return text(FHeaderFontName);
    case pnHeaderFontSize: v = FHeaderFontSize; break;
    case pnHeaderFontBold: v = FHeaderFontBold; break;
    case pnHeaderColor: v = FHeaderColor; break;
    case pnHeaderTextColor: v = FHeaderTextColor; break;
    case pnDocument: return text(FReqDocName);
    case pnMultiple: v = FMultiple; break;
    // Status takes commands, so there is nothing to read back; the outcome is in the result mark.
    case pnStatus: return text(QString());
    // -1 while no exercise is current.
    case pnIndex: v = FCurrentExerIndex; break;
    case pnResultMark: v = FResultMark; break;
    case pnButtonsNeeded: v = ButtonsNeeded(); break;
    case pnCanAnswer: v = CanAnswer(); break;
    case pnCanHint: v = CanHint(); break;
    case pnCanDone: v = CanDone(); break;
    case pnDoing: v = Doing(); break;
    case pnHelpText: return text(GetHelpText());
    case pnAutoArrange: v = FAutoArrange; break;
    case pnMinDocHeight: v = FMinHeight; break;
    case pnMaxDocHeight: v = FMaxHeight; break;
    case pnHelpTextField: return text(FHelpname);
    case pnIsEmpty: v = IsEmpty(); break;
    case pnMergeRequest: v = FMergeRequest; break;
    case pnScaleParagraph: v = FScalePara; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjExerHolder::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // The numbers offered to scripts on top of the base's own. A property handled in SetValue or
    // GetValue is listed for users only if it is added here as well.
    for (uint16_t id : {pnPosition, pnAngle, pnSkew, pnOrientation, pnSkewDistance, pnScrollbar, pnMultiple,
                        pnDocument, pnUseTemplate, pnTemplateFile, pnAutoArrange, pnMinDocHeight, pnMaxDocHeight,
                        pnUseDibFont, pnFontName, pnBold, pnItalic, pnSize, pnFontColor, pnNormalColor,
                        pnAnswerColor, pnWrongColor, pnDotColor, pnLabelColor, pnTitleColor, pnExplainColor,
                        pnHighlightColor, pnLineColor, pnAutoShuffle, pnSpacing, pnHeaderFontname,
                        pnHeaderFontSize, pnHeaderFontBold, pnHeaderColor, pnHeaderTextColor, pnSelData, pnCount,
                        pnStatus, pnResultMark, pnIndex, pnEnableTracking, pnButtonsNeeded, pnCanAnswer, pnCanHint,
                        pnCanDone, pnDoing, pnHelpText, pnSoundPos, pnODF, pnFieldname, pnRecno, pnHelpTextField,
                        pnItemIndex, pnQuestion, pnAnswer, pnIsEmpty, pnAddExercises, pnMergeRequest,
                        pnScaleParagraph})
        AddPropertyToList(List, id);
}

void RegisterHolderObject()
{
    // Registered under the same number that the constructor and CopyFrom put in FStyle.
    RegisterSceneObjectKind(TXQObjExerHolder::HolderStyle,
                            SceneObjectKindOf<TXQObjExerHolder>("TXQObjExerHolder", false));
}

TXQObjExercise* TXQObjExerHolder::BuildTracker(const QByteArray& AData, uint32_t AOption, std::unique_ptr<QImage>&)
{
    if (!FParent) return nullptr;
    auto* obj = new TXQObjTracker;
    obj->AutoReleaseImage = false;
    obj->SetEnableUpdate(false);
    PrepareExercise(obj);
    obj->OnHottrack = [this](TObject*, const TTrackerRect&, const QString& ID) { ExerciseHottrack(ID); };
    obj->SetEnableUpdate(true);
    TTrackerModel* m = obj->TrackerModel();
    // Bit 30 shows the hot regions. Bit 31 works the other way round: the frame region is used
    // unless it is set. 0xC0000000 therefore shows the regions, turns the frame region off and,
    // with its low 24 bits 0, leaves the model's hot colour alone.
    m->SetShowHotRegion((AOption & (1u << 30)) != 0);
    obj->SetUseFrameRegion((AOption & (1u << 31)) == 0);
    if (const TColor c = AOption & 0xFFFFFF) m->SetHotColor(c);
    // The tracker takes the byte array itself, unlike the other pages with binary content, which
    // get a pointer and a size.
    if (!AData.isEmpty()) obj->SetDataBuffer(AData);
    return obj;
}

} // namespace pimoli
