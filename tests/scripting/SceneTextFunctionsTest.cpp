// TEXTOUT, TEXTWIDTH, TEXTHEIGHT and CREATEDIBFROMTEXT: text in the font of a scene object, from formulas.
#include "core/XQContext.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"
#include "scripting/SceneMacroRun.h"

#include <gtest/gtest.h>

using namespace pimoli;

namespace {

class TFontLabel : public TXQObjBase, public IXQTextFontKind {
public:
    TObjectTextFont TextFont() const override
    {
        TObjectTextFont f;
        f.Family = QStringLiteral("DejaVu Sans");
        f.Size = 18;
        f.Color = 0x0000FF;
        return f;
    }
};

class TNoFont : public TXQObjBase {};

template <class T> T* Put(TXQScene& Scene, const char* Name)
{
    auto* obj = new T;
    obj->SetObjName(QString::fromLatin1(Name));
    obj->SetParent(&Scene);
    Scene.ObjectList()->Add(obj);
    return obj;
}

double Eval(TXQScene& Scene, TVariableList& App, const char* Formula)
{
    QString text = QStringLiteral("AppVar $n Number\n$n := ") + QString::fromUtf8(Formula);
    text.replace(u'\'', u'"');
    std::unique_ptr<TMacroList> list = ParseMacroText(text);
    if (!list) return -999;
    AnalyzeMacroList(&Scene, nullptr, list.get());
    list->Execute(nullptr, 0);
    return App.GetVar(u"$n")->Value;
}

} // namespace

// A playing scene with a label in a system font and an object without a font.
class SceneTextFunctions : public ::testing::Test {
protected:
    SceneTextFunctions()
    {
        scene.AppVarList = &app;
        scene.SetViewTo(200, 60);
        scene.SetPlaying(true);
        label = Put<TFontLabel>(scene, "Label");
        Put<TNoFont>(scene, "Plain");
    }
    TXQScene scene;
    TVariableList app;
    TFontLabel* label = nullptr;
};

TEST_F(SceneTextFunctions, MeasureAndDrawInTheObjectsFont)
{

    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 'WW')"), scene.VYTextWidth(label, QStringLiteral("WW")));
    EXPECT_GT(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 'WW')"), 0);
    EXPECT_GT(Eval(scene, app, "TEXTHEIGHT(GETOBJECT('Label'), 'WW')"), 0);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Plain'), 'WW')"), 0);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'))"), 0) << "too few arguments";
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 5)"), 0);

    const QImage* canvas = scene.Canvas()->Context()->Bitmap();
    auto inked = [canvas] { return test::InkedPixels(*canvas); };
    EXPECT_EQ(Eval(scene, app, "TEXTOUT(GETOBJECT('Label'), 2, 2)"), 0);
    EXPECT_EQ(inked(), 0) << "too few arguments draw nothing";
    EXPECT_EQ(Eval(scene, app, "TEXTOUT(GETOBJECT('Label'), 2, 2, 'WWW')"), 0);
    EXPECT_GT(inked(), 20);
}

namespace {

void RunMacro(TXQScene& Scene, const char* Text) { test::RunSceneMacro(Scene, Text); }

// Opaque pixels whose colour is mostly the given channel (0 red, 1 green, 2 blue).
int Inked(const QImage& Img, int Channel)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x) {
            const QRgb p = Img.pixel(x, y);
            const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            n += qAlpha(p) > 128 && c[Channel] > 128 && c[(Channel + 1) % 3] < 64 && c[(Channel + 2) % 3] < 64;
        }
    return n;
}

} // namespace

