// The practice page: an exercise holder that steps through a choice question, a true-or-false
// list and a matching exercise. The exercises travel as packed exercise records in a database
// ("BaiTap.odf", one record each with its hint); the scene's start macro has the holder load them.
// A flag on the menu opens the page.
#include "DemoScenes.h"

#include "core/GeneralTypes.h"
#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "exercises/objects/Holder.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/ODFObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <iterator>
#include <vector>

namespace pimoli::demo {

namespace {

constexpr const char* HolderDatabase = PracticeDatabase;
constexpr const char* RecordField = PracticeRecordField;
constexpr const char* HintField = PracticeHintField;

struct TPractice {
    uint8_t Kind;
    const char* Text;
    const char* Hint;
    uint32_t Option = 0; // a checker's mark cycle; a connector's: its left column's width, the right one's in the high half
};

// The holder on its white board, the buttons right of it, all in the band under the way back.
constexpr int HolderLeft = BandLeft + 5, HolderTop = 145, HolderWidth = 890, HolderHeight = 350;
constexpr int ButtonLeft = HolderLeft + HolderWidth + 10;
// A column of words each side of the connector, the dots far apart for the lines between.
constexpr uint32_t ConnectorColumns = 260u | (260u << 16);
const TPractice Practices[] = {
    // One question: the choice page numbers its questions only when it holds more than one,
    // in a column too narrow for "1." at this page's font.
    {2, "Con gì kêu meo meo?\\2\\Con chó\r\nCon mèo\r\nCon gà\\",
     "Bài 1: chạm vào ô trước câu trả lời đúng."},
    // Option 1: a tap ticks a box and the next tap takes the tick back, so the true sentences
    // expect the mark that cycle gives (2) and what shows is what is scored.
    {3, "2\\Mặt trời mọc vào buổi sáng.\r\n0\\Con cá biết bay trên trời.\r\n2\\Con mèo có bốn chân.",
     "Bài 2: đánh dấu những câu nói đúng.", 1},
    {5, "Con mèo\r\nCon chó\r\nCon gà\\2,3,1\r\nó ó o\r\nmeo meo\r\ngâu gâu", "Bài 3: nối con vật với tiếng kêu.",
     ConnectorColumns},
};

// The exercises page's tick list, record ExercisesTickRecord, with the same mark cycle.
const TPractice ExercisesTicks = {
    3,
    "2\\Mặt trời mọc vào buổi sáng.\r\n0\\Con cá biết bay trên trời.\r\n2\\Con mèo có bốn chân.\r\n"
    "0\\Quả chuối màu tím.\r\n2\\Bé đánh răng mỗi ngày.",
    "Đánh dấu những câu nói đúng.", 1};

// A sky over a sunny field with balloons along the bottom, and a white board for the exercises.
std::unique_ptr<TDibObject> PaintPracticeRoom()
{
    return PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, SceneHeight);
        sky.setColorAt(0, QColor(129, 212, 250));
        sky.setColorAt(0.7, QColor(255, 224, 178));
        sky.setColorAt(1, QColor(255, 167, 38));
        p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
        p.setPen(Qt::NoPen);
        const QColor balloons[] = {QColor(239, 83, 80), QColor(102, 187, 106), QColor(66, 165, 245),
                                   QColor(255, 202, 40), QColor(171, 71, 188)};
        for (int i = 0; i < 26; ++i) {
            const QRectF b(8 + i * 50, 548 + (i % 2) * 10, 34, 40);
            QRadialGradient shade(b.center() - QPointF(7, 8), 24);
            shade.setColorAt(0, Qt::white);
            shade.setColorAt(1, balloons[i % 5]);
            p.setBrush(shade);
            p.drawEllipse(b);
        }
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(QRectF(HolderLeft - 5, HolderTop - 10, HolderWidth + 10, HolderHeight + 20), 24, 24);
    });
}

// A pennant on a pole, the cloth over the middle so that a tap there hits it: the menu's card.
std::unique_ptr<TDibObject> PaintFlag(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        p.scale(Size / 100.0, Size / 100.0);
        p.setPen(QPen(QColor(93, 64, 55), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 8), QPointF(20, 94));
        QPainterPath flag;
        flag.moveTo(23, 8);
        flag.lineTo(92, 40);
        flag.lineTo(23, 72);
        flag.closeSubpath();
        p.setPen(QPen(QColor(183, 28, 28), 3));
        p.setBrush(QColor(239, 83, 80));
        p.drawPath(flag);
    });
}

// A round button with an arrow (Next) or a tick (Check).
std::unique_ptr<TDibObject> PaintRoundButton(int Size, const QColor& Fill, bool Arrow)
{
    return PaintPicture(Size, Size, [Size, Fill, Arrow](QPainter& p) {
        p.scale(Size / 100.0, Size / 100.0);
        p.setPen(QPen(Fill.darker(140), 4));
        p.setBrush(Fill);
        p.drawEllipse(QRectF(4, 4, 92, 92));
        p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath mark;
        if (Arrow) {
            mark.moveTo(28, 50);
            mark.lineTo(70, 50);
            mark.moveTo(52, 30);
            mark.lineTo(72, 50);
            mark.lineTo(52, 70);
        } else {
            mark.moveTo(28, 52);
            mark.lineTo(44, 68);
            mark.lineTo(74, 34);
        }
        p.drawPath(mark);
    });
}

