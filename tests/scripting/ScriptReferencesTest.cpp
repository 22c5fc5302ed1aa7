// Objects that leave while a script still names them: a macro line's object slot filled by one
// run and left by a text result in the next, and pictures of the handle table held in variables
// that outlive the scene's handles.
#include "core/XQDibObj.h"
#include "objects/motion/Sprite.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"
#include "scripting/Variables.h"

#include <QImage>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

QString MacroText(const char* Text)
{
    QString s = QString::fromUtf8(Text);
    s.replace(u'\'', u'"');
    s.replace(u'|', u'\n');
    return s;
}

class ScriptSlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scene.AppVarList = &App;
        Scene.SetDibAttr(64, 64);
        Scene.SetPlaying(true);
        Scene.SetSceneReady(true);
        A = Add("A");
        B = Add("B");
        X = Add("X");
        Run("AppVar $f Number|AppVar $n Number|AppVar $p Object");
    }
    TXQObjSprite* Add(const char* Name)
    {
        auto* s = new TXQObjSprite;
        s->SetObjName(QString::fromUtf8(Name));
        s->SetParent(&Scene);
        s->SetSize(10, 10);
        Scene.ObjectList()->Add(s);
        return s;
    }
    TMacroList* Macro(const char* Text)
    {
        std::unique_ptr<TMacroList> list = ParseMacroText(MacroText(Text));
        EXPECT_TRUE(list) << Text;
        if (!list) list = std::make_unique<TMacroList>();
        AnalyzeMacroList(&Scene, nullptr, list.get());
        Lists.push_back(std::move(list));
        return Lists.back().get();
    }
    void Run(const char* Text) { Macro(Text)->Execute(nullptr, 0); }
    void SetFlag(double V) { App.GetVar(u"$f")->Value = V; }
    // Buries Obj and lets the scene's steps free it.
    void BuryAndFree(TXQObjBase* Obj)
    {
        const QString name = Obj->ObjName();
        Scene.DeleteThis(Obj);
        Scene.DoAction(nullptr);
        Scene.DoAction(nullptr);
        ASSERT_EQ(Scene.GetObjectName(name), nullptr);
    }

    TXQScene Scene;
    TVariableList App;
    TXQObjSprite* A = nullptr;
    TXQObjSprite* B = nullptr;
    TXQObjSprite* X = nullptr;
    std::vector<std::unique_ptr<TMacroList>> Lists;
};

} // namespace

// The same line runs with an object, the object goes, and the line runs again with a text:
// nothing of the slot's former object is acted on or stored.
TEST_F(ScriptSlots, ATextResultNeverActsOnTheObjectAnEarlierRunGave)
{
    TMacroList* assign = Macro("$n := IIF($f, GETOBJECT('X'), 'none')");
    TMacroList* above = Macro("MoveAbove A IIF($f, GETOBJECT('X'), 'none')");
    TMacroList* globals = Macro("@Value1 := IIF($f, GETOBJECT('X'), 'none')");
    SetFlag(1);
    assign->Execute(nullptr, 0);
    above->Execute(nullptr, 0);
    globals->Execute(nullptr, 0);
    EXPECT_EQ(App.GetVar(u"$n")->ObjValue, X);
    EXPECT_EQ(Scene.GlobalObject1, X);

    const void* gone = X;
    BuryAndFree(X);
    EXPECT_EQ(App.GetVar(u"$n")->ObjValue, nullptr);
    EXPECT_EQ(Scene.GlobalObject1, nullptr);

    SetFlag(0);
    assign->Execute(nullptr, 0);
    above->Execute(nullptr, 0);   // a freed object's slot would be dereferenced here
    globals->Execute(nullptr, 0);
    Scene.DoAction(nullptr);
    EXPECT_NE(App.GetVar(u"$n")->ObjValue, gone);
    EXPECT_EQ(App.GetVar(u"$n")->ObjValue, nullptr);
    EXPECT_NE(static_cast<const void*>(Scene.GlobalObject1), gone);
    EXPECT_EQ(Scene.ObjectCount(), 2);

    // A live object the slot still holds stays what the line gives (the slot keeps it between runs).
    SetFlag(1);
    TMacroList* toB = Macro("$n := IIF($f, GETOBJECT('B'), 'none')");
    toB->Execute(nullptr, 0);
    SetFlag(0);
    toB->Execute(nullptr, 0);
    EXPECT_EQ(App.GetVar(u"$n")->ObjValue, B);
}

// A number variable given a text after the object went does not turn into an object variable.
TEST_F(ScriptSlots, ANumberVariableStaysANumberWhenTheSlotsObjectWent)
{
    TMacroList* first = Macro("$m := IIF($f, GETOBJECT('X'), 'none')");
    Run("AppVar $m Object");
    SetFlag(1);
    first->Execute(nullptr, 0);
    BuryAndFree(X);
    Run("AppVar $k Number");
    TMacroList* reuse = Macro("$k := IIF($f, GETOBJECT('A'), 'none')");
    reuse->Execute(nullptr, 0);
    BuryAndFree(A);
    SetFlag(0);
    reuse->Execute(nullptr, 0);
    EXPECT_EQ(App.GetVar(u"$k")->ObjValue, nullptr);
}

