// Layout engine: the layout pass, selection, highlight, marks, search, columns and pages.
#include "document/view/FEMain.h"

#include "document/model/FEBuffer.h"
#include "document/model/FELines.h"
#include "document/model/FELinks.h"
#include "document/model/FEMarks.h"
#include "document/model/FEObjects.h"
#include "document/model/FEText.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>

namespace pimoli {

namespace {

// The engine's word bounds and whole-word search also stop at the two N'Ko punctuation marks,
// which the model's own word scans do not know.
bool IsEngineWordDelimiter(char16_t Ch) { return IsWordDelimiter(Ch) || Ch == 0x07DD || Ch == 0x07DE; }

} // namespace

// ---- editor control ------------------------------------------------------------------------

TAbstractFormatEditor::TAbstractFormatEditor(QWidget* AOwner) : QWidget(AOwner) {}

TCharFormat TAbstractFormatEditor::DefaultFontFormat()
{
    TCharFormat f{};
    StringToAnsiField(QStringLiteral("Times New Roman"), f.ftFaceName);
    f.ftHeight = 12;
    f.ftScale = 100;
    return f;
}

// Tab stops rise by 0.5: stop 0 sits at 0, stop 1 at 0.5, stop 4 at 2.0. The rising order matters
// to a search that takes the first stop right of a position, since that stop is then also the
// nearest one.
TParaFormat TAbstractFormatEditor::DefaultParaFormat()
{
    TParaFormat p{};
    for (TBorderEdge* e : {&p.ptBorder.btLeft, &p.ptBorder.btTop, &p.ptBorder.btRight, &p.ptBorder.btBottom})
        e->beSpace = 2.0;
    p.ptShading = 0xFFFFFF;
    StringToAnsiField(QStringLiteral("Symbol"), p.ptBullet.blFaceName);
    p.ptBullet.blChar = 183;
    p.ptBullet.blHanging = 1;
    p.ptBullet.blIndent = 0.3;
    for (int i = 0; i < MaxTabs; ++i) {
        p.ptTabs[i].tbPosition = i * 0.5;
        p.ptTabs[i].tbDefault = 1;
    }
    return p;
}

// The base control has no search of its own: this and the two methods below answer -1, the same
// value the engine's searches return for no match, and FindBuf stays untouched.
int32_t TAbstractFormatEditor::FindFormat(int32_t, uint8_t, bool, QString&) { return -1; }

int32_t TAbstractFormatEditor::Find(int32_t, const QString&, int32_t, TEditorFindOptions, bool) { return -1; }

int32_t TAbstractFormatEditor::ReplaceAll(const QString&, int32_t, const QString&, const TCharFormat*,
                                          TEditorFindOptions)
{
    return -1;
}

// ---- columns -------------------------------------------------------------------------------

void TDocViewColumn::Draw(QPainter& ACanvas, const QRectF& Rt, float AOpacity) const
{
    // A column without a bitmap draws nothing, which is its state after ClearCaches until a new
    // image is set.
    if (!FBitmap) return;
    ACanvas.save();
    ACanvas.setOpacity(AOpacity);
    ACanvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The source rectangle is the whole bitmap, so an image of another size than Rt is scaled to
    // fill it.
    ACanvas.drawImage(Rt, *FBitmap, QRectF(0, 0, FBitmap->width(), FBitmap->height()));
    ACanvas.restore();
}

// Drops the images alone; the columns and their line ranges stay, so the list needs no rebuilding
// afterwards.
void TDocViewColumnList::ClearCaches()
{
    for (auto& c : List) c->SetBitmap(nullptr);
}

TDocViewColumn* TDocViewColumnList::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? List[size_t(Index)].get() : nullptr;
}

// ---- the model's objects for the line layout ------------------------------------------------

class TEngineLayoutObjects::TItem : public TLayoutObject {
public:
    // The wrapper borrows the model's object and does not delete it. Sync compares this pointer to
    // tell whether the wrappers still match the model's list.
    explicit TItem(TObjectItem* AObj) : Obj(AObj) {}
    float Width() const override { return float(Obj->Width()); }
    float Height() const override { return float(Obj->Height()); }
    float BelowHeight() const override { return float(Obj->BelowHeight()); }
    int32_t Position() const override { return Obj->Position(); }
    bool RightFloated() const override { return Obj->ObjectInfo().oiLayout == 1; }
    bool IsWrappedAt(int32_t AbsY, int32_t AHeight) const override { return Obj->IsWrappedAt(AbsY, AHeight); }
    void Fit(double X, float AWidth, float AHeight) override
    {
        // The layout computes in fractions while the model's object takes whole numbers, so the
        // place and both sizes are rounded here.
        Obj->Fit(RoundInt(X), RoundInt(AWidth), RoundInt(AHeight));
    }
    TObjectItem* Obj;
};

TEngineLayoutObjects::TEngineLayoutObjects(TEditorInfo* AInfo) : FInfo(AInfo) {}
TEngineLayoutObjects::~TEngineLayoutObjects() = default;

// Brings the wrappers in line with the model's list: same count and the same object at each index,
// or all of them are built anew. A rebuild destroys the old wrappers, so a TLayoutObject pointer
// must not be kept across a change of the object list.
void TEngineLayoutObjects::Sync() const
{
    const TEditorObjects& objs = *FInfo->eiObjects;
    bool same = int(FItems.size()) == objs.Count();
    for (int i = 0; same && i < objs.Count(); ++i) same = FItems[size_t(i)]->Obj == objs.GetObject(i);
    if (same) return;
    FItems.clear();
    for (int i = 0; i < objs.Count(); ++i) FItems.push_back(std::make_unique<TItem>(objs.GetObject(i)));
}

int TEngineLayoutObjects::Count() const { return FInfo->eiObjects->Count(); }

