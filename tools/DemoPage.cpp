// The page exercise: a painted book page with a word to tap, a word to type and a box to tick. The
// page travels the way content pages do, in a database memo ("Trang.odf"), which the scene's
// start macro hands to the complex object. A book on the menu opens it.
#include "DemoScenes.h"

#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "exercises/objects/ExerComplexObj.h"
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

namespace pimoli::demo {

namespace {

// The painting, the item rectangles and the widget in BuildPageScene all use this size, so one
// page pixel is one scene pixel.
constexpr int PageW = 760, PageH = 420;
// WritePageData creates the file under this name and the scene's database object opens it, so both
// must keep using the constant. The field name below is shared in the same way.
constexpr const char* PageDatabase = "Trang.odf";
constexpr const char* PageField = "TRANG";

// Where the page's items lie, in page pixels.
const TComplexRect CatWord{154, 52, 232, 92};
// The four numbers are left, top, right and bottom, not a width and height: this cell is 140 x 40
// pixels.
const TComplexRect AnswerCell{536, 176, 676, 216};
const TComplexRect TickBox{90, 300, 122, 332};

// Every measure is a fraction of R, so one drawing serves both the page (R = 56) and the cat
// beside it (R = 42). The painter is left with this function's pen and brush.
void PaintCatFace(QPainter& p, const QPointF& C, double R)
{
    p.setPen(QPen(QColor(93, 64, 55), 3));
    p.setBrush(QColor(255, 183, 77));
    // The ears are open paths: the fill closes them, but the pen draws no line along the base. The
    // base corners lie within the head, which is drawn afterwards and covers them.
    QPainterPath ears;
    ears.moveTo(C + QPointF(-R * 0.8, -R * 0.3));
    ears.lineTo(C + QPointF(-R * 0.6, -R * 1.15));
    ears.lineTo(C + QPointF(-R * 0.1, -R * 0.8));
    ears.moveTo(C + QPointF(R * 0.8, -R * 0.3));
    ears.lineTo(C + QPointF(R * 0.6, -R * 1.15));
    ears.lineTo(C + QPointF(R * 0.1, -R * 0.8));
    p.drawPath(ears);
    p.drawEllipse(C, R, R * 0.85);
    p.setBrush(QColor(56, 142, 60));
    p.drawEllipse(C + QPointF(-R * 0.35, -R * 0.15), R * 0.12, R * 0.16);
    p.drawEllipse(C + QPointF(R * 0.35, -R * 0.15), R * 0.12, R * 0.16);
    p.setBrush(QColor(233, 30, 99));
    p.drawEllipse(C + QPointF(0, R * 0.15), R * 0.1, R * 0.07);
    // s picks the side and k one of three whiskers. They share a start on each side and fan out to
    // 0.05, 0.2 and 0.35 of R below the centre, ending a little outside the head.
    for (int s : {-1, 1})
        for (int k : {-1, 0, 1}) p.drawLine(C + QPointF(s * R * 0.25, R * 0.25), C + QPointF(s * R * 1.1, R * (0.2 + 0.15 * k)));
}

// The book page: a cream sheet with a margin line, three lines of text and a cat.
std::unique_ptr<TDibObject> PaintBookPage()
{
    return PaintPicture(PageW, PageH, [](QPainter& p) {
        p.setPen(QPen(QColor(188, 170, 164), 2));
        // The sheet covers the highlight drawn under it, except at the word a child taps: there it
        // is almost clear, so the highlight shows plainly.
        p.setBrush(QColor(255, 253, 231, 190));
        p.drawRoundedRect(QRectF(1, 1, PageW - 2, PageH - 2), 18, 18);
        // Source mode replaces the pixels, alpha included. Normal blending would lay alpha 40 over
        // 190 and make the patch more opaque instead of clearer. The mode has to go back before
        // the text is drawn, and the patch must come before the word it lies under.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(CatWord.ToRectF(), QColor(255, 253, 231, 40));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QPen(QColor(239, 154, 154), 2));
        p.drawLine(QPointF(60, 10), QPointF(60, PageH - 10));
        p.setPen(QPen(QColor(187, 222, 251), 1));
        // The rules fall at y = 92, 154, 216, 278 and 340. The text baselines 84, 208 and 328
        // stand just above the first, third and fifth.
        for (int y = 92; y < PageH - 20; y += 62) p.drawLine(QPointF(70, y), QPointF(PageW - 30, y));
        p.setFont(DemoFont(30));
        p.setPen(QColor(62, 39, 35));
        // The words are plain paint, and nothing ties them to the item rectangles. "mèo" has to
        // land inside CatWord, and the next line has to end before AnswerCell at x = 536, so a
        // change of font, size or wording means measuring those rectangles again.
        p.drawText(QPointF(90, 84), QStringLiteral("Con mèo ngồi trên thảm."));
        p.drawText(QPointF(90, 208), QStringLiteral("Con gì kêu meo meo? Con"));
        p.drawText(QPointF(136, 328), QStringLiteral("Mèo có bốn chân."));
        PaintCatFace(p, QPointF(660, 330), 56);
    });
}

// The page buffer: the painted picture and the three items.
QByteArray PageBuffer()
{
    TExerComplexModel page(QRectF(0, 0, PageW, PageH));
    std::unique_ptr<TDibObject> dib = PaintBookPage();
    auto picture = std::make_unique<TLargeImage>(TExerComplexModel::TileLimit);
    picture->SplitFromDib(*dib);
    page.SetPicture(std::move(picture));
    // The font is copied, changed and set back, which keeps its other properties as the model had
    // them.
    QFont f = page.Font();
    f.setFamily(QStringLiteral("DejaVu Sans"));
    f.setPointSize(22);
    page.SetFont(f);
    page.AddItem(CatWord, QStringLiteral("mèo"), TExerComplexItemType::diTrack, 0);
    // The doubled backslash is a single one in the stored text, which stands between "mèo" and
    // "con mèo".
    page.AddItem(AnswerCell, QStringLiteral("mèo\\con mèo"), TExerComplexItemType::diEdit, 1);
    page.AddItem(TickBox, QStringLiteral("1"), TExerComplexItemType::diCheck, 0);
    // The call wants somewhere to put a size, but the value isn't used here: WritePageData takes
    // the length from the returned array.
    uint32_t size = 0;
    return page.GetDataBuffer(90, &size);
}

} // namespace

QString OpenPageMacro() { return QStringLiteral("LoadScene \"Page\""); }

void AddPageEntry(TXQScene& Menu)
{
    // The right half mirrors the left about x = 45, each x becoming 90 - x, so both halves must be
    // edited together.
    auto book = PaintPicture(90, 70, [](QPainter& p) {
        p.setPen(QPen(QColor(78, 52, 46), 3));
        p.setBrush(QColor(255, 253, 231));
        QPainterPath left, right;
        left.moveTo(45, 14);
        left.cubicTo(30, 4, 12, 4, 4, 10);
        left.lineTo(4, 62);
        left.cubicTo(12, 56, 30, 56, 45, 66);
        left.closeSubpath();
        right.moveTo(45, 14);
        right.cubicTo(60, 4, 78, 4, 86, 10);
        right.lineTo(86, 62);
        right.cubicTo(78, 56, 60, 56, 45, 66);
        right.closeSubpath();
        p.drawPath(left);
        p.drawPath(right);
        p.setPen(QPen(QColor(121, 134, 203), 2));
        for (int y : {22, 32, 42}) {
            p.drawLine(QPointF(12, y), QPointF(38, y + 2));
            p.drawLine(QPointF(52, y + 2), QPointF(78, y));
        }
    });
    OnTap(PlacePicture(Menu, std::move(book), QStringLiteral("PageCard"), 0, 0), OpenPageMacro());
}

std::unique_ptr<TXQScene> BuildPageScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
                     QLinearGradient sky(0, 0, 0, SceneHeight);
                     sky.setColorAt(0, QColor(255, 224, 178));
                     sky.setColorAt(1, QColor(255, 243, 224));
                     p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
                     // Soft coloured bubbles around the book.
                     const QColor tones[] = {QColor(239, 83, 80), QColor(102, 187, 106), QColor(66, 165, 245),
                                             QColor(171, 71, 188), QColor(255, 167, 38)};
                     p.setPen(Qt::NoPen);
                     for (int i = 0; i < 18; ++i) {
                         // Whole-number division splits the bubbles into two rows of nine. Numbers
                         // 0 to 8 lie at y = 470 from x = 20, and 9 to 17 at y = 130, shifted 60
                         // to the right.
                         const QRectF dot(20 + (i % 9) * 140 + (i / 9) * 60, i < 9 ? 470 : 130, 44, 44);
                         QRadialGradient shade(dot.center() - QPointF(8, 8), 30);
                         shade.setColorAt(0, Qt::white);
                         shade.setColorAt(1, tones[i % 5]);
                         p.setBrush(shade);
                         p.drawEllipse(dot);
                     }
                 }),
                 QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Trang sách"), QColor(109, 76, 65));
    AddInstruction(s, QStringLiteral("Chạm chữ \"mèo\", gõ tên con vật và đánh dấu câu đúng nhé!"), 540);
    AddBackButton(s);
    // A cat and a pencil beside the book; the cat says hello.
    OnTap(PlacePicture(s, PaintPicture(110, 110, [](QPainter& p) { PaintCatFace(p, QPointF(55, 62), 42); }),
                       QStringLiteral("Cat"), BandLeft + 5, 290),
          GreetingMacro());
    PlacePicture(s, PaintPicture(120, 200, [](QPainter& p) {
                     p.setRenderHint(QPainter::Antialiasing);
                     // Moving the origin to the picture's middle before turning makes the pencil
                     // rotate about its own centre. The later coordinates run along the pencil,
                     // whose top leans to the right.
                     p.translate(60, 100);
                     p.rotate(25);
                     p.setPen(QPen(QColor(93, 64, 55), 3));
                     p.setBrush(QColor(255, 202, 40));
                     p.drawRect(QRectF(-14, -80, 28, 130));
                     p.setBrush(QColor(240, 98, 146));
                     p.drawRect(QRectF(-14, -95, 28, 18));
                     p.setBrush(QColor(255, 224, 178));
                     QPainterPath tip;
                     tip.moveTo(-14, 50);
                     tip.lineTo(14, 50);
                     tip.lineTo(0, 82);
                     tip.closeSubpath();
                     p.drawPath(tip);
                 }),
                 QStringLiteral("Pencil"), BandRight - 120, 250);

    auto db = std::make_unique<TXQObjODF>();
    // The start macro refers to this object as CSDL and to the page object as Trang, so renaming
    // either means changing the macro.
    db->SetObjName(QStringLiteral("CSDL"));
    db->SetFilename(QString::fromLatin1(PageDatabase));
    db->SetReadOnly(true);
    db->SetParent(&s);
    s.AddObject(std::move(db));

    auto owned = std::make_unique<TXQObjComplex>();
    TXQObjComplex* page = owned.get();
    page->SetObjName(QStringLiteral("Trang"));
    page->SetParent(&s);
    s.AddObject(std::move(owned));
    // The cast comes before the division, so an odd difference would keep its half pixel. The page
    // ends at y = 532, above the instruction at 540.
    page->SetPosition(float(SceneWidth - PageW) / 2, 112);
    page->SetSize(PageW, PageH);
    page->SetFontName(QStringLiteral("DejaVu Sans"));
    page->SetFontSize(22);
    page->SetFontColor(0x00402A1E);
    page->ComplexModel()->DrawDots = true; // the answer cell shows where to type
    // The lowest byte is red: FF red, C0 green and no blue give the yellow.
    page->ComplexModel()->HighlightColor = 0x0000C0FF; // a tapped word turns a warm yellow
    // Tapping the tracked word plays the greeting.
    page->macroOnUser = ParseMacroText(GreetingMacro());

    // The order of the two lines matters: the database must be active before the memo is read from
    // it. The %1 becomes TRANG, the field's name, while Trang before the dot is the page object.
    s.macroOnInit = ParseMacroText(
        QStringLiteral("Active CSDL\nTrang.Data := GETMEMODATA(CSDL, \"%1\")").arg(QLatin1String(PageField)));
    s.SetSceneReady(true);
    return scene;
}

