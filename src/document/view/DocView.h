// The document view control: one formatted document laid out by its engine and shown in scroll,
// page or fixed-column mode, painted from cached strips, a page bitmap or column bitmaps.
#pragma once

#include "core/GeneralTypes.h"
#include "document/model/FEMarks.h"
#include "document/model/FETypes.h"
#include "document/view/FEMain.h"
#include "document/view/FESelection.h"
#include "document/view/DocViewInput.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QGestureEvent;
class QIODevice;
class QPainter;
class QScrollBar;
class QTimer;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace pimoli {

class TDocumentView;
class TKQZResourceFile;
class TLinkItem;
class TFontItem;
class TObjectItem;
class TParagraphItem;
class TSelectionControl;

using TDocumentQueryNextPage = std::function<void(TObject* Sender, int delta)>;
using TDocumentUpdateScrollbar = std::function<void(TObject* Sender, int aMax, int aPos, bool aVisible)>;
using TTapEvent = std::function<void(TObject* Sender, const QPointF& Point)>;
// The host's own painting of the control; when set the view paints nothing itself.
using TDocumentPaintEvent = std::function<void(TObject* Sender, QPainter& Canvas, const QRectF& ARect)>;

// One horizontal strip of scroll mode: document y FY .. FY + view height, rendered on first use.
class TDocContentCachedItem {
public:
    TDocContentCachedItem(TDocumentView* AParent, int32_t Y) : FParent(AParent), FY(Y) {}

    // Renders the strip into a new bitmap (two pixels of margin each way, at the engine's scale).
    void BuildContent();
    // Draws into Rt, building first when there is no bitmap; true when it had none on entry.
    bool Draw(QPainter& ACanvas, const QRectF& Rt, float AOpacity);
    void Clear() { FBitmap.reset(); }

    const QImage* Bitmap() const { return FBitmap.get(); }
    QRectF Region() const { return FRegion; }
    int32_t Y() const { return FY; }
    bool Building() const { return FBuilding; }

private:
    TDocumentView* FParent;
    std::unique_ptr<QImage> FBitmap;
    QRectF FRegion;
    int32_t FY;
    bool FBuilding = false;
};

class TDocumentView : public TAbstractFormatEditor, public TObject {
public:
    explicit TDocumentView(QWidget* AOwner = nullptr);
    ~TDocumentView() override;
    TDocumentView(const TDocumentView&) = delete;
    TDocumentView& operator=(const TDocumentView&) = delete;

    TEditorProcessor* Engine() const { return FInfo.get(); }

    // ---- published properties
    TEditorDocumentType DocumentType() const { return FDocumentType; }
    void SetDocumentType(TEditorDocumentType Value);
    TEditorOptions Options() const { return FOptions; }
    void SetOptions(TEditorOptions Value);
    int32_t Columns() const { return FColumns; }
    void SetColumns(int32_t Value);
    bool ViewByPage() const { return FPageMode; }
    void SetViewByPage(bool Value);
    bool LineBetween() const { return FLineBetween; }
    void SetLineBetween(bool Value);
    TAlphaColor LineBetweenColor() const { return FLineColor; }
    void SetLineBetweenColor(TAlphaColor Value);
    int32_t LineBetweenWidth() const { return FLineBetweenWidth; }
    void SetLineBetweenWidth(int32_t Value);
    uint16_t Spacing() const { return FSpacing; }
    void SetSpacing(uint16_t Value);
    TEditorHighlightType HighlightStyle() const { return FHighlightStyle; }
    void SetHighlightStyle(TEditorHighlightType Value);
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor Value);
    TEditorMarkType MarkType() const { return FMarkType; }
    void SetMarkType(TEditorMarkType Value);
    TColor MarkColor() const { return FMarkColor; }
    void SetMarkColor(TColor Value);
    bool UseDibFont() const { return FUseDibFont; }
    void SetUseDibFont(bool Value);
    TColor ScrollbarColor() const { return FScrollColor; }
    void SetScrollbarColor(TColor Value) { FScrollColor = Value; }
    int32_t ScrollbarSize() const { return FScrollbarSize; }
    void SetScrollbarSize(int32_t Value);
    TAlphaColor SelectionColor() const { return FSelectColor; }
    void SetSelectionColor(TAlphaColor Value) { FSelectColor = Value; }
    bool EnableSelecting() const { return FEnableSelecting; }
    void SetEnableSelecting(bool Value) { FEnableSelecting = Value; }
    bool AutoShowSelectors() const { return FAutoShowSelectors; }
    void SetAutoShowSelectors(bool Value) { FAutoShowSelectors = Value; }

