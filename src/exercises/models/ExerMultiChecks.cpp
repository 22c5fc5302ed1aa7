// The table exercise: authoring text, header geometry and picture, row layout, painting, taps,
// scoring and scrolling.
#include "exercises/models/ExerMultiChecks.h"

#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerQAs.h"

#include <QPainter>
#include <cmath>

namespace pimoli {

namespace {

// Left and top edges inside, right and bottom edges outside.
bool PointIn(const QRectF& R, const QPointF& P)
{
    // Stacked rows share an edge, the bottom of one being the top of the next, so this half-open
    // test gives a tap on that edge to the lower row alone.
    return P.x() >= R.left() && P.x() < R.right() && P.y() >= R.top() && P.y() < R.bottom();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// One row

void TExerMultiCheckItem::SetContent(const QString& ALine)
{
    // The text is cut at the first backslash, so later ones stay in the statement. For "10\Ice
    // floats" k is 2, the flags are "10" and Answer becomes 1, 2.
    const qsizetype k = ALine.indexOf(u'\\');
    // Covers both a missing backslash (-1) and a leading one (0). A row just created then keeps
    // its empty sentence and zero cells.
    if (k < 1) return;
    SetAnswerFlags(ALine.left(k));
    Sentence = ALine.mid(k + 1);
}

void TExerMultiCheckItem::SetAnswerFlags(const QString& AFlags)
{
    // FMaxAnswer bounds every loop over Status and Answer and the index test in CheckItem, so it
    // must not exceed the array size.
    FMaxAnswer = int(std::min<qsizetype>(AFlags.size(), MaxCells));
    // The flags are stored in the same codes as Status, which lets Check compare and Hint copy
    // without translating.
    for (int i = 0; i < FMaxAnswer; ++i) Answer[size_t(i)] = AFlags[i] == u'0' ? 2 : 1;
}

void TExerMultiCheckItem::Hint()
{
    for (int i = 0; i < FMaxAnswer; ++i) Status[size_t(i)] = Answer[size_t(i)];
}

bool TExerMultiCheckItem::Check() const
{
    // Answer holds only 1 or 2 for a used cell, so a cell still at 0 never matches. In the check
    // styles an unticked cell therefore has to be set by tapping it twice, 0 to 1 to 2. A row
    // without cells passes the loop and returns true.
    for (int i = 0; i < FMaxAnswer; ++i)
        if (Status[size_t(i)] != Answer[size_t(i)]) return false;
    return true;
}

void TExerMultiCheckItem::CheckItem(int Index)
{
    // The columns on screen follow the header while the cells follow the row's flags, so a tap may
    // name a column this row has no cell for; it is ignored.
    if (Index < 0 || Index >= FMaxAnswer) return;
    if (Style == TExerciseMultiCheckStyle::mcOptions) {
        // One tap settles the whole row: with three cells and Index 1 the states become 2, 1, 2,
        // so no cell stays untouched.
        for (int i = 0; i < FMaxAnswer; ++i) Status[size_t(i)] = i == Index ? 1 : 2;
        return;
    }
    uint8_t& s = Status[size_t(Index)];
    // An untouched cell becomes ticked first, and later taps swap 1 and 2. Tapping never leads
    // back to 0; Reset does that.
    s = s == 1 ? 2 : 1;
}

void TExerMultiCheckItem::Reset() { Status.fill(0); }

// ---------------------------------------------------------------------------------------------
// The model

TExerMultiCheckModel::TExerMultiCheckModel(const QRectF& ARegion) : TExerciseModel(ARegion)
{
    FHeaderFont.setFamily(QStringLiteral("Arial"));
    FHeaderFont.setPointSizeF(12);
    FHeaderFont.setBold(true);
}

TExerMultiCheckItem* TExerMultiCheckModel::GetItem(int Index) const
{
    // Any index outside the list gives null, including the -1 that FCurItem starts with, so Hint
    // can pass FCurItem without checking it first.
    return Index >= 0 && Index < Count() ? FData[size_t(Index)].get() : nullptr;
}

void TExerMultiCheckModel::ClearItems()
{
    FData.clear();
    FHeader.clear();
}

void TExerMultiCheckModel::SetHeaderText(const QString& ALine)
{
    QString titles = ALine;
    // Turning the tabs into line breaks lets SplitLines cut the titles the same way it cuts the
    // authoring lines.
    titles.replace(u'\t', u'\n');
    FHeader = SplitLines(titles);
    // The limit keeps CheckColumns at 51 or less. DrawControl indexes Status by column without a
    // test of its own and depends on this.
    if (int(FHeader.size()) > MaxTitles) FHeader.resize(MaxTitles);
}

void TExerMultiCheckModel::SetDataText(const QString& AText)
{
    ClearItems();
    const std::vector<QString> lines = SplitLines(AText);
    if (!lines.empty()) SetHeaderText(lines.front());
    for (size_t i = 1; i < lines.size(); ++i) {
        auto row = std::make_unique<TExerMultiCheckItem>();
        // Each row gets its own copy of the style in force at loading, and its CheckItem goes by
        // that copy.
        row->Style = FStyle;
        row->SetContent(lines[i]);
        FData.push_back(std::move(row));
    }
    UpdateControl();
    FState = TExerciseState::esDoing;
}

// ---------------------------------------------------------------------------------------------
// Layout

const TDEXImage* TExerMultiCheckModel::CellImage() const { return ChecksStyle() ? FCheckBitmap : FQABitmap; }

QSize TExerMultiCheckModel::CheckImageSize() const
{
    const TDEXImage* img = CellImage();
    // With no picture set, the layout still reserves 16 by 16 for a cell, although DrawControl
    // then paints no cells.
    return img ? QSize(img->Width(), img->Height()) : QSize(16, 16);
}

int TExerMultiCheckModel::CellFrame(uint8_t State) const
{
    // In the check styles the state is the frame number, so all three states can look different.
    // The options picture shows untouched and not chosen with the same frame 0.
    if (ChecksStyle()) return State;
    return State == 1 ? 1 : 0;
}

float TExerMultiCheckModel::MaxWordWidth(TDibCanvas& ACanvas, const QString& ATitle)
{
    float w = 0;
    // Only the widest single word counts, because a title may wrap between words but its column
    // should not be narrower than one of them.
    for (const QString& word : ATitle.split(u' ', Qt::SkipEmptyParts)) w = std::max(w, ACanvas.TextWidth(word));
    return w;
}

int TExerMultiCheckModel::CalcColumnWidth(TDibCanvas& ACanvas)
{
    float w = 0;
    for (const QString& title : FHeader) w = std::max(w, MaxWordWidth(ACanvas, title));
    return RoundInt(w);
}

void TExerMultiCheckModel::CalcHeader()
{
    // Without titles or a canvas nothing can be measured, and the earlier sizes stay in force.
    if (FHeader.empty() || !FDibCanvas) return;
    TDibCanvas& c = *FDibCanvas;
    c.SetFont(FHeaderFont);
    const int ww = CalcColumnWidth(c);
    const int iw = CheckImageSize().width();
    const int cw = std::max(iw, ww);
    const int n = int(FHeader.size());
    // The check columns take what they need and the statement gets the rest. With a width of 400,
    // three titles, a widest word of 50 and a 16 wide picture, cw is 50, each column 58 and the
    // statement column 400 - 116 = 284.
    FSentenceWidth = Width() - float((cw + 8) * (n - 1));
    FColumnWidth = cw + 8;
    const TFontStyles style = FontStyles(FHeaderFont);
    float h = MeasureText(c, QRectF(QPointF(0, 0), QPointF(FSentenceWidth, 1)), FHeader[0], style, true);
    for (int i = 1; i < n; ++i)
        h = std::max(h, MeasureText(c, QRectF(QPointF(1, 0), QPointF(FColumnWidth - 1, 1)), FHeader[size_t(i)],
                                    style, true));
    // The tallest title decides the height. The extra 8 becomes a gap of 4 above and 4 below it
    // once CenteredTop has placed it.
    FHeaderHeight = h + 8;
}

float TExerMultiCheckModel::CenteredTop(TDibCanvas& ACanvas, const QRectF& R, const QString& Title)
{
    const float h = MeasureText(ACanvas, R, Title, FontStyles(FHeaderFont), true);
    // In a header 48 high, a title 20 high starts at 14 and one 40 high at 4.
    return float(R.top()) + (float(R.height()) - h) / 2;
}

void TExerMultiCheckModel::DrawHeader(TDibCanvas& ACanvas)
{
    if (FHeader.empty()) return;
    // CenteredTop measures on this canvas, so the header font has to be selected before the first
    // title is placed.
    ACanvas.SetFont(FHeaderFont);
    const float W = Width();
    ACanvas.FillRect(QRectF(0, 0, W, FHeaderHeight), FHeaderColor, 0.8f);
    const TFontStyles style = FontStyles(FHeaderFont);
    const TAlphaColor color = ColorToAlphaColor(FHeaderTextColor);
    QRectF r(QPointF(8, 0), QPointF(W, FHeaderHeight));
    r.setTop(CenteredTop(ACanvas, r, FHeader[0]));
    DrawText(ACanvas, r, FHeader[0], style, color, TTextAlign::Leading, false, true);
    for (int c = 1; c < int(FHeader.size()); ++c) {
        // Title c stands over cell c - 1, whose left edge DrawControl computes from the same two
        // widths. With 284 and 58, title 2 starts at 284 + 58 + 1 = 343.
        QRectF t(FSentenceWidth + float((c - 1) * FColumnWidth) + 1, 0, FColumnWidth, FHeaderHeight);
        t.setTop(CenteredTop(ACanvas, t, FHeader[size_t(c)]));
        DrawText(ACanvas, t, FHeader[size_t(c)], style, color, TTextAlign::Center, false, true);
        // The top of t has already moved to the title's first line, so the divider runs from there
        // to the bottom of the header.
        ACanvas.Line(float(t.left()), float(t.top()), float(t.left()), FHeaderHeight, FHeaderTextColor, 0.5f, 1);
    }
}

void TExerMultiCheckModel::RenderHeader()
{
    const float s = FDibCanvas ? FDibCanvas->ScaleFactor() : 1;
    // The bitmap is sized in device pixels, while the scale factor given to the canvas lets
    // DrawHeader keep working in layout units.
    const int w = RoundInt(Width() * s);
    const int h = RoundInt(FHeaderHeight * s);
    // The old picture goes first, so each early return below leaves none, and DrawControl then
    // skips the header instead of showing a stale one.
    FHeaderBitmap.reset();
    if (w <= 0 || h <= 0) return;
    TDibCanvas c;
    c.SetScaleFactor(s);
    c.SetCanvasSize(w, h);
    c.SetUseDibFont(FUseDibFont);
    if (!c.BeginScene()) return;
    c.Clear();
    DrawHeader(c);
    c.EndScene();
    // The canvas is local to this method, so the header keeps a deep copy of the pixels.
    if (const QImage* img = c.Bitmap()) FHeaderBitmap = std::make_unique<QImage>(img->copy());
}

void TExerMultiCheckModel::FontChanged()
{
    TExerciseModel::FontChanged();
    // Leaves room for a three-digit row number with its dot. The 8 is the gap DrawControl keeps
    // between number and statement.
    if (FDibCanvas) FIndent = RoundInt(FDibCanvas->TextWidth(QStringLiteral("999."))) + 8;
    UpdateControl();
}

void TExerMultiCheckModel::UpdateControl()
{
    DoStopSwiping();
    // The header comes first because the rows start below FHeaderHeight and wrap at
    // FSentenceWidth, both of which are set here.
    CalcHeader();
    RenderHeader();
    const float ih = float(CheckImageSize().height());
    // CalcHeader left the header font selected on this shared canvas, so the row font must be
    // selected again before the statements are measured.
    if (FDibCanvas) FDibCanvas->SetFont(FFont);
    const TFontStyles style = FontStyles(FFont);
    float y = FHeaderHeight + 2 + float(RequestHeight());
    for (auto& row : FData) {
        QRectF rt(QPointF(FIndent, y), QPointF(FSentenceWidth, y));
        float h = 0;
        if (OnMeasureItem)
            OnMeasureItem(this, rt, row->Sentence, h);
        else if (FDibCanvas)
            h = MeasureText(*FDibCanvas, rt, row->Sentence, style, true);
        // The text's own height is kept apart from the row height so that painting can centre the
        // statement. Text 14 high beside a 16 high picture with a distance of 2 gives a row of 18,
        // and the text starts 2 below its top.
        row->TextHeight = h;
        h = std::max(h, ih);
        row->Region = QRectF(QPointF(FIndent, y), QPointF(FSentenceWidth, y + h + float(FItemDis)));
        y = float(row->Region.bottom());
    }
    DoRefresh();
    // The exercise height is the bottom of the last row, so the scrollbar can only be updated
    // after the loop.
    UpdateScrollbar();
}

// ---------------------------------------------------------------------------------------------
// Painting

void TExerMultiCheckModel::DrawControl(TDibCanvas& ACanvas)
{
    DrawRequest(ACanvas);
    ACanvas.SetFont(FFont);
    const float oy = float(FOrigin.y());
    const float W = Width();
    const TFontStyles style = FontStyles(FFont);
    const TDEXImage* img = CellImage();
    const float iw = img ? float(img->Width()) : 0, ih = img ? float(img->Height()) : 0;
    for (size_t i = 0; i < FData.size(); ++i) {
        TExerMultiCheckItem& row = *FData[i];
        const QRectF r = row.Region.translated(0, -oy);
        // The highlight spans the full width and is painted before the row's text and cells, which
        // would otherwise be covered.
        if (FState == TExerciseState::esDoing && int(i) == FCurItem)
            ACanvas.FillRect(QRectF(QPointF(0, r.top()), QPointF(W, r.bottom())), FHighlightColor, 1);
        QRectF tr = r;
        tr.moveTop(r.top() + (r.height() - row.TextHeight) / 2);
        if (OnDrawItem) {
            // The handler gets a local copy, so TextHeight stays as it was measured.
            float h = row.TextHeight;
            OnDrawItem(this, ACanvas, tr, row.Sentence, h);
        } else {
            DrawText(ACanvas, tr, row.Sentence, style, ColorToAlphaColor(FTextColor), TTextAlign::Leading, true, true);
        }
        if (img) {
            // The columns come from the header, so a row with fewer flags still shows the
            // remaining cells, in state 0.
            for (int c = 0; c < CheckColumns(); ++c)
                DrawDexBitmap(ACanvas, FSentenceWidth + float(c * FColumnWidth) + (float(FColumnWidth) - iw) / 2,
                              float(r.top()) + (float(r.height()) - ih) / 2, img, CellFrame(row.Status[size_t(c)]),
                              100);
        }
        if (FDisplayLine) {
            const float ly = float(r.bottom()) - 0.5f;
            ACanvas.Line(1, ly, W, ly, FLineColor, 1, 1);
        }
    }
    for (size_t i = 0; i < FData.size(); ++i) {
        const TExerMultiCheckItem& row = *FData[i];
        const QRectF r = row.Region.translated(0, -oy);
        QRectF nr(QPointF(0, r.top()), QPointF(r.left() - 8, r.bottom()));
        nr.moveTop(nr.top() + (nr.height() - row.TextHeight) / 2);
        DrawText(ACanvas, nr, QString::number(i + 1) + u'.', fsBold, ColorToAlphaColor(FNumColor),
                 TTextAlign::Trailing, false, false);
        // The mark for a wrong row uses the frame after those of the cell states: 3 in the check
        // styles, 2 in the options style.
        if (FState == TExerciseState::esDone && !row.Check() && img)
            DrawDexBitmap(ACanvas, 0, float(r.top()) + (float(r.height()) - ih) / 2, img, ChecksStyle() ? 3 : 2, 100);
    }
    // Drawn last and without the scroll offset, so the header stays in place and scrolled rows
    // disappear beneath it.
    if (FHeaderBitmap) {
        if (QPainter* p = ACanvas.Canvas()) p->drawImage(QPointF(0, 0), *FHeaderBitmap);
    }
}

// ---------------------------------------------------------------------------------------------
// Taps, scoring and help

void TExerMultiCheckModel::SetCurItem(int Value)
{
    if (Value == FCurItem) return;
    FCurItem = Value;
    DoRefresh();
}

void TExerMultiCheckModel::MouseDown(Qt::KeyboardModifiers, float X, float Y)
{
    // Once scored or answered the table is locked, until ReDo or new data sets the state back to
    // doing.
    if (FState == TExerciseState::esAnswered || FState == TExerciseState::esDone) return;
    // Taps arrive in view coordinates while the row regions are in content coordinates.
    const QPointF p(X, Y + FOrigin.y());
    for (size_t i = 0; i < FData.size(); ++i) {
        TExerMultiCheckItem& row = *FData[i];
        const QRectF cells(QPointF(FSentenceWidth + 1, row.Region.top()), QPointF(Width(), row.Region.bottom()));
        if (PointIn(cells, p)) {
            // Whole-number division gives the column: with a statement width of 284 and columns of
            // 58, a tap at X 350 gives 66 / 58 = 1, the second cell. CheckItem drops an index that
            // is too large.
            if (FColumnWidth > 0) row.CheckItem(RoundInt(X - FSentenceWidth) / FColumnWidth);
            DoRefresh();
            return;
        }
        if (PointIn(row.Region, p)) {
            SetCurItem(int(i));
            return;
        }
    }
}

float TExerMultiCheckModel::Done()
{
    // An empty table scores 0 and keeps its state.
    if (FData.empty()) return 0;
    const auto right = std::count_if(FData.begin(), FData.end(), [](const auto& r) { return r->Check(); });
    FState = TExerciseState::esDone;
    DoRefresh();
    // Each hinted row costs one point: 8 right rows out of 10 with 2 hints give 0.6.
    return float(int(right) - FHintCount) / float(FData.size());
}

void TExerMultiCheckModel::Hint()
{
    if (FHintCount >= FMaxHint) return;
    TExerMultiCheckItem* row = GetItem(FCurItem);
    // With no row selected, no hint is used up.
    if (!row) return;
    row->Hint();
    ++FHintCount;
    DoRefresh();
}

void TExerMultiCheckModel::Answer()
{
    for (auto& r : FData) r->Hint();
    FState = TExerciseState::esAnswered;
    DoRefresh();
}

void TExerMultiCheckModel::ReDo()
{
    for (auto& r : FData) r->Reset();
    FState = TExerciseState::esDoing;
    DoRefresh();
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int TExerMultiCheckModel::GetExerciseHeight() { return FData.empty() ? 0 : RoundInt(FData.back()->Region.bottom()); }
int TExerMultiCheckModel::GetExerciseWidth() { return RoundInt(Width()); }

void TExerMultiCheckModel::UpdateScrollbar() { ReportVerticalScroll(); }

// The table scrolls only vertically, so the x part is dropped.
void TExerMultiCheckModel::SetOrigin(QPointF Value) { SetVerticalOrigin(Value.y()); }

void TExerMultiCheckModel::ChangeOrigin(int Delta) { SetOrigin(QPointF(0, FOrigin.y() + Delta)); }

// ---------------------------------------------------------------------------------------------
// Settings

void TExerMultiCheckModel::SetItemDistance(int Value)
{
    if (Value == FItemDis) return;
    FItemDis = Value;
    // The distance is part of each row's Region, so a repaint alone would leave the rows where
    // they were.
    UpdateControl();
}

void TExerMultiCheckModel::SetBitmapCheck(TDEXImage* Value)
{
    if (Value == FCheckBitmap) return;
    FCheckBitmap = Value;
    if (FStyle == TExerciseMultiCheckStyle::mcChecks) UpdateControl();
}

void TExerMultiCheckModel::SetBitmapQA(TDEXImage* Value)
{
    if (Value == FQABitmap) return;
    FQABitmap = Value;
    // The picture's size feeds the column width and the row height, so the layout is redone, but
    // only while the options style is drawing from this picture.
    if (FStyle == TExerciseMultiCheckStyle::mcOptions) UpdateControl();
}

void TExerMultiCheckModel::SetHeaderFont(const QFont& Value)
{
    FHeaderFont = Value;
    // The header font affects column widths, header height and the start of the rows; FontChanged
    // ends in UpdateControl, which recalculates them all.
    FontChanged();
}

void TExerMultiCheckModel::SetHeaderColor(TColor Value)
{
    if (Value == FHeaderColor) return;
    FHeaderColor = Value;
    // The colours are painted into the header picture, so it must be rendered again before the
    // refresh. The layout does not depend on them.
    RenderHeader();
    DoRefresh();
}

void TExerMultiCheckModel::SetHeaderTextColor(TColor Value)
{
    if (Value == FHeaderTextColor) return;
    FHeaderTextColor = Value;
    RenderHeader();
    DoRefresh();
}

void TExerMultiCheckModel::SetDisplayLine(bool Value)
{
    if (Value == FDisplayLine) return;
    FDisplayLine = Value;
    // The lines are painted directly by DrawControl and take no room in the layout, so a refresh
    // is enough.
    DoRefresh();
}

void TExerMultiCheckModel::SetNumberColor(TColor Value)
{
    if (Value == FNumColor) return;
    FNumColor = Value;
    DoRefresh();
}

void TExerMultiCheckModel::SetLineColor(TColor Value)
{
    if (Value == FLineColor) return;
    FLineColor = Value;
    DoRefresh();
}

} // namespace pimoli
