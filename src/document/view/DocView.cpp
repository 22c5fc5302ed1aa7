// The document view control: construction, properties, loading and saving, the engine's
// call-backs and the bounds of each mode.
#include "document/view/DocView.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEFonts.h"
#include "document/model/FELines.h"
#include "document/model/FELinks.h"
#include "document/model/FEObjects.h"
#include "document/model/FEParas.h"
#include "document/view/SelControl.h"
#include "exercises/models/DEXCtrls.h"
#include "exercises/models/GenResources.h"

#include <QFile>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <new>

namespace pimoli {

namespace {

// Returns the timer stopped; whoever needs it starts it, and AOwner frees it as its Qt parent. Qt
// timers repeat by default, so a handler has to stop one that should fire once.
QTimer* NewTimer(QObject* AOwner, int Ms)
{
    auto* t = new QTimer(AOwner);
    t->setInterval(Ms);
    return t;
}

// Builds a selection handle as a hidden child of AOwner; Frame selects the start (0) or end (1)
// picture. Without loaded general resources the handle still exists, only with no picture set, so
// callers need no null check for that case. Custom bounds are switched on here, but their
// rectangle is first supplied by Resized.
TSelectionControl* NewSelector(QWidget* AOwner, int Frame)
{
    auto* s = new TSelectionControl(AOwner);
    if (TGeneralResources* res = GeneralResources()) s->SetPicture(res->dexSelector);
    s->SetFrameIndex(Frame);
    s->SetCanResize(false);
    s->SetParentBounds(true);
    s->SetUseCustomBounds(true);
    s->hide();
    return s;
}

} // namespace

TDocumentView::TDocumentView(QWidget* AOwner) : TAbstractFormatEditor(AOwner)
{
    setFocusPolicy(Qt::StrongFocus);
    resize(300, 450);
    // The engine is made before the layers, marks and scroll bar because the rest of the
    // constructor works through FInfo. It keeps its own copies of the view's settings, which is
    // why they are pushed into it here and again in each matching setter.
    FInfo = std::make_unique<TEditorProcessor>(this, QRectF(rect()));
    FInfo->eiDocument = this;
    FInfo->eiEditorType = FDocumentType;
    FInfo->SetOptions(FOptions);
    FInfo->eiUseDibFont = FUseDibFont;
    FSelection = std::make_unique<TDocumentSelection>();
    FHighlighting = std::make_unique<TDocumentSelection>();
    FMarkViewer = std::make_unique<TDocumentSelection>();
    FMarkViewer->SetOpacity(0.3f);
    FMarkViewer->SetColor(ColorToAlphaColor(FMarkColor));
    // Made before the first layout: the engine's call-backs may reach the marks.
    FMarks = std::make_unique<TDocumentMarks>();
    FMarks->SetOnChanged([this](TObject*) { MarksChanged(); });

    FVScrollbar = new QScrollBar(Qt::Vertical, this);
    // The empty range is set before valueChanged is connected, so this set-up cannot call
    // ScrollbarChanged.
    FVScrollbar->setRange(0, 0);
    QObject::connect(FVScrollbar, &QScrollBar::valueChanged, this, [this](int v) { ScrollbarChanged(v); });
    FVScrollbar->setVisible(true);

    // Bounds come before the layout, which has to fit its lines into eiBoundRect. At the initial
    // 300 pixels and one column the text width is 300 and FColumnWidth is 310, the spacing of 10
    // included.
    UpdateBounds();
    FInfo->CalculateLines();

    FSelection->SetColor(FSelectColor);
    FHighlighting->SetColor(ColorToAlphaColor(FHighlightColor));

    FStartSelector = NewSelector(this, 0);
    FEndSelector = NewSelector(this, 1);


    FTapTimer = NewTimer(this, 100);
    FDblClickTimer = NewTimer(this, 500);
    FSwipeTimer = NewTimer(this, 2);
}

TDocumentView::~TDocumentView()
{
    // Raised before anything is freed, so that code reached during the teardown can tell the view
    // is going away.
    FDestroying = true;
    // The engine goes first: its background worker must not reach a half-destroyed view.
    FInfo.reset();
    FBkBitmap.reset();
    FColumnList.reset();
    FBmCachedList.clear();
}

// ---- properties ------------------------------------------------------------------------------

void TDocumentView::Relayout()
{
    // With updates off the layout pass is skipped but the refresh still runs;
    // SetEnableUpdate(true) catches up later through Refresh.
    if (FEnabledUpdate) FInfo->CalculateLines();
    RefreshContent();
}

// Changes the stored type and the engine's copy only; nothing is laid out or repainted here.
void TDocumentView::SetDocumentType(TEditorDocumentType Value)
{
    FDocumentType = Value;
    FInfo->eiEditorType = Value;
}

void TDocumentView::SetOptions(TEditorOptions Value)
{
    FOptions = Value;
    FInfo->SetOptions(Value);
}

void TDocumentView::SetColumns(int32_t Value)
{
    // Zero and negative counts become one column, which keeps the division in
    // UpdateBoundsForColumns valid.
    Value = std::max(Value, 1);
    if (Value == FColumns) return;
    FColumns = Value;
    // Choosing a column count leaves fixed-column mode. The orientation must change before
    // PlaceScrollbar, which picks the bar's edge from it, and the flag must be cleared before
    // UpdateBounds, which picks the mode from it.
    if (FUseFixColumnWidth) {
        FUseFixColumnWidth = false;
        if (FVScrollbar) FVScrollbar->setOrientation(Qt::Vertical);
        PlaceScrollbar();
    }
    FColumnList.reset();
    UpdateBounds();
    Relayout();
}

void TDocumentView::SetLineBetween(bool Value)
{
    if (Value == FLineBetween) return;
    FLineBetween = Value;
    // The separator takes no part in the column width, so a refresh is enough. The same holds for
    // its colour and thickness below; only FSpacing changes the layout.
    RefreshContent();
}

void TDocumentView::SetLineBetweenColor(TAlphaColor Value)
{
    if (Value == FLineColor) return;
    FLineColor = Value;
    RefreshContent();
}

void TDocumentView::SetLineBetweenWidth(int32_t Value)
{
    if (Value == FLineBetweenWidth) return;
    FLineBetweenWidth = Value;
    RefreshContent();
}

void TDocumentView::SetSpacing(uint16_t Value)
{
    if (Value == FSpacing) return;
    FSpacing = Value;
    // The gap is part of both the text width and the column step, so bounds are recomputed before
    // the lines are laid out again.
    UpdateBounds();
    Relayout();
}

void TDocumentView::SetHighlightStyle(TEditorHighlightType Value)
{
    FHighlightStyle = Value;
    FInfo->eiHighlightStyle = Value == TEditorHighlightType::htBar ? 1 : 0;
}

// The colour is held in three places: the view's property, the engine and the highlight layer,
// which takes it in alpha form. All are set together so that text and overlay agree; the caller
// has to trigger any repaint.
void TDocumentView::SetHighlightColor(TColor Value)
{
    FHighlightColor = Value;
    FInfo->eiHighColor = Value;
    FHighlighting->SetColor(ColorToAlphaColor(Value));
}

void TDocumentView::SetMarkType(TEditorMarkType Value)
{
    FMarkType = Value;
    FInfo->eiState = Value == TEditorMarkType::mtColor ? 1 : 0;
}

void TDocumentView::SetMarkColor(TColor Value)
{
    FMarkColor = Value;
    FInfo->eiStateColor = Value;
    FMarkViewer->SetColor(ColorToAlphaColor(Value));
}

void TDocumentView::SetUseDibFont(bool Value)
{
    if (Value == FUseDibFont) return;
    FUseDibFont = Value;
    FInfo->eiUseDibFont = Value;
    // The engine's flag is set first so that the fonts are rebuilt under the new setting.
    FInfo->eiFonts->RecreateFonts();
    RefreshContent();
}

void TDocumentView::SetScrollbarSize(int32_t Value)
{
    if (Value == FScrollbarSize) return;
    FScrollbarSize = Value;
    if (!FVScrollbar) return;
    // Keeps the bar between 6 and 25 pixels thick: 40 becomes 25 and 2 becomes 6.
    FScrollbarSize = std::clamp(Value, 6, 25);
    PlaceScrollbar();
}

void TDocumentView::SetEnableUpdate(bool Value)
{
    if (Value == FEnabledUpdate) return;
    FEnabledUpdate = Value;
    // Only switching updates on does any work: it makes up for layouts skipped while they were
    // off.
    if (Value) Refresh();
}

int32_t TDocumentView::TopIndex() const { return FInfo->eiLines->TopLine(); }

int32_t TDocumentView::PageCount() const { return FInfo->eiPages->Count(); }

int32_t TDocumentView::DocumentHeight() const
{
    // The unsigned height is capped at INT32_MAX before the cast, so a huge document cannot turn
    // negative and lose to the object height. With lines ending at 500 and an object reaching 800,
    // the result is 800.
    const uint32_t lines = std::min<uint32_t>(FInfo->eiLines->DocumentHeight(), INT32_MAX);
    return std::max(int32_t(lines), FInfo->eiObjects->GetObjsHeight());
}

// Gives -1 when the line table is empty.
int32_t TDocumentView::LastLine() const { return FInfo->eiLines->Count() - 1; }

void TDocumentView::DocRepaint()
{
    if (OnDocRepaint) OnDocRepaint(this);
}

void TDocumentView::HideComment()
{
    if (OnHideComment) OnHideComment(this);
}

// ---- loading and saving ----------------------------------------------------------------------

bool TDocumentView::LoadDocument(const QString& FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    // A file holding just a header has no content and is refused along with shorter ones.
    if (size <= qint64(DocumentHeaderSize)) return false;
    TDocumentHeader h;
    // The header is read alone first, so a file of another kind is rejected before memory for its
    // whole size is requested.
    if (f.read(reinterpret_cast<char*>(&h), sizeof h) != qint64(sizeof h)) return false;
    const uint16_t id = h.Identifier;
    if (id != DocumentNormalID && id != DocumentUseTemplateID && id != DocumentTemplateID) return false;
    QByteArray block;
    try {
        block.resize(qsizetype(size));
    } catch (const std::bad_alloc&) {
        QMessageBox::critical(this, QString(), QStringLiteral("Not enough memory to do this operation!"),
                              QMessageBox::Ok);
        return false;
    }
    // SetData expects the block with its header. Without the rewind the read would start after the
    // header, come up short and fail.
    f.seek(0);
    if (f.read(block.data(), size) != size) return false;
    f.close();
    return SetData(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size()));
}

