// Layout engine of a formatted document and the editor control it reports to: the whole-document
// layout pass, selection, highlight, marks, text search, the fixed-width columns, the page table
// and the background line calculator.
#pragma once

#include "document/model/FEFonts.h"
#include "document/model/FEParas.h"
#include "document/model/FETypes.h"
#include "document/view/FELayout.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QPainter;

namespace pimoli {

class TEditorProcessor;
class TLinkItem;
class TObjectItem;

// A character format in editable form, as a font creation handler sees it.
struct TCharFormatHelper {
    QString ftFaceName;
    int16_t ftHeight = 0;
    bool ftBold = false;
    bool ftItalic = false;
    TColor ftColor = 0;
    int16_t ftShadow = 0;
    TColor ftShadColor = 0;
    int16_t ftScale = 0;
    int16_t ftScript = 0;
    uint16_t ftUnderline = 0;
    TColor ftUnderlineColor = 0;
    uint16_t ftStrikethrough = 0;
    TColor ftStrikeColor = 0;
    int32_t ftIndex = 0;
    int32_t ftEmSize = 0;
    QString ftEmFontname;
};

using TDocumentCreateFontEvent = std::function<void(QObject* Sender, TCharFormatHelper& AFormat)>;

// Base of every control that shows a formatted document. The engine reports through these
// operations; here each does nothing or answers a neutral value, and the document view overrides
// them.
class TAbstractFormatEditor : public QWidget {
public:
    explicit TAbstractFormatEditor(QWidget* AOwner = nullptr);

    static TCharFormat DefaultFontFormat();
    static TParaFormat DefaultParaFormat();

    virtual void SelectionChanged() {}
    virtual void HighlightChanged() {}
    virtual int32_t LineAtColumnY(int32_t Column, int32_t Y) { (void)Column; (void)Y; return 0; }
    virtual void SetTopIndex(int32_t Value) { (void)Value; }
    virtual void MoveCaretTo(int32_t Idx) { (void)Idx; }
    virtual QPointF CharPointInLine(int32_t Line, int32_t Idx) { (void)Line; (void)Idx; return {}; }
    virtual void UpdateScrollRange() {}
    virtual void ScrollToLine(int32_t Index) { (void)Index; }
    virtual void RefreshContent() {}
    virtual void ScrollInView(uint32_t AStart, uint32_t AEnd) { (void)AStart; (void)AEnd; }
    virtual void SelectionEnded() {}
    virtual void SelectionStarted() {}
    virtual void CaretMoved() {}
    virtual void Paginate() {}
    virtual void ObjectClicked(TObject* Obj, int32_t X, int32_t Y) { (void)Obj; (void)X; (void)Y; }
    virtual void* QueryObjectData(TObjectInfo* Info, uint32_t& DataSize) { (void)Info; (void)DataSize; return nullptr; }
    virtual const uint8_t* FormatBuffer() const { return nullptr; }
    virtual const char16_t* TextBuffer() const { return nullptr; }
    virtual uint32_t TextLength() const { return 0; }
    virtual void SetDefaultFontFormat(const TCharFormat* fc) { (void)fc; }
    virtual void SetData(const uint8_t* buf) { (void)buf; }
    virtual void Clear() {}
    virtual bool FindPara(int32_t APos, uint8_t Format) { (void)APos; (void)Format; return false; }
    virtual int32_t FindFormat(int32_t StartFind, uint8_t FormatID, bool IsShow, QString& FindBuf);
    virtual int32_t Find(int32_t AStart, const QString& FindStr, int32_t FormatID, TEditorFindOptions AOptions,
                         bool IsShow);
    virtual void ReplaceWith(const QString& AText, const TCharFormat* Format) { (void)AText; (void)Format; }
    virtual int32_t ReplaceAll(const QString& AText, int32_t FFormat, const QString& ARepText,
                               const TCharFormat* FRepFormat, TEditorFindOptions FOptions);
    virtual void AppendParaBreakFormat(uint8_t Alignment, uint8_t FormatID) { (void)Alignment; (void)FormatID; }
    virtual void AppendFormatText(const QString& st, uint8_t FormatID) { (void)st; (void)FormatID; }
    virtual int32_t AddFontFormat(const TCharFormat* fc) { (void)fc; return -1; }
    virtual int32_t AddParaFormat(const TParaFormat* fp) { (void)fp; return -1; }
    virtual void AppendImageFromBitmap(const QImage& bm) { (void)bm; }
    virtual void InsertPureText(const QString& st) { (void)st; }
    virtual void Refresh() {}
    virtual void CompactFormats() {}
    virtual uint32_t SaveDataToStream(QIODevice* AStream) { (void)AStream; return 0; }
    virtual void StopRepaginatePages() {}

