// The exercise page: a multiple-choice quiz beside two pictures, a tick-the-sentences checker in a
// holder, and a typed answer under it. A pencil on the menu opens the page.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "exercises/objects/Holder.h"
#include "exercises/objects/ExerQAObj.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/ODFObj.h"
#include "scripting/Macros.h"
#include "scene/Scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace pimoli::demo {

namespace {

// The quiz at the left, its pictures beside it, the checker and the typed answer at the right.
constexpr int QuizLeft = BandLeft + 5, QuizWidth = 380, PictureLeft = QuizLeft + QuizWidth + 5;
constexpr int RightLeft = PictureLeft + 115, RightWidth = BandRight - 5 - RightLeft;

std::unique_ptr<TDibObject> PaintClassroom()
{
    return PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, SceneHeight);
        sky.setColorAt(0, QColor(129, 212, 250));
        sky.setColorAt(0.7, QColor(200, 230, 201));
        sky.setColorAt(1, QColor(129, 199, 132));
        p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
        p.setPen(Qt::NoPen);
        // Coloured dots along the bottom, like crayons' marks.
        const QColor dots[] = {QColor(239, 83, 80), QColor(255, 202, 40), QColor(66, 165, 245), QColor(171, 71, 188)};
        for (int i = 0; i < 26; ++i) {
            const QRectF dot(16 + i * 50, 556 + (i % 2) * 10, 30, 30);
            QRadialGradient shade(dot.center() - QPointF(5, 5), 18);
            shade.setColorAt(0, Qt::white);
            shade.setColorAt(1, dots[i % 4]);
            p.setBrush(shade);
            p.drawEllipse(dot);
        }
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawRoundedRect(QRectF(QuizLeft - 8, 112, RightLeft - QuizLeft - 2, 430), 24, 24);
        p.drawRoundedRect(QRectF(RightLeft - 2, 97, RightWidth + 10, 296), 24, 24);
    });
}

std::unique_ptr<TDibObject> PaintCat(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 100.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(93, 64, 55), 3));
        p.setBrush(QColor(255, 183, 77));
        QPainterPath ears;
        ears.moveTo(22, 40);
        ears.lineTo(30, 8);
        ears.lineTo(48, 30);
        ears.moveTo(78, 40);
        ears.lineTo(70, 8);
        ears.lineTo(52, 30);
        p.drawPath(ears);
        p.drawEllipse(QRectF(15, 22, 70, 62));
        p.setBrush(QColor(62, 39, 35));
        p.drawEllipse(QRectF(34, 45, 8, 10));
        p.drawEllipse(QRectF(58, 45, 8, 10));
        p.setBrush(QColor(240, 98, 146));
        p.drawEllipse(QRectF(46, 60, 8, 6));
        for (int side : {-1, 1}) {
            p.drawLine(QPointF(50 + side * 8, 64), QPointF(50 + side * 34, 58));
            p.drawLine(QPointF(50 + side * 8, 67), QPointF(50 + side * 34, 70));
        }
    });
}

std::unique_ptr<TDibObject> PaintApple(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 100.0;
        p.scale(s, s);
        p.setPen(QPen(QColor(121, 85, 72), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(50, 28), QPointF(56, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(102, 187, 106));
        p.drawEllipse(QRectF(56, 8, 26, 14));
        p.setBrush(QColor(229, 57, 53));
        p.drawEllipse(QRectF(12, 26, 44, 64));
        p.drawEllipse(QRectF(44, 26, 44, 64));
        p.setBrush(QColor(255, 255, 255, 120));
        p.drawEllipse(QRectF(24, 38, 12, 18));
    });
}

std::unique_ptr<TDibObject> PaintPencil(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 100.0;
        p.scale(s, s);
        p.translate(50, 50);
        p.rotate(-45);
        p.setPen(QPen(QColor(93, 64, 55), 3));
        p.setBrush(QColor(255, 202, 40));
        p.drawRect(QRectF(-30, -10, 55, 20));
        p.setBrush(QColor(244, 143, 177));
        p.drawRect(QRectF(-42, -10, 12, 20));
        QPainterPath tip;
        tip.moveTo(25, -10);
        tip.lineTo(44, 0);
        tip.lineTo(25, 10);
        tip.closeSubpath();
        p.setBrush(QColor(255, 224, 178));
        p.drawPath(tip);
    });
}

template <class T> T* AddExercise(TXQScene& Scene, const QString& Name, float X, float Y, int W, int H)
{
    auto owned = std::make_unique<T>();
    T* e = owned.get();
    e->SetObjName(Name);
    e->SetParent(&Scene);
    Scene.AddObject(std::move(owned));
    e->SetPosition(X, Y);
    e->SetSize(W, H);
    e->SetFontName(QStringLiteral("DejaVu Sans"));
    e->SetFontSize(16);
    e->SetFontColor(0x00402A1E);
    return e;
}

} // namespace

QString TypedAnswerMacro()
{
    return QStringLiteral("If THIS.Equal\n"
                          "Verdict.Text := \"Đúng rồi!\"\n"
                          "Else\n"
                          "Verdict.Text := \" \"\n"
                          "EndIf");
}

