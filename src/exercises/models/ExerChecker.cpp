// The checker exercise: authoring lines, immediate layout, painting, taps, scoring and scrolling.
#include "exercises/models/ExerChecker.h"

#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerQAs.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// The left and top edges belong to the rectangle, the right and bottom edges do not, so a point on
// an edge shared by two rectangles hits only one of them.
bool PointIn(const QRectF& R, const QPointF& P)
{
    return P.x() >= R.left() && P.x() < R.right() && P.y() >= R.top() && P.y() < R.bottom();
}

// The image frame of a mark; -1 draws nothing.
int MarkFrame(uint8_t Mark) { return Mark == 0 ? 0 : Mark == 1 ? 2 : Mark == 2 ? 1 : -1; }

} // namespace

// StatusNumber picks the cycle: 1 toggles 0, 2, 0; 3 and more run 0, 1, 2, 0; other values go 0,
// 1, 2 and then swap between 1 and 2, so a marked row cannot return to none. A mark above 2 stays
// as it is.
uint8_t NextCheckerMark(uint8_t Current, int StatusNumber)
{
    switch (Current) {
    case 0: return StatusNumber == 1 ? 2 : 1;
    case 1: return 2;
    case 2: return StatusNumber == 1 || StatusNumber >= 3 ? 0 : 1;
    default: return Current;
    }
}

void TExerCheckerItem::SetContent(const QString& ALine)
{
    // The first backslash splits the line and later ones stay in the sentence: "1\He goes."
    // expects mark 1 for "He goes.".
    const qsizetype k = ALine.indexOf(u'\\');
    if (k < 0) {
        Sentence = ALine;
        Answer = 0;
        return;
    }
    int v = 0;
    ReadWholeInt(ALine.left(k), v);
    Answer = uint8_t(v);
    Sentence = ALine.mid(k + 1);
}

TExerciseCheckerModel::TExerciseCheckerModel(const QRectF& ARegion) : TExerciseModel(ARegion)
{
    // The context comes before FontChanged, which measures the number column on the canvas and
    // ends with the first layout.
    PrepareContext();
    FontChanged();
}

TExerCheckerItem* TExerciseCheckerModel::GetItem(int Index) const
{
    // An index outside the list gives null; Hint relies on this because FCurItem starts at -1.
    return Index >= 0 && Index < Count() ? FData[size_t(Index)].get() : nullptr;
}

void TExerciseCheckerModel::SetDataText(const QString& AText)
{
    FData.clear();
    for (const QString& line : SplitNonEmptyLines(AText)) {
        auto item = std::make_unique<TExerCheckerItem>();
        item->SetContent(line);
        // Rows go straight into the list instead of through Append, so the layout runs once for
        // the whole text and not once per row.
        FData.push_back(std::move(item));
    }
    UpdateControl();
    FState = TExerciseState::esDoing;
}

TExerCheckerItem* TExerciseCheckerModel::Append(std::unique_ptr<TExerCheckerItem> Item)
{
    // The list owns the row. The returned pointer survives later additions, since the vector moves
    // only the unique_ptrs, and ends when SetDataText clears the list. With FUpdated off the new
    // row has no regions until UpdateControl runs.
    FData.push_back(std::move(Item));
    if (FUpdated) UpdateControl();
    return FData.back().get();
}

TExerCheckerItem* TExerciseCheckerModel::AddItem(const QString& AText, uint8_t AAnswer)
{
    auto item = std::make_unique<TExerCheckerItem>();
    item->SetContent(AText);
    // Set after SetContent so that AAnswer wins over a mark written in the text: "2\Text" added
    // with 1 expects 1.
    item->Answer = AAnswer;
    return Append(std::move(item));
}

TExerCheckerItem* TExerciseCheckerModel::AddPicItem(std::unique_ptr<QImage> APic, uint8_t AAnswer)
{
    auto item = std::make_unique<TExerCheckerItem>();
    item->SetPic(std::move(APic));
    item->Answer = AAnswer;
    return Append(std::move(item));
}

void TExerciseCheckerModel::FontChanged()
{
    TExerciseModel::FontChanged();
    // The column holds three digits and a dot plus the 8 units that DrawControl leaves between
    // number and text. The layout must follow, as each row starts at FIndent.
    if (FDibCanvas) FIndent = RoundInt(FDibCanvas->TextWidth(QStringLiteral("999."))) + 8;
    UpdateControl();
}

int TExerciseCheckerModel::MinRowHeight() const
{
#if defined(Q_OS_IOS) || defined(Q_OS_ANDROID)
    // A row is never lower than its check box; the fixed minimum is larger on touch platforms.
    return std::max(FBoxSize, 32);
#else
    return std::max(FBoxSize, 24);
#endif
}