    // ---- public properties
    bool EnableUpdate() const { return FEnabledUpdate; }
    void SetEnableUpdate(bool Value);
    int32_t TopIndex() const;
    int32_t TopPosIndex() const;
    void SetTopPosIndex(int32_t Value);
    int32_t PageCount() const;
    int32_t PageIndex() const { return FCurrentPage; }
    void SetPageIndex(int32_t Value);
    // The lines' height or the lowest embedded object's bottom, whichever is larger.
    int32_t DocumentHeight() const;
    bool UsingFixColumnWidth() const { return FUseFixColumnWidth; }
    QPoint Viewport() const { return FViewPortOrg; }
    QPointF LastPressedPos() const { return FOldMousePos; }
    TDocumentMarks* Marks() const { return FMarks.get(); }
    const QImage* PageImage() const { return FBkBitmap.get(); }
    float ObjectOpacity() const { return FInfo->ObjectOpacity; }
    void SetObjectOpacity(float Value) { FInfo->ObjectOpacity = Value; }
    int32_t ColumnWidth() const { return FColumnWidth; }
    int32_t MaxVScroll() const { return FMaxVScroll; }
    QScrollBar* Scrollbar() const { return FVScrollbar; }
    TDocViewColumnList* ColumnList() const { return FColumnList.get(); }
    // Scroll mode's strips: strip k covers document y k * H .. (k + 1) * H, H being the view's
    // height when they were laid out. A strip is made when it is first painted, and at most
    // MaxHeldStrips are held: making one more drops the held one farthest from it.
    static constexpr size_t MaxHeldStrips = 16;
    int32_t StripCount() const { return FStripCount; }
    // The strips held, in document order.
    const std::vector<std::unique_ptr<TDocContentCachedItem>>& Strips() const { return FBmCachedList; }
    // Strip K when it is held, else null.
    TDocContentCachedItem* HeldStrip(int32_t K) const;
    const TDocumentSelection& SelectionLayer() const { return *FSelection; }
    const TDocumentSelection& HighlightLayer() const { return *FHighlighting; }
    const TDocumentSelection& MarkLayer() const { return *FMarkViewer; }
    TSelectionControl* StartSelector() const { return FStartSelector; }
    TSelectionControl* EndSelector() const { return FEndSelector; }
    QPoint BouncingPos() const { return FBouncingPos; }
    // The control's absolute opacity, applied to every cached picture it copies.
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value) { FOpacity = Value; }

    // ---- events
    TNotifyEvent OnTextClick;
    // A click on an embedded object: its kept data block (null when it keeps none) and its header,
    // both valid for the call only.
    TEditorObjectClick OnObjClick;
    TEditorQueryObjectData OnQueryObjData;
    TEditorHyperLinkEvent OnHyperLink;
    TEditorCommentEvent OnCommentClick;
    TNotifyEvent OnHideComment;
    TNotifyEvent OnPageChanged;
    TNotifyEvent OnPageCountChanged;
    TEditorSelectEvent OnDocSelect;
    TNotifyEvent OnLongPressed;
    TDocumentQueryNextPage OnQueryNextPage;
    TNotifyEvent OnDocRepaint;
    TDocumentUpdateScrollbar OnUpdateScrollbar;
    TTapEvent OnDocTap;
    TSwipeGestureEvent OnSwipe;
    TNotifyEvent OnRecolor;
    TDocumentPaintEvent OnPaint;
    const TEditorGetFontGlyphDescent& OnGetDescent() const { return FInfo->OnGetDescent(); }
    void SetOnGetDescent(TEditorGetFontGlyphDescent Value) { FInfo->SetOnGetDescent(std::move(Value)); }

    // ---- loading and saving
    // False, the document unchanged, for a file of 23 bytes or less, one whose header is not a
    // current document's, or one whose block SetData refuses.
    bool LoadDocument(const QString& FileName);
    // Loads a stored document block of Size bytes; false, the document unchanged, when refused.
    bool SetData(const uint8_t* Buf, size_t Size);
    int32_t LoadTemplate(const QString& FileName);
    int32_t LoadTemplateFromResource(TKQZResourceFile* ResFile, int ID);
    int32_t LoadTemplateFromBuffer(const uint8_t* ABuf, size_t ASize);

    // ---- fonts, scale and colours
    void RecreateFonts();
    void Recolors();
    void SetScaleFactor(float Value);
    void ScaleParagraphs(float Value);
    void ScaleTabs(float AScale);
    void SetDarkMode(bool Value);

    // ---- editor call-backs
    void SelectionChanged() override;
    void HighlightChanged() override;
    int32_t LineAtColumnY(int32_t Column, int32_t Y) override;
    void SetTopIndex(int32_t Value) override;
    void MoveCaretTo(int32_t Idx) override;
    QPointF CharPointInLine(int32_t Line, int32_t Idx) override;
    void UpdateScrollRange() override;
    void ScrollToLine(int32_t Index) override;
    void RefreshContent() override;
    void ScrollInView(uint32_t AStart, uint32_t AEnd) override;
    void Paginate() override;
    const uint8_t* FormatBuffer() const override;
    const char16_t* TextBuffer() const override;
    uint32_t TextLength() const override;
    void SetDefaultFontFormat(const TCharFormat* fc) override;
    // An unsized block cannot be checked against its length, so it is refused; SetData(Buf, Size).
    void SetData(const uint8_t* buf) override;
    void Clear() override;
    void Refresh() override;
    uint32_t SaveDataToStream(QIODevice* AStream) override;
    void StopRepaginatePages() override;

    // ---- mapping between text, lines and points
    int32_t TopLineOffset() const;
    int32_t FirstLineOfColumn(int32_t Col);
    int32_t ColumnStartLine(int32_t Col);
    QPoint LineOrigin(int32_t Line);
    int32_t CharOffsetInLine(int32_t Line, int32_t X);
    int32_t NearestCharIndexAt(int32_t X, int32_t Y);
    int32_t CharIndexAtPoint(int32_t X, int32_t Y);
    int32_t CharIndexAndLineAt(int32_t X, int32_t Y, int32_t& Line);
    TObjectItem* ObjectAtPoint(int32_t X, int32_t Y);

    // ---- scrolling and pages
    int32_t GetMaxScroll() const;
    void SetOriginY(int32_t Value);
    void UpdateScrollbar(int32_t AMax, int32_t APos, bool AVisible);
    void ScrollbarChanged(int Value);
    void ScrollToIndex(int32_t Idx);
    int32_t PageOfIndex(int32_t Idx) const;
    int32_t PageOfRange(int32_t A, int32_t B) const;
    void SetHighlight(uint32_t HighStart, uint32_t HighEnd, bool AScrollInView);
    void SetPageHighlight(uint32_t A, uint32_t B);
    void StopSwipe();

    // ---- fixed-width columns
    void SetFixColumnWidth(int32_t awidth);
    void RelayoutFixedColumns();
    void BuildFixedColumns();
    int32_t GetMaxColumnScroll() const;
    void FixColumnWidthScrollTo(int64_t fx);
    int32_t FixedColumnAt(int32_t X) const;
    // Widest fixed column: its lines' regions are 16-bit.
    static constexpr int32_t MaxFixColumnWidth = INT16_MAX;
    void RelayoutAfterResize();

    // ---- painting and caches
    void Paint(QPainter& ACanvas);
    void RebuildContentStrips();
    void PaintNormal(QPainter& ACanvas);
    void PaintScroll(QPainter& ACanvas);
    void PaintColumns(QPainter& ACanvas);
    void BuildPageCached();
    void BuildFixedColumnBitmap(int32_t Index);
    void DrawLinesFrom(QPainter& ACanvas, int32_t OrgY);
    void DrawPageColumns(QPainter& ACanvas);
    void DrawFixedColumn(QPainter& ACanvas, int32_t Index);
    void DrawColumnSeparator(QPainter& ACanvas, float X);
    void SetCanvasOffset(QPainter& ACanvas, float X, float Y);
    TDocContentCachedItem* StripAt(int32_t Y) const;
    void RefreshObjectArea(int32_t X, int32_t Y);
    void FreeContentCaches();
    void ClearContentCaches();
    void PaintSelection(QPainter& ACanvas);
    void PaintHighlighting(QPainter& ACanvas);
    void PaintMarks(QPainter& ACanvas);
    void BuildRangeRects(uint32_t AStart, uint32_t AEnd, TDocumentSelection& Layer);
    void BuildPageRangeRects(uint32_t AStart, uint32_t AEnd, TDocumentSelection& Layer);
    void RebuildMarkRects();
    void MarksChanged();
    void DrawMarks(QPainter& ACanvas, const TDocumentMarks& MarkList, TAlphaColor AColor);
    void DrawMarkRange(QPainter& ACanvas, uint32_t AStart, uint32_t AEnd, TAlphaColor AColor);
    void FillMarkRect(QPainter& ACanvas, const QRectF& Rt, TAlphaColor AColor);
    // Places the selection handles at the selection's ends, or hides them.
    void UpdateSelectors(bool Force);
    // The whole document drawn from the top (at most 2048 pixels high); the caller owns it.
    std::unique_ptr<QImage> RenderToBitmap();
    // Lines drawn by rendering passes since construction: painting from caches adds none.
    int64_t LinesRendered() const { return FLinesRendered; }

    void UpdateBounds();
    // Places the view. A hidden view is told of no new size, so it lays itself out for it here.
    void SetBounds(const QRect& R);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    friend class TDocContentCachedItem;
    // Vertical at the right edge, or horizontal at the bottom in fixed-column mode.
    void PlaceScrollbar();
    // What a new size does: the scroll bar placed, the document laid out, the handles bounded.
    void Resized();
    void UpdateBoundsForColumns();
    void UpdateBoundsForFixedColumn();
    // A layout pass when EnableUpdate holds, then RefreshContent: what a laying-out setter does.
    void Relayout();
    void Repaint() { update(); }
    void DocRepaint();
    void HideComment();
    int32_t LastLine() const;
    // The line whose span holds document y Y (a line's top belongs to it), clamped to the table.
    int32_t LineAtDocY(int32_t Y) const;
    int32_t ViewWidth() const { return width(); }
    int32_t ViewHeight() const { return height(); }
    // Draws the current line at Y and counts it; the line's height.
    int32_t DrawCurrentLine(QPainter& ACanvas, int32_t Y, TParagraphItem* Para);
    QPointF OverlayOrigin() const;
    // Adds the rectangles of AStart .. AEnd from line L on, starting at b, moved by Offset + column.
    void AddRangeRects(int32_t L, uint32_t b, uint32_t AEnd, int32_t YOffset, TDocumentSelection& Layer);
    std::unique_ptr<QImage> NewBitmap(int W, int H) const;
    // Strip K, made when it is not held.
    TDocContentCachedItem* MakeStrip(int32_t K);

    bool FEnabledUpdate = true;
    std::unique_ptr<TDocumentSelection> FSelection;
    std::unique_ptr<TDocumentSelection> FHighlighting;
    std::unique_ptr<QImage> FBkBitmap;
    std::vector<std::unique_ptr<TDocContentCachedItem>> FBmCachedList; // held strips, by FY
    int32_t FStripCount = 0;
    int32_t FStripHeight = 0;
    TEditorDocumentType FDocumentType = TEditorDocumentType::dtNormal;
    TEditorOptions FOptions{TEditorOption::eoObjectClick};
    std::unique_ptr<TEditorProcessor> FInfo;
    TAlphaColor FSelectColor = ColorToAlphaColor(0xA05000);
    int32_t FDefFontID = 0;
    bool FUseDibFont = false;
    QScrollBar* FVScrollbar = nullptr; // a child widget, freed with the view
    bool FDisableScrollbarEvent = false;
    int32_t FMaxVScroll = 0;
    TColor FScrollColor = 8421504;
    int32_t FScrollbarSize = 10;
    int32_t FColumns = 1;
    TAlphaColor FLineColor = 0x50000000;
    bool FLineBetween = true;
    int32_t FLineBetweenWidth = 1;
    uint16_t FSpacing = 10;
    int32_t FColumnWidth = 0;
    QPoint FViewPortOrg;
    bool FUseFixColumnWidth = false;
    std::unique_ptr<TDocViewColumnList> FColumnList;
    bool FUpdating = false; // begin/end update around the column rebuild
    bool FDestroying = false;
    int32_t FCaretIndex = 0;
    int64_t FLinesRendered = 0;
    float FOpacity = 1;

