// The story document the demo builder writes reads back with its text, picture, sound and sum.
#include "DemoDataFixture.h"

#include "document/model/FEDocFile.h"
#include "document/model/FEMarkup.h"
#include "document/model/FEObjects.h"
#include "document/model/FETypes.h"

#include <QFile>

namespace pimoli::test {
namespace {

using DemoStoryTest = DemoDataTest;

TEST_F(DemoStoryTest, StoryDocumentHoldsItsTextPictureSoundAndSum)
{
    QFile file(QDir(Data).filePath(QString::fromLatin1(demo::StoryDocumentFile)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TEditorInfo doc(nullptr, QRectF(0, 0, 600, 400));
    ASSERT_TRUE(LoadData(doc, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    const QString markup = GetMarkupText(*doc.eiBuffers);
    EXPECT_TRUE(markup.contains(QStringLiteral("Mèo con đi học")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<j1>")));
    ASSERT_EQ(doc.eiObjects->Count(), 3);
    // Kinds: picture, sound, equation, each under its anchor's ID.
    const struct {
        uint8_t ID;
        uint16_t Kind;
    } objects[] = {{1, osPicture}, {2, osSound}, {3, osEquation}};
    for (const auto& o : objects) {
        const TObjectItem* item = doc.eiObjects->ObjectOfID(o.ID);
        ASSERT_NE(item, nullptr) << int(o.ID);
        EXPECT_EQ(item->ObjectInfo().oiStyle, o.Kind) << int(o.ID);
        EXPECT_GT(item->ObjectInfo().oiSize, 0u) << int(o.ID);
    }
}

} // namespace
} // namespace pimoli::test