void TDocumentView::SetData(const uint8_t* buf)
{
    (void)buf;
}

bool TDocumentView::SetData(const uint8_t* Buf, size_t Size)
{
    // Swiping stops and the cached pictures go before the load is tried, so this much happens even
    // when the block is refused; the pictures can be rendered again from the unchanged document.
    StopSwipe();
    ClearContentCaches();
    // A refused block leaves the document, its marks and its place as they were.
    if (!LoadData(*FInfo, Buf, Size)) return false;
    FMarks->List.clear();
    FMarkViewer->Clear();
    // The host recolours before the layout and refresh below, so the first pictures already carry
    // its colours.
    if (OnRecolor) OnRecolor(this);
    FInfo->eiLines->SetTopLine(0);
    FInfo->eiIndex = 0;
    FCaretIndex = 0;
    FViewPortOrg = QPoint();
    FInfo->eiSelecting = false;
    FInfo->eiSelStart = FInfo->eiSelEnd = 0;
    IsLeftDown = false;
    FInfo->eiHighStart = FInfo->eiHighEnd = 0;
    // The view and the engine each track a current hotspot belonging to the previous document, so
    // both are cleared.
    FCurrentHotspot = nullptr;
    FInfo->SetCurrentHotspot(nullptr);
    FCurrentObject = 0;
    FCurrentPage = 1;
    UpdateBounds();
    if (FEnabledUpdate) {
        FInfo->CalculateLines();
        if (!JustRepaginating()) RefreshContent();
    }
    return true;
}

