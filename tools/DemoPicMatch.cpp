// The picture-matching exercise: a meadow with a cat, a dog and a chicken, a drop place under each,
// and three word buttons the child drags onto them; the tick scores the page. The page travels in
// a database memo ("GhepHinh.odf") that the scene's start macro hands to the matcher.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "exercises/objects/PicMatcherObj.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/ODFObj.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QPainter>

namespace pimoli::demo {

namespace {

constexpr int PageW = 790, PageH = 400;
// The page at the left of the band, the tick and the cat right of it.
constexpr int PageLeft = BandLeft + 10, SideLeft = PageLeft + PageW + 20;
constexpr const char* MatchDatabase = "GhepHinh.odf";
constexpr const char* MatchField = "GHEP";

enum class TKind { Cat, Dog, Chicken };

struct TAnimal {
    TKind Kind;
    const char* Word;
    QColor Body;
    int X;
};
const TAnimal Animals[] = {
    {TKind::Cat, "mèo", QColor(255, 183, 77), PageW / 6},
    {TKind::Dog, "chó", QColor(161, 136, 127), PageW / 2},
    {TKind::Chicken, "gà", QColor(255, 241, 118), PageW * 5 / 6},
};

// A round animal face: the body colour, two eyes and a small mouth; ears or a comb tell them apart.
void PaintAnimal(QPainter& p, const TAnimal& A, const QPointF& C)
{
    p.setPen(QPen(QColor(93, 64, 55), 3));
    p.setBrush(A.Body);
    if (A.Kind == TKind::Cat) { // pointed cat ears
        p.drawPolygon(QPolygonF({C + QPointF(-50, -20), C + QPointF(-38, -78), C + QPointF(-8, -52)}));
        p.drawPolygon(QPolygonF({C + QPointF(50, -20), C + QPointF(38, -78), C + QPointF(8, -52)}));
    } else if (A.Kind == TKind::Dog) { // floppy dog ears
        p.drawEllipse(C + QPointF(-58, -10), 18, 36);
        p.drawEllipse(C + QPointF(58, -10), 18, 36);
    } else { // a red comb and a beak
        p.setBrush(QColor(229, 57, 53));
        p.drawEllipse(C + QPointF(0, -62), 22, 16);
        p.setBrush(A.Body);
    }
    p.drawEllipse(C, 60, 55);
    p.setBrush(QColor(62, 39, 35));
    p.drawEllipse(C + QPointF(-20, -10), 7, 9);
    p.drawEllipse(C + QPointF(20, -10), 7, 9);
    if (A.Kind == TKind::Chicken) {
        p.setBrush(QColor(255, 143, 0));
        p.drawPolygon(QPolygonF({C + QPointF(-10, 8), C + QPointF(10, 8), C + QPointF(0, 26)}));
    } else {
        p.drawArc(QRectF(C + QPointF(-14, 6), QSizeF(28, 18)), 200 * 16, 140 * 16);
    }
}

QRect PlaceOf(const TAnimal& A) { return QRect(A.X - 70, 250, 140, 56); }

std::unique_ptr<TDibObject> PaintMeadow()
{
    return PaintPicture(PageW, PageH, [](QPainter& p) {
        QLinearGradient sky(0, 0, 0, PageH);
        sky.setColorAt(0, QColor(225, 245, 254));
        sky.setColorAt(1, QColor(200, 230, 201));
        p.setPen(QPen(QColor(129, 199, 132), 3));
        p.setBrush(sky);
        p.drawRoundedRect(QRectF(2, 2, PageW - 4, PageH - 4), 20, 20);
        for (const TAnimal& a : Animals) {
            PaintAnimal(p, a, QPointF(a.X, 140));
            // The drop place: a dashed frame the word fits in.
            p.setPen(QPen(QColor(255, 255, 255), 3, Qt::DashLine));
            p.setBrush(QColor(255, 255, 255, 110));
            p.drawRoundedRect(QRectF(PlaceOf(a)), 12, 12);
        }
    });
}

// A word chip: a green rounded card with a darker edge; the button draws its word on it.
std::unique_ptr<TDibObject> PaintWordChip(QSize Size)
{
    return PaintPicture(Size.width(), Size.height(), [Size](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(27, 94, 32), 3));
        p.setBrush(QColor(46, 125, 50));
        p.drawRoundedRect(QRectF(1.5, 1.5, Size.width() - 3, Size.height() - 3), 12, 12);
    });
}

