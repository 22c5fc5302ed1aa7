// The matching exercise: authoring text, two-column layout, connection lines, dragging, scoring.
#include "exercises/models/ExerMatcher.h"

#include "exercises/models/DEXCtrls.h"
#include "exercises/models/ExerQAs.h"

#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Left and top edges inside, right and bottom edges outside.
bool PointIn(const QRectF& R, const QPointF& P)
{
    // With half-open edges, a point on the border of two stacked rows hits only the lower one: for
    // rows 0 to 30 and 30 to 60, y = 30 is in the second. An empty rectangle contains no point, so
    // a row without a button rectangle is never hit.
    return P.x() >= R.left() && P.x() < R.right() && P.y() >= R.top() && P.y() < R.bottom();
}

// Used both for connections found wrong after Done and for the line being dragged.
constexpr TColor WrongLineColor = 0x000000FF;

// An answer-key piece: the 1-based number of a right row, blanks before it allowed; -1 otherwise.
int ReadKeyPiece(const QString& Piece)
{
    int i = 0;
    while (i < Piece.size() && Piece[i] == u' ') ++i;
    int v = 0;
    if (!ReadWholeInt(Piece.mid(i), v)) return -1;
    // Row indices are 0-based, so "3" gives 2, and "0" gives -1, the same as no match.
    return v - 1;
}

} // namespace

void TExerMatchItem::SetContent(const QString& st, int AAns)
{
    // Measuring and drawing look at Pic first, so an old picture would hide the new text.
    Pic.reset();
    Sentence = st;
    FCorrect = AAns;
}

void TExerMatchItem::SetPicContent(const QImage& ADib, int AAns)
{
    Pic = std::make_unique<QImage>(ADib);
    // The blank must not be an empty string: UpdateControl skips measuring a row whose Sentence is
    // empty, and the picture row would get no height.
    Sentence = QStringLiteral(" ");
    FCorrect = AAns;
}

TExerciseMatcherModel::TExerciseMatcherModel(const QRectF& ARegion) : TExerciseModel(ARegion)
{
    PrepareContext();
}

TExerMatchItem* TExerciseMatcherModel::LeftItem(int Index) const
{
    // Null for any index outside the list, so callers can pass -1 for "no selection" and test only
    // the result.
    return Index >= 0 && Index < LeftCount() ? FLeftList[size_t(Index)].get() : nullptr;
}