uint32_t TDocumentView::SaveDataToStream(QIODevice* AStream)
{
    if (!AStream) return 0;
    // The result is the distance the stream moved: from position 100 to 350 gives 250. A null
    // stream or a failed save gives 0.
    const qint64 before = AStream->pos();
    if (!pimoli::SaveToStream(*FInfo, AStream)) return 0;
    return uint32_t(AStream->pos() - before);
}

int32_t TDocumentView::LoadTemplate(const QString& FileName)
{
    // The layout, refresh and caret move follow whatever the result, unlike
    // LoadTemplateFromBuffer, which does them only for a result of 1.
    const int32_t r = pimoli::LoadTemplate(*FInfo, FileName);
    if (FEnabledUpdate) FInfo->CalculateLines();
    RefreshContent();
    MoveCaretTo(FCaretIndex);
    return r;
}

int32_t TDocumentView::LoadTemplateFromResource(TKQZResourceFile* ResFile, int ID)
{
    // Neither lays out nor refreshes; that is left to the caller.
    return pimoli::LoadTemplateFromResource(*FInfo, ResFile, ID);
}

int32_t TDocumentView::LoadTemplateFromBuffer(const uint8_t* ABuf, size_t ASize)
{
    const int32_t r = pimoli::LoadTemplateFromBuffer(*FInfo, ABuf, ASize);
    if (r == 1) {
        // Lays out even when updates are off. The caret is then placed again because the rebuilt
        // lines may put its index on a different line.
        FInfo->CalculateLines();
        RefreshContent();
        MoveCaretTo(FCaretIndex);
    }
    return r;
}