// The page buffer: the meadow, one place per animal and the word buttons in a row below them,
// in a shuffled order.
QByteArray MatchBuffer()
{
    TExerPicMatchModel page(QRectF(0, 0, PageW, PageH));
    page.DibCanvas()->SetScaleFactor(1);
    QFont f = page.Font();
    f.setFamily(QStringLiteral("DejaVu Sans"));
    f.setPointSize(20);
    f.setBold(true);
    page.SetFont(f);
    page.SetTextColor(0x00FFFFFF);
    std::unique_ptr<TDibObject> dib = PaintMeadow();
    auto picture = std::make_unique<TLargeImage>(TExerPicMatchModel::PageTileLimit);
    picture->SplitFromDib(*dib);
    page.SetPicture(std::move(picture));
    for (const TAnimal& a : Animals) {
        const QRect r = PlaceOf(a);
        page.AddItem({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, QString::fromUtf8(a.Word),
                     TExerComplexItemType::diSpace, 0);
    }
    const int order[] = {2, 0, 1};
    int x = PageW / 2 - 200; // the row of words under the middle animal
    for (int i : order) {
        // A chip the size of a place, so a dropped word fills its place with the word in the middle.
        std::unique_ptr<TDibObject> chip = PaintWordChip(PlaceOf(Animals[i]).size());
        TExerPicMatchButton* b = page.AddButton(chip.get(), x, 336, QString::fromUtf8(Animals[i].Word));
        b->SetOwnPicture(true);
        chip.release();
        b->SetFrames(1);
        b->TextColor = 0x00FFFFFF;
        x += 160;
    }
    uint32_t size = 0;
    return page.GetDataBuffer(90, &size);
}

// Scores the page and the note beside it says how it went: all right plays the greeting too,
// otherwise the words go back to be tried again.
QString CheckPicMatchMacro()
{
    return QStringLiteral("Ghep.Status := \"Done\"\n"
                          "If Ghep.ResultMark = 1\n"
                          "MatchNote.Text := \"%1\"\n"
                          "%2\n"
                          "Else\n"
                          "MatchNote.Text := \"%3\"\n"
                          "Ghep.Status := \"Redo\"\n"
                          "EndIf")
        .arg(PicMatchRightText(), GreetingMacro(), PicMatchWrongText());
}

std::unique_ptr<TDibObject> PaintCheck(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        p.setPen(QPen(Qt::white, 5));
        p.setBrush(QColor(67, 160, 71));
        p.drawEllipse(QRectF(4, 4, Size - 8, Size - 8));
        p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(Size * 0.28, Size * 0.52), QPointF(Size * 0.45, Size * 0.68),
                                  QPointF(Size * 0.74, Size * 0.34)}));
    });
}

} // namespace

QString PicMatchRightText() { return QStringLiteral("Đúng rồi! Giỏi quá!"); }

QString PicMatchWrongText() { return QStringLiteral("Chưa đúng, bé thử lại nhé!"); }

QString OpenPicMatchMacro() { return QStringLiteral("LoadScene \"PicMatch\""); }

void AddPicMatchEntry(TXQScene& Menu)
{
    auto card = PaintPicture(90, 70, [](QPainter& p) {
        p.setPen(QPen(QColor(93, 64, 55), 3));
        p.setBrush(QColor(255, 183, 77));
        p.drawRoundedRect(QRectF(4, 4, 50, 40), 8, 8);
        p.setBrush(QColor(129, 212, 250));
        p.drawRoundedRect(QRectF(36, 26, 50, 40), 8, 8);
    });
    OnTap(PlacePicture(Menu, std::move(card), QStringLiteral("PicMatchCard"), 0, 0), OpenPicMatchMacro());
}

