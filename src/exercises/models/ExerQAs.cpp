// The multiple-choice exercise: authoring text, deferred layout into per-question pictures,
// painting of the marks, picking, scoring and scrolling.
#include "exercises/models/ExerQAs.h"

#include "core/PictureLimit.h"
#include "exercises/models/DEXCtrls.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// SplitLines treats CR followed by LF as one break; TrimLineBreaks tests each character on its
// own.
bool IsLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

// The right and bottom edges are outside, so two areas that touch never both claim a point, and an
// area of zero width or height holds none.
bool PointIn(const QRectF& R, const QPointF& P)
{
    return P.x() >= R.left() && P.x() < R.right() && P.y() >= R.top() && P.y() < R.bottom();
}

} // namespace

// QString::toInt accepts spaces around a number, so they are refused first. On failure Value keeps
// what it had, and the caller must set its own default beforehand.
bool ReadWholeInt(const QString& S, int& Value)
{
    for (QChar c : S)
        if (c.isSpace()) return false;
    bool ok = false;
    const int v = S.toInt(&ok);
    if (ok) Value = v;
    return ok;
}

// At least one character is kept: a text made of breaks alone, such as CR LF, comes back as its
// last break. SetAnswers drops that as an empty line, and the layout treats such a question as
// blank.
QString TrimLineBreaks(const QString& S)
{
    const int n = int(S.size());
    if (n == 0) return S;
    int i = 0;
    while (i < n - 1 && IsLineBreak(S[i])) ++i;
    int j = n - 1;
    while (j > i && IsLineBreak(S[j])) --j;
    return S.mid(i, j - i + 1);
}