TLayoutObject* TEngineLayoutObjects::GetObject(int Index) const
{
    // The index is checked against the model's own count, and Sync then makes FItems equally long,
    // so the access below stays in range.
    if (Index < 0 || Index >= Count()) return nullptr;
    Sync();
    return FItems[size_t(Index)].get();
}

TLayoutObject* TEngineLayoutObjects::ObjectOfID(uint8_t ID) const
{
    const TEditorObjects& objs = *FInfo->eiObjects;
    TObjectItem* obj = objs.ObjectOfID(ID);
    if (!obj) return nullptr;
    Sync();
    // After Sync a wrapper has the same index as its object in the model, so the model's index can
    // be used on FItems directly.
    const int i = objs.IndexOfObject(obj);
    return i >= 0 ? FItems[size_t(i)].get() : nullptr;
}

// ---- engine --------------------------------------------------------------------------------

TEditorProcessor::TEditorProcessor(TAbstractFormatEditor* AEditor, const QRectF& ABoundRect)
    : TEditorInfo(AEditor, ABoundRect), FEditor(AEditor)
{
    // The base class and the paragraph item are asked by name because the engine's own getters
    // return the very fields being filled here.
    FDefaultCharFormat = TEditorInfo::GetDefaultCharFormat();
    FDefaultParaFormat = TParagraphItem::DefaultFormat();
    FillTables();
    // The hook is installed after FillTables, so a font built while the tables are filled does not
    // reach the editor's handler.
    eiFonts->SetOnCreateFont([this](QWidget*, TCharFormat* f, TFontItem* item) { CreateFontHook(f, item); });
    FColumnList = std::make_unique<TDocViewColumnList>();
    FLayout = std::make_unique<TLineLayout>(this, &FLayoutObjects);
    FCalcTimer = std::make_unique<QTimer>();
    // With an interval of 0 the timer fires whenever the event loop has dealt with its pending
    // events, so a background layout moves on between user input and painting.
    FCalcTimer->setInterval(0);
    QObject::connect(FCalcTimer.get(), &QTimer::timeout, [this] { PollCalculator(); });
}

TEditorProcessor::~TEditorProcessor()
{
    // The worker goes first: nothing may step an engine that is being taken apart.
    StopCalculator();
    // The timer's slot captures this engine without a context object that would disconnect it, so
    // the timer has to go before the state PollCalculator uses.
    FCalcTimer.reset();
    FColumnList.reset();
    FCurrentHotspot = nullptr;
}

// Takes ownership of the layout, which must not be null since it is used at once. The engine's
// object list is bound here, replacing whatever list the caller gave the layout.
void TEditorProcessor::SetLineLayout(std::unique_ptr<TLineLayout> ALayout)
{
    FLayout = std::move(ALayout);
    FLayout->SetObjects(&FLayoutObjects);
}

void TEditorProcessor::RepaintParent()
{
    if (FEditor) FEditor->RefreshContent();
}

void* TEditorProcessor::ObjectGetData(TObjectInfo* Info, uint32_t& DataSize)
{
    // The size is cleared first, so without an editor the caller gets null together with a size of
    // 0.
    DataSize = 0;
    return FEditor ? FEditor->QueryObjectData(Info, DataSize) : nullptr;
}

void TEditorProcessor::ObjectClick(TObject* Obj, int32_t X, int32_t Y)
{
    if (FEditor) FEditor->ObjectClicked(Obj, X, Y);
}

TCharFormat TEditorProcessor::GetDefaultCharFormat() { return FDefaultCharFormat; }
TParaFormat TEditorProcessor::GetDefaultParaFormat() { return FDefaultParaFormat; }

void TEditorProcessor::SetOptions(TEditorOptions Value)
{
    if (Value == FEditStyle) return;
    FEditStyle = Value;
    eiExpert = Value.Has(TEditorOption::eoExpert);
}

// The default is stored in any case, but a document that uses a template keeps its font table as
// it is. Otherwise font item 0 takes the new format and the fonts are built again.
void TEditorProcessor::SetDefaultCharFormat(const TCharFormat& Value)
{
    FDefaultCharFormat = Value;
    if (eiEditorType == TEditorDocumentType::dtUseTemplate) return;
    if (TFontItem* item = eiFonts->GetFormatItem(0)) {
        TCharFormat f = Value;
        // ftReserved is what CreateFontHook hands to the handler as ftIndex, so item 0 has to
        // carry 0 whatever the caller's format held.
        f.ftReserved = 0;
        item->SetFormat(f);
    }
    eiFonts->RecreateFonts();
}

void TEditorProcessor::SetDefaultParaFormat(const TParaFormat& Value)
{
    FDefaultParaFormat = Value;
    if (eiEditorType == TEditorDocumentType::dtUseTemplate) return;
    if (TParagraphItem* item = eiParas->GetFormatItem(0)) item->SetFormat(Value);
}

namespace {
// Set while a create-font handler runs. A handler's script may load a document or switch its font
// kind, which builds fonts again: those builds keep their stored formats instead of raising the
// handler inside itself, so a script that reloads on every font ends.
bool GInFontHook = false;
} // namespace