TEST_F(SceneTextFunctions, CreateDibFromTextGivesAPictureTheScriptOwns)
{
    TXQObjectManager* handles = scene.ObjectManager();
    ASSERT_NE(handles, nullptr);

    RunMacro(scene, "AppVar $red Object\nAppVar $blue Object\nAppVar $p Object\n"
               "$red := CREATEDIBFROMTEXT(GETOBJECT('Label'), 'Hi', 255)\n"
               "$blue := CREATEDIBFROMTEXT(GETOBJECT('Label'), 'Hi', 16711680.4)");
    ASSERT_EQ(handles->Count(), 2);
    auto* red = dynamic_cast<TScriptPicture*>(app.GetVar(u"$red")->ObjValue);
    auto* blue = dynamic_cast<TScriptPicture*>(app.GetVar(u"$blue")->ObjValue);
    ASSERT_TRUE(red && red->Dib() && red->OwnsDib());
    ASSERT_TRUE(blue && blue->Dib());
    EXPECT_EQ(handles->GetObjects(1), red) << "the handle table holds the new picture";
    EXPECT_EQ(handles->GetObjects(2), blue);
    EXPECT_EQ(app.GetVar(u"$red")->Value, ObjectReference(red));

    // The text with a blank on each side, in the colour given as $00BBGGRR.
    EXPECT_EQ(red->Dib()->Width(), scene.VYTextWidth(label, QStringLiteral(" Hi ")));
    EXPECT_EQ(red->Dib()->Height(), scene.VYTextHeight(label, QStringLiteral(" Hi ")));
    EXPECT_GT(red->Dib()->Width(), scene.VYTextWidth(label, QStringLiteral("Hi")));
    ASSERT_NE(red->Dib()->Image(), nullptr);
    ASSERT_NE(blue->Dib()->Image(), nullptr);
    EXPECT_GT(Inked(*red->Dib()->Image(), 0), 5);
    EXPECT_EQ(Inked(*red->Dib()->Image(), 2), 0);
    EXPECT_GT(Inked(*blue->Dib()->Image(), 2), 5);
    EXPECT_EQ(Inked(*blue->Dib()->Image(), 0), 0);

    // The picture draws like any script picture.
    QImage* canvas = scene.Canvas()->Context()->Bitmap();
    canvas->fill(Qt::transparent);
    RunMacro(scene, "DrawDib $red 0, 0");
    EXPECT_GT(Inked(*canvas, 0), 5);

    // Wrong arguments give no object and add no handle.
    const char* wrong[] = {
        "$p := CREATEDIBFROMTEXT(GETOBJECT('Label'), 'Hi')",
        "$p := CREATEDIBFROMTEXT(GETOBJECT('Label'), 5, 255)",
        "$p := CREATEDIBFROMTEXT(GETOBJECT('Label'), 'Hi', 'red')",
        "$p := CREATEDIBFROMTEXT('Label', 'Hi', 255)",
        "$p := CREATEDIBFROMTEXT(GETOBJECT('None'), 'Hi', 255)",
        "$p := CREATEDIBFROMTEXT($red, 'Hi', 255)",
    };
    for (const char* formula : wrong) {
        app.GetVar(u"$p")->ObjValue = red;
        RunMacro(scene, formula);
        EXPECT_EQ(app.GetVar(u"$p")->ObjValue, nullptr) << formula;
        EXPECT_EQ(handles->Count(), 2) << formula;
    }

    // An object without a font gives an empty picture, still the script's.
    RunMacro(scene, "$p := CREATEDIBFROMTEXT(GETOBJECT('Plain'), 'Hi', 255)");
    auto* empty = dynamic_cast<TScriptPicture*>(app.GetVar(u"$p")->ObjValue);
    ASSERT_TRUE(empty && empty->Dib());
    EXPECT_TRUE(empty->Dib()->IsEmpty());
    EXPECT_EQ(handles->Count(), 3);

    // FreeDib frees that picture only.
    RunMacro(scene, "FreeDib $red");
    EXPECT_EQ(red->Dib(), nullptr);
    ASSERT_NE(blue->Dib(), nullptr);
    EXPECT_GT(Inked(*blue->Dib()->Image(), 2), 5);
    canvas->fill(Qt::transparent);
    RunMacro(scene, "DrawDib $red 0, 0");
    EXPECT_EQ(Inked(*canvas, 0), 0) << "a freed picture draws nothing";
}
