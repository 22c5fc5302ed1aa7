// TEXTOUT, TEXTWIDTH, TEXTHEIGHT and CREATEDIBFROMTEXT: text in the font of a label, a text field
// or a bitmap-font object, from formulas.
#include "canvas/DibCanvas.h"
#include "core/DibFont.h"
#include "core/DibFontMaker.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/LabelObj.h"
#include "objects/widgets/TalvoDibFont.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scripting/Macros.h"
#include "scripting/Variables.h"
#include "scripting/SceneMacroRun.h"
#include "scripting/ScriptFolderSet.h"
#include "kinds/KindList.h"

#include <gtest/gtest.h>

using namespace pimoli;

namespace {

// Adds nothing to its base, so it stands for an object the text functions find but can take no
// font from: its text measures 0 and its picture comes out empty.
class TNoFont : public TXQObjBase {};

// Builds an object the way a scene expects it: named, given its parent, then added to the object
// list. The tests never delete the returned pointer and use it only while Scene lives. Names go
// through Latin-1, so accented names outside that set need another way in.
template <class T> T* Put(TXQScene& Scene, const char* Name)
{
    auto* obj = new T;
    obj->SetObjName(QString::fromLatin1(Name));
    obj->SetParent(&Scene);
    Scene.ObjectList()->Add(obj);
    return obj;
}

// Assigns the formula to $n in a small macro, runs it and reads the number back from App. App must
// therefore be the list that Scene.AppVarList points at. Text that doesn't parse gives -999, which
// no expectation here accepts.
double Eval(TXQScene& Scene, TVariableList& App, const char* Formula)
{
    // UTF-8 is needed for object names such as 'Ô chữ' in the loaded scene. The quote replacement
    // covers the whole text, so a formula can't hold a literal apostrophe.
    QString text = QStringLiteral("AppVar $n Number\n$n := ") + QString::fromUtf8(Formula);
    text.replace(u'\'', u'"');
    std::unique_ptr<TMacroList> list = ParseMacroText(text);
    if (!list) return -999;
    AnalyzeMacroList(&Scene, nullptr, list.get());
    list->Execute(nullptr, 0);
    return App.GetVar(u"$n")->Value;
}

} // namespace

// A playing scene with a red label in DejaVu Sans 18 and an object without a font.
class SceneTextFunctions : public ::testing::Test {
protected:
    SceneTextFunctions()
    {
        // Must be set before a script runs, since Eval looks for its result in this list.
        scene.AppVarList = &app;
        scene.SetViewTo(200, 60);
        scene.SetPlaying(true);
        label = Put<TXQObjLabel>(scene, "Label");
        label->SetFontName(QStringLiteral("DejaVu Sans"));
        label->SetFontSize(18);
        label->SetFontBold(false);
        // Colours are $00BBGGRR, so the low byte is red: 0x0000FF is red 255, green 0, blue 0.
        label->SetFontColor(0x0000FF);
        Put<TNoFont>(scene, "Plain");
    }
    TXQScene scene;
    TVariableList app;
    TXQObjLabel* label = nullptr;
};

TEST_F(SceneTextFunctions, MeasureAndDrawInTheObjectsFont)
{

    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 'WW')"), scene.VYTextWidth(label, QStringLiteral("WW")));
    // The comparison above would also hold if both sides were 0; this rules that out.
    EXPECT_GT(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 'WW')"), 0);
    EXPECT_GT(Eval(scene, app, "TEXTHEIGHT(GETOBJECT('Label'), 'WW')"), 0);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Plain'), 'WW')"), 0);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'))"), 0) << "too few arguments";
    // A number isn't turned into text: 5 counts as a wrong argument and measures 0.
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Label'), 5)"), 0);

    const QImage* canvas = scene.Canvas()->Context()->Bitmap();
    // Captures the pointer, not the picture, so each call counts the canvas as it is at that
    // moment.
    auto inked = [canvas] { return test::InkedPixels(*canvas); };
    // Has to come before the call that draws, because the canvas isn't cleared between the two.
    EXPECT_EQ(Eval(scene, app, "TEXTOUT(GETOBJECT('Label'), 2, 2)"), 0);
    EXPECT_EQ(inked(), 0) << "too few arguments draw nothing";
    // TEXTOUT gives 0 here as well, just as with too few arguments; only the pixels tell the two
    // apart.
    EXPECT_EQ(Eval(scene, app, "TEXTOUT(GETOBJECT('Label'), 2, 2, 'WWW')"), 0);
    EXPECT_GT(inked(), 20);
}