// Lets the editor's handler change a font before it is built: the format is copied into a helper,
// the handler edits the helper, and the fields are copied back. With no handler, or inside a
// running one, the format stays as it was.
void TEditorProcessor::CreateFontHook(TCharFormat* AFormat, TFontItem* AFontItem)
{
    if (!FEditor || !FEditor->OnCreateFont() || !AFormat || GInFontHook) return;
    TCharFormatHelper h;
    h.ftFaceName = AnsiBufferToString(AFormat->ftFaceName);
    h.ftHeight = AFormat->ftHeight;
    h.ftBold = (AFormat->ftAttr & faBold) != 0;
    h.ftItalic = (AFormat->ftAttr & faItalic) != 0;
    h.ftColor = AFormat->ftColor;
    h.ftShadow = AFormat->ftShadow;
    h.ftShadColor = AFormat->ftShadColor;
    h.ftScale = AFormat->ftScale;
    h.ftScript = AFormat->ftScript;
    h.ftUnderline = AFormat->ftUnderline;
    h.ftUnderlineColor = AFormat->ftUnderlineColor;
    h.ftStrikethrough = AFormat->ftStrikethrough;
    h.ftStrikeColor = AFormat->ftStrikeColor;
    // The index, the em size and the em font name only inform the handler; changes it makes to
    // these three are not copied back.
    h.ftIndex = AFormat->ftReserved;
    h.ftEmSize = AFontItem ? AFontItem->EmSize() : AFormat->ftHeight;
    h.ftEmFontname = AFontItem ? AFontItem->EmFontname() : h.ftFaceName;
    {
        // AFormat and AFontItem stay alive through the script: the font table parks what the
        // script frees (see core/ScriptPin.h).
        GInFontHook = true;
        // The flag is cleared by a destructor so that it also falls when the handler leaves by an
        // exception; left set, it would silence the hook for all later fonts.
        struct TEnd {
            ~TEnd() { GInFontHook = false; }
        } end;
        FEditor->OnCreateFont()(FEditor, h);
    }
    StringToAnsiField(h.ftFaceName.left(50), AFormat->ftFaceName);
    AFormat->ftHeight = h.ftHeight;
    // The attribute byte is rebuilt from bold and italic alone. Underline and strikethrough travel
    // in fields of their own.
    AFormat->ftAttr = uint8_t((h.ftBold ? faBold : 0) | (h.ftItalic ? faItalic : 0));
    AFormat->ftColor = h.ftColor;
    AFormat->ftShadow = h.ftShadow;
    AFormat->ftShadColor = h.ftShadColor;
    AFormat->ftScale = h.ftScale;
    AFormat->ftScript = h.ftScript;
    AFormat->ftUnderline = h.ftUnderline;
    AFormat->ftUnderlineColor = h.ftUnderlineColor;
    AFormat->ftStrikethrough = h.ftStrikethrough;
    AFormat->ftStrikeColor = h.ftStrikeColor;
}

// ---- layout pass ---------------------------------------------------------------------------

void TEditorProcessor::PreparePass()
{
    // Spaces carry the justification extra in their measured width, so what the last line of an
    // earlier pass left behind must be cleared before new lines are measured.
    SetTextJustification(0, 0, 1.0f);
    FLayout->ClearMeasures();
    eiObjects->ResetObjects();
    eiFitting = FEnableFitObjs;
    if (eiFitting) eiObjects->FitObjects();
    eiLines->Clear();
    // These flags describe the state before the first line: not at the end, and at the start of a
    // paragraph. CalculateLines and Poll both test tmEndOfDoc before they lay out a line, so a
    // flag left from an earlier pass would end the new one with an empty line table.
    eiCurrentLine.tmEndOfDoc = false;
    eiCurrentLine.tmBreakPara = true;
    eiCurrentLine.tmFirstLine = true;
    eiObjects->InvalidPositionObjects();
}

// Lays out one line and moves the three references on to the next, so that the direct loop and the
// background calculator share the same step. Idx must be the start of a line and eiCurrentLine
// must still hold the line before it, or the state set by PreparePass.
void TEditorProcessor::LayoutStep(uint32_t& Idx, int32_t& AbsY, TParagraphItem*& Para)
{
    FLayout->GetLineParaInfo(Idx, Para);
    // The layout overwrites eiCurrentLine, which also carries what the previous line passes on, so
    // a second attempt needs this copy to start from the same state.
    const TLineInfo saved = eiCurrentLine;
    FLayout->LayoutLine(AbsY, Idx, Para);
    // A floated object anchored in this line may get its position only now, which changes the room
    // the line has. The line is then laid out once more, and the second result stands.
    if (eiObjects->UpdateFloatedPositionAt(int32_t(Idx), eiCurrentLine.tmLength, AbsY)) {
        eiCurrentLine = saved;
        FLayout->LayoutLine(AbsY, Idx, Para);
    }
    eiLines->Add(TLineItem::CreateFrom(Idx, eiCurrentLine));
    AbsY += eiCurrentLine.tmHeight + eiCurrentLine.tmLineRegion.MoreHeight;
    // After the layout tmIndex is the start of the following line.
    Idx = eiCurrentLine.tmIndex;
}

void TEditorProcessor::UpdateDocHeight()
{
    // A floated object can reach below the last line: with text ending at 900 and an object at
    // 1200 the document is 1200 high.
    FDocHeight = uint32_t(std::max(int32_t(eiLines->DocumentHeight()), eiObjects->GetObjsHeight()));
}

void TEditorProcessor::CalculateLines()
{
    // One calculation at a time: a running one is stopped and its worker joined first.
    StopCalculator();
    // In this mode the call returns before any line is laid out. The timer drives the steps, and
    // LinesCalculated does the closing work once the last one is done.
    if (FEditor && FEditor->JustRepaginating()) {
        // The flag must be up before the calculator exists, because its worker reads it after each
        // step and leaves when it is down.
        KeepCalculatingLines = true;
        FCalculator = std::make_unique<TFELineCalculator>(this, KeepCalculatingLines);
        FCalcTimer->start();
        return;
    }
    // The caret is saved because eiIndex is set to 0 below; the editor is asked to put it back
    // once the new lines exist.
    const uint32_t caret = eiIndex;
    PreparePass();
    TParagraphItem* para = nullptr;
    uint32_t idx = 0;
    int32_t absY = 0;
    // Every line ends at least one unit further on and the terminator ends the last, so the
    // count of lines is bounded by the text; the guard only keeps a faulty layout from spinning.
    for (uint64_t guard = 0; !eiCurrentLine.tmEndOfDoc && guard <= uint64_t(TextLength()) + 1; ++guard)
        LayoutStep(idx, absY, para);
    eiLines->SetTopLine(0);
    FCurrentLine = 0;
    FOriginX = 0;
    eiIndex = 0;
    eiSelecting = false;
    UpdateDocHeight();
    if (FEditor) {
        FEditor->UpdateScrollRange();
        FEditor->MoveCaretTo(int32_t(caret));
    }
    eiLines->UpdateBottomLine();
    eiLines->UpdateYPosOfLines();
    FLayout->StoreAllLinesInformation(*eiLines);
    if (FEditor) FEditor->Paginate();
}