    const TDocumentCreateFontEvent& OnCreateFont() const { return FOnCreateFont; }
    void SetOnCreateFont(TDocumentCreateFontEvent Value) { FOnCreateFont = std::move(Value); }
    const TNotifyEvent& OnFinishLoading() const { return FOnFinishLoading; }
    void SetOnFinishLoading(TNotifyEvent Value) { FOnFinishLoading = std::move(Value); }
    bool JustRepaginating() const { return FJustRepaginating; }
    void SetJustRepaginating(bool Value) { FJustRepaginating = Value; }

private:
    TDocumentCreateFontEvent FOnCreateFont;
    TNotifyEvent FOnFinishLoading;
    bool FJustRepaginating = false;
};

// One fixed-width column of the view with its rendered picture.
class TDocViewColumn {
public:
    TDocViewColumn() = default;
    TDocViewColumn(int32_t AStart, int32_t AEnd) : startIndex(AStart), endIndex(AEnd) {}

    const QImage* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(std::unique_ptr<QImage> Value) { FBitmap = std::move(Value); }
    // Draws the whole picture stretched into Rt; nothing without one.
    void Draw(QPainter& ACanvas, const QRectF& Rt, float AOpacity) const;

    int32_t startIndex = 0;
    int32_t endIndex = 0;

private:
    std::unique_ptr<QImage> FBitmap;
};

class TDocViewColumnList {
public:
    int Count() const { return int(List.size()); }
    void Clear() { List.clear(); }
    void ClearCaches();
    void Add(std::unique_ptr<TDocViewColumn> Column) { List.push_back(std::move(Column)); }
    TDocViewColumn* GetItems(int Index) const;

    std::vector<std::unique_ptr<TDocViewColumn>> List;
};

// The model's object list seen through the layout's object interface.
class TEngineLayoutObjects : public TLayoutObjects {
public:
    explicit TEngineLayoutObjects(TEditorInfo* AInfo);
    ~TEngineLayoutObjects() override;
    int Count() const override;
    TLayoutObject* GetObject(int Index) const override;
    TLayoutObject* ObjectOfID(uint8_t ID) const override;

private:
    class TItem;
    void Sync() const;
    TEditorInfo* FInfo;
    mutable std::vector<std::unique_ptr<TItem>> FItems;
};

// Spreads the layout pass over one main-thread step per line. The worker only sequences: it asks
// for a step and waits; the engine's main-thread timer sees the request, runs the line and hands
// back whether the text has ended. Every flag the two share is guarded by one lock, and no call
// crosses from the worker into the main thread's event queue.
class TFELineCalculator {
public:
    TFELineCalculator(TEditorProcessor* AInfo, std::atomic<bool>& AKeepCalculating);
    ~TFELineCalculator(); // stops the worker and waits for it
    TFELineCalculator(const TFELineCalculator&) = delete;
    TFELineCalculator& operator=(const TFELineCalculator&) = delete;

    enum class TPoll { Idle, Stepped, Ended };
    // Main thread: runs the step the worker asked for, if any; Ended once the worker has left.
    TPoll Poll();

private:
    void Execute();

    TEditorProcessor* FInfo;
    uint32_t FIndex = 0;
    int32_t FAbsY = 0;
    TParagraphItem* FPara = nullptr;
    std::atomic<bool>& FKeepCalculating;

    std::mutex FLock;
    std::condition_variable FWake;
    bool FStepWanted = false;
    bool FEnded = false;     // the last step reached the end of the text
    bool FCancelled = false;
    bool FFinished = false;  // the worker has left its loop
    std::thread FThread;
};

class TEditorProcessor : public TEditorInfo {
public:
    TEditorProcessor(TAbstractFormatEditor* AEditor, const QRectF& ABoundRect);
    ~TEditorProcessor() override;

    void RepaintParent() override;
    void* ObjectGetData(TObjectInfo* Info, uint32_t& DataSize) override;
    void ObjectClick(TObject* Obj, int32_t X, int32_t Y) override;
    TCharFormat GetDefaultCharFormat() override;
    TParaFormat GetDefaultParaFormat() override;

    TAbstractFormatEditor* Parent() const { return FEditor; }
    TEditorBuffer* EditorBuffer() const { return eiBuffers.get(); }
    TEditorFonts* Fonts() const { return eiFonts.get(); }
    TEditorParagraphs* Paragraphs() const { return eiParas.get(); }
    TEditorObjects* Objects() const { return eiObjects.get(); }
    TEditorLines* Lines() const { return eiLines.get(); }
    THyperLinks* Links() const { return eiLinks.get(); }
    TEditorPages* Pages() const { return eiPages.get(); }
    TDocViewColumnList* ColumnList() const { return FColumnList.get(); }
    TLineLayout& LineLayout() const { return *FLayout; }
    // Replaces the line layout (a caller's own measures); the engine gives it its object list.
    void SetLineLayout(std::unique_ptr<TLineLayout> ALayout);