void TDocumentView::Clear()
{
    // A document that uses a template keeps its fonts and paragraph formats. For other types the
    // tables are emptied and given a default entry again, so later text has a format to refer to.
    if (FDocumentType != TEditorDocumentType::dtUseTemplate) {
        FInfo->eiFonts->Clear();
        FInfo->eiFonts->CreateDefaultFont();
        const TCharFormat def = DefaultFontFormat();
        FInfo->eiFonts->SetDefaultFormat(&def);
        FInfo->eiParas->Clear();
        FInfo->eiParas->CreateDefaultPara();
    }
    FInfo->eiObjects->Clear();
    FInfo->eiLines->Clear();
    FInfo->eiLinks->Clear();
    FInfo->eiBuffers->Clear();
    FInfo->eiPages->Clear();
    FMarks->List.clear();
    FMarkViewer->Clear();
    FCurrentPage = 0;
    if (FEnabledUpdate) FInfo->CalculateLines();
    RefreshContent();
    FCaretIndex = 0;
    FInfo->eiIndex = 0;
    FInfo->eiSelecting = false;
    FInfo->eiSelStart = FInfo->eiSelEnd = 0;
    FInfo->eiHighStart = FInfo->eiHighEnd = 0;
    CaretMoved();
}

// ---- fonts, scale and colours ----------------------------------------------------------------

void TDocumentView::SetDefaultFontFormat(const TCharFormat* fc) { FInfo->eiFonts->SetDefaultFormat(fc); }

void TDocumentView::RecreateFonts()
{
    FInfo->eiUseDibFont = FUseDibFont;
    FInfo->eiFonts->RecreateFonts();
    Refresh();
}

void TDocumentView::Recolors()
{
    // Without a handler no colour can have changed, so nothing is redrawn. Colours do not move
    // text, hence no layout pass.
    if (!OnRecolor) return;
    OnRecolor(this);
    RefreshContent();
}

void TDocumentView::SetScaleFactor(float Value)
{
    FInfo->eiScale = Value;
    Refresh();
}

void TDocumentView::ScaleParagraphs(float Value)
{
    FInfo->eiParas->Scale(Value);
    Refresh();
}

void TDocumentView::ScaleTabs(float AScale)
{
    FInfo->eiParas->ScaleTabs(AScale);
    Refresh();
}

void TDocumentView::SetDarkMode(bool Value) { FInfo->eiObjects->SetDarkMode(Value); }

// ---- editor call-backs -----------------------------------------------------------------------

void TDocumentView::MoveCaretTo(int32_t Idx)
{
    // An index equal to the text length is valid and puts the caret after the last character: five
    // characters accept 0 to 5. Others are ignored, and testing for negatives first keeps the
    // unsigned cast correct.
    if (Idx < 0 || uint32_t(Idx) > TextLength()) return;
    FInfo->SetCurrentLine(FInfo->eiLines->GetLinePos(uint32_t(Idx)));
    FInfo->eiIndex = uint32_t(Idx);
    FCaretIndex = Idx;
}

// These three accessors tolerate a missing engine because the destructor resets FInfo, which
// empties the pointer before the engine's own destructor runs.
const uint8_t* TDocumentView::FormatBuffer() const { return FInfo ? FInfo->FormatBuffer() : nullptr; }
const char16_t* TDocumentView::TextBuffer() const { return FInfo ? FInfo->TextBuffer() : nullptr; }
uint32_t TDocumentView::TextLength() const { return FInfo ? FInfo->TextLength() : 0; }

