// The demo's labels: on every page a title label drawing with the bitmap font written beside the
// scene, and an instruction label with a system font, both in Vietnamese and both showing ink.
#include "DemoScenes.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/ScriptFolderSet.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace pimoli;
using namespace pimoli::demo;

namespace {

// Counts the pixels of Img inside R that are neither fully transparent nor pure black. A
// half-transparent red pixel adds one; an opaque black one adds nothing, so black text would count
// as no ink.
int InkIn(const QImage& Img, const QRectF& R)
{
    int n = 0;
    // Grown outward to whole pixels, then cut to the image so that pixel() gets valid coordinates.
    // With no overlap the bottom lies above the top and the result is 0.
    const QRect r = R.toAlignedRect() & Img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(Img.pixel(x, y)) > 0 && qRed(Img.pixel(x, y)) + qGreen(Img.pixel(x, y)) + qBlue(Img.pixel(x, y)) > 0) ++n;
    return n;
}

} // namespace

TEST(DemoLabels, EveryPageHasABitmapFontTitleAndASystemFontInstruction)
{
    RegisterSceneObjectKinds();
    test::TScriptFolderSet folders;   // scenes and their fonts lie in its Data
    ASSERT_TRUE(folders.IsValid());
    const QString data = folders.Data;
    QString error;
    ASSERT_TRUE(WriteDemoData(data, QByteArray("RIFF"), error)) << error.toStdString();
    for (const TDemoFile& f : DemoFiles) {
        const QString folder = QDir(data).filePath(QString::fromLatin1(f.Folder));
        SCOPED_TRACE(f.FileName);
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QString::fromLatin1(TitleFontFile))).isFile());
        TXQScene s;
        ASSERT_TRUE(s.LoadFromFile(QDir(folder).filePath(QString::fromLatin1(f.FileName))));
        auto* provider = dynamic_cast<TXQObjDibFont*>(s.GetObjectName(QString::fromLatin1(TitleFontObject)));
        ASSERT_TRUE(provider);
        ASSERT_NE(provider->Font(), nullptr) << "the font file beside the scene was found and loaded";
        auto* title = dynamic_cast<TXQObjLabel*>(s.GetObjectName(QStringLiteral("Title")));
        auto* hint = dynamic_cast<TXQObjLabel*>(s.GetObjectName(QStringLiteral("Instruction")));
        ASSERT_TRUE(title && hint);
        EXPECT_TRUE(title->UseDibFont());
        EXPECT_FALSE(hint->UseDibFont());
        bool vietnamese = false;
        // One character beyond ASCII in either text is enough, such as è at 0xE8; the two labels
        // are not checked separately.
        for (QChar c : title->Info() + hint->Info()) vietnamese |= c.unicode() > 0x7F;
        EXPECT_TRUE(vietnamese);

        s.BeforePlay();
        // Compared after BeforePlay, and by pointer: the title must share the provider's font, not
        // hold an equal one.
        EXPECT_EQ(title->Font(), provider->Font());
        TXQDibContext ctx(s.ViewWidth(), s.ViewHeight());
        ctx.Clear();
        // Only the two labels are drawn on the cleared context, not the whole scene, so the page's
        // pictures cannot add to the ink counted in their rectangles.
        title->Draw(&ctx);
        hint->Draw(&ctx);
        const QImage img = ctx.Bitmap()->copy();
        EXPECT_GT(InkIn(img, title->ObjRect()), 500) << "the title shows";
        EXPECT_GT(InkIn(img, hint->ObjRect()), 500) << "the instruction shows";
    }
}