public:
    // Input state, driven by the input unit.
    bool IsLeftDown = false;
    int32_t MouseIndex = 0;
    bool FEnableMouseFocus = true;
    TObjectItem* FSelectedObj = nullptr;
    TLinkItem* FCurrentHotspot = nullptr;
    uint8_t FCurrentObject = 0;
    bool FDoingSelecting = false;
    TSelectionControl* FStartSelector = nullptr; // children, freed with the view
    TSelectionControl* FEndSelector = nullptr;
    bool FPanning = false;
    QPointF FOldMousePos;
    double FSwipeDistance = 0;
    int32_t FSwipeDirection = 1;
    bool FSwiping = false;
    QTimer* FSwipeTimer = nullptr; // 2 ms; the three timers are children of the view
    QPointF FBouncingOrg;
    QPoint FBouncingPos;
    float FBouncingDirection = 1;
    bool FBouncing = false;
    QTimer* FTapTimer = nullptr;      // 100 ms
    QTimer* FDblClickTimer = nullptr; // 500 ms
    QPointF FTapPos;
    bool FWillRaiseTappedEvent = false;

private:
    bool FPageMode = false;
    int32_t FCurrentPage = 1;
    TEditorHighlightType FHighlightStyle = TEditorHighlightType::htText;
    TColor FHighlightColor = 255;
    TEditorMarkType FMarkType = TEditorMarkType::mtZigzag;
    TColor FMarkColor = 255;
    bool FEnableSelecting = true;
    bool FAutoShowSelectors = false;
    std::unique_ptr<TDocumentMarks> FMarks;
    std::unique_ptr<TDocumentSelection> FMarkViewer;
    // ---- input, editing, query and format operations (DocViewInput.cpp, DocViewEdit.cpp)
