// A bitmap font shared by a font object's borrowers: a text field drawing with it through its own
// text canvas leaves nothing of that canvas in the font, so a label measuring and drawing with the
// font afterwards, the field buried meanwhile, measures as before.
#include "objects/widgets/LabelTestUtil.h"

#include "core/DibFont.h"
#include "core/XQContext.h"
#include "exercises/objects/Textfield.h"
#include "kinds/KindList.h"
#include "scripting/Macros.h"
#include "scripting/ScriptFolderSet.h"

#include <QDir>

using namespace pimoli;
using namespace pimoli::test;

namespace {

class SharedFontCanvas : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Folders.IsValid() && QDir().mkpath(SceneDir));
        scene.ScenePath = SceneDir;
        scene.DataPath = Folders.User;
    }
    template <class T> T* Add(std::unique_ptr<T> Obj, const char* Name)
    {
        Obj->SetObjName(QString::fromUtf8(Name));
        Obj->SetParent(&scene);
        T* p = Obj.get();
        scene.AddObject(std::move(Obj));
        return p;
    }
    TScriptFolderSet Folders;
    const QString SceneDir = Folders.Data + QStringLiteral("scene/");
    TXQScene scene;
};

} // namespace

TEST_F(SharedFontCanvas, AFieldDrawnThenBuriedLeavesTheFontAsItsOtherUsersKnewIt)
{
    ASSERT_TRUE(CreateDibFontFromSystemFont(TestSystemFont(20))->SaveToFile(SceneDir + QStringLiteral("a.dfu")));
    auto provider = std::make_unique<TXQObjDibFont>();
    provider->SetPropText(QStringLiteral("Filename"), QStringLiteral("a.dfu"));
    TXQObjDibFont* p = Add(std::move(provider), "Font1");

    auto label = std::make_unique<TXQObjLabel>();
    label->SetFontName(QStringLiteral("Font1"));
    label->SetUseDibFont(true);
    label->SetSize(300, 60);
    label->SetInfo(QStringLiteral("A A A"));
    TXQObjLabel* l = Add(std::move(label), "Label");

    auto field = std::make_unique<TXQObjTextfield>();
    field->SetFontName(QStringLiteral("Font1"));
    field->SetUseDibFont(true);
    field->SetSize(300, 60);
    TXQObjTextfield* f = Add(std::move(field), "Field");
    f->BeforePlay();
    scene.SetSceneReady(true);
    scene.SetPlaying(true);

    const QString text = QStringLiteral("A A A");
    const int before = scene.VYTextWidth(l, text);
    ASSERT_GT(before, 0);
    ASSERT_EQ(f->Font(), p->Font());
    TTextJustificationInfo* const shared = p->Font()->JustificationInfo;
    const auto ink = [&] {
        TXQDibContext ctx(320, 80, TCanvasQuality::HighQuality);
        l->Draw(&ctx);
        return InkBox(*ctx.Bitmap());
    };
    const QRect drawn = ink();

    // The field types and draws, twice over, with the borrowed font.
    for (const char* typed : {"A A", "A A A A"}) {
        f->SetText(QString::fromLatin1(typed));
        TXQDibContext ctx(320, 80, TCanvasQuality::HighQuality);
        f->Draw(&ctx);
        EXPECT_EQ(p->Font()->JustificationInfo, shared) << typed;
        EXPECT_EQ(scene.VYTextWidth(l, text), before) << typed;
    }

    // A script buries the field; the label measures and draws with the font next.
    RunMacroText(&scene, nullptr, QStringLiteral("Bury Field"));
    scene.DoAction(nullptr);
    ASSERT_EQ(scene.GetObjectName(QStringLiteral("Field")), nullptr);
    EXPECT_EQ(p->Font()->JustificationInfo, shared);
    EXPECT_EQ(scene.VYTextWidth(l, text), before);
    EXPECT_EQ(RoundInt(l->Font()->TextWidth(text)), before);
    EXPECT_EQ(ink(), drawn);
}
