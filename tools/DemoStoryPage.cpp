// The story page of the demo: the story document shown by a document object, read from a small
// book database beside the scenes, scrolled by touch and by its scroll bar. A book on the menu
// opens the page.
#include "DemoScenes.h"

#include "database/ODFFile.h"
#include "document/scene/Document.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/ODFObj.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/Scene.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QPainter>

#include <cmath>

namespace pimoli::demo {

namespace {

// Stores the story as a memo in a one-record database and builds the page that shows it.
// WriteStoryBook reads the document file, so WriteStoryDocument has to run first; its result is
// the book that the page names. The page joins its parts by name: the document object is told
// which book object, field, record and scroll bar to use. The menu entry opens the page through a
// macro that loads the scene by name.
constexpr uint16_t FormattedMemo = 2; // the memo style of a stored document

// A closed picture book, Size x Size: a red cover with a white page edge and a star.
std::unique_ptr<TDibObject> PaintBook(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        // The cover is drawn in a space of 100 x 100 units, so a Size of 96 gives a scale of 0.96.
        const double s = Size / 100.0;
        p.scale(s, s);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 250, 250));
        // The pages go down first; the cover then hides all but a strip at the right (80 to 88)
        // and at the bottom (88 to 92).
        p.drawRoundedRect(QRectF(18, 14, 70, 78), 6, 6);
        QLinearGradient cover(0, 10, 0, 88);
        cover.setColorAt(0, QColor(239, 83, 80));
        cover.setColorAt(1, QColor(183, 28, 28));
        p.setBrush(cover);
        p.drawRoundedRect(QRectF(10, 8, 70, 80), 6, 6);
        p.setBrush(QColor(255, 213, 79));
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            // Ten points 36 degrees apart, in radians, alternate between radius 20 and 9. The
            // start at -90 degrees points up because y grows downwards: k = 0 gives (45, 26).
            const double r = k % 2 ? 9 : 20, a = -1.5708 + k * 0.6283;
            star << QPointF(45 + r * std::cos(a), 46 + r * std::sin(a));
        }
        p.drawPolygon(star);
    });
}