// Closing work of a background layout, run by PollCalculator after the calculator has been
// destroyed. The finish handler comes last, so it sees stored line records and the pages already
// rebuilt.
void TEditorProcessor::LinesCalculated()
{
    eiLines->SetTopLine(0);
    FCurrentLine = 0;
    FOriginX = 0;
    eiIndex = 0;
    eiSelecting = false;
    eiLines->UpdateYPosOfLines();
    FLayout->StoreAllLinesInformation(*eiLines);
    if (FEditor) {
        FEditor->Paginate();
        if (FEditor->OnFinishLoading()) FEditor->OnFinishLoading()(this);
    }
}

// Lays out again just the paragraphs around an edit and keeps the old lines after them. The text
// must already be changed while the line table still holds the old starts; Delta is the number of
// units added at Idx, negative when units were removed.
void TEditorProcessor::RelayoutAfterEdit(uint32_t Idx, int32_t Delta)
{
    TEditorLines& lines = *eiLines;
    bool floats = false;
    for (int i = 0; i < eiObjects->Count() && !floats; ++i) floats = eiObjects->GetObject(i)->IsFloated();
    // Floated objects make a line's room depend on its y, so nothing after an edit can be kept.
    if (lines.Count() == 0 || floats || Calculating()) {
        CalculateLines();
        return;
    }
    StopCalculator();
    // A paragraph's first and last lines depend on its neighbours (shared borders, spacing), so
    // the layout starts a paragraph before the edited one and runs at least into the first line
    // of the paragraph after it.
    int32_t first = lines.StartOfParaFrom(lines.GetLinePos(Idx));
    // The editEnd below marks the end of the changed text as it is now: 3 units inserted at 100
    // give 103, and 3 removed at 100 give 100. Stepping back here keeps the first laid out line at
    // or before Idx, so its stored start needs no shift.
    if (first > 0) first = lines.StartOfParaFrom(first - 1);
    // Old lines that start after the edit, with their starts as they are now.
    const int64_t editEnd = int64_t(Idx) + std::max(Delta, 0);
    // An old line that started at 120 is looked for at 123 after 3 units were inserted. Signed
    // 64-bit arithmetic keeps a negative Delta from wrapping around.
    auto shiftedAt = [&](int32_t i) { return int64_t(lines.GetItems(i)->At) + Delta; };
    int32_t old = first + 1;
    std::vector<std::unique_ptr<TLineItem>> fresh;
    TLineItem* firstItem = lines.GetItems(first);
    uint32_t idx = firstItem->At;
    int32_t absY = firstItem->YPosInDoc();
    TParagraphItem* para = nullptr;
    eiCurrentLine.tmEndOfDoc = false;
    eiCurrentLine.tmBreakPara = true;
    eiCurrentLine.tmFirstLine = true;
    // Stays false when no old line start is met; the new lines then run to the end of the document
    // and replace all old ones from first on.
    bool met = false;
    int parasAfterEdit = 0;
    for (uint64_t guard = 0; guard <= uint64_t(TextLength()) + 1; ++guard) {
        FLayout->GetLineParaInfo(idx, para);
        FLayout->LayoutLine(absY, idx, para);
        fresh.push_back(TLineItem::CreateFrom(idx, eiCurrentLine));
        absY += eiCurrentLine.tmHeight + eiCurrentLine.tmLineRegion.MoreHeight;
        if (eiCurrentLine.tmEndOfDoc) break;
        idx = eiCurrentLine.tmIndex;
        const bool broke = eiCurrentLine.tmBreakPara;
        if (idx < editEnd) continue;
        if (broke) ++parasAfterEdit;
        // The search for a matching old line waits until the edited paragraph has ended and one
        // line of the next is laid out. When the edited paragraph breaks, the count becomes 1 and
        // the loop goes on; the following line passes either because it did not break or because
        // it raised the count to 2.
        if (idx <= editEnd || parasAfterEdit == 0 || (parasAfterEdit == 1 && broke)) continue;
        while (old < lines.Count() && (lines.GetItems(old)->At <= editEnd || shiftedAt(old) < idx)) ++old;
        // An old line starts here, past the edit: the text before it is the same up to the
        // edit, so it begins the same way (a paragraph's first line or not), and it and all
        // after it break as before.
        if (old < lines.Count() && shiftedAt(old) == idx) {
            met = true;
            break;
        }
    }
    const int32_t end = met ? old : lines.Count();
    for (int32_t i = end; i < lines.Count(); ++i) {
        TLineItem* item = lines.GetItems(i);
        // Lines that are kept need only their starts moved by Delta; their y positions are
        // recomputed after the splice below.
        item->At = uint32_t(int64_t(item->At) + Delta);
        item->LineInfo.tmIndex = item->At;
    }
    const int32_t top = lines.TopLine();
    auto& list = lines.List;
    // Erasing destroys the old items, firstItem among them, so nothing read through that pointer
    // may be used after this line.
    list.erase(list.begin() + first, list.begin() + end);
    list.insert(list.begin() + first, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    lines.UpdateYPosOfLines();
    lines.SetTopLine(0);
    lines.SetTopLine(top);
    lines.UpdateBottomLine();
    // Records name their neighbour paragraphs (shared borders, same format): the paragraph
    // before the edit, the edited ones and the one after them are stored again.
    const int32_t from = first > 0 ? lines.StartOfParaFrom(first - 1) : 0;
    int32_t to = first + int32_t(fresh.size()) - 1;
    for (int paras = 0; paras < 2 && to < lines.Count(); ++to)
        if (lines.IsParaEndLine(to)) ++paras;
    FLayout->StoreLinesInformation(lines, from, to);
    UpdateDocHeight();
    if (FEditor) {
        FEditor->UpdateScrollRange();
        FEditor->Paginate();
    }
}

// ---- background calculator -----------------------------------------------------------------

TFELineCalculator::TFELineCalculator(TEditorProcessor* AInfo, std::atomic<bool>& AKeepCalculating)
    : FInfo(AInfo), FKeepCalculating(AKeepCalculating)
{
    // The pass is prepared on the caller's thread, and the worker starts last, when the members it
    // reads are all set up.
    FInfo->PreparePass();
    FThread = std::thread([this] { Execute(); });
}

TFELineCalculator::~TFELineCalculator()
{
    {
        // The flag is set under the lock so that it cannot slip in between the worker's test of
        // its condition and its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lk(FLock);
        FCancelled = true;
    }
    FWake.notify_all();
    // The join must come before the members go, since the worker still uses the lock and the
    // condition variable on its way out.
    if (FThread.joinable()) FThread.join();
    FInfo = nullptr;
    FPara = nullptr;
}

// The worker does not touch the engine: it asks for a step, sleeps until Poll has done it, and
// decides whether another is needed. Layout therefore runs on the thread that calls Poll, and the
// line table needs no lock.
void TFELineCalculator::Execute()
{
    std::unique_lock<std::mutex> lk(FLock);
    for (;;) {
        FStepWanted = true;
        // Waiting releases the lock, which lets Poll take it; the condition is tested again on
        // waking, so a spurious wake-up does no harm.
        FWake.wait(lk, [this] { return !FStepWanted || FCancelled; });
        if (FCancelled) return;
        if (FEnded || !FKeepCalculating.load()) break;
    }
    // Reached when the document has ended or calculating was switched off. A cancelled worker
    // returns above without setting it, as nobody polls any more.
    FFinished = true;
}

// Does at most one line for each call. For a document of two lines, two calls return Stepped, and
// once the worker has seen the end a later call returns Ended; a call that comes before the worker
// has asked again returns Idle.
TFELineCalculator::TPoll TFELineCalculator::Poll()
{
    {
        std::lock_guard<std::mutex> lk(FLock);
        if (FFinished) return TPoll::Ended;
        if (!FStepWanted) return TPoll::Idle;
    }
    bool ended = FInfo->eiCurrentLine.tmEndOfDoc;
    if (!ended) {
        // The lock is not held during the step: the worker sleeps until FStepWanted falls, so it
        // cannot interfere, and the layout may take its time.
        FInfo->LayoutStep(FIndex, FAbsY, FPara);
        ended = FInfo->eiCurrentLine.tmEndOfDoc;
    }
    {
        std::lock_guard<std::mutex> lk(FLock);
        // Both flags change under one lock, so the worker wakes to a finished step and already
        // knows whether it was the last.
        FEnded = ended;
        FStepWanted = false;
    }
    FWake.notify_all();
    return TPoll::Stepped;
}

void TEditorProcessor::PollCalculator()
{
    if (!FCalculator) {
        FCalcTimer->stop();
        return;
    }
    if (FCalculator->Poll() != TFELineCalculator::TPoll::Ended) return;
    // The worker has left; the calculator goes before the finish is reported, so that a handler
    // may start the next layout.
    FCalcTimer->stop();
    FCalculator.reset();
    LinesCalculated();
}

// Destroying the calculator cancels and joins its worker, so no step is pending on return.
// LinesCalculated is not called, and lines laid out so far stay in the table until the next pass
// clears it.
void TEditorProcessor::StopCalculator()
{
    if (FCalcTimer) FCalcTimer->stop();
    FCalculator.reset();
}

// ---- characters, selection, highlight ------------------------------------------------------

char16_t TEditorProcessor::CharAt(int32_t Idx) const
{
    // The index equal to the text length is allowed, since the buffer has a terminator there.
    return Idx >= 0 && uint32_t(Idx) <= TextLength() ? TextBuffer()[Idx] : chNull;
}

uint8_t TEditorProcessor::FormatAt(int32_t Idx) const
{
    // The top bit is the mark and not part of the font index: a byte of 0x85 gives font 5.
    return Idx >= 0 && uint32_t(Idx) <= TextLength() ? uint8_t(FormatBuffer()[Idx] & 0x7F) : 0;
}

// Follows a caret key from ASt to AEnd. Without shift an existing selection is just dropped; with
// shift the first key fixes the start at ASt and later keys move the end alone. Going from 5 to 6
// and back to 5 leaves nothing selected, and the selection ends.
void TEditorProcessor::SelectKey(int32_t ASt, int32_t AEnd, bool IsShift)
{
    if (eiSelecting && !IsShift) {
        eiSelecting = false;
        if (FEditor) {
            FEditor->SelectionChanged();
            FEditor->SelectionEnded();
        }
        return;
    }
    if (!IsShift) return;
    if (!eiSelecting) {
        eiSelStart = uint32_t(std::max(ASt, 0));
        eiSelecting = true;
        if (FEditor) FEditor->SelectionStarted();
    }
    eiSelEnd = uint32_t(std::max(AEnd, 0));
    if (eiSelEnd == eiSelStart) {
        eiSelecting = false;
        if (FEditor) FEditor->SelectionEnded();
    }
    if (FEditor) FEditor->SelectionChanged();
}

QString TEditorProcessor::GetSelText() const
{
    const uint32_t len = TextLength();
    if (!eiSelecting || len == 0) return {};
    const uint32_t s = std::min(eiSelStart, eiSelEnd);
    // The unit at the end position belongs to the selection, so 3 to 7 gives five characters; the
    // limit of len - 1 keeps the terminator out.
    const uint32_t e = std::min(std::max(eiSelStart, eiSelEnd), len - 1);
    if (s > e) return {};
    const char16_t* text = TextBuffer();
    QString r;
    r.reserve(qsizetype(e - s + 2));
    // An embedded object is stored as a placeholder character and comes out as a space.
    for (uint32_t i = s; i <= e; ++i) r += QChar(text[i] == chObject ? u' ' : text[i]);
    // A selection that stops on a CR would cut the line break in half, so the LF is added.
    if (text[e] == chCR) r += QChar(chLF);
    return r;
}

void TEditorProcessor::SetSelText(int32_t AStart, int32_t AEnd)
{
    // An empty range means no selection: an existing one is dropped, and the caret stays where it
    // was.
    if (AStart == AEnd) {
        if (!eiSelecting) return;
        eiSelecting = false;
        if (FEditor) FEditor->SelectionChanged();
        return;
    }
    uint32_t s = uint32_t(std::max(AStart, 0)), e = uint32_t(std::max(AEnd, 0));
    if (s > e) SwapCardinals(s, e);
    eiSelStart = s;
    eiSelEnd = std::min(e, TextLength());
    // The ends have been put in order above, so the caret lands on the higher one even when the
    // range was given backwards.
    eiIndex = eiSelEnd;
    eiSelecting = true;
    if (FEditor) {
        FEditor->SelectionStarted();
        FEditor->ScrollInView(eiSelStart, eiSelEnd);
        FEditor->SelectionChanged();
    }
}

void TEditorProcessor::SetHighlightStyle(int32_t AStyle, int32_t AColor)
{
    eiHighlightStyle = uint8_t(AStyle);
    eiHighColor = TColor(AColor);
}

void TEditorProcessor::SetHighlight(int32_t HighStart, int32_t HighEnd, bool AScrollInView)
{
    FCurrentHotspot = nullptr;
    if (HighStart > HighEnd) SwapIntegers(HighStart, HighEnd);
    const int32_t len = int32_t(TextLength());
    HighStart = std::clamp(HighStart, 0, len);
    HighEnd = std::clamp(HighEnd, 0, len);
    // Equal ends after clamping mean no highlight, stored as 0 and 0. In a text of 50 units, a
    // range of 60 to 80 clamps to 50 and 50 and so clears the highlight.
    if (HighStart == HighEnd) {
        eiHighStart = eiHighEnd = 0;
        if (FEditor) FEditor->HighlightChanged();
        return;
    }
    bool moved = false;
    if (AScrollInView && FEditor) {
        const int32_t s = GetLinePos(uint32_t(HighStart)), e = GetLinePos(uint32_t(HighEnd));
        const int32_t top = eiLines->TopLine(), bottom = eiLines->BottomLine();
        if (s < top)
            FEditor->ScrollToLine(s - 1);
        else if (s < bottom && e > bottom)
            // Down by as many lines as the end lies below the bottom, never past the start.
            FEditor->ScrollToLine(std::min(top + e - bottom, s));
        else if (s >= bottom)
            FEditor->ScrollToLine(s);
        // The caret follows only if the view really scrolled, and CaretMoved is sent at the end,
        // when the new range is already stored.
        if (eiLines->TopLine() != top) {
            moved = true;
            FCurrentLine = eiLines->TopLine();
            eiIndex = GetAbsPosition(FCurrentLine);
        }
    }
    eiHighStart = HighStart;
    eiHighEnd = HighEnd;
    if (FEditor) {
        FEditor->HighlightChanged();
        if (moved) FEditor->CaretMoved();
    }
}

// Finds the word around Idx as a half-open range. In "ab cd" index 4 walks back to the space at 2,
// steps to 3 and runs on to 5, giving 3 and 5. On a delimiter the word after it is taken; if
// another delimiter follows, the range is empty, so callers must compare both ends.
bool TEditorProcessor::WordBoundsAt(uint32_t Idx, uint32_t& AStart, uint32_t& AEnd) const
{
    const uint32_t len = TextLength();
    if (len == 0 || Idx > len) return false;
    const char16_t* text = TextBuffer();
    uint32_t i = Idx;
    while (!IsEngineWordDelimiter(text[i]) && i > 0) --i;
    if (IsEngineWordDelimiter(text[i])) ++i;
    uint32_t j = std::min(i, len);
    while (j < len && !IsEngineWordDelimiter(text[j])) ++j;
    AStart = i;
    AEnd = j; // the delimiter after the word
    return true;
}

void TEditorProcessor::HighlightWordAt(int32_t Idx)
{
    uint32_t s = 0, e = 0;
    if (Idx < 0 || !WordBoundsAt(uint32_t(Idx), s, e)) return;
    SetHighlight(int32_t(s), int32_t(e) - 1, true);
}

QString TEditorProcessor::GetHighlightText() const
{
    if (eiHighStart == eiHighEnd) return {};
    const int32_t len = int32_t(TextLength());
    // The text may have become shorter since the highlight was set, so the stored ends are limited
    // to it again. The end is inclusive, hence the + 1 in the length below.
    const int32_t s = std::clamp(std::min(eiHighStart, eiHighEnd), 0, len);
    const int32_t e = std::clamp(std::max(eiHighStart, eiHighEnd), 0, len - 1);
    if (e < s) return {};
    return QString(reinterpret_cast<const QChar*>(TextBuffer() + s), e - s + 1);
}

// Keeps the highlight on its text after a change. For a highlight from 10 to 20, a change at 25
// does nothing, one at 2 with Delta 3 moves it to 13 and 23, one at 12 with Delta -1 makes it 10
// to 19, and an insertion at 12 clears it.
void TEditorProcessor::AdjustHighlight(int32_t Idx, int32_t Delta)
{
    if (eiHighStart == eiHighEnd || eiHighEnd < Idx) return;
    const int32_t e = eiHighEnd + Delta;
    if (Idx + Delta < eiHighStart) {
        eiHighStart += Delta;
        eiHighEnd = e;
        return;
    }
    if (Delta < 0 && Idx >= eiHighStart) {
        const int32_t end = std::max(e, Idx);
        if (eiHighStart < end) {
            eiHighEnd = end;
            return;
        }
    }
    SetHighlight(0, 0, true);
}

// ---- marks ---------------------------------------------------------------------------------

void TEditorProcessor::SetMarkBits(uint32_t AStart, uint32_t AEnd, bool AMark)
{
    if (AStart > AEnd) SwapCardinals(AStart, AEnd);
    const uint32_t last = std::min(AEnd, TextLength());
    const char16_t* text = TextBuffer();
    uint8_t* formats = eiBuffers->FormatData();
    for (uint32_t i = AStart; i <= last; ++i) {
        // The byte of a break character holds its paragraph's format, which FindPara compares
        // whole; a mark bit there would turn it into another number.
        if (IsBreakChar(text[i])) continue;
        formats[i] = AMark ? uint8_t(formats[i] | MarkBit) : uint8_t(formats[i] & ~MarkBit);
    }
}

void TEditorProcessor::MarkRange(uint32_t AStart, uint32_t AEnd)
{
    SetMarkBits(AStart, AEnd, true);
    // Marks leave the low seven bits alone, so fonts and line breaks hold and a repaint is enough.
    RepaintParent();
}

void TEditorProcessor::UnMarkRange(uint32_t AStart, uint32_t AEnd)
{
    SetMarkBits(AStart, AEnd, false);
    RepaintParent();
}

void TEditorProcessor::ClearMarks()
{
    SetMarkBits(0, TextLength(), false);
    RepaintParent();
}

void TEditorProcessor::MarkWordAt(uint32_t Idx)
{
    uint32_t s = 0, e = 0;
    // The end found is the delimiter after the word, so the last character to mark is one before
    // it. The test for an empty range also keeps e - 1 from wrapping when e is 0.
    if (WordBoundsAt(Idx, s, e) && e > s) MarkRange(s, e - 1);
}

void TEditorProcessor::UnMarkWordAt(uint32_t Idx)
{
    uint32_t s = 0, e = 0;
    if (WordBoundsAt(Idx, s, e) && e > s) UnMarkRange(s, e - 1);
}

void TEditorProcessor::SetMarkType(uint8_t AType, TColor AColor)
{
    eiState = AType;
    eiStateColor = AColor;
    RepaintParent();
}

// ---- search --------------------------------------------------------------------------------

namespace {

// First occurrence of Pattern in Text at or after From; with WholeWord both neighbours must be
// word delimiters, the unit before From counting as a space. -1 when none.
int64_t FindText(const QString& Text, qsizetype From, const QString& Pattern, bool WholeWord)
{
    // An empty pattern would match at every position, so it is turned away first.
    if (Pattern.isEmpty()) return -1;
    // The search goes on one unit after a rejected hit. For the whole word "cat" in "concat cat",
    // the hit at 3 follows an n and fails, and the one at 7 is returned.
    for (qsizetype p = Text.indexOf(Pattern, From); p >= 0; p = Text.indexOf(Pattern, p + 1)) {
        if (!WholeWord) return p;
        const char16_t before = p == From ? u' ' : Text[p - 1].unicode();
        const qsizetype after = p + Pattern.size();
        const char16_t next = after < Text.size() ? Text[after].unicode() : chNull;
        if (IsEngineWordDelimiter(before) && IsEngineWordDelimiter(next)) return p;
    }
    return -1;
}

// Lower case in the user's locale, unit for unit where the locale's mapping would change the
// length, so that positions in the copy stay positions in the text.
QString LowerKeepingPositions(const QString& s)
{
    QString r = QLocale::system().toLower(s);
    if (r.size() == s.size()) return r;
    r = s;
    for (QChar& c : r) c = c.toLower();
    return r;
}

} // namespace

int32_t TEditorProcessor::Find(int32_t AStart, const QString& FindStr, int32_t FormatID, TEditorFindOptions AOptions,
                               bool IsShow)
{
    const uint32_t len = TextLength();
    uint32_t start = 0;
    // A negative start goes on from the end of the selection, or else from the caret; a caret at
    // the end of the text begins again at 0.
    if (AStart < 0)
        start = eiSelecting ? eiSelEnd : (eiIndex >= len ? 0 : eiIndex);
    else if (uint32_t(AStart) > len)
        return -1;
    else
        start = uint32_t(AStart);
    if (len == 0) return -1;
    // The search works on a copy, so lowering the case leaves the document alone, and a position
    // found in the copy is used on the text and format buffers as it is.
    QString text(reinterpret_cast<const QChar*>(TextBuffer()), qsizetype(len));
    QString pattern = FindStr;
    if (!AOptions.Has(TEditorFindOption::efoMatchCase)) {
        text = LowerKeepingPositions(text);
        pattern = LowerKeepingPositions(pattern);
    }
    const bool whole = AOptions.Has(TEditorFindOption::efoWholeWord);
    const uint8_t* formats = FormatBuffer();
    qsizetype from = qsizetype(std::min(start, len));
    int64_t p = -1;
    while ((p = FindText(text, from, pattern, whole)) >= 0) {
        // Only the format of the match's first character is compared, and -1 accepts any. A match
        // in another format is skipped as a whole, so the next search starts behind it.
        if (FormatID == -1 || formats[p] == FormatID) break;
        from = qsizetype(p + pattern.size());
    }
    if (p < 0) {
        if (FEditor) FEditor->MoveCaretTo(int32_t(len));
        return -1;
    }
    if (IsShow) {
        const int32_t e = int32_t(p + FindStr.size());
        SetSelText(int32_t(p), e);
        if (FEditor) FEditor->ScrollInView(uint32_t(p), uint32_t(e));
    }
    return int32_t(p);
}

int32_t TEditorProcessor::FindFormat(int32_t StartFind, uint8_t FormatID, bool IsShow, QString& FindBuf)
{
    const uint32_t len = TextLength();
    uint32_t start = 0;
    if (StartFind < 0) {
        if (eiSelecting) {
            start = eiSelEnd;
            eiSelecting = false;
        } else {
            start = eiIndex;
        }
    } else {
        start = uint32_t(StartFind);
    }
    if (len == 0 || start >= len) return -1;
    const char16_t* text = TextBuffer();
    const uint8_t* formats = FormatBuffer();
    // Break characters are left out because their byte is a paragraph format, which may happen to
    // equal the font index sought. A run therefore ends at a line or paragraph break even if the
    // same font goes on behind it.
    auto inRun = [&](uint32_t i) { return formats[i] == FormatID && !IsBreakChar(text[i]); };
    uint32_t s = start;
    while (s < len && !inRun(s)) ++s;
    if (s >= len) {
        if (FEditor) FEditor->MoveCaretTo(int32_t(len));
        return -1;
    }
    uint32_t e = s + 1;
    while (e < len && inRun(e)) ++e;
    if (IsShow) {
        SetSelText(int32_t(s), int32_t(e));
        if (FEditor) FEditor->ScrollInView(s, e);
    }
    // FindBuf is written only on success; the returns above leave the caller's string as it was.
    FindBuf = QString(reinterpret_cast<const QChar*>(text + s), qsizetype(e - s));
    return int32_t(s);
}

// Looks for a paragraph by its format, which is stored in the byte of the CR that ends it, and
// selects it from its first character to that CR.
bool TEditorProcessor::FindPara(int32_t APos, uint8_t Format)
{
    const uint32_t len = TextLength();
    int64_t start = APos == -1 ? (eiSelecting ? int64_t(eiSelEnd) + 3 : int64_t(eiIndex)) : std::max(APos, 0);
    if (len == 0 || start >= int64_t(len)) return false;
    const char16_t* text = TextBuffer();
    const uint8_t* formats = FormatBuffer();
    int64_t b = -1;
    for (int64_t i = start; i < int64_t(len) && b < 0; ++i)
        if (text[i] == chCR && formats[i] == Format) b = i;
    // The last paragraph may end without a CR; its format is then in the byte of the terminator at
    // len.
    if (b < 0 && start < int64_t(len) - 1 && formats[len] == Format) b = len;
    if (b < 0) return false;
    if (b > 0) {
        // Walks back to the LF that ends the paragraph before. In "ab", CR, LF, "cd", CR, LF the
        // match is at 6 and the LF at 3, so 4 to 6 is selected; without an LF the selection starts
        // at 0.
        int64_t j = b - 1;
        while (j > 0 && text[j] != chLF) --j;
        SetSelText(text[j] == chLF ? int32_t(j + 1) : 0, int32_t(b));
    }
    return true;
}

// ---- pages and fixed columns ---------------------------------------------------------------

void TEditorProcessor::ForEachColumnStart(const std::function<void(int32_t)>& Visit) const
{
    const TEditorLines& lines = *eiLines;
    const int32_t bottom = eiBoundRect.Bottom;
    int64_t h = 0, y = 0, colTop = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const int32_t height = lines.GetItems(i)->Height();
        bool cut = bottom < h + height;
        if (!cut) {
            TObjectItem* obj = eiObjects->GetWrapObjectAt(int32_t(y), height);
            // A column is also cut before a float that would stick out of it. With a column from
            // 2000 and a bottom of 1000, an object at 2900 that is 200 high reaches 1100, so the
            // line beside it opens the next column.
            cut = obj && int64_t(obj->Position()) + obj->Height() - colTop > bottom;
        }
        // A column always takes its first line, however tall, so no column or page is empty.
        if (cut && h > 0) {
            Visit(i);
            h = 0;
            colTop = y;
        }
        h += height;
        y += height;
    }
}