TExerMatchItem* TExerciseMatcherModel::RightItem(int Index) const
{
    // DrawControl passes CurrentConnect here directly; -1 yields null and means no line.
    return Index >= 0 && Index < RightCount() ? FRightList[size_t(Index)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Content

void TExerciseMatcherModel::SetDataText(const QString& AText)
{
    // Empty text leaves the present rows and state untouched.
    if (AText.isEmpty()) return;
    FLeftList.clear();
    FRightList.clear();
    // The selection and a running drag refer to rows that have just been destroyed, so they are
    // reset before anything can draw.
    FCurrentIndex = -1;
    FRightCurrentIndex = -1;
    IsLeftDown = false;
    const qsizetype k = AText.indexOf(u'\\');
    if (k < 0) {
        // Lay the empty columns out too, so that the picture and the scroll range follow.
        UpdateControl();
        return;
    }
    for (const QString& line : SplitNonEmptyLines(AText.left(k))) {
        auto row = std::make_unique<TExerMatchItem>();
        row->SetContent(line, 0);
        FLeftList.push_back(std::move(row));
    }
    // The key must stand on the same line as the backslash, since the first line after it is read
    // as the key. For left rows A, B and the rest "2,1", x, y, A matches index 1 (y) and B index 0
    // (x).
    const std::vector<QString> lines = SplitLines(AText.mid(k + 1));
    if (!lines.empty()) {
        QString key = lines.front();
        // Commas become line breaks so that the same line splitter can cut the key into pieces.
        key.replace(u',', u'\n');
        const std::vector<QString> pieces = SplitLines(key);
        // Pieces beyond the last left row are ignored.
        for (size_t i = 0; i < pieces.size() && i < FLeftList.size(); ++i)
            FLeftList[i]->FCorrect = ReadKeyPiece(pieces[i]);
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        auto row = std::make_unique<TExerMatchItem>();
        row->SetContent(lines[i], -1);
        FRightList.push_back(std::move(row));
    }
    FHintCount = 0;
    FOrigin.setY(0);
    UpdateControl();
    FState = TExerciseState::esDoing;
}

void TExerciseMatcherModel::Append(std::vector<std::unique_ptr<TExerMatchItem>>& AList, const QString& st,
                                   const QImage* ADib, int AAns)
{
    auto row = std::make_unique<TExerMatchItem>();
    if (ADib)
        row->SetPicContent(*ADib, AAns);
    else
        row->SetContent(st, AAns);
    AList.push_back(std::move(row));
    // With updates off, a host can add many rows and lay them out once by calling UpdateControl
    // itself.
    if (FUpdated) UpdateControl();
}

// AAns is stored as given and is therefore 0-based, unlike the numbers of the authoring key: 0
// names the first right row.
void TExerciseMatcherModel::AddLeftItem(const QString& st, uint16_t AAns) { Append(FLeftList, st, nullptr, AAns); }
void TExerciseMatcherModel::AddRightItem(const QString& st) { Append(FRightList, st, nullptr, -1); }
void TExerciseMatcherModel::AddLeftPicItem(const QImage& ADib, uint16_t AAns) { Append(FLeftList, {}, &ADib, AAns); }
void TExerciseMatcherModel::AddRighPictItem(const QImage& ADib) { Append(FRightList, {}, &ADib, -1); }

// The last position gets no draw of its own: an exchange drawn for it would undo the exchange of
// a two-row column, which must always come out exchanged.
void TExerciseMatcherModel::Shuffle()
{
    const int n = RightCount();
    // At least two rows are needed, or the search below for a j different from i would never end.
    if (n >= 2) {
        for (int i = 0; i < n - 1; ++i) {
            int j = i;
            while (j == i) j = int(QRandomGenerator::global()->bounded(n));
            std::swap(FRightList[size_t(i)], FRightList[size_t(j)]);
            // The answers follow the exchanged rows: for i = 0 and j = 2, a key of 0 becomes 2 and
            // a key of 2 becomes 0. The second test must be an else, or it would turn the first
            // change back.
            for (auto& row : FLeftList) {
                if (row->FCorrect == i)
                    row->FCorrect = j;
                else if (row->FCorrect == j)
                    row->FCorrect = i;
            }
        }
    }
    // Each row object carries its own rectangle, so after an exchange the positions have to be
    // computed again.
    UpdateControl();
}

// ---------------------------------------------------------------------------------------------
// Layout

int TExerciseMatcherModel::ButtonWidth() const { return FMarkBm ? FMarkBm->Width() : 0; }
int TExerciseMatcherModel::ButtonHeight() const { return FMarkBm ? FMarkBm->Height() : 0; }

int TExerciseMatcherModel::MinRowHeight() const
{
    // The 8 units leave 4 above and 4 below the centred button: an image 28 high asks for rows of
    // at least 36.
    const int m = FMarkBm ? FMarkBm->Height() + 8 : 0;
#if defined(Q_OS_IOS) || defined(Q_OS_ANDROID)
    return std::max(m, 32);
#else
    return std::max(m, 24);
#endif
}

void TExerciseMatcherModel::FontChanged()
{
    // The base class handles the change first; the layout follows because row heights depend on
    // the measured text.
    TExerciseModel::FontChanged();
    UpdateControl();
}

// Computes column widths, measures the rows and stacks both columns below the request text,
// filling the rectangles that drawing and hit testing use. It has to run after any change to rows,
// font, widths or button image, and it scrolls back to the top. An empty region leaves the old
// layout standing.
void TExerciseMatcherModel::UpdateControl()
{
    if (FRegion.isEmpty()) return;
    DoStopSwiping();
    const float m = float(MinRowHeight());
    const float W = Width();
    const float S = float(FSpace);
    if (FFixedLeftWidth <= 0) {
        // Without a fixed left width the columns share what the gap leaves: width 480 and gap 80
        // give 200 each, and a fixed right width is not consulted.
        FLeftWidth = (W - S) / 2;
        FRightWidth = FLeftWidth;
    } else {
        FLeftWidth = float(FFixedLeftWidth);
        FRightWidth = FFixedRightWidth > 0 ? float(FFixedRightWidth) : W - S - FLeftWidth;
        // Both columns shrink together until 8 units are spare. A right column that takes the rest
        // always shrinks once: width 480, gap 80 and left 150 give 150 and 250, then 142 and 242.
        while (FLeftWidth + FRightWidth + S + 8 > W) {
            FLeftWidth -= 8;
            FRightWidth -= 8;
        }
    }
    const TFontStyles style = FontStyles(FFont);
    auto measure = [&](TExerMatchItem& row, float ColumnWidth) {
        if (row.Sentence.isEmpty()) return;
        float c = 0;
        if (row.Pic) {
            c = float(row.Pic->height());
        } else {
            // The left inset of 4 equals the one DrawRow applies, so the text wraps at the same
            // width when it is drawn.
            QRectF rt(QPointF(4, 0), QPointF(ColumnWidth, 0));
            if (OnMeasureItem)
                OnMeasureItem(this, rt, row.Sentence, c);
            else if (FDibCanvas)
                c = MeasureText(*FDibCanvas, rt, row.Sentence, style, true);
        }
        row.TextHeight = c;
        // A text 30 high with a minimum of 24 makes a row of 34; one 10 high is raised to 24. If
        // neither a handler nor a canvas measures the text, the row gets the minimum.
        row.Height = std::max(c + 4, m);
    };
    const float bw = float(ButtonWidth());
    const float bh = float(ButtonHeight());
    const float top = float(RequestHeight());
    float y = top;
    for (auto& row : FLeftList) {
        measure(*row, FLeftWidth);
        row->Region = QRectF(QPointF(0, y), QPointF(FLeftWidth, y + row->Height));
        // The button stands 4 units outside the column, centred on the row. LeftPoint, RightPoint
        // and DrawRow repeat this offset and must change with it.
        row->ButtonRgn = FMarkBm ? QRectF(row->Region.right() + 4, y + (row->Height - bh) / 2, bw, bh) : QRectF();
        y += row->Height;
    }
    const float leftHeight = y - top;
    // The right column starts again at the same top; the two columns are stacked independently and
    // their rows need not line up.
    y = top;
    for (auto& row : FRightList) {
        measure(*row, FRightWidth);
        row->Region = QRectF(QPointF(W - FRightWidth, y), QPointF(W, y + row->Height));
        row->ButtonRgn =
            FMarkBm ? QRectF(row->Region.left() - bw - 4, y + (row->Height - bh) / 2, bw, bh) : QRectF();
        y += row->Height;
    }
    FOrigin.setY(0);
    // The taller column counts, without the request text, whose height GetExerciseHeight adds.
    FMaxHeight = RoundInt(std::max(leftHeight, y - top));
    UpdateScrollbar();
    DoRefresh();
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int TExerciseMatcherModel::GetExerciseHeight() { return FMaxHeight + RequestHeight(); }
int TExerciseMatcherModel::GetExerciseWidth() { return RoundInt(Width()); }

void TExerciseMatcherModel::UpdateScrollbar() { ReportVerticalScroll(); }

// Only the vertical part is used, so this exercise does not scroll sideways.
void TExerciseMatcherModel::SetOrigin(QPointF Value) { SetVerticalOrigin(Value.y()); }

void TExerciseMatcherModel::ChangeOrigin(int Delta) { SetOrigin(QPointF(FOrigin.x(), FOrigin.y() + Delta)); }

// ---------------------------------------------------------------------------------------------
// Drawing

QPointF TExerciseMatcherModel::LeftPoint(const TExerMatchItem& Row) const
{
    // The middle of the button: column edge 200 and a button 24 wide give 216. Without an image
    // the line starts at the column edge.
    const double x = FMarkBm ? Row.Region.right() + 4 + ButtonWidth() / 2.0 : Row.Region.right();
    return QPointF(x, Row.Region.center().y());
}

QPointF TExerciseMatcherModel::RightPoint(const TExerMatchItem& Row) const
{
    const double x = FMarkBm ? Row.Region.left() - ButtonWidth() / 2.0 - 4 : Row.Region.left();
    return QPointF(x, Row.Region.center().y());
}

void TExerciseMatcherModel::DrawConnection(TDibCanvas& ACanvas, QPointF A, QPointF B, TColor AColor)
{
    // The points are content coordinates, so the scroll offset is subtracted here and callers must
    // not do it beforehand.
    const float oy = float(FOrigin.y());
    auto line = [&](float dy, TColor c, float opacity) {
        ACanvas.Line(float(A.x()), float(A.y()) - oy + dy, float(B.x()), float(B.y()) - oy + dy, c, opacity, 2);
    };
    // Two half-transparent lines, one white and one black, lie a unit above and below the coloured
    // one, which comes last to stay on top.
    line(-0.5f, 0x00FFFFFF, 0.5f);
    line(1.5f, 0x00000000, 0.5f);
    line(0.5f, AColor, 1);
}

void TExerciseMatcherModel::DrawRow(TDibCanvas& ACanvas, const TExerMatchItem& Row, bool Left, bool Selected)
{
    const float oy = float(FOrigin.y());
    const float s = ACanvas.ScaleFactor();
    const QRectF r = Row.Region.translated(0, -oy);
    if (Selected) ACanvas.FillRect(r, FHighlightColor, 1);
    if (Row.Pic) {
        if (QPainter* p = ACanvas.Canvas()) {
            const double pw = Row.Pic->width(), ph = Row.Pic->height();
            // The painter works in canvas pixels, while the canvas's own methods take logical
            // units, hence the factor: centre 100, picture width 60 and scale 2 give a left edge
            // of 140 and a width of 120.
            p->drawImage(QRectF((r.center().x() - pw / 2) * s, r.top() * s, pw * s, ph * s), *Row.Pic,
                         QRectF(Row.Pic->rect()));
        }
    } else {
        QRectF tr = r;
        tr.setLeft(r.left() + 4);
        // Centres the measured text in the row, which can be taller because of the minimum height.
        tr.setTop(r.top() + (Row.Height - Row.TextHeight) / 2);
        if (OnDrawItem) {
            // Row is const here, so the handler gets a copy of the height, and a change to it does
            // not reach the layout.
            float h = Row.TextHeight;
            OnDrawItem(this, ACanvas, tr, Row.Sentence, h);
        } else {
            DrawText(ACanvas, tr, Row.Sentence, FontStyles(FFont), ColorToAlphaColor(FTextColor), TTextAlign::Leading,
                     true, true);
        }
    }
    if (FMarkBm) {
        // Right buttons always show frame 1; a left button shows it once connected and frame 0
        // while free.
        const int frame = !Left || Row.CurrentConnect >= 0 ? 1 : 0;
        const float bx = Left ? float(r.right()) + 4 : float(r.left()) - float(ButtonWidth()) - 4;
        DrawDexBitmap(ACanvas, bx, float(r.top()) + (Row.Height - float(ButtonHeight())) * 0.5f, FMarkBm, frame, 100);
    }
    const float ly = float(r.bottom()) - 0.5f;
    ACanvas.Line(float(r.left()), ly, float(r.right()), ly, FLineColor, 1, 1);
}

void TExerciseMatcherModel::DrawControl(TDibCanvas& ACanvas)
{
    DrawRequest(ACanvas);
    ACanvas.SetScriptMode(0);
    // Connections are drawn before the rows, so that highlights and buttons cover the line ends.
    for (const auto& row : FLeftList) {
        const TExerMatchItem* right = RightItem(row->CurrentConnect);
        if (!right) continue;
        // Mistakes are coloured only after Done; while the exercise is running a wrong connection
        // looks like any other.
        const bool wrong = FState == TExerciseState::esDone && row->CurrentConnect != row->FCorrect;
        DrawConnection(ACanvas, LeftPoint(*row), RightPoint(*right), wrong ? WrongLineColor : FLineColor);
    }
    if (IsLeftDown) DrawConnection(ACanvas, StartPoint, EndPoint, WrongLineColor);
    for (size_t i = 0; i < FLeftList.size(); ++i) DrawRow(ACanvas, *FLeftList[i], true, int(i) == FCurrentIndex);
    for (size_t i = 0; i < FRightList.size(); ++i)
        DrawRow(ACanvas, *FRightList[i], false, int(i) == FRightCurrentIndex);
}

// ---------------------------------------------------------------------------------------------
// Pointer input

void TExerciseMatcherModel::SelectLeft(int Index)
{
    // An index of -1 passes and clears the selection; selecting the current row again does
    // nothing.
    if (Index >= LeftCount() || Index == FCurrentIndex) return;
    FCurrentIndex = Index;
    const TExerMatchItem* row = LeftItem(Index);
    // The right highlight follows the connection of the selected left row and disappears when
    // there is none.
    FRightCurrentIndex = row ? row->CurrentConnect : -1;
    DoRefresh();
}

void TExerciseMatcherModel::MouseDown(Qt::KeyboardModifiers, float x, float y)
{
    // Areas of the view are tested with the plain position, rows and buttons with the scrolled
    // one. With an origin of 100, a press at y = 20 looks for the row at 120.
    const QPointF view(x, y);
    const QPointF p(x, y + FOrigin.y());
    const float H = Height();
    if (PointIn(QRectF(0, 0, FLeftWidth, H), view)) {
        int hit = -1;
        for (size_t i = 0; i < FLeftList.size() && hit < 0; ++i)
            if (PointIn(FLeftList[i]->Region, p)) hit = int(i);
        // A press in the column below the last row passes -1 and so deselects. This works in any
        // state; only connecting is blocked once the exercise is answered or done.
        SelectLeft(hit);
        return;
    }
    if (FState == TExerciseState::esAnswered || FState == TExerciseState::esDone) return;
    const float strip = FMarkBm ? float(ButtonWidth()) : 16;
    if (!PointIn(QRectF(FLeftWidth, 0, strip, H), view)) return;
    for (size_t i = 0; i < FLeftList.size(); ++i) {
        TExerMatchItem& row = *FLeftList[i];
        if (!PointIn(row.ButtonRgn, p)) continue;
        SelectLeft(int(i));
        // Pressing the button drops the old connection at once, so releasing anywhere but on a
        // right button leaves the row unconnected.
        row.CurrentConnect = -1;
        StartPoint = LeftPoint(row);
        EndPoint = p;
        IsLeftDown = true;
        DoRefresh();
        return;
    }
}

int TExerciseMatcherModel::MouseMove(Qt::KeyboardModifiers, float x, float y)
{
    const QPointF p(x, y + FOrigin.y());
    if (!IsLeftDown) {
        const bool over = std::any_of(FLeftList.begin(), FLeftList.end(),
                                      [&](const auto& row) { return PointIn(row->ButtonRgn, p); });
        return over ? 1 : 0;
    }
    EndPoint = p;
    // Dragging beyond the upper or lower edge scrolls by one minimum row height for each move
    // event, which brings hidden right rows within reach.
    if (y > Height())
        ChangeOrigin(MinRowHeight());
    else if (y < 0)
        ChangeOrigin(-MinRowHeight());
    DoRefresh();
    return 0;
}

void TExerciseMatcherModel::MouseUp(Qt::KeyboardModifiers, float x, float y)
{
    if (!IsLeftDown) return;
    const QPointF view(x, y);
    const QPointF p(x, y + FOrigin.y());
    const float W = Width();
    const float strip = FMarkBm ? float(ButtonWidth()) : 16;
    // MouseDown selected the row whose button was pressed, so the current index still names the
    // start of the line.
    TExerMatchItem* left = LeftItem(FCurrentIndex);
    if (left && PointIn(QRectF(QPointF(W - FRightWidth - strip, 0), QPointF(W, Height())), view)) {
        for (size_t j = 0; j < FRightList.size(); ++j) {
            if (!PointIn(FRightList[j]->ButtonRgn, p)) continue;
            // Nothing stops several left rows from sharing one right row.
            left->CurrentConnect = int(j);
            FRightCurrentIndex = int(j);
            Changed();
            break;
        }
    }
    // The drag ends whether or not a button was hit.
    IsLeftDown = false;
    DoRefresh();
}

// ---------------------------------------------------------------------------------------------
// Scoring and help

bool TExerciseMatcherModel::CanDone() const
{
    // One connection is enough; the learner need not connect every row.
    return FState == TExerciseState::esDoing
        && std::any_of(FLeftList.begin(), FLeftList.end(), [](const auto& r) { return r->CurrentConnect >= 0; });
}

float TExerciseMatcherModel::Done()
{
    // Avoids dividing by zero, and leaves the state as it was.
    if (FLeftList.empty()) return 0;
    // A row whose key is -1 counts as right as long as it stays unconnected.
    const auto right = std::count_if(FLeftList.begin(), FLeftList.end(),
                                     [](const auto& r) { return r->CurrentConnect == r->FCorrect; });
    FState = TExerciseState::esDone;
    DoRefresh();
    // Each hint costs one row: 4 right out of 5 with 1 hint gives 0.6.
    return float(int(right) - FHintCount) / float(FLeftList.size());
}

void TExerciseMatcherModel::Hint()
{
    if (FHintCount >= FMaxHint) return;
    TExerMatchItem* row = LeftItem(FCurrentIndex);
    // Without a selected left row nothing is shown and no hint is used up.
    if (!row) return;
    row->CurrentConnect = row->FCorrect;
    DoRefresh();
    ++FHintCount;
}

void TExerciseMatcherModel::Answer()
{
    // Replaces the learner's own connections. The state set next keeps MouseDown from starting a
    // new line until ReDo.
    for (auto& r : FLeftList) r->CurrentConnect = r->FCorrect;
    FState = TExerciseState::esAnswered;
    DoRefresh();
}

void TExerciseMatcherModel::ReDo()
{
    // Only connections, hints and state are reset; the row order, including a shuffled one, and
    // the selection remain.
    for (auto& r : FLeftList) r->CurrentConnect = -1;
    FHintCount = 0;
    FState = TExerciseState::esDoing;
    DoRefresh();
}

// ---------------------------------------------------------------------------------------------
// Settings

int TExerciseMatcherModel::NormalFixedWidth(int Value) const
{
    // Zero is kept because UpdateControl reads it as "no fixed width", and a negative value is
    // turned into it.
    if (Value < 0) return 0;
    if (Value >= 1 && Value < 80) return 80;
    return Value;
}

void TExerciseMatcherModel::SetFixedLeftWidth(int Value)
{
    Value = NormalFixedWidth(Value);
    if (Value == FFixedLeftWidth) return;
    FFixedLeftWidth = Value;
    if (FUpdated) UpdateControl();
}

void TExerciseMatcherModel::SetFixedRightWidth(int Value)
{
    Value = NormalFixedWidth(Value);
    if (Value == FFixedRightWidth) return;
    FFixedRightWidth = Value;
    if (FUpdated) UpdateControl();
}

void TExerciseMatcherModel::SetOption(uint32_t Value)
{
    // The widths skip NormalFixedWidth here: 0x00C80064 sets left 100 and right 200.
    FFixedLeftWidth = int(Value & 0xFFFF);
    FFixedRightWidth = int(Value >> 16);
    if (FUpdated) UpdateControl();
}

void TExerciseMatcherModel::SetBetweenSpace(int Value)
{
    if (Value == FSpace) return;
    FSpace = Value;
    // Automatic column widths depend on the gap: at width 480, raising it from 80 to 100 narrows
    // each column from 200 to 190.
    UpdateControl();
}

// The row heights and the button rectangles follow the image, so a new one lays out again.
void TExerciseMatcherModel::SetButtonBitmap(TDEXImage* Value)
{
    if (Value == FMarkBm) return;
    // Only the pointer is kept and the model does not delete it, so the image has to outlive its
    // use here.
    FMarkBm = Value;
    if (FUpdated)
        UpdateControl();
    else
        DoRefresh();
}

void TExerciseMatcherModel::SetLineColor(TColor Value)
{
    if (Value == FLineColor) return;
    FLineColor = Value;
    // Colour has no influence on the layout, so a repaint is enough.
    DoRefresh();
}

} // namespace pimoli