public:
    static constexpr int PanThreshold = 10;     // px along the scrolling axis before a drag scrolls
    static constexpr double KineticDecay = 0.2; // px per kinetic step
    static constexpr int RubberBandLimit = 80;  // px
    static constexpr int WheelStep = 16;        // px
    static constexpr int KeyStep = 16;          // px, scroll mode
    static constexpr int ColumnKeyStep = 8;     // px, fixed-column mode

    // The recogniser the input reads; none: no press is a tap, a fling or a long press.
    void SetGestureSource(TDocGestureSource* Value) { FGestures = Value; }
    TDocViewMode Mode() const;

    // Input with local points (Qt's handlers below call these).
    void MouseDown(TDocMouseButton Button, bool IsDoubleClick, float X, float Y);
    void MouseMove(float X, float Y);
    void MouseUp(TDocMouseButton Button, bool IsDoubleClick, float X, float Y);
    void DblClick(float X, float Y);
    bool LongTapBegin();
    bool DoubleTap(float X, float Y);
    // The double-tap gesture a host grabs (grabGesture) beside Qt::TapAndHoldGesture to have the
    // view take them; the view grabs no gesture itself. Registered on first use.
    static Qt::GestureType DoubleTapGesture();
    bool MouseWheel(int WheelDelta);
    void KeyDown(int Key, bool Control);
    void ExternalMouseDown(float X, float Y);
    void ExternalMouseMove(float X, float Y);
    void ExternalMouseUp(float X, float Y);
    bool ExternalMouseWheel(int WheelDelta) { return MouseWheel(WheelDelta); }
    void ExternalDblClick(float X, float Y);
    void TapTimerTick();
    void DblClickTimerTick();
    void SwipeTimerTick();
    void StartSwipe();
    void StopBounce();
    void StartBounceBack();
    void SetBounceOffset(QPointF P);
    int HitTestAt(int32_t X, int32_t Y, int32_t* Idx = nullptr);
    void SetHotspot(TLinkItem* Link);
    void UpdateHoverCursor(int32_t X, int32_t Y);
    bool ObjectMouseDownAt(int32_t X, int32_t Y);
    bool ClickLinkAt(int32_t X, int32_t Y);
    void ObjectClicked(TObject* Obj, int32_t X, int32_t Y) override;
    void* QueryObjectData(TObjectInfo* Info, uint32_t& DataSize) override;
    void ResetCurrentObject();
    void SelectWordAt(int32_t X, int32_t Y);
    void ExtendSelectionTo(int32_t X, int32_t Y);
    void DoLongPress();
    void DoDocSelect(int32_t X, int32_t Y);
    void CopySelection();
    // The selection handles: a moved start or end handle, a released one.
    void StartSelectorTracked();
    void EndSelectorTracked();
    void SelectorChanged();
    // Binds the handles' events once (the first input or selection does it).
    void WireSelectors();

    // Building a document; the caller lays out.
    void AppendText(const QString& st, int32_t FormatID);
    void AppendFormatText(const QString& st, uint8_t FormatID) override;
    void AppendParaBreakFormat(uint8_t Alignment, uint8_t ID) override;
    int32_t AddFontFormat(const TCharFormat* AFormat) override;
    int32_t AddParaFormat(const TParaFormat* Para) override;
    void AppendImageFromBitmap(const QImage& bm) override;
    // The new object's ID; 0 when the object list is full (nothing is inserted then).
    uint8_t AppendImage(const QImage& bm);
    void InsertPureText(const QString& st) override;
    void CompactFormats() override;
    // Editing at the caret: these lay out when updates are on and refresh.
    void InsertText(const QString& st) { InsertTextWithFormat(st, -1); }
    void InsertFormatText(const QString& st, uint8_t FormatID) { InsertTextWithFormat(st, FormatID); }
    void InsertTextWithFormat(const QString& st, int32_t Fmt);
    void Delete(uint32_t AStart, uint32_t AEnd);
    void DeleteSelection();
    void DeleteParagraphs(uint8_t FormatID);
    void DeleteDoubleSpaceParagraphs();
    // Search and replace.
    bool FindPara(int32_t APos, uint8_t Format) override;
    int32_t FindFormat(int32_t StartFind, uint8_t FormatID, bool IsShow, QString& FindBuf) override;
    int32_t Find(int32_t AStart, const QString& FindStr, int32_t FormatID, TEditorFindOptions AOptions,
                 bool IsShow) override;
    void ReplaceWith(const QString& AText, const TCharFormat* Format) override;
    int32_t ReplaceAll(const QString& AText, int32_t FFormat, const QString& ARepText, const TCharFormat* FRepFormat,
                       TEditorFindOptions FOptions) override;
    // Links, comments and objects.
    void AddHyperLink(int32_t AStart, int32_t AEnd, const QString& AText, int32_t AData);
    void InsertComment(uint32_t AStart, uint32_t AEnd, int16_t AData, const QString& AText);
    void RemoveComment(int32_t AStart, int32_t AEnd);
    int32_t SearchObjectOfText(const QString& AText) const;
    uint8_t AddObjectFrom(const TDocumentView& doc, uint8_t objID);
    TObjectItem* GetObjectOfID(uint8_t AID) const;
    int32_t ObjectCount() const;
    TObjectItem* GetObjectHandle(int32_t Index) const;
    TObjectInfo* GetObjectInfo(int32_t Index) const;
    // Character marks (bit 7 of the format byte).
    void MarkRange(uint32_t AStart, uint32_t AEnd);
    void UnMarkRange(uint32_t AStart, uint32_t AEnd);
    void ClearMarks();
    // Selection.
    void SetSelect(int32_t AStart, int32_t ALen);
    void Deselect();
    void SetSelText(int32_t AStart, int32_t AEnd);
    int32_t SelStart() const;
    int32_t SelLength() const;
    QString SelText() const;
    uint8_t SelFormatID() const;
    // Text and positions.
    QString GetText(int32_t AStart, int32_t ALen) const;
    int32_t CharIndexAt(const QPointF& Pt);
    void WordRangeAtPos(int32_t Idx, int32_t& AStart, int32_t& AEnd) const;
    QString WordAtPos(const QPointF& Pt, int32_t* Index = nullptr);
    QString SentenceAtPos(const QPointF& Pt, QPoint* ARange = nullptr);
    int32_t ParaIDAtPos(const QPointF& Pt);
    // The word or sentence at a text index with object anchors as spaces.
    QString WordAtIndex(int32_t Idx) const;
    QString SentenceAtIndex(int32_t Idx, int32_t* AStart = nullptr, int32_t* AEnd = nullptr) const;
    QString GetWordAt(uint32_t APosition) const;
    QString FormatText() const;
    void SetFormatText(const QString& Value);
    // Formats; no setter lays out or repaints.
    uint8_t GetFormatID(int32_t Index) const;
    uint8_t GetParaFormatID(int32_t Index) const;
    int32_t ParagraphCount() const;
    TParagraphItem* GetParaFormat(int32_t Index) const;
    TColor GetParaColor(int32_t Index) const;
    void SetParaColor(int32_t Index, TColor Value);
    int32_t FontCount() const;
    TFontItem* GetFontItem(int32_t Index) const;
    TColor GetFontColor(int32_t Index) const;
    void SetFontColor(int32_t Index, TColor Value);
    TCharFormat GetFontFormat(int32_t Index) const;
    void SetFontFormat(int32_t Index, const TCharFormat& fp);
    int32_t FontIDOfName(const QString& AName) const;