void TExerciseCheckerModel::UpdateControl()
{
    DoStopSwiping();
    const int w = FCheckBitmap ? FCheckBitmap->Width() : 20;
    const int h = FCheckBitmap ? FCheckBitmap->Height() : 20;
    const int m = MinRowHeight();
    // Right edge of the text column. With a width of 400 and a box of 30 it is 346, and a 20 wide
    // mark starts at 346 + 8 + 5 = 359.
    const float t = Width() - float(FBoxSize) - 24;
    // Rows start below the request text, and all regions are stored unscrolled; drawing and hit
    // tests apply FOrigin themselves.
    float y = float(RequestHeight());
    for (auto& row : FData) {
        float c = 0;
        if (row->Pic) {
            c = float(row->Pic->height());
        } else {
            QRectF rt(QPointF(FIndent, y), QPointF(t, y + 1));
            // The host's measuring takes precedence over the built-in one. With neither a handler
            // nor a canvas the height stays 0 and the row gets the minimum height.
            if (OnMeasureItem)
                OnMeasureItem(this, rt, row->Sentence, c);
            else if (FDibCanvas)
                c = MeasureText(*FDibCanvas, rt, row->Sentence, FontStyles(FFont), true);
        }
        row->TextHeight = c;
        // Text 20 high in a box size of 30 gives max(28, 30) = 30, and the next row starts
        // FItemDis further down.
        const float r = std::max(c + 8, float(m));
        row->Region = QRectF(QPointF(FIndent, y), QPointF(t, y + r));
        row->ButtonRng = QRectF(t + 8 + float((FBoxSize - w) / 2), y + (r - float(h)) / 2, FBoxSize, FBoxSize);
        y += r + float(FItemDis);
    }
    DoRefresh();
    UpdateScrollbar();
}

void TExerciseCheckerModel::DrawControl(TDibCanvas& ACanvas)
{
    if (FData.empty()) return;
    DrawRequest(ACanvas);
    const float oy = float(FOrigin.y());
    const float s = ACanvas.ScaleFactor();
    const TFontStyles style = FontStyles(FFont);
    for (size_t i = 0; i < FData.size(); ++i) {
        TExerCheckerItem& row = *FData[i];
        QRectF r = row.Region.translated(0, -oy);
        // The highlight spans the full width, number and box included, and shows only while the
        // exercise is being done.
        if (int(i) == FCurItem && FState == TExerciseState::esDoing)
            ACanvas.FillRect(QRectF(QPointF(0, r.top()), QPointF(Width(), r.bottom())), FHighlightColor, 1);
        r.setTop(r.top() + FItemDis / 2);
        if (row.Pic) {
            if (QPainter* p = ACanvas.Canvas()) {
                // QPainter is used directly here, so the rectangle is multiplied by the scale
                // factor by hand; the canvas calls around it take unscaled coordinates.
                const QRectF pic((r.center().x() - row.Pic->width() / 2.0) * s,
                                 (r.center().y() - row.Pic->height() / 2.0) * s, row.Pic->width() * s,
                                 row.Pic->height() * s);
                p->drawImage(pic, *row.Pic);
            }
        } else if (OnDrawItem) {
            float h = row.TextHeight;
            OnDrawItem(this, ACanvas, r, row.Sentence, h);
        } else {
            QRectF tr = r;
            // Centres the measured text in the row, which may be higher because of the minimum
            // height.
            tr.setTop(r.top() + (r.height() - row.TextHeight) / 2);
            DrawText(ACanvas, tr, row.Sentence, style, ColorToAlphaColor(FTextColor), TTextAlign::Leading, true, true);
        }
        if (FCheckBitmap) {
            // Frames are not in mark order: mark 1 shows frame 2 and mark 2 shows frame 1. Any
            // other nonzero mark draws nothing.
            if (const int frame = MarkFrame(row.Status); frame >= 0)
                DrawDexBitmap(ACanvas, float(row.ButtonRng.left()), float(row.ButtonRng.top()) - oy, FCheckBitmap,
                              frame, 100);
            // Wrong rows are flagged at the left edge after Done only; Answer sets another state
            // and makes every mark match anyway.
            if (FState == TExerciseState::esDone && row.Status != row.Answer)
                DrawDexBitmap(ACanvas, 0, float(r.top()), FCheckBitmap, 3, 100);
        }
        if (FDisplayLine) {
            const float ly = float(r.bottom()) + float(FItemDis / 2) - 0.5f;
            ACanvas.Line(1, ly, Width(), ly, FLineColor, 0.6f, 1);
        }
    }
    for (size_t i = 0; i < FData.size(); ++i) {
        const TExerCheckerItem& row = *FData[i];
        QRectF nr(QPointF(0, row.Region.top() + FItemDis / 2), QPointF(row.Region.left() - 8, row.Region.bottom()));
        // The same centring as for the sentence, so the number stands level with its first line.
        nr.setTop(nr.top() + (nr.height() - row.TextHeight) / 2);
        DrawText(ACanvas, nr.translated(0, -oy), QString::number(i + 1) + u'.', fsBold, ColorToAlphaColor(FNumColor),
                 TTextAlign::Trailing, false, false);
    }
}

void TExerciseCheckerModel::SetCurItem(int Value)
{
    if (Value == FCurItem) return;
    FCurItem = Value;
    DoRefresh();
}

