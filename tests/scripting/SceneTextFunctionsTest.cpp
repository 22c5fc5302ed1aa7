// TEXTOUT, TEXTWIDTH and TEXTHEIGHT: text in the font of a scene object, from formulas.
#include "core/XQContext.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"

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

TEST(SceneTextFunctions, MeasureAndDrawInTheObjectsFont)
{
    TXQScene scene;
    TVariableList app;
    scene.AppVarList = &app;
    scene.SetViewTo(120, 40);
    scene.SetPlaying(true);
    auto* label = Put<TFontLabel>(scene, "Label");
    Put<TNoFont>(scene, "Plain");

    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 'WW')"), scene.VYTextWidth(label, QStringLiteral("WW")));
    EXPECT_GT(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 'WW')"), 0);
    EXPECT_GT(Eval(scene, app, "TEXTHEIGHT(GETOBJECT('Label'), 'WW')"), 0);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Plain'), 'WW')"), 0);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'))"), 0) << "too few arguments";
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 5)"), 0);

    const QImage* canvas = scene.Canvas()->Context()->Bitmap();
    auto inked = [canvas] {
        int n = 0;
        for (int y = 0; y < canvas->height(); ++y)
            for (int x = 0; x < canvas->width(); ++x) n += qAlpha(canvas->pixel(x, y)) > 128;
        return n;
    };
    EXPECT_EQ(Eval(scene, app, "TEXTOUT(GETOBJECT('Label'), 2, 2)"), 0);
    EXPECT_EQ(inked(), 0) << "too few arguments draw nothing";
    EXPECT_EQ(Eval(scene, app, "TEXTOUT(GETOBJECT('Label'), 2, 2, 'WWW')"), 0);
    EXPECT_GT(inked(), 20);
}