QString CheckExercisesMacro()
{
    return ScoreMacro({QStringLiteral("Quiz"), QStringLiteral("Checker")}, QStringLiteral("QuizNote"),
                      QStringLiteral("Giỏi quá! Bé làm đúng hết rồi!"), QStringLiteral("Chưa đúng hết, bé xem lại nhé!"));
}

QString OpenExercisesMacro() { return QStringLiteral("LoadScene \"Exercises\""); }

void AddExercisesEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintPencil(84), QStringLiteral("ExercisesCard"), 0, 0), OpenExercisesMacro());
}

std::unique_ptr<TXQScene> BuildExercisesScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintClassroom(), QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Bài tập"), QColor(230, 81, 0));
    AddInstruction(s, QStringLiteral("Chạm vào ô trước câu trả lời đúng, đánh dấu những câu nói đúng, rồi bấm nút xanh để chấm nhé!"), 536);
    AddBackButton(s);

    // The quiz at the left, its pictures beside it, the checker and the typed answer at the right.
    OnTap(PlacePicture(s, PaintCat(110), QStringLiteral("Cat"), PictureLeft, 150), GreetingMacro());
    OnTap(PlacePicture(s, PaintApple(110), QStringLiteral("Apple"), PictureLeft, 285), GreetingMacro());
    auto* quiz = AddExercise<TXQObjExerQA>(s, QStringLiteral("Quiz"), QuizLeft, 140, QuizWidth, 325);
    quiz->QAModel()->SetNumberWidth(40);
    quiz->QAModel()->SetIndent(70);
    quiz->SetDataText(QStringLiteral("Con gì kêu meo meo?\\2\\Con chó\r\nCon mèo\r\nCon gà\\\r\n"
                                     "Quả gì màu đỏ?\\1\\Quả táo\r\nQuả chuối\r\nQuả bưởi\\"));

    // The tick list comes as a record through a holder, whose record sets the mark cycle in which
    // a second tap takes a tick back (a saved checker keeps only two- or three-mark cycles, and
    // in both a ticked box stays ticked on the next tap).
    auto db = std::make_unique<TXQObjODF>();
    db->SetObjName(QStringLiteral("CSDL"));
    db->SetFilename(QString::fromLatin1(PracticeDatabase));
    db->SetReadOnly(true);
    db->SetParent(&s);
    s.AddObject(std::move(db));
    auto holder = std::make_unique<TXQObjExerHolder>();
    TXQObjExerHolder* checker = holder.get();
    checker->SetObjName(QStringLiteral("Checker"));
    checker->SetParent(&s);
    s.AddObject(std::move(holder));
    checker->SetPosition(RightLeft, 115);
    checker->SetSize(RightWidth, 270);
    checker->SetFontName(QStringLiteral("DejaVu Sans"));
    checker->SetFontSize(16);
    checker->SetTextColor(0x00402A1E);
    checker->SetMultiple(true); // records are added by number
    checker->SetODFName(QStringLiteral("CSDL"));
    checker->SetFieldname(QString::fromLatin1(PracticeRecordField));
    checker->SetHelpname(QString::fromLatin1(PracticeHintField));
    s.macroOnInit = ParseMacroText(
        QStringLiteral("Active CSDL\nChecker.AddExercises := \"%1\"\nChecker.Index := 0").arg(ExercisesTickRecord));
    // A typed answer: the field checks the word as it changes and the note under it says so.
    TXQObjLabel* ask = AddInstruction(s, QStringLiteral("Con vật nào kêu meo meo? Gõ tên nhé:"), 398);
    ask->SetObjName(QStringLiteral("Question"));
    ask->SetSize(RightWidth, 36);
    ask->SetPosition(RightLeft, 398);
    auto* field = AddExercise<TXQObjTextfield>(s, QStringLiteral("Answer"), RightLeft + 10, 440, 260, 44);
    field->SetWrapText(false);
    field->SetFontSize(22);
    field->SetInfo(QStringLiteral("con mèo"));
    field->macroChanged = ParseMacroText(TypedAnswerMacro());
    TXQObjLabel* verdict = AddInstruction(s, QStringLiteral(" "), 440);
    verdict->SetObjName(QStringLiteral("Verdict"));
    verdict->SetSize(RightWidth - 280, 44);
    verdict->SetPosition(RightLeft + 280, 440);

    // The tick scores the quiz and the checker and says how it went. It sits no lower than the
    // typed answer's bottom, so it stays above the keyboard that moves the page up to that line.
    OnTap(PlacePicture(s, PaintCheckButton(70), QStringLiteral("CheckQuiz"), PictureLeft + 22, 402), CheckExercisesMacro());
    TXQObjLabel* note = AddInstruction(s, QStringLiteral(" "), 478);
    note->SetObjName(QStringLiteral("QuizNote"));
    note->SetSize(QuizWidth + 115 - 90, 44);
    note->SetPosition(QuizLeft + 90, 478);

    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