void TExerciseCheckerModel::MouseDown(Qt::KeyboardModifiers, float X, float Y)
{
    // After Done or Answer taps are ignored until ReDo or new data text returns the state to
    // esDoing.
    if (FState == TExerciseState::esAnswered || FState == TExerciseState::esDone) return;
    const QPointF p(X, Y + FOrigin.y());
    for (size_t i = 0; i < FData.size(); ++i) {
        TExerCheckerItem& row = *FData[i];
        if (PointIn(row.ButtonRng, p)) {
            // A tap on the box changes the mark without making the row current; a tap on the text
            // selects the row without changing its mark.
            row.Status = NextCheckerMark(row.Status, FStatusNumber);
            DoRefresh();
            Changed();
            return;
        }
        if (PointIn(row.Region, p)) {
            SetCurItem(int(i));
            Changed();
            return;
        }
    }
}

bool TExerciseCheckerModel::IsOverBox(float X, float Y) const
{
    // Expects content coordinates, so callers add the scroll origin first, as MouseMove does.
    const QPointF p(X, Y);
    return std::any_of(FData.begin(), FData.end(), [&](const auto& row) { return PointIn(row->ButtonRng, p); });
}

int TExerciseCheckerModel::MouseMove(Qt::KeyboardModifiers, float X, float Y)
{
    return IsOverBox(X, Y + float(FOrigin.y())) ? 1 : 0;
}

float TExerciseCheckerModel::Done()
{
    if (FData.empty()) return 0;
    const auto right = std::count_if(FData.begin(), FData.end(), [](const auto& r) { return r->Status == r->Answer; });
    FState = TExerciseState::esDone;
    DoRefresh();
    // Each hint costs one row: 8 right of 10 with 1 hint gives 0.7. A row left unmarked counts as
    // right when no mark is expected.
    return float(int(right) - FHintCount) / float(FData.size());
}

void TExerciseCheckerModel::Hint()
{
    if (FHintCount >= FMaxHint) return;
    // Without a current row no hint is used up.
    TExerCheckerItem* row = GetItem(FCurItem);
    if (!row) return;
    row->Status = row->Answer;
    ++FHintCount;
    DoRefresh();
}

void TExerciseCheckerModel::Answer()
{
    for (auto& r : FData) r->Status = r->Answer;
    FState = TExerciseState::esAnswered;
    DoRefresh();
}

void TExerciseCheckerModel::ReDo()
{
    for (auto& r : FData) r->Status = 0;
    FState = TExerciseState::esDoing;
    DoRefresh();
}

bool TExerciseCheckerModel::CanDone() const
{
    if (FState != TExerciseState::esDoing) return false;
    // With three states an untouched exercise can be finished at once; otherwise at least one row
    // must carry a mark.
    return FStatusNumber >= 3 || std::any_of(FData.begin(), FData.end(), [](const auto& r) { return r->Status != 0; });
}

int TExerciseCheckerModel::GetExerciseHeight()
{
    if (FData.empty()) return 0;
    return RoundInt(FData.back()->Region.bottom());
}

int TExerciseCheckerModel::GetExerciseWidth() { return RoundInt(Width()); }

void TExerciseCheckerModel::UpdateScrollbar() { ReportVerticalScroll(); }

void TExerciseCheckerModel::SetOrigin(QPointF Value) { SetVerticalOrigin(Value.y()); }

void TExerciseCheckerModel::ChangeOrigin(int Delta) { SetOrigin(QPointF(0, FOrigin.y() + Delta)); }

void TExerciseCheckerModel::SetBoxSize(int Value)
{
    if (Value == FBoxSize) return;
    FBoxSize = Value;
    UpdateControl();
}

void TExerciseCheckerModel::SetItemDistance(int Value)
{
    if (Value == FItemDis) return;
    FItemDis = Value;
    UpdateControl();
}

// Values below 1 become 2 and values above 3 become 3. The initial 0 also cycles like 2 in
// NextCheckerMark.
void TExerciseCheckerModel::SetStatusNumber(int Value) { FStatusNumber = Value < 1 ? 2 : std::min(Value, 3); }

void TExerciseCheckerModel::SetCheckBitmap(TDEXImage* Value)
{
    if (Value == FCheckBitmap) return;
    FCheckBitmap = Value;
    // The box only grows: a 24 pixel image needs 28 and leaves 30 alone, a 32 pixel one raises it
    // to 36. The image is kept as a plain pointer, so it must outlive its use here.
    if (Value) FBoxSize = std::max(FBoxSize, std::max(Value->Width(), Value->Height()) + 4);
    UpdateControl();
}

void TExerciseCheckerModel::SetNumberColor(TColor Value)
{
    if (Value == FNumColor) return;
    FNumColor = Value;
    DoRefresh();
}

void TExerciseCheckerModel::SetLineColor(TColor Value)
{
    if (Value == FLineColor) return;
    FLineColor = Value;
    DoRefresh();
}

void TExerciseCheckerModel::SetDisplayLine(bool Value)
{
    if (Value == FDisplayLine) return;
    FDisplayLine = Value;
    DoRefresh();
}

} // namespace pimoli