protected:
    bool event(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TDocGestureSource& Gestures() const;
    // A long tap at its start and a double tap; false leaves the event to the platform.
    bool GestureEvent(QGestureEvent* Event);
    void StartInputTimer(QTimer* Timer);
    // Moves the caret to the handle's point and auto-scrolls near an edge; false when it stayed.
    bool TrackSelector(TSelectionControl* Handle, QPointF Pt, QPointF& ViewPt);
    void PressAt(TDocMouseButton Button, int32_t X, int32_t Y);
    void StartTapTimer(int32_t X, int32_t Y);
    void TurnPageBySwipe();
    void EndPress(int32_t X, int32_t Y);
    void TakeFocus();
    Qt::CursorShape CursorFor(bool Flag) const;
    int32_t ScrollX() const { return FViewPortOrg.x() < 0 ? -FViewPortOrg.x() : FViewPortOrg.x(); }
    int32_t ColumnOfX(int32_t X) const { return (FColumnWidth > 0 ? X / FColumnWidth : 0) + 1; }
    // Left edge of column Index (from 0), and X's offset inside its column.
    int32_t ColumnLeft(int64_t Index) const { return ClampToInt(Index * FColumnWidth); }
    int32_t XInColumn(int32_t X) const { return FColumnWidth > 0 ? X % FColumnWidth : X; }
    // View x ViewX in the scrolled columns.
    int32_t DocXAt(int64_t ViewX) const { return ClampToInt(ViewX + ScrollX()); }
    bool ColumnExistsAt(int32_t X) { return FirstLineOfColumn(ColumnOfX(X)) != -1; }
    bool Fixed() const { return FUseFixColumnWidth; }
    bool Paged() const { return FPageMode; }
    bool Selecting() const { return FInfo->eiSelecting; }
    // Inserts st at the caret with one format byte and moves the caret past it.
    void InsertAtCaret(const QString& st, uint8_t FormatByte);
    // Removes AStart .. AEnd - 1 with the objects anchored there; the highlight shifts at HighlightAt.
    void RemoveRange(uint32_t AStart, uint32_t AEnd, uint32_t HighlightAt);
    void LayoutIfUpdating();
    void ResetTables();
    QString RangeText(int32_t AStart, int32_t AEnd) const;

    TDocGestureSource* FGestures = nullptr;
    bool FPressed = false;
    bool FDoubleClickPress = false; // the next release ends a double click
    bool FInputTimersWired = false;
    bool FSelectorsWired = false;
};

} // namespace pimoli