// Only lowers the flag; it does not wait for a running calculation to end.
void TDocumentView::StopRepaginatePages() { FInfo->KeepCalculatingLines = false; }

// ---- bounds ----------------------------------------------------------------------------------

void TDocumentView::UpdateBounds()
{
    // Sets the engine's rectangle for the current mode without laying out; callers follow it with
    // a layout when they need one.
    if (FUseFixColumnWidth)
        UpdateBoundsForFixedColumn();
    else
        UpdateBoundsForColumns();
}

namespace {
TRect RoundedRect(const QRectF& R)
{
    auto n = [](double v) { return RoundInt(v); };
    return TRect{n(R.left()), n(R.top()), n(R.right()), n(R.bottom())};
}
} // namespace

void TDocumentView::UpdateBoundsForColumns()
{
    FColumns = std::max(FColumns, 1);
    int32_t w = 0;
    // Drops columns until each is at least 60 pixels wide; a single column is accepted at any
    // width. For width 300, spacing 10 and 5 columns, (300 - 40) / 5 = 52 is too narrow, so 4 are
    // tried and (300 - 30) / 4 = 67 fits. The reduced count stays in FColumns.
    for (;;) {
        // Restored on each pass, because the previous one narrowed Right to a single column.
        FInfo->eiBoundRect = RoundedRect(QRectF(0, 0, width(), height()));
        const int32_t bw = FInfo->eiBoundRect.Right - FInfo->eiBoundRect.Left;
        if (FColumns <= 1) {
            FColumns = 1;
            w = bw;
            break;
        }
        w = (bw - (FColumns - 1) * FSpacing) / FColumns;
        FInfo->eiBoundRect.Right = FInfo->eiBoundRect.Left + w;
        if (w >= 60) break;
        --FColumns;
    }
    // This is the step from one column's left edge to the next, gap included: 67 + 10 = 77 puts
    // columns at 0, 77 and 154.
    FColumnWidth = w + FSpacing;
}

void TDocumentView::UpdateBoundsForFixedColumn()
{
    FInfo->eiBoundRect = RoundedRect(QRectF(0, 0, width(), height()));
    // Here FColumnWidth is the input, not the result: a step of 210 with spacing 10 leaves 200 for
    // text, whatever the view's width.
    FInfo->eiBoundRect.Right = FInfo->eiBoundRect.Left + FColumnWidth - FSpacing;
}

// ---- the control's own notifications ---------------------------------------------------------

void TDocumentView::PlaceScrollbar()
{
    if (!FVScrollbar) return;
    if (FVScrollbar->orientation() == Qt::Vertical)
        FVScrollbar->setGeometry(width() - FScrollbarSize, 0, FScrollbarSize, height());
    else
        FVScrollbar->setGeometry(0, height() - FScrollbarSize, width(), FScrollbarSize);
}

void TDocumentView::resizeEvent(QResizeEvent* Event)
{
    TAbstractFormatEditor::resizeEvent(Event);
    Resized();
}

void TDocumentView::SetBounds(const QRect& R)
{
    const QSize old = size();
    setGeometry(R);
    // Qt delivers a visible widget's resize event during setGeometry but holds back a hidden one's
    // until it is shown. Testing for hidden avoids doing the work twice for a visible view.
    if (size() != old && !isVisible()) Resized();
}

void TDocumentView::Resized()
{
    PlaceScrollbar();
    // A resize can arrive while no engine exists; then only the scroll bar is placed.
    if (!FInfo) return;
    RelayoutAfterResize();
    if (FStartSelector && FEndSelector) {
        const double w = FStartSelector->width(), h = FStartSelector->height();
        // Lets a handle overhang the view so that its middle can reach either side edge. For a 20
        // by 30 handle in a 300 by 450 view the bounds run from (-10, -25) to (310, 470). Both
        // handles use the start handle's size.
        const QRectF b(QPointF(-w / 2, 5 - h), QPointF(width() + w / 2, height() + 2 * h / 3));
        FStartSelector->SetCustomBounds(b);
        FEndSelector->SetCustomBounds(b);
    }
}

void TDocumentView::hideEvent(QHideEvent* Event)
{
    TAbstractFormatEditor::hideEvent(Event);
    // A hidden view holds no rendered pictures, which saves their memory; painting builds them
    // anew once it is shown.
    ClearContentCaches();
}

} // namespace pimoli