    TEditorOptions Options() const { return FEditStyle; }
    void SetOptions(TEditorOptions Value);
    int32_t CurrentLine() const { return FCurrentLine; }
    void SetCurrentLine(int32_t Value) { FCurrentLine = Value; }
    int32_t OriginX() const { return FOriginX; }
    uint32_t DocumentHeight() const { return FDocHeight; }
    bool EnableFitObjs() const { return FEnableFitObjs; }
    void SetEnableFitObjs(bool Value) { FEnableFitObjs = Value; }
    TLinkItem* CurrentHotspot() const { return FCurrentHotspot; }
    void SetCurrentHotspot(TLinkItem* Value) { FCurrentHotspot = Value; }
    const TCharFormat& DefaultCharFormat() const { return FDefaultCharFormat; }
    const TParaFormat& DefaultParaFormat() const { return FDefaultParaFormat; }
    void SetDefaultCharFormat(const TCharFormat& Value);
    void SetDefaultParaFormat(const TParaFormat& Value);

    void CalculateLines();
    void LinesCalculated();
    // Lays out again only what an edit of Delta units at Idx changed: from the edited paragraph
    // until the lines meet the old ones again; the lines after it keep their layout, shifted.
    void RelayoutAfterEdit(uint32_t Idx, int32_t Delta);
    bool Calculating() const { return FCalculator != nullptr; }
    // Stops a running background calculation and waits for its worker; nothing is reported.
    void StopCalculator();

    char16_t CharAt(int32_t Idx) const;
    uint8_t FormatAt(int32_t Idx) const;

    void SelectKey(int32_t ASt, int32_t AEnd, bool IsShift);
    QString GetSelText() const;
    void SetSelText(int32_t AStart, int32_t AEnd);

    void SetHighlightStyle(int32_t AStyle, int32_t AColor);
    void SetHighlight(int32_t HighStart, int32_t HighEnd, bool AScrollInView);
    void HighlightWordAt(int32_t Idx);
    QString GetHighlightText() const;
    void AdjustHighlight(int32_t Idx, int32_t Delta);

    void MarkRange(uint32_t AStart, uint32_t AEnd);
    void UnMarkRange(uint32_t AStart, uint32_t AEnd);
    void ClearMarks();
    void MarkWordAt(uint32_t Idx);
    void UnMarkWordAt(uint32_t Idx);
    void SetMarkType(uint8_t AType, TColor AColor);

    bool FindPara(int32_t APos, uint8_t Format);
    int32_t FindFormat(int32_t StartFind, uint8_t FormatID, bool IsShow, QString& FindBuf);
    int32_t Find(int32_t AStart, const QString& FindStr, int32_t FormatID, TEditorFindOptions AOptions, bool IsShow);

    // Page table of page mode: a page every Columns columns, cut where the next line no longer
    // fits the bounds' bottom or an object wrapped at it reaches below.
    void BuildPageTable(int32_t Columns);
    // The fixed columns: the same cuts, each column's first and last line.
    void BuildColumns(TDocViewColumnList& AList);

    std::atomic<bool> KeepCalculatingLines{false};

private:
    friend class TFELineCalculator;
    // The preparation shared by both passes: objects reset and fitted, lines emptied, floats stale.
    void PreparePass();
    // One line of the pass at (Idx, AbsY); both advance to the next line.
    void LayoutStep(uint32_t& Idx, int32_t& AbsY, TParagraphItem*& Para);
    void CreateFontHook(TCharFormat* AFormat, TFontItem* AFontItem);
    // Word bounds around Idx as highlighting takes them; false when there is no word to take.
    bool WordBoundsAt(uint32_t Idx, uint32_t& AStart, uint32_t& AEnd) const;
    void SetMarkBits(uint32_t AStart, uint32_t AEnd, bool AMark);
    // Calls Visit(Line) for every line that starts a new column after the first.
    void ForEachColumnStart(const std::function<void(int32_t)>& Visit) const;
    void UpdateDocHeight();
    void PollCalculator();

    TAbstractFormatEditor* FEditor;
    TEditorOptions FEditStyle{TEditorOption::eoWithHotspot, TEditorOption::eoExpert, TEditorOption::eoObjectClick,
                              TEditorOption::eoAutoStrokeQuote};
    TCharFormat FDefaultCharFormat{};
    TParaFormat FDefaultParaFormat{};
    int32_t FCurrentLine = 0;
    int32_t FOriginX = 0;
    bool FEnableFitObjs = true;
    std::unique_ptr<TDocViewColumnList> FColumnList;
    TLinkItem* FCurrentHotspot = nullptr;
    uint32_t FDocHeight = 0;

    TEngineLayoutObjects FLayoutObjects{this};
    std::unique_ptr<TLineLayout> FLayout;
    std::unique_ptr<TFELineCalculator> FCalculator;
    std::unique_ptr<QTimer> FCalcTimer; // main thread: runs the calculator's steps while it lives
};

} // namespace pimoli