QByteArray PackedRecord(const TPractice& P)
{
    const QByteArray record = MakeExerRecord(P.Kind, P.Option, ExerRecordText(QString::fromUtf8(P.Text)));
    QByteArray packed;
    ZCompressBuffer(record.constData(), record.size(), packed);
    return packed;
}

} // namespace

QString OpenHolderMacro() { return QStringLiteral("LoadScene \"Practice\""); }

QString NextPracticeMacro()
{
    return QStringLiteral("If Holder.Index = %1\n"
                          "Holder.Index := 0\n"
                          "Else\n"
                          "Holder.Index := Holder.Index + 1\n"
                          "EndIf\n"
                          "Instruction.Text := Holder.HelpText")
        .arg(int(std::size(Practices)) - 1);
}

QString CheckPracticeMacro()
{
    return ScoreMacro({QStringLiteral("Holder")}, QStringLiteral("Instruction"), QStringLiteral("Giỏi quá! Bé làm đúng hết rồi!"),
                      QStringLiteral("Chưa đúng hết, bé làm lại nhé!"));
}

void AddHolderEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintFlag(60), QStringLiteral("PracticeCard"), 0, 0), OpenHolderMacro());
}

std::unique_ptr<TXQScene> BuildHolderScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintPracticeRoom(), QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Luyện tập"), QColor(191, 54, 12));
    // The instruction line shows the hint of the exercise on the board.
    AddInstruction(s, QString::fromUtf8(Practices[0].Hint), 520);
    AddBackButton(s);

    auto db = std::make_unique<TXQObjODF>();
    db->SetObjName(QStringLiteral("CSDL"));
    db->SetFilename(QString::fromLatin1(HolderDatabase));
    db->SetReadOnly(true);
    db->SetParent(&s);
    s.AddObject(std::move(db));

    auto owned = std::make_unique<TXQObjExerHolder>();
    TXQObjExerHolder* holder = owned.get();
    holder->SetObjName(QStringLiteral("Holder"));
    holder->SetParent(&s);
    s.AddObject(std::move(owned));
    holder->SetPosition(HolderLeft, HolderTop);
    holder->SetSize(HolderWidth, HolderHeight);
    holder->SetMultiple(true);
    holder->SetFontName(QStringLiteral("DejaVu Sans"));
    holder->SetFontSize(24);
    holder->SetTextColor(0x00402A1E);
    holder->SetODFName(QStringLiteral("CSDL"));
    holder->SetFieldname(QString::fromLatin1(RecordField));
    holder->SetHelpname(QString::fromLatin1(HintField));

    OnTap(PlacePicture(s, PaintRoundButton(90, QColor(67, 160, 71), false), QStringLiteral("Check"), ButtonLeft, 220),
          CheckPracticeMacro());
    OnTap(PlacePicture(s, PaintRoundButton(90, QColor(30, 136, 229), true), QStringLiteral("Next"), ButtonLeft, 340),
          NextPracticeMacro());

    s.macroOnInit = ParseMacroText(QStringLiteral("Active CSDL\nHolder.AddExercises := \"1,2,3\"\nHolder.Index := 0"));
    s.SetSceneReady(true);
    return scene;
}

bool WriteHolderData(const QString& DataFolder, QString& Error)
{
    const QString path = QDir(DataFolder).filePath(QString::fromLatin1(HolderDatabase));
    QFile::remove(path);
    QFile::remove(QDir(DataFolder).filePath(QStringLiteral("BaiTap.odm")));
    auto st = std::make_unique<TODFStructure>();
    st->Add(ftMemo, QString::fromLatin1(RecordField), 10, 0);
    st->Add(ftMemo, QString::fromLatin1(HintField), 10, 0);
    st->UpdatePosition();
    std::unique_ptr<TODFFile> file = TODFFile::CreateNew(path, std::move(st));
    bool ok = file && file->State() == 0;
    std::vector<const TPractice*> records;
    for (const TPractice& p : Practices) records.push_back(&p);
    records.push_back(&ExercisesTicks);
    static_assert(std::size(Practices) + 1 == ExercisesTickRecord);
    for (const TPractice* r : records) {
        if (!ok) break;
        const TPractice& p = *r;
        const QByteArray record = PackedRecord(p);
        // The hint as a UTF-16 memo, the same form as a record's text.
        const QByteArray wide = ExerRecordText(QString::fromUtf8(p.Hint));
        ok = file->AppendBlank()
            && file->SaveToMemo(QString::fromLatin1(RecordField), record.constData(), uint32_t(record.size()), 1) == 0
            && file->SaveToMemo(QString::fromLatin1(HintField), wide.constData(), uint32_t(wide.size()), 7) == 0;
    }
    if (!ok || !file->Flush()) {
        Error = QStringLiteral("cannot write the practice database %1").arg(path);
        return false;
    }
    return true;
}

} // namespace pimoli::demo