// Builds the page database afresh in DataFolder, replacing an earlier one. It has to run before
// the page is opened, since the scene just reads the file. Error is set when the result is false
// and left alone otherwise.
bool WritePageData(const QString& DataFolder, QString& Error)
{
    const QString path = QDir(DataFolder).filePath(QString::fromLatin1(PageDatabase));
    // Both the table and its memo file go, so nothing from an earlier run remains. The results are
    // ignored because the files may not exist yet.
    QFile::remove(path);
    QFile::remove(QDir(DataFolder).filePath(QStringLiteral("Trang.odm")));
    auto st = std::make_unique<TODFStructure>();
    st->Add(ftMemo, QString::fromLatin1(PageField), 10, 0);
    st->UpdatePosition();
    std::unique_ptr<TODFFile> file = TODFFile::CreateNew(path, std::move(st));
    const QByteArray buffer = PageBuffer();
    // The order of the tests carries the work. The pointer is checked before its state, and an
    // empty buffer stops things before a record is added. The blank record must exist before the
    // memo is saved into it, and Flush comes last. State and SaveToMemo report success as 0,
    // AppendBlank and Flush as true.
    if (!file || file->State() != 0 || buffer.isEmpty() || !file->AppendBlank()
        || file->SaveToMemo(QString::fromLatin1(PageField), buffer.constData(), uint32_t(buffer.size()), 1) != 0
        || !file->Flush()) {
        Error = QStringLiteral("cannot write the page database %1").arg(path);
        return false;
    }
    return true;
}

} // namespace pimoli::demo