void TEditorProcessor::BuildPageTable(int32_t Columns)
{
    TEditorPages& pages = *eiPages;
    pages.Clear();
    if (eiLines->Count() == 0) return;
    pages.Add(std::make_unique<TPageItem>(0, 0));
    int32_t column = 0;
    ForEachColumnStart([&](int32_t Line) {
        // With 2 columns to a page the first start only raises the count to 1, and the second
        // opens a page. With 1 column each start opens a page, and so it is for 0 or less.
        if (++column > Columns - 1) {
            pages.Add(std::make_unique<TPageItem>(Line, eiLines->GetItems(Line)->At));
            column = 0;
        }
    });
}

// A column's last line becomes known when the next column starts, so each start closes the column
// before it. With 100 lines and starts at 40 and 80 the ranges are 0 to 39, 40 to 79 and 80 to 99.
void TEditorProcessor::BuildColumns(TDocViewColumnList& AList)
{
    AList.Clear();
    if (eiLines->Count() == 0) return;
    AList.Add(std::make_unique<TDocViewColumn>(0, 0));
    ForEachColumnStart([&](int32_t Line) {
        AList.GetItems(AList.Count() - 1)->endIndex = Line - 1;
        AList.Add(std::make_unique<TDocViewColumn>(Line, Line));
    });
    // No start follows the last column, so it is closed here with the last line of the document.
    AList.GetItems(AList.Count() - 1)->endIndex = eiLines->Count() - 1;
}

} // namespace pimoli