// The loop runs one step past the end so that a last line without a break is also stored. Empty
// lines between breaks are kept, but a closing break adds none: "a", CR, LF, "b" gives two lines,
// and "a", LF gives one.
std::vector<QString> SplitLines(const QString& S)
{
    std::vector<QString> out;
    const int n = int(S.size());
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && !IsLineBreak(S[i])) continue;
        if (i < n || i > start) out.push_back(S.mid(start, i - start));
        // The LF of a CR LF pair is stepped over here; otherwise it would count as a second break
        // and add an empty line.
        if (i < n - 1 && S[i] == u'\r' && S[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return out;
}

std::vector<QString> SplitNonEmptyLines(const QString& S)
{
    std::vector<QString> out = SplitLines(S);
    std::erase_if(out, [](const QString& line) { return line.isEmpty(); });
    return out;
}

// ---------------------------------------------------------------------------------------------
// One question

TQAQuestionItem::TQAQuestionItem(TQAExerciseModel* AParent) : Parent(AParent)
{
    if (AParent) FHeight = RoundInt(AParent->FLineHeight);
}

void TQAQuestionItem::SetQuestion(const QString& AQues) { Question = TrimLineBreaks(AQues); }

// Lines are appended to the answers already present, so a second call extends the list. AAns
// counts from 1 in the order of the non-empty lines.
void TQAQuestionItem::SetAnswers(const QString& ABuf, uint16_t AAns)
{
    Correct = AAns;
    for (const QString& line : SplitNonEmptyLines(TrimLineBreaks(ABuf))) AddAnswerItem(line);
}

void TQAQuestionItem::AddAnswerItem(const QString& AAns) { Answers.push_back(std::make_unique<TQAAnswerItem>(AAns)); }

// The result is the text height, and Rt comes back changed: CalcRect reads the text width from it.
// A measuring handler replaces the built-in measuring completely and must therefore supply both
// values.
float TQAQuestionItem::Measure(TDibCanvas& ACanvas, QRectF& Rt, const QString& Text, bool AllowHandler)
{
    float h = 0;
    if (AllowHandler && Parent->OnMeasureItem) {
        Parent->OnMeasureItem(Parent, Rt, Text, h);
        return h;
    }
    ACanvas.SetFontStyle(0);
    return ACanvas.DrawFormatText(Rt, Text, {dtoLeft, dtoWordBreak, dtoCalculate}, nullptr);
}

// Sets the page areas of the question and its answers and returns the height used, which
// LayoutItems adds to the running Y. With a question 20 high, two stacked answers 20 high, FHeight
// 20 and no check picture, the height is 28 + 28 + 28 + 16 = 100.
float TQAQuestionItem::CalcRect(TDibCanvas& ACanvas, float Y, int AIndent, int AWidth)
{
    const int numWidth = Parent->FNumWidth;
    Region = QRectF(QPointF(numWidth, Y), QPointF(AWidth, Y));
    float hq = 0;
    if (!Question.isEmpty()) {
        QRectF rt(QPointF(numWidth, Y), QPointF(AWidth, Y));
        hq = Measure(ACanvas, rt, Question, true);
    }
    Region.setBottom(Region.bottom() + (Question.trimmed().isEmpty() ? 4 : hq + 8));
    float ya = float(Region.bottom());
    const float c = Parent->FCheckBitmap ? float(Parent->FCheckBitmap->Height()) : 0;
    // A check picture taller than the item height is centred on its text and reaches above it, so
    // the first answer starts lower to leave room.
    if (FHeight < c) ya += c - float(FHeight);

    float w = 0;
    // First pass: each answer is measured over the full width to find the widest one, which
    // decides between one column and two.
    for (auto& a : Answers) {
        QRectF rt(QPointF(AIndent, ya), QPointF(AWidth, ya));
        Measure(ACanvas, rt, a->Content, true);
        a->Width = float(rt.width());
        w = std::max(w, a->Width);
    }
    const int half = AWidth / 2;
    // The widest answer must be narrower than half the page less 20: at width 600 the limit is
    // 280. A measuring handler rules out two columns.
    const bool twoColumns = Parent->FAutoColumns && w < float(half - 20) && !Parent->OnMeasureItem && !Answers.empty();
    // Measures at the current ya, captured by reference, so ya must be advanced only after a row
    // is finished. The height is never below that of the check picture.
    auto measure = [&](TQAAnswerItem& a, float Left, float Right, float& mw) {
        QRectF rt(QPointF(Left, ya), QPointF(Right, ya));
        const float h = Measure(ACanvas, rt, a.Content, true);
        mw = float(rt.width());
        return std::max(h, c);
    };
    if (!twoColumns) {
        for (auto& a : Answers) {
            float mw = 0;
            const float h = measure(*a, float(AIndent), float(AWidth), mw);
            // The area starts at the page edge, not at the indent, so that it also covers the
            // mark. Render and Draw add the indent again to find the text.
            a->Region = QRectF(QPointF(0, ya), QPointF(AIndent + mw + 8, ya + h + 8));
            Region.setBottom(Region.bottom() + h + 8);
            ya += std::max(float(FHeight), h) + 8;
        }
    } else {
        // Answers fill the page row by row: 0 and 1 share the first row, 2 and 3 the next. An odd
        // last answer stands alone, with h2 left at 0.
        for (size_t i = 0; i < Answers.size(); i += 2) {
            float mw = 0;
            // The column is narrower than the limit tested above because the indent comes off it:
            // with half 300 and indent 50 it is 230 wide. An answer of 270 passes the test yet
            // wraps here, so its height must be measured again.
            const float h1 = measure(*Answers[i], float(AIndent), float(half - 20), mw);
            Answers[i]->Region = QRectF(QPointF(0, ya), QPointF(AIndent + mw + 10, ya + h1 + 8));
            float h2 = 0;
            if (i + 1 < Answers.size()) {
                h2 = measure(*Answers[i + 1], float(half + AIndent + 20), float(AWidth), mw);
                Answers[i + 1]->Region = QRectF(QPointF(half, ya), QPointF(half + AIndent + mw + 10, ya + h2 + 8));
            }
            // The taller answer sets the row height, which keeps both columns level at the next
            // row.
            const float r = std::max(h1, h2);
            Region.setBottom(Region.bottom() + r + 8);
            ya += std::max(float(FHeight), r) + 8;
        }
    }
    // This bottom margin holds the separating line that Render draws 8 above the lower edge.
    Region.setBottom(Region.bottom() + 16);
    return float(Region.height());
}

// Paints question, answers and number once into a picture that Draw then copies. The marks stay
// out of it, so a pick needs just a repaint. CalcRect must have run first, since all positions
// come from its areas.
void TQAQuestionItem::Render(TDibCanvas& ACanvas, int AIndent)
{
    // The old picture goes first, so if the new one cannot be made, Draw finds none instead of
    // showing an outdated layout.
    FCacheBm.reset();
    const float s = ACanvas.ScaleFactor();
    // Kept within the canvas limit, so a huge text cannot ask for a picture beyond memory.
    const int pw = std::max(BoundPictureSide(Region.right() * s), 1);
    // The picture is in device pixels, the areas in logical units: a height of 100 at scale 1.5
    // needs 150 rows. The width runs to Region.right because the number column left of the region
    // is included.
    const int ph = std::max(BoundPictureSide(Region.height() * s), 1);
    auto bm = std::make_unique<QImage>(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (bm->isNull()) return;
    bm->fill(Qt::transparent);
    {
        // The canvas lives in this inner block, so drawing has ended before the finished picture
        // is handed to the cache.
        std::unique_ptr<TDibCanvas> c = TDibCanvas::CreateFromBitmap(bm.get());
        c->SetScaleFactor(s);
        c->SetTextColor(ACanvas.TextColor());
        c->SetUseDibFont(ACanvas.UseDibFont());
        c->SetFont(ACanvas.Font());
        const bool scene = c->BeginScene();
        const TAlphaColor text = ColorToAlphaColor(Parent->TextColor());
        // Returns the drawn height, from the handler when one is set. For answers it becomes
        // TextHeight, by which Draw centres the mark.
        auto draw = [&](QRectF Rt, const QString& St) {
            if (Parent->OnDrawItem) {
                float h = 0;
                Parent->OnDrawItem(Parent, *c, Rt, St, h);
                return h;
            }
            return Parent->DrawText(*c, Rt, St, 0, text, TTextAlign::Leading, true, true);
        };
        const float height = float(Region.height());
        if (!Question.trimmed().isEmpty())
            draw(QRectF(QPointF(Region.left(), 0), QPointF(Region.right(), height)), Question);
        for (auto& a : Answers) {
            // Page positions become picture positions by taking off the question's top: an answer
            // at 128 in a question starting at 100 is drawn at 28.
            const QRectF rt(a->Region.left() + AIndent, a->Region.top() - Region.top(), a->Region.width() - AIndent,
                            a->Region.height());
            a->TextHeight = draw(rt, a->Content);
        }
        // A lone question has no number unless FAlwaysShowNumber asks for it. The number is
        // right-aligned and ends 4 before the question text.
        if (Parent->Count() > 1 || Parent->FAlwaysShowNumber)
            Parent->DrawText(*c, QRectF(QPointF(0, 0), QPointF(Region.left() - 4, Parent->FLineHeight)),
                             QString::number(ItemIndex) + u'.', fsBold, ColorToAlphaColor(Parent->FNumberColor),
                             TTextAlign::Trailing, false, true);
        c->Line(2, height - 8, Parent->Width() - 2, height - 8, Parent->FLineColor, 0.5f, 1);
        if (scene) c->EndScene();
    }
    FCacheBm = std::move(bm);
}

// Besides painting, this sets each answer's CheckRegion, which the mouse tests use. After a
// layout, the click areas follow the new positions once the question has been drawn again.
void TQAQuestionItem::Draw(TDibCanvas& ACanvas, int AIndent)
{
    const float oy = float(Parent->Origin().y());
    const float s = ACanvas.ScaleFactor();
    // The painter is used directly and the cached picture is already at device size, so the scroll
    // offset is scaled by hand.
    if (QPainter* p = ACanvas.Canvas(); p && FCacheBm)
        p->drawImage(QPointF(0, (Region.top() - oy) * s), *FCacheBm);
    TDEXImage* bm = Parent->FCheckBitmap;
    for (size_t i = 0; i < Answers.size(); ++i) {
        TQAAnswerItem& a = *Answers[i];
        QRectF r = a.Region.translated(0, -oy);
        r.setLeft(r.left() + AIndent);
        // Without a check picture the whole answer area takes the click.
        if (!bm) {
            a.CheckRegion = a.Region;
            continue;
        }
        // Frame 0 is an answer not selected, 1 the selected one, and 2 the selected one after
        // IsCorrect has found it wrong.
        const int frame = int(i) != CurrentSelect ? 0 : IsWrong ? 2 : 1;
        const float w = float(bm->Width()), h = float(bm->Height());
        // The mark ends 8 left of the text: with indent 50 and a picture 24 wide, x is 18 in the
        // first column.
        const float x = float(r.left()) - w - 8;
        // Centred on the text height; a picture 24 high beside text 20 high starts 2 above it.
        const float y = float(r.top()) + (a.TextHeight - h) / 2;
        Parent->DrawDexBitmap(ACanvas, x, y, bm, frame, 100);
        // Stored in page coordinates, with the scroll offset added back, so the area stays right
        // while the page scrolls.
        a.CheckRegion = QRectF(x, y + oy, w, h);
    }
}

// Takes a page point. ARect receives the full-width strip from the first answer to the question's
// end even when nothing was hit.
bool TQAQuestionItem::MouseDown(float X, float Y, QRectF& ARect)
{
    ARect = QRectF(QPointF(0, Answers.empty() ? Region.bottom() : Answers.front()->Region.top()),
                   QPointF(Parent->Width(), Region.bottom()));
    for (size_t i = 0; i < Answers.size(); ++i)
        if (PointIn(Answers[i]->CheckRegion, QPointF(X, Y))) {
            CurrentSelect = int(i);
            return true;
        }
    return false;
}

// Correct counts from 1 and CurrentSelect from 0, hence the + 1: the second answer is index 1 and
// matches Correct 2. The call also sets IsWrong, which changes the mark drawn for the selection.
bool TQAQuestionItem::IsCorrect()
{
    const bool right = int(Correct) == CurrentSelect + 1;
    IsWrong = !right;
    return right;
}

// ---------------------------------------------------------------------------------------------
// The model

TQAExerciseModel::TQAExerciseModel(const QRectF& ARegion) : TExerciseModel(ARegion)
{
    PrepareContext();
    // The timer does not exist yet, so the UpdateControl call inside FontChanged lays out at once
    // instead of waiting.
    FontChanged();
    FWaitUpdate = std::make_unique<QTimer>();
    FWaitUpdate->setInterval(25);
    FWaitUpdate->setSingleShot(false);
    // The callback holds a bare this pointer, so the timer must not outlive the model; the
    // destructor stops and frees it before the questions.
    QObject::connect(FWaitUpdate.get(), &QTimer::timeout, [this] { WaitUpdateTimer(); });
}

TQAExerciseModel::~TQAExerciseModel()
{
    if (FWaitUpdate) FWaitUpdate->stop();
    FWaitUpdate.reset();
    ClearItems();
}

void TQAExerciseModel::ClearItems() { FData.clear(); }

// Null for an index out of range; Hint relies on this when FCurrentItem names no question.
TQAQuestionItem* TQAExerciseModel::GetItem(int Index) const
{
    return Index >= 0 && Index < Count() ? FData[size_t(Index)].get() : nullptr;
}

// Each record is three fields, question, number and answers, each closed by a backslash; text
// after the last backslash is ignored. The fields "2+2=", "2" and "3", CR, LF, "4" give one
// question with answers 3 and 4, the second being correct.
void TQAExerciseModel::SetDataText(const QString& AText)
{
    ClearItems();
    int field = 0;
    int start = 0;
    int number = 0;
    for (int i = 0; i < int(AText.size()); ++i) {
        if (AText[i] != u'\\') continue;
        const QString f = AText.mid(start, i - start);
        start = i + 1;
        switch (field) {
        case 0: {
            auto q = std::make_unique<TQAQuestionItem>(this);
            q->SetQuestion(f);
            FData.push_back(std::move(q));
            break;
        }
        case 1:
            // Reset first, so a field that is not a number gives 0 and not the number of the
            // previous question.
            number = 0;
            ReadWholeInt(f, number);
            break;
        // Field 0 of the same record has already added a question, so back() is valid here.
        default: FData.back()->SetAnswers(f, uint16_t(number)); break;
        }
        field = (field + 1) % 3;
    }
    UpdateControl();
    FHasChoosen = false;
    FState = TExerciseState::esDoing;
}

// The returned question belongs to the model. The pointer stays valid when more are added, because
// the list holds owning pointers, and ends with ClearItems.
TQAQuestionItem* TQAExerciseModel::AddItem(const QString& AQuestion, const QString& AAnswers, uint16_t ACorrect)
{
    auto q = std::make_unique<TQAQuestionItem>(this);
    q->SetQuestion(AQuestion);
    if (!AAnswers.isEmpty()) q->SetAnswers(AAnswers, ACorrect);
    // SetAnswers is skipped for an empty answer text, so the number is stored here for that case
    // too.
    q->Correct = ACorrect;
    FData.push_back(std::move(q));
    // While FUpdated is not set, the new question has no area or picture until something else
    // starts a layout.
    if (FUpdated) UpdateControl();
    return FData.back().get();
}

void TQAExerciseModel::FontChanged()
{
    TExerciseModel::FontChanged();
    if (FDibCanvas) FLineHeight = FDibCanvas->TextHeight();
    UpdateControl();
    DoRefresh();
}

// Layout is put off to the timer so that a run of changes costs one pass. A running timer is not
// restarted, so steady calls cannot keep delaying it. Until it fires, areas and pictures are those
// of the last layout.
void TQAExerciseModel::UpdateControl()
{
    DoStopSwiping();
    if (!FWaitUpdate) {
        LayoutItems();
        return;
    }
    DoRefresh();
    if (!FWaitUpdate->isActive()) FWaitUpdate->start();
}

void TQAExerciseModel::WaitUpdateTimer()
{
    // The timer repeats, so it is stopped here to get one layout per request.
    if (FWaitUpdate) FWaitUpdate->stop();
    LayoutItems();
}

// Stacks the questions below the request text. For each one the number and CalcRect must come
// before Render, which draws the number and depends on the areas.
void TQAExerciseModel::LayoutItems()
{
    if (!FDibCanvas) return;
    FDibCanvas->SetFont(FFont);
    const bool scene = FDibCanvas->BeginScene();
    float y = float(RequestHeight());
    const int width = RoundInt(Width());
    for (size_t i = 0; i < FData.size(); ++i) {
        TQAQuestionItem& q = *FData[i];
        q.ItemIndex = int(i) + FStartNumber;
        y += q.CalcRect(*FDibCanvas, y, FIndent, width);
        // Render copies the font and text colour from this canvas, so both are put back after
        // measuring.
        FDibCanvas->SetFontStyle(0);
        FDibCanvas->SetTextColor(FTextColor);
        q.Render(*FDibCanvas, FIndent);
    }
    if (scene) FDibCanvas->EndScene();
    DoRefresh();
    // Comes last because the scroll range is summed from the areas just computed.
    UpdateScrollbar();
}

void TQAExerciseModel::RequestChanged()
{
    // The first question starts below the request text, so a change there moves all the areas.
    TExerciseModel::RequestChanged();
    UpdateControl();
}

void TQAExerciseModel::DrawControl(TDibCanvas& ACanvas)
{
    DrawRequest(ACanvas);
    // The view is shifted into page coordinates, where the question areas are, and questions
    // outside it are skipped.
    const QRectF view = FRegion.translated(0, FOrigin.y());
    for (auto& q : FData)
        if (q->Region.intersects(view)) q->Draw(ACanvas, FIndent);
}

bool TQAExerciseModel::MouseDown(float X, float Y, Qt::KeyboardModifiers)
{
    // Once scored or shown its answers, the exercise takes no picks until ReDo or SetDataText
    // returns it to doing.
    if (FState == TExerciseState::esAnswered || FState == TExerciseState::esDone) return false;
    const QPointF p(X, Y + FOrigin.y());
    for (size_t qi = 0; qi < FData.size(); ++qi) {
        TQAQuestionItem& q = *FData[qi];
        for (size_t ai = 0; ai < q.Answers.size(); ++ai)
            if (PointIn(q.Answers[ai]->CheckRegion, p)) {
                q.CurrentSelect = int(ai);
                // Remembered for Hint, which acts on the question picked last.
                FCurrentItem = int(qi);
                FHasChoosen = true;
                DoRefresh();
                Changed();
                return true;
            }
    }
    return false;
}

// The score is right answers less hints, over all questions: 8 right of 10 with one hint gives
// 0.7. More hints than right answers makes it negative. An empty exercise returns 0 and keeps its
// state.
float TQAExerciseModel::Done()
{
    if (FData.empty()) return 0;
    int right = 0;
    for (auto& q : FData)
        if (q->IsCorrect()) ++right;
    DoRefresh();
    FState = TExerciseState::esDone;
    return float(right - FHintCount) / float(FData.size());
}

void TQAExerciseModel::Hint()
{
    // A hint is counted only when there is a question to give it on, and each one takes a right
    // answer off the score in Done.
    if (FHintCount >= FMaxHint) return;
    TQAQuestionItem* q = GetItem(FCurrentItem);
    if (!q) return;
    q->Hint();
    ++FHintCount;
    DoRefresh();
}

void TQAExerciseModel::Answer()
{
    for (auto& q : FData) {
        // From counting by 1 to an index; a Correct of 0 becomes -1, which shows no selection.
        q->CurrentSelect = int(q->Correct) - 1;
        q->IsWrong = false;
    }
    FState = TExerciseState::esAnswered;
    DoRefresh();
}

void TQAExerciseModel::ReDo()
{
    for (auto& q : FData) {
        q->CurrentSelect = -1;
        q->IsWrong = false;
    }
    FState = TExerciseState::esDoing;
    DoRefresh();
}

// One picked question is enough; those left open still count in the divisor in Done.
bool TQAExerciseModel::CanDone() const
{
    if (FState != TExerciseState::esDoing) return false;
    return std::any_of(FData.begin(), FData.end(), [](const auto& q) { return q->CurrentSelect >= 0; });
}

// Meaningful after a layout, since the areas supply the heights; 64 is added below the last
// question.
int TQAExerciseModel::GetExerciseHeight()
{
    int h = 0;
    for (auto& q : FData) h += RoundInt(q->Region.height());
    return h + RequestHeight() + 64;
}

int TQAExerciseModel::GetExerciseWidth() { return RoundInt(Width()); }

void TQAExerciseModel::UpdateScrollbar()
{
    // Stored even without a scrollbar handler, because SetOrigin takes its range from it.
    FMaxHeight = GetExerciseHeight();
    if (!OnScrollbarUpdate) return;
    FOrigin.setY(0);
    // Content 1000 high in a view of 600 gives a range of 400 and an enabled bar; content of 500
    // gives -100 and a disabled one.
    OnScrollbarUpdate(this, FMaxHeight - RoundInt(Height()), 0, Height() < float(FMaxHeight));
}

void TQAExerciseModel::SetOrigin(QPointF Value)
{
    const int range = FMaxHeight - RoundInt(Height());
    // Content shorter than the view stays at the top. The return also guards std::clamp, which
    // needs its upper bound not below the lower.
    if (range < 0) {
        FOrigin.setY(0);
        return;
    }
    const double y = std::clamp(Value.y(), 0.0, double(range));
    // No movement is left, for instance at either end of the page, so a running swipe is stopped.
    if (y == FOrigin.y()) {
        DoStopSwiping();
        return;
    }
    // Stored before the notifications, so that handlers read the new position. The x part of Value
    // is ignored.
    FOrigin = QPointF(0, y);
    DoRefresh();
    DoOriginChanged();
    if (OnTopChange) OnTopChange(this);
}

void TQAExerciseModel::ChangeOrigin(int Delta) { SetOrigin(QPointF(0, FOrigin.y() + Delta)); }

// ---- setters ----

void TQAExerciseModel::SetCheckBitmap(TDEXImage* Value)
{
    // Only the pointer is stored, and layout and drawing read through it, so the picture must live
    // until it is replaced.
    FCheckBitmap = Value;
    // Lines grow to the picture's height plus 2 and are not lowered again here; null leaves them
    // as they are.
    if (Value) FLineHeight = std::max(FLineHeight, float(Value->Height() + 2));
    UpdateControl();
    DoRefresh();
}

void TQAExerciseModel::SetNumberWidth(int Value)
{
    FNumWidth = Value;
    // Keeps the answers at least 25 right of the number column: a width of 40 raises an indent of
    // 50 to 65, while a larger indent stays.
    if (FIndent < FNumWidth + 25) FIndent = FNumWidth + 25;
    UpdateControl();
    DoRefresh();
}

void TQAExerciseModel::SetIndent(int Value)
{
    FIndent = Value;
    UpdateControl();
    DoRefresh();
}

// The generated setters return at once for an equal value; otherwise they store it and ask for a
// repaint without queuing a layout.
#define PIMOLI_QA_REPAINT_SETTER(Name, Type, Field)                                                                   \
    void TQAExerciseModel::Set##Name(Type Value)                                                                      \
    {                                                                                                                 \
        if (Value == Field) return;                                                                                   \
        Field = Value;                                                                                                \
        DoRefresh();                                                                                                  \
    }
PIMOLI_QA_REPAINT_SETTER(NumberColor, TColor, FNumberColor)
PIMOLI_QA_REPAINT_SETTER(LineColor, TColor, FLineColor)
PIMOLI_QA_REPAINT_SETTER(StartNumber, int, FStartNumber)
PIMOLI_QA_REPAINT_SETTER(AlwaysShowNumber, bool, FAlwaysShowNumber)
PIMOLI_QA_REPAINT_SETTER(UseFormatText, bool, FUseFormatText)
#undef PIMOLI_QA_REPAINT_SETTER

} // namespace pimoli