// A picture of the handle table kept in an application variable: the scene's Empty, or loading
// another scene, frees the handle, and the variable lets go of it.
TEST_F(ScriptSlots, APictureInAnApplicationVariableGoesWithItsHandle)
{
    for (int i = 0; i < 2; ++i) {   // entry 1 is the one SCALEDIBID can take
        auto dib = std::make_unique<TDibObject>(true);
        auto* image = new QImage(6, 4, QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::red);
        dib->AssignBitmap(image, true);
        Scene.AddDib(std::move(dib), QStringLiteral("red"));
    }
    Run("$p := SCALEDIBID(1, 12, 8)|$n := GETDIBWIDTH($p)");
    ASSERT_NE(App.GetVar(u"$p")->ObjValue, nullptr);
    EXPECT_EQ(App.GetVar(u"$n")->Value, 12);
    const TObject* held = App.GetVar(u"$p")->ObjValue;

    TMacroList* width = Macro("$n := GETDIBWIDTH($p)|DrawDib $p 1, 1");
    Scene.Empty();
    EXPECT_EQ(App.GetVar(u"$p")->ObjValue, nullptr);
    Scene.AppVarList = &App;
    Scene.SetPlaying(true);
    AnalyzeMacroList(&Scene, nullptr, width);
    width->Execute(nullptr, 0);   // a freed picture would be read here
    EXPECT_EQ(App.GetVar(u"$n")->Value, 0);
    EXPECT_NE(App.GetVar(u"$p")->ObjValue, held);

    // A handle freed one at a time lets go of it too.
    TXQObjectManager* handles = Scene.ObjectManager();
    auto picture = std::make_unique<TXQData>(QByteArray("abc"));
    TObject* block = picture.get();
    const int id = handles->Add(std::move(picture));
    App.GetVar(u"$p")->ObjValue = block;
    A = Add("A");   // the scene's Empty freed the first ones
    B = Add("B");
    TMacroList* keep = Macro("A.Tag := $p|A.Store1 := $p|B.Store2 := $p|@Value2 := $p");
    AnalyzeMacroList(&Scene, nullptr, keep);
    keep->Execute(nullptr, 0);
    const auto valueOf = [](TXQObjBase* O, const char* Prop) {
        double v = 0;
        QString s;
        TObject* o = nullptr;
        O->GetValue(uint16_t(FindPropertyIndex(QString::fromUtf8(Prop))), v, s, o);
        return o;
    };
    ASSERT_EQ(valueOf(A, "Tag"), block);
    ASSERT_EQ(valueOf(B, "Store2"), block);
    ASSERT_EQ(Scene.GlobalObject2, block);
    handles->FreeData(id);
    EXPECT_EQ(App.GetVar(u"$p")->ObjValue, nullptr);
    EXPECT_EQ(valueOf(A, "Tag"), nullptr);
    EXPECT_EQ(valueOf(A, "Store1"), nullptr);
    EXPECT_EQ(valueOf(B, "Store2"), nullptr);
    EXPECT_EQ(Scene.GlobalObject2, nullptr);
}

// Parents are linked by the links themselves: a rename leaves the old name behind, and a ring
// closed through it is refused like one closed by name, so moving any of them ends.
TEST_F(ScriptSlots, ARingOfParentsThroughARenameIsNotLinked)
{
    struct TCase {
        const char* Name;
        std::vector<const char*> Scripts;   // each analysed when it runs, so it finds new names
        const char* Last;                   // the object whose link would close the ring
    };
    const TCase cases[] = {
        {"by name", {"A.Parent := 'B'|B.Parent := 'X'|X.Parent := 'A'"}, "X"},
        {"through a rename", {"A.Parent := 'B'|B.Name := 'C'", "C.Parent := 'A'"}, "C"},
        {"two renames deep", {"A.Parent := 'B'|B.Parent := 'X'|X.Name := 'Y'|B.Name := 'C'", "Y.Parent := 'A'"}, "Y"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char* script : c.Scripts) Run(script);
        TXQObjBase* last = Scene.GetObjectName(QString::fromUtf8(c.Last));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->ParentObjName(), u"A") << "the name is kept; only the link is refused";
        const std::vector<TXQObjBase*>* under = A->Children();
        EXPECT_TRUE(!under || std::find(under->begin(), under->end(), last) == under->end())
            << "the closing link is not made";
        Run("A.XPos := 17|A.YPos := 4");   // endless before: each moved the next for ever
        EXPECT_EQ(A->XPos(), 17);
        // Undo the names, then the links, for the next row.
        A->SetObjName(QStringLiteral("A"));
        B->SetObjName(QStringLiteral("B"));
        X->SetObjName(QStringLiteral("X"));
        for (TXQObjBase* o : {static_cast<TXQObjBase*>(A), static_cast<TXQObjBase*>(B), static_cast<TXQObjBase*>(X)})
            o->SetParentObjName(QString());
    }
    // A chain that closes no ring is linked, and moves along with its root.
    Run("B.Parent := 'A'|X.Parent := 'B'");
    const double ax = A->XPos(), bx = B->XPos(), xx = X->XPos();
    Run("A.XPos := A.XPos + 13");
    EXPECT_EQ(A->XPos(), ax + 13);
    EXPECT_EQ(B->XPos(), bx + 13);
    EXPECT_EQ(X->XPos(), xx + 13);
}
