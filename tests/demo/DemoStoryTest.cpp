// The story document the demo builder writes reads back with its text, picture and sum, in one face.
#include "DemoDataFixture.h"

#include "core/GeneralTypes.h"
#include "document/model/FEDocFile.h"
#include "document/model/FEFonts.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEObjects.h"
#include "document/model/FETypes.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QRawFont>

namespace pimoli::test {
namespace {

using DemoStoryTest = DemoDataTest;

TEST_F(DemoStoryTest, StoryDocumentHoldsItsTextPictureAndSum)
{
    QFile file(QDir(Data).filePath(QString::fromLatin1(demo::StoryDocumentFile)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TEditorInfo doc(nullptr, QRectF(0, 0, 600, 400));
    ASSERT_TRUE(LoadData(doc, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    const QString markup = GetMarkupText(*doc.eiBuffers);
    EXPECT_TRUE(markup.contains(QStringLiteral("Mèo con đi học")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<j1>")));
    ASSERT_EQ(doc.eiObjects->Count(), 2);
    // Kinds: picture, equation, each under its anchor's ID.
    const struct {
        uint8_t ID;
        uint16_t Kind;
    } objects[] = {{1, osPicture}, {3, osEquation}};
    for (const auto& o : objects) {
        const TObjectItem* item = doc.eiObjects->ObjectOfID(o.ID);
        ASSERT_NE(item, nullptr) << int(o.ID);
        EXPECT_EQ(item->ObjectInfo().oiStyle, o.Kind) << int(o.ID);
        EXPECT_GT(item->ObjectInfo().oiSize, 0u) << int(o.ID);
    }
}

// Every character of the story draws in the document's own face: the face is one the project
// installs and it holds each letter, marked Vietnamese ones among them, so none falls back to
// another face.
TEST_F(DemoStoryTest, TheStoryIsSetInOneFaceThatHoldsEveryLetter)
{
    QFile file(QDir(Data).filePath(QString::fromLatin1(demo::StoryDocumentFile)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TEditorInfo doc(nullptr, QRectF(0, 0, 600, 400));
    ASSERT_TRUE(LoadData(doc, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    ASSERT_GT(doc.eiFonts->Count(), 0);
    for (int i = 0; i < doc.eiFonts->Count(); ++i) {
        const QString face = AnsiBufferToString(doc.eiFonts->GetFormatItem(i)->Format().ftFaceName);
        EXPECT_EQ(face, QString::fromLatin1(demo::StoryFace)) << "format " << i;
        const QFont font(face);
        EXPECT_EQ(QFontInfo(font).family(), face) << "the face is installed";
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());
        const QString text = GetMarkupText(*doc.eiBuffers);
        for (QChar c : text)
            if (c.isLetter()) {
                EXPECT_TRUE(raw.supportsCharacter(c)) << QString(c).toStdString();
            }
    }
}

} // namespace
} // namespace pimoli::test