// A sleepy cat on a cushion beside the story, Size x Size.
std::unique_ptr<TDibObject> PaintReadingCat(int Size)
{
    return PaintPicture(Size, Size, [Size](QPainter& p) {
        const double s = Size / 200.0;
        p.scale(s, s);
        QRadialGradient cushion(100, 160, 90);
        cushion.setColorAt(0, QColor(129, 212, 250));
        cushion.setColorAt(1, QColor(2, 119, 189));
        p.setPen(Qt::NoPen);
        p.setBrush(cushion);
        p.drawEllipse(QRectF(10, 120, 180, 70));
        QRadialGradient fur(90, 100, 80);
        fur.setColorAt(0, QColor(255, 224, 178));
        fur.setColorAt(1, QColor(245, 124, 0));
        p.setBrush(fur);
        p.drawEllipse(QRectF(30, 70, 140, 90));
        p.drawEllipse(QRectF(110, 40, 70, 62));
        QPolygonF ear1{QPointF(118, 52), QPointF(126, 20), QPointF(142, 44)};
        QPolygonF ear2{QPointF(150, 44), QPointF(168, 20), QPointF(174, 56)};
        p.drawPolygon(ear1);
        p.drawPolygon(ear2);
        p.setPen(QPen(QColor(93, 64, 55), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // From 200 through 270 to 340 degrees is the lower curve of the oval, which reads as a
        // closed eye.
        p.drawArc(QRectF(124, 62, 16, 10), 200 * 16, 140 * 16);
        p.drawArc(QRectF(150, 62, 16, 10), 200 * 16, 140 * 16);
    });
}

} // namespace

QString OpenStoryMacro() { return QStringLiteral("LoadScene \"Story\""); }

void AddStoryEntry(TXQScene& Menu)
{
    OnTap(PlacePicture(Menu, PaintBook(96), QStringLiteral("StoryCard"), 0, 0), OpenStoryMacro());
}

// Replaces an existing book. Returns false with Error set if the document cannot be read or a step
// of the writing fails.
bool WriteStoryBook(const QString& DataFolder, QString& Error)
{
    const QDir data(DataFolder);
    QFile doc(data.filePath(QString::fromLatin1(StoryDocumentFile)));
    if (!doc.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read %1").arg(doc.fileName());
        return false;
    }
    // Must outlive the SaveToMemo call below, which is handed a pointer into these bytes.
    const QByteArray block = doc.readAll();
    const QString name = data.filePath(QString::fromLatin1(StoryBookFile));
    QFile::remove(name);
    // The .odm file shares the book's base name and goes with it, so a new book starts without the
    // old one's data.
    QFile::remove(QFileInfo(name).path() + u'/' + QFileInfo(name).completeBaseName() + QStringLiteral(".odm"));
    auto st = std::make_unique<TODFStructure>();
    st->Add(ftString, QStringLiteral("TITLE"), 40, 0);
    st->Add(ftMemo, QString::fromLatin1(StoryBookField), 10, 0);
    st->UpdatePosition();
    // The structure is moved into the call, so st must not be used after this.
    auto file = TODFFile::CreateNew(name, std::move(st));
    // The order matters: a null file stops the chain before State or AppendBlank is called on it.
    bool ok = file && file->State() == 0 && file->AppendBlank();
    if (ok) {
        file->SetFs(QStringLiteral("TITLE"), QByteArray("Meo con di hoc"));
        // SaveToMemo reports success as 0, while Flush reports it as true; Flush runs only once
        // the memo is stored.
        ok = file->SaveToMemo(QString::fromLatin1(StoryBookField), block.constData(), uint32_t(block.size()),
                              FormattedMemo) == 0 &&
             file->Flush();
    }
    if (!ok) Error = QStringLiteral("cannot write %1").arg(name);
    return ok;
}

std::unique_ptr<TXQScene> BuildStoryScene(const QByteArray& Greeting)
{
    std::unique_ptr<TXQScene> scene = NewPageScene(Greeting);
    TXQScene& s = *scene;
    PlacePicture(s, PaintPicture(SceneWidth, SceneHeight, [](QPainter& p) {
                     QLinearGradient sky(0, 0, 0, SceneHeight);
                     sky.setColorAt(0, QColor(255, 236, 179));
                     sky.setColorAt(1, QColor(255, 224, 178));
                     p.fillRect(QRectF(0, 0, SceneWidth, SceneHeight), sky);
                     p.setPen(Qt::NoPen);
                     p.setBrush(Qt::white);
                     // The white panel ends at StoryX + StoryW + 44. The scroll bar spans + 16 to
                     // + 40, so it lies on the panel with 4 units to spare.
                     p.drawRoundedRect(QRectF(StoryX - 16, StoryY - 12, StoryW + 60, StoryH + 24), 18, 18);
                 }),
                 QStringLiteral("Background"), 0, 0);
    AddTitleLabel(s, QStringLiteral("Truyện kể"), QColor(191, 54, 12));
    PlacePicture(s, PaintReadingCat(260), QStringLiteral("Cat"), 110, 200);
    // The speaker beside the story says the kitten's hello (the story's own sound).
    OnTap(PlacePicture(s, PaintSpeakerButton(QColor(255, 112, 67)), QStringLiteral("Speaker"), StoryX + StoryW + 56, 110),
          GreetingMacro());
    PlacePicture(s, PaintBook(90), QStringLiteral("Cover"), StoryX + StoryW + 76, 260);

    auto book = std::make_unique<TXQObjODF>();
    book->SetObjName(QStringLiteral("Book"));
    book->SetParent(&s);
    book->SetFilename(QString::fromLatin1(StoryBookFile));
    book->SetReadOnly(true);
    // The scene takes ownership and book is null afterwards, so all settings are made before this
    // line.
    s.AddObject(std::move(book));

    auto bar = std::make_unique<TXQObjScrollbar>();
    bar->SetObjName(QStringLiteral("StoryBar"));
    bar->SetParent(&s);
    bar->SetOrientation(1);
    bar->SetSize(24, StoryH);
    bar->SetPosition(StoryX + StoryW + 16, StoryY);
    s.AddObject(std::move(bar));

    auto story = std::make_unique<TXQObjDocument>();
    story->SetObjName(QString::fromLatin1(StoryObjectName));
    story->SetParent(&s);
    story->SetPosition(StoryX, StoryY);
    story->SetSize(StoryW, StoryH);
    // These values are the object names given above; renaming the bar or the book means changing
    // them here too.
    story->SetPropText(QStringLiteral("Scrollbar"), QStringLiteral("StoryBar"));
    story->SetPropText(QStringLiteral("ODF"), QStringLiteral("Book"));
    story->SetPropText(QStringLiteral("ODFField"), QString::fromLatin1(StoryBookField));
    // WriteStoryBook appends a single record, so the story is record 1.
    story->SetPropText(QStringLiteral("RecNo"), QStringLiteral("1"));
    s.AddObject(std::move(story));

    AddInstruction(s, QStringLiteral("Vuốt lên xuống hoặc kéo thanh cuộn để đọc hết câu chuyện, chạm vào cái loa để nghe mèo con chào."), 536);
    AddBackButton(s);
    // Comes last, once every object of the page has been added and set up.
    s.SetSceneReady(true);
    return scene;
}

} // namespace pimoli::demo