namespace {

// Unlike Eval, text that doesn't parse is a fatal failure in the helper. That ends the helper
// only, and the calling test goes on.
void RunMacro(TXQScene& Scene, const char* Text) { test::RunSceneMacro(Scene, Text); }
// A pixel counts only if its channel is above 128 and the other two below 64: (200, 30, 30) counts
// for channel 0, white for none.
int Inked(const QImage& Img, int Channel) { return test::InkedIn(Img, Channel); }

} // namespace

TEST_F(SceneTextFunctions, CreateDibFromTextGivesAPictureTheScriptOwns)
{
    TXQObjectManager* handles = scene.ObjectManager();
    ASSERT_NE(handles, nullptr);

    // 255 is 0x0000FF, red, and 16711680 is 0xFF0000, blue. The .4 checks that a colour with a
    // fraction still works as the whole number.
    RunMacro(scene, "AppVar $red Object\nAppVar $blue Object\nAppVar $p Object\n"
               "$red := CREATEDIBFROMTEXT(GETOBJECT('Label'), 'Hi', 255)\n"
               "$blue := CREATEDIBFROMTEXT(GETOBJECT('Label'), 'Hi', 16711680.4)");
    ASSERT_EQ(handles->Count(), 2);
    auto* red = dynamic_cast<TScriptPicture*>(app.GetVar(u"$red")->ObjValue);
    auto* blue = dynamic_cast<TScriptPicture*>(app.GetVar(u"$blue")->ObjValue);
    ASSERT_TRUE(red && red->Dib() && red->OwnsDib());
    ASSERT_TRUE(blue && blue->Dib());
    // Handles count from 1 in the order the pictures were made.
    EXPECT_EQ(handles->GetObjects(1), red) << "the handle table holds the new picture";
    EXPECT_EQ(handles->GetObjects(2), blue);
    // An object variable carries the pointer in ObjValue and a matching number in Value; both must
    // name the same picture.
    EXPECT_EQ(app.GetVar(u"$red")->Value, ObjectReference(red));

    // The text with a blank on each side, in the colour given as $00BBGGRR.
    EXPECT_EQ(red->Dib()->Width(), scene.VYTextWidth(label, QStringLiteral(" Hi ")));
    EXPECT_EQ(red->Dib()->Height(), scene.VYTextHeight(label, QStringLiteral(" Hi ")));
    // Shows that the blanks really widen the picture, so the equal widths above can't come from
    // blanks being ignored.
    EXPECT_GT(red->Dib()->Width(), scene.VYTextWidth(label, QStringLiteral("Hi")));
    ASSERT_NE(red->Dib()->Image(), nullptr);
    ASSERT_NE(blue->Dib()->Image(), nullptr);
    EXPECT_GT(Inked(*red->Dib()->Image(), 0), 5);
    EXPECT_EQ(Inked(*red->Dib()->Image(), 2), 0);
    EXPECT_GT(Inked(*blue->Dib()->Image(), 2), 5);
    // The label itself is red, so a blue picture without a red pixel proves that the argument sets
    // the colour, not the object.
    EXPECT_EQ(Inked(*blue->Dib()->Image(), 0), 0);

    // The picture draws like any script picture.
    QImage* canvas = scene.Canvas()->Context()->Bitmap();
    // Clears the canvas so that the red counted next comes from DrawDib alone.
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
        // Starts from a real picture, so the null found afterwards must have been written by the
        // formula and isn't left over from an unset variable.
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
    // Even an empty picture takes a handle, the third, unlike the wrong arguments above.
    EXPECT_EQ(handles->Count(), 3);

    // FreeDib frees that picture only.
    RunMacro(scene, "FreeDib $red");
    // The script picture object outlives the command and only its Dib goes, which is why red can
    // still be asked here and named in DrawDib below.
    EXPECT_EQ(red->Dib(), nullptr);
    ASSERT_NE(blue->Dib(), nullptr);
    EXPECT_GT(Inked(*blue->Dib()->Image(), 2), 5);
    // The earlier DrawDib left red pixels here, which would hide whether the freed picture draws.
    canvas->fill(Qt::transparent);
    RunMacro(scene, "DrawDib $red 0, 0");
    EXPECT_EQ(Inked(*canvas, 0), 0) << "a freed picture draws nothing";
}