std::unique_ptr<TXQScene> BuildPicMatchScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
                     QLinearGradient g(0, 0, 0, SceneHeight);
                     g.setColorAt(0, QColor(178, 235, 242));
                     g.setColorAt(1, QColor(220, 237, 200));
                     p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), g);
                     // A sun and flowers in the margins, shaded so the meadow is not flat.
                     QRadialGradient sun(QPointF(1210, 70), 60);
                     sun.setColorAt(0, QColor(255, 249, 196));
                     sun.setColorAt(1, QColor(255, 167, 38));
                     p.setPen(Qt::NoPen);
                     p.setBrush(sun);
                     p.drawEllipse(QPointF(1210, 70), 55, 55);
                     const QColor petals[] = {QColor(236, 64, 122), QColor(171, 71, 188), QColor(66, 165, 245)};
                     for (int i = 0; i < 6; ++i) {
                         const QPointF c(40 + (i % 2) * 90, 150 + (i / 2) * 130);
                         QRadialGradient f(c, 26);
                         f.setColorAt(0, Qt::white);
                         f.setColorAt(1, petals[i % 3]);
                         p.setBrush(f);
                         p.drawEllipse(c, 24, 24);
                     }
                 }),
                 QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Ghép chữ"), QColor(46, 125, 50));
    AddInstruction(s, QStringLiteral("Kéo mỗi chữ vào ô dưới con vật của nó, rồi chạm dấu tích nhé!"), 540);
    AddBackButton(s);
    OnTap(PlacePicture(s, PaintCheck(90), QStringLiteral("CheckMatch"), SideLeft + 30, 250), CheckPicMatchMacro());
    // The verdict of the tick, above it.
    TXQObjLabel* note = AddInstruction(s, QStringLiteral(" "), 150, BandRight - 5 - SideLeft);
    note->SetObjName(QStringLiteral("MatchNote"));
    note->SetSize(BandRight - 5 - SideLeft, 90);
    note->SetPosition(float(SideLeft), 150);
    // The cat beside the page says hello.
    OnTap(PlacePicture(s, PaintPicture(150, 150, [](QPainter& p) { PaintAnimal(p, Animals[0], QPointF(75, 85)); }),
                       QStringLiteral("Cat"), BandRight - 5 - 150, 370),
          GreetingMacro());

    auto db = std::make_unique<TXQObjODF>();
    db->SetObjName(QStringLiteral("GhepCSDL"));
    db->SetFilename(QString::fromLatin1(MatchDatabase));
    db->SetReadOnly(true);
    db->SetParent(&s);
    s.AddObject(std::move(db));

    auto owned = std::make_unique<TXQObjPicMatcher>();
    TXQObjPicMatcher* page = owned.get();
    page->SetObjName(QStringLiteral("Ghep"));
    page->SetParent(&s);
    s.AddObject(std::move(owned));
    page->SetPosition(float(PageLeft), 140);
    page->SetSize(PageW, PageH);
    page->SetFontName(QStringLiteral("DejaVu Sans"));
    page->SetFontSize(20);
    page->SetFontBold(true);
    page->SetButtonColor(0x002E7D32);
    page->SetButtonOutline(0x00FFFFFF);
    page->SetShowText(true);

    s.macroOnInit = ParseMacroText(
        QStringLiteral("Active GhepCSDL\nGhep.Data := GETMEMODATA(GhepCSDL, \"%1\")").arg(QLatin1String(MatchField)));
    s.SetSceneReady(true);
    return scene;
}

bool WritePicMatchData(const QString& DataFolder, QString& Error)
{
    const QString path = QDir(DataFolder).filePath(QString::fromLatin1(MatchDatabase));
    QFile::remove(path);
    QFile::remove(QDir(DataFolder).filePath(QStringLiteral("GhepHinh.odm")));
    auto st = std::make_unique<TODFStructure>();
    st->Add(ftMemo, QString::fromLatin1(MatchField), 10, 0);
    st->UpdatePosition();
    std::unique_ptr<TODFFile> file = TODFFile::CreateNew(path, std::move(st));
    const QByteArray buffer = MatchBuffer();
    if (!file || file->State() != 0 || buffer.isEmpty() || !file->AppendBlank()
        || file->SaveToMemo(QString::fromLatin1(MatchField), buffer.constData(), uint32_t(buffer.size()), 1) != 0
        || !file->Flush()) {
        Error = QStringLiteral("cannot write the matching database %1").arg(path);
        return false;
    }
    return true;
}

} // namespace pimoli::demo