// A scene file holding a red label and a blue text field in DejaVu Sans 18, a green bitmap-font
// object and a label that borrows its font: once the file is loaded, the formulas measure and
// draw in the font of each object.
TEST(SceneTextFunctionsOfALoadedScene, EachObjectMeasuresAndDrawsInItsFont)
{
    // Done before the scene is saved and loaded, so that the objects in the file come back as
    // their own classes; the cast to TXQObjDibFont below depends on it.
    RegisterSceneObjectKinds();
    test::TScriptFolderSet folders;
    ASSERT_TRUE(folders.IsValid());
    QFont system(QStringLiteral("DejaVu Sans"));
    // 26 pixels against the size 18 of the label and field, so the bitmap font and the system font
    // give different widths.
    system.setPixelSize(26);
    ASSERT_TRUE(CreateDibFontFromSystemFont(system)->SaveToFile(folders.Data + QStringLiteral("tieude.dfu")));
    const QString file = folders.Data + QStringLiteral("chu.gmf");
    {
        // This scene lives only in the inner block: what is measured later comes from the file,
        // not from these objects.
        TXQScene made;
        made.ScenePath = folders.Data;
        auto label = std::make_unique<TXQObjLabel>();
        auto field = std::make_unique<TXQObjTextfield>();
        label->SetObjName(QStringLiteral("Tên"));
        label->SetFontName(QStringLiteral("DejaVu Sans"));
        label->SetFontSize(18);
        label->SetFontBold(false);
        label->SetFontColor(0x0000FF);
        field->SetObjName(QStringLiteral("Ô chữ"));
        field->SetFontName(QStringLiteral("DejaVu Sans"));
        field->SetFontSize(18);
        field->SetFontBold(false);
        field->SetFontColor(0xFF0000);
        auto provider = std::make_unique<TXQObjDibFont>();
        provider->SetObjName(QStringLiteral("Tiêu đề"));
        // The name has no folder; the font file lies in the Data folder, which is also the
        // ScenePath.
        provider->SetPropText(QStringLiteral("Filename"), QStringLiteral("tieude.dfu"));
        provider->SetPropText(QStringLiteral("FontColor"), QStringLiteral("$0000FF00"));
        auto borrower = std::make_unique<TXQObjLabel>();
        borrower->SetObjName(QStringLiteral("Đầu bài"));
        // The font name is the name of the provider object, here in lower case while the object is
        // "Tiêu đề": the lookup must ignore case, accented letters included.
        borrower->SetFontName(QStringLiteral("tiêu đề"));
        borrower->SetUseDibFont(true);
        // Parents are set while the unique_ptrs still hold the objects; after the moves below,
        // get() would give null.
        for (TXQObjBase* o : {static_cast<TXQObjBase*>(label.get()), static_cast<TXQObjBase*>(field.get()),
                              static_cast<TXQObjBase*>(provider.get()), static_cast<TXQObjBase*>(borrower.get())})
            o->SetParent(&made);
        made.AddObject(std::move(label));
        made.AddObject(std::move(field));
        made.AddObject(std::move(provider));
        made.AddObject(std::move(borrower));
        ASSERT_TRUE(made.SaveToFile(file));
    }

    TXQScene scene;
    TVariableList app;
    scene.AppVarList = &app;
    ASSERT_TRUE(scene.LoadFromFile(file));
    scene.SetViewTo(300, 80);
    scene.SetPlaying(true);
    auto* provider = dynamic_cast<TXQObjDibFont*>(scene.GetObjectName(QStringLiteral("Tiêu đề")));
    ASSERT_TRUE(provider && provider->Font()) << "the font object loaded its file with the scene";
    // Borrowed from the provider, which keeps it; valid only while the scene holds that object.
    TDibFont* font = provider->Font();

    const double system18 = Eval(scene, app, "TEXTWIDTH(GETOBJECT('Tên'), 'WWWW')");
    // Sets the label's font on the canvas by hand to get an independent width. The canvas gives a
    // fraction, the formula a whole number, hence RoundInt.
    scene.Canvas()->SetFontFamily(QStringLiteral("DejaVu Sans"));
    scene.Canvas()->SetFontSize(18);
    scene.Canvas()->SetFontStyle(0);
    EXPECT_EQ(system18, RoundInt(scene.Canvas()->TextWidth(QStringLiteral("WWWW")))) << "the scene canvas measures";
    EXPECT_GT(system18, 20);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Ô chữ'), 'WWWW')"), system18);
    EXPECT_GT(Eval(scene, app, "TEXTHEIGHT(GETOBJECT('Ô chữ'), 'WWWW')"), 10);
    const double bitmap = Eval(scene, app, "TEXTWIDTH(GETOBJECT('Tiêu đề'), 'WWWW')");
    EXPECT_EQ(bitmap, RoundInt(font->TextWidth(QStringLiteral("WWWW"))));
    // Without this difference the borrower's check below couldn't tell the bitmap font from a
    // fallback to the system font.
    EXPECT_NE(bitmap, system18);
    EXPECT_EQ(Eval(scene, app, "TEXTWIDTH(GETOBJECT('Đầu bài'), 'WWWW')"), bitmap) << "the borrowed font";
    // The height belongs to the font, not the text: a low letter such as 'x' gives the full
    // TextHeight.
    EXPECT_EQ(Eval(scene, app, "TEXTHEIGHT(GETOBJECT('Đầu bài'), 'x')"), font->TextHeight());

    // TEXTOUT draws in the object's colour; CREATEDIBFROMTEXT in the one it is given.
    QImage& canvas = *scene.Canvas()->Context()->Bitmap();
    struct TCase {
        const char* Name;
        int Channel;
    } cases[] = {{"Tên", 0}, {"Ô chữ", 2}, {"Tiêu đề", 1}};
    for (const TCase& c : cases) {
        // Each object starts on a transparent canvas, so the ink counted is its own.
        canvas.fill(Qt::transparent);
        RunMacro(scene, (std::string("AppVar $n Number\n$n := TEXTOUT(GETOBJECT('") + c.Name + "'), 4, 4, 'WWWW')").c_str());
        EXPECT_GT(Inked(canvas, c.Channel), 20) << c.Name;
    }
    // Measures ' Hi ' in the same run, because the picture puts a blank on each side of 'Hi'. The
    // colour is blue, so it can't be mistaken for the provider's green.
    RunMacro(scene, "AppVar $p Object\nAppVar $w Number\n$p := CREATEDIBFROMTEXT(GETOBJECT('Tiêu đề'), 'Hi', 16711680)\n"
                    "$w := TEXTWIDTH(GETOBJECT('Tiêu đề'), ' Hi ')");
    auto* picture = dynamic_cast<TScriptPicture*>(app.GetVar(u"$p")->ObjValue);
    ASSERT_TRUE(picture && picture->Dib() && picture->Dib()->Image());
    EXPECT_EQ(picture->Dib()->Width(), app.GetVar(u"$w")->Value);
    EXPECT_EQ(picture->Dib()->Height(), font->TextHeight());
    EXPECT_GT(Inked(*picture->Dib()->Image(), 2), 5) << "blue";
    EXPECT_EQ(Inked(*picture->Dib()->Image(), 1), 0) << "not the object's green";
}
