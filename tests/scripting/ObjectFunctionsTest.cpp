// The formula functions on scene objects, pictures, cursors, list icons, motion, exercises and
// animations, and the array commands, run through a playing scene with real objects.
#include "exercises/models/ExModelsTestUtil.h"
#include "objects/motion/CharacterFixture.h"
#include "objects/motion/SpriteFixture.h"
#include "scene/SceneTestKinds.h"
#include "scripting/SceneMacroRun.h"

#include "scene/Animator.h"
#include "objects/motion/Character.h"
#include "objects/motion/PathMover.h"
#include "objects/widgets/DrawObj.h"
#include "objects/widgets/Groups.h"
#include "objects/widgets/LabelObj.h"
#include "scripting/FormulaFunctions.h"
#include "scripting/SceneFormulaAdapter.h"
#include "scripting/Variables.h"

#include <QDir>
#include <QFile>

namespace pimoli::test {
namespace {

// A list box stand-in: item i has the leading icon Icons[i] and the trailing icon Trails[i].
class TIconList : public TXQObjBase, public IXQListBoxKind {
public:
    // Item 1 has a leading icon but a trailing icon of -1, so the tests see an item without a
    // trailing icon as well as an index past the end.
    std::vector<int> Icons{3, 4}, Trails{7, -1};
    void Clear() override {}
    void UpdateControl() override {}
    void AddItemData(const QString&, int) override {}
    void DeleteItem(int) override {}
    void Sort() override {}
    // Texts follow the index, so ITEMS(List, 1) must give "item1". An index outside the list gives
    // an empty string.
    QString GetItemText(int Index) const override { return In(Index) ? QStringLiteral("item%1").arg(Index) : QString(); }
    // The offset of 10 keeps real data apart from the 0 of a missing item or a wrong argument:
    // item 1 holds 11, item 0 holds 10.
    int GetItemDataIndex(int Index) const override { return In(Index) ? 10 + Index : 0; }
    int GetItemIconIndex(int Index) const override { return At(Icons, Index); }
    int GetItemTrailIconIndex(int Index) const override { return At(Trails, Index); }

private:
    // Icons alone decides how many items the list has. Trails is checked against its own size in
    // At, so the two vectors may differ in length.
    bool In(int I) const { return I >= 0 && I < int(Icons.size()); }
    // -1 means no icon, while the formula functions answer 0 for wrong arguments, so the tests can
    // tell ITEMICON(List, 2) from ITEMICON(List, 'x').
    static int At(const std::vector<int>& V, int I) { return I >= 0 && I < int(V.size()) ? V[size_t(I)] : -1; }
};

// An exercise holder stand-in: keeps a copy of each data buffer's bytes with its help text.
class THolder : public TXQObjBase, public IXQHolderKind {
public:
    // Derives from TObject because AddExerciseFromID hands the new item back as a TObject pointer.
    struct TItem : TObject {
        // Held by value, so the test can still compare the bytes after ADDEXERCISE has freed the
        // data handle they came from.
        QByteArray Bytes;
        QString Help;
    };
    // The items sit behind pointers, so an address handed out earlier stays valid when the vector
    // grows.
    std::vector<std::unique_ptr<TItem>> Items;
    void Clear() override { Items.clear(); }
    TObject* AddExerciseFromID(int DataID, const QString& AHelpText) override
    {
        // The id is resolved through the object manager of the scene the holder belongs to, the
        // same table the test registers its buffers in.
        const TXQData* data = Parent()->ObjectManager()->GetData(DataID);
        // A null result stands for "nothing added". It covers an unknown id and an empty buffer,
        // and ADDEXERCISE turns it into 0.
        if (!data || data->Size() == 0) return nullptr;
        auto item = std::make_unique<TItem>();
        item->Bytes = data->Bytes();
        item->Help = AHelpText;
        Items.push_back(std::move(item));
        // The caller gets a plain pointer; ownership stays in Items until Clear or the holder's
        // end.
        return Items.back().get();
    }
};

// W x H, opaque, the left half fully transparent.
std::unique_ptr<TDibObject> HalfPicture(int W, int H)
{
    // Starts from a solid picture and clears columns 0 to W / 2 - 1. With W = 10 these are columns
    // 0 to 4, leaving 5 to 9 opaque; the collision and alpha rows below count on that split.
    std::unique_ptr<TDibObject> dib = SolidPicture(qRgb(200, 30, 30), W, H);
    QImage* image = dib->Image();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W / 2; ++x) image->setPixel(x, y, 0);
    // Comes after the pixel loop, because the alpha plane has to show the cleared half: the tests
    // expect 0 at column 2 and 255 at column 7.
    dib->CreateAlphaBuffer();
    return dib;
}

// One call and what it gives: the kind, the number, and for object results the name of the
// object ("" for no object; nullptr where the object is not checked), and the text where given.
struct TCall {
    // Strings inside the formula are written with single quotes, which Eval turns into double
    // ones.
    const char* Formula;
    uint8_t Kind;
    // Not compared when Object names an object; Check then expects the number to be the reference
    // of the object returned.
    double Number;
    const char* Object = nullptr;
    // With nullptr the text result is left unchecked.
    const char* Text = nullptr;
};

// Builds the same small scene for each test. SetUp places the objects and starts play, Eval runs
// one formula and Check compares a table of them. Object positions are chosen so that neighbouring
// cases differ by a pixel or by transparency, so moving one object changes the expected values in
// several tests.
class ObjectFunctions : public SpriteScene {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since everything below works on its Scene.
        SpriteScene::SetUp();
        // Variables that a macro declares with AppVar land in this list, which is how a test reads
        // them back through App.GetVar.
        Scene.AppVarList = &App;
        // File names in the formulas are relative, so the scene has to look in the temporary
        // directory where the tests write their files.
        Scene.SetDataPath(Dir.path());
        Scene.ScenePath = Dir.path() + QLatin1Char('/');
        Picture(MakeStrip(1, 10, 10));                  // entry 0
        Picture(MakeStrip(2, 20, 10));                  // entry 1
        // Pictures are numbered in the order they are added. The tests write the entries as plain
        // 0, 1 and 2, so a new picture belongs after these three.
        const int half = Picture(HalfPicture(10, 10)); // entry 2
        // Placed first, so it is object 1 of the top level and lies below A. Box covers 0 to 9 and
        // A starts at 2, giving an 8 x 8 overlap for GETCONTAINER(A).
        Box = Place<TXQObjSprite>(0, QStringLiteral("Box"), 0, 0);
        Box->SetContainer(true);
        A = Place<TXQObjSprite>(0, QStringLiteral("A"), 2, 2);
        Place<TXQObjSprite>(0, QStringLiteral("B"), 12, 2);     // touches A's right edge
        Place<TXQObjSprite>(0, QStringLiteral("C"), 7, 7);      // overlaps A
        // H spans x 100 to 109, with solid pixels from 105 on. D spans 94 to 103 and meets
        // transparent pixels alone; E spans 96 to 105 and meets one solid column.
        Place<TXQObjSprite>(half, QStringLiteral("H"), 100, 100);
        Place<TXQObjSprite>(0, QStringLiteral("D"), 94, 100);   // over H's transparent half only
        Place<TXQObjSprite>(0, QStringLiteral("E"), 96, 100);   // reaches H's solid half
        // The flip swaps the halves: column 2 of HF shows picture column 7, which is solid.
        Place<TXQObjSprite>(half, QStringLiteral("HF"), 200, 100)->SetFlipX(-1);
        // The first column of this object is the first one past a view 640 wide, and Left ends at
        // x -1, so both touch the view without sharing a pixel with it.
        Place<TXQObjSprite>(0, QStringLiteral("Right"), 640, 50); // on the view's right edge
        Place<TXQObjSprite>(0, QStringLiteral("Left"), -10, 50);  // on its left edge
        Group = Place<TXQObjGroup>(-1, QStringLiteral("G"), 300, 300);
        for (const char* name : {"G1", "G2"}) {
            // The children get their name and scene first and then go into the group's own list.
            // They are therefore missing from the top level count, which is 14 and not 16.
            auto* child = new TXQObjSprite;
            child->SetObjName(QString::fromLatin1(name));
            child->SetParent(&Scene);
            Group->AddObject(child);
        }
        List = Place<TIconList>(-1, QStringLiteral("List"));
        Holder = Place<THolder>(-1, QStringLiteral("Holder"));
        Mover = Place<TXQObjPathMover>(-1, QStringLiteral("Mover"));
        for (int i = 0; i < 3; ++i) Mover->Path().Add(std::make_unique<TPathItem>(10.0f * i, 5.0f * i, 90.0f));
        // Must stay last: objects placed once the scene plays are taken in at a later step, and
        // the tests expect these to be there at once.
        Play();
    }

    // Parses the text, prepares the formula for the scene and evaluates it into the number, text
    // and object of the result. The returned kind tells which of the three counts.
    TFormulaValue Eval(const char* Text)
    {
        QString text = QString::fromUtf8(Text);
        text.replace(u'\'', u'"');
        auto formula = ParseFormula(text);
        TFormulaValue v;
        // Text that does not parse gives a default value instead of a crash, so the failing row is
        // reported with its formula.
        if (!formula) return v;
        IFormulaScene* scene = SceneFormulas(&Scene);
        // Preparing comes before evaluating and uses the same scene adapter, so names in the
        // formula refer to this scene.
        formula->Prepare(scene);
        // Locals supplies variables such as $p and $d that a test adds by hand. Variables declared
        // by a macro are reached through the scene's AppVarList.
        v.Kind = EvaluateFormula(scene, nullptr, &Locals, formula.get(), v.Number, v.Text, v.Object);
        return v;
    }

    void Run(const char* Text) { RunSceneMacro(Scene, Text); }

    void Check(const std::vector<TCall>& Calls)
    {
        for (const TCall& c : Calls) {
            const TFormulaValue v = Eval(c.Formula);
            EXPECT_EQ(v.Kind, c.Kind) << c.Formula;
            // An object result also carries a number, the reference of that object. For a row
            // naming "Box" the number is checked against the returned object; for a row with "" it
            // must be the 0 given in the table.
            EXPECT_DOUBLE_EQ(v.Number, c.Object && *c.Object ? ObjectReference(v.Object) : c.Number) << c.Formula;
            if (c.Text) {
                EXPECT_EQ(v.Text, QString::fromUtf8(c.Text)) << c.Formula;
            }
            if (!c.Object) continue;
            auto* obj = dynamic_cast<TXQObjBase*>(v.Object);
            if (*c.Object) {
                // A failed ASSERT leaves Check, not the test that called it, so the remaining rows
                // of this table are skipped while the test goes on.
                ASSERT_NE(obj, nullptr) << c.Formula;
                EXPECT_EQ(obj->ObjName(), QString::fromLatin1(c.Object)) << c.Formula;
            } else {
                EXPECT_EQ(v.Object, nullptr) << c.Formula;
            }
        }
    }

    TXQObjBase* Named(const char* Name) { return Scene.GetObjectName(QString::fromLatin1(Name)); }
    TXQObjectManager& Handles() { return *Scene.ObjectManager(); }

    scenetest::TScriptDir Dir;
    TVariableList App;
    TVariableList Locals;
    // Plain pointers to the placed objects, filled by SetUp and valid while those objects remain
    // in the scene.
    TXQObjSprite* Box = nullptr;
    TXQObjSprite* A = nullptr;
    TXQObjGroup* Group = nullptr;
    TIconList* List = nullptr;
    THolder* Holder = nullptr;
    TXQObjPathMover* Mover = nullptr;
};

constexpr uint8_t kNum = vkNumber, kObj = vkObject;

TEST_F(ObjectFunctions, SceneObjects)
{
    // D against H shows the difference between the two overlap tests: their rectangles share
    // columns 100 to 103, so INTERSECT gives 1, but H is transparent there, so COLLIDED gives 0.
    // Positions are rounded, so 7.4 reads column 7. GETOBJECTOF counts from 1, which makes index 0
    // and index 15 of 14 objects both empty. A quoted name is text and not an object, except for
    // the two functions that look names up.
    Check({
        // COLLIDED: a pixel solid in both
        {"COLLIDED(A, C)", kNum, 1},
        {"COLLIDED(D, H)", kNum, 0},
        {"COLLIDED(E, H)", kNum, 1},
        {"COLLIDED(A, B)", kNum, 0},
        {"COLLIDED(A, NoSuch)", kNum, 0},
        {"COLLIDED(A)", kNum, 0},
        {"COLLIDED(A, C, B)", kNum, 0},
        {"COLLIDED('A', C)", kNum, 0},
        // INTERSECT: a common area; edges alone do not count
        {"INTERSECT(A, C)", kNum, 1},
        {"INTERSECT(D, H)", kNum, 1},
        {"INTERSECT(A, B)", kNum, 0},
        {"INTERSECT(A, NoSuch)", kNum, 0},
        {"INTERSECT(A, 5)", kNum, 0},
        // ISINVIEW against the visible rectangle
        {"ISINVIEW(A)", kNum, 1},
        {"ISINVIEW(Right)", kNum, 0},
        {"ISINVIEW(Left)", kNum, 0},
        {"ISINVIEW(A, B)", kNum, 0},
        {"ISINVIEW(5)", kNum, 0},
        // ALPHAAT in the object's own coordinates, flips applied
        {"ALPHAAT(H, 2, 2)", kNum, 0},
        {"ALPHAAT(H, 7, 2)", kNum, 255},
        {"ALPHAAT(HF, 2, 2)", kNum, 255},
        {"ALPHAAT(HF, 7, 2)", kNum, 0},
        {"ALPHAAT(H, 7.4, 2)", kNum, 255},
        {"ALPHAAT(H, 10, 2)", kNum, 0},
        {"ALPHAAT(H, 7)", kNum, 0},
        {"ALPHAAT(H, '7', 2)", kNum, 0},
        {"ALPHAAT(List, 1, 1)", kNum, 0},
        // GETCONTAINER: the container below that overlaps most
        {"GETCONTAINER(A)", kObj, 0, "Box"},
        {"GETCONTAINER(H)", kObj, 0, ""},
        {"GETCONTAINER('A')", kObj, 0, ""},
        // GETOBJCOUNT and GETOBJECTOF: the top level, a named object's or an object's children
        {"GETOBJCOUNT(0)", kNum, 14},
        {"GETOBJCOUNT('')", kNum, 14},
        {"GETOBJCOUNT()", kNum, 14},
        {"GETOBJCOUNT('G')", kNum, 2},
        {"GETOBJCOUNT(G)", kNum, 2},
        {"GETOBJCOUNT(A)", kNum, 0},
        {"GETOBJCOUNT('NoSuch')", kNum, 0},
        {"GETOBJCOUNT(1>0)", kNum, 0},
        {"GETOBJECTOF(0, 1)", kObj, 0, "Box"},
        {"GETOBJECTOF(0, 14)", kObj, 0, "Mover"},
        {"GETOBJECTOF(0, 15)", kObj, 0, ""},
        {"GETOBJECTOF(G, 1)", kObj, 0, "G1"},
        {"GETOBJECTOF('G', 2.5)", kObj, 0, "G2"},
        {"GETOBJECTOF(G, 0)", kObj, 0, ""},
        {"GETOBJECTOF(A, 1)", kObj, 0, ""},
        {"GETOBJECTOF(G, '1')", kObj, 0, ""},
        {"GETOBJECTOF(G)", kObj, 0, ""},
        // ITEMICON and ITEMTRAILICON of list boxes only
        {"ITEMICON(List, 0)", kNum, 3},
        {"ITEMICON(List, 1)", kNum, 4},
        {"ITEMICON(List, 2)", kNum, -1},
        {"ITEMICON(List, -1)", kNum, -1},
        {"ITEMTRAILICON(List, 0)", kNum, 7},
        {"ITEMTRAILICON(List, 1)", kNum, -1},
        {"ITEMICON(A, 0)", kNum, 0},
        {"ITEMICON(List, 'x')", kNum, 0},
        {"ITEMICON(List)", kNum, 0},
        // GETFOCUS: nobody yet
        {"GETFOCUS()", kObj, 0, ""},
    });
    // Focus is set on the scene directly, so the formula is shown to read the scene's state and
    // not something a script left behind.
    Scene.SetFocus(A);
    Check({{"GETFOCUS()", kObj, 0, "A"}});
}

TEST_F(ObjectFunctions, NewObjectFromCopiesIntoTheSourcesList)
{
    // The source must be given as an object. A text with its name makes no copy, so the count
    // below rises by one and not by two.
    Check({{"NEWOBJECTFROM(A)", kObj, 0, "A_copy"}, {"NEWOBJECTFROM('A')", kObj, 0, ""}});
    ASSERT_EQ(Scene.ObjectCount(), 15);
    // Box is at index 0 and A at 1, so the copy takes 2 and the objects after it move up by one.
    EXPECT_EQ(Scene.GetObject(2)->ObjName(), u"A_copy") << "right above the source";
    // The copy of a child joins the group: its list goes from 2 to 3 while the scene stays at 15.
    Check({{"NEWOBJECTFROM(G1)", kObj, 0, "G1_copy"}});
    EXPECT_EQ(Group->ObjectList()->Count(), 3);
    EXPECT_EQ(Scene.ObjectCount(), 15);

    // An object of another scene is not copied into this one.
    TXQScene other;
    // The stranger is a complete object with its own parent scene and place in that scene's list,
    // so nothing but the foreign scene can be the reason for the refusal.
    auto* stranger = new TXQObjSprite;
    stranger->SetObjName(QStringLiteral("Stranger"));
    stranger->SetParent(&other);
    other.ObjectList()->Add(stranger);
    // An object variable holds the reference as its number and the pointer as well, matching what
    // a formula returns for an object.
    Locals.AddVar(QStringLiteral("$s"), kObj, ObjectReference(stranger), QString(), stranger);
    Check({{"NEWOBJECTFROM($s)", kObj, 0, ""}});
    EXPECT_EQ(other.ObjectCount(), 1);

    // Copying is refused while the scene is being designed. The flag is put back before the last
    // count, which must still be 15.
    Scene.Designing = true;
    Check({{"NEWOBJECTFROM(A)", kObj, 0, ""}});
    Scene.Designing = false;
    EXPECT_EQ(Scene.ObjectCount(), 15);
}

TEST_F(ObjectFunctions, PicturesAreHeldByTheHandleTable)
{
    // A package with one resource, a picture 4 wide and 6 high. Number 1 is therefore found, and
    // number 2 is the first missing one.
    ASSERT_TRUE(WriteFile(Dir.filePath(QStringLiteral("lib.rsf")),
                          BuildPackage({DibOf(StripImage(1, 4, 6))->SaveDexToBytes(100)})));
    // This file exists but holds no package, which is a different failure from none.rsf, a file
    // that does not exist.
    ASSERT_TRUE(WriteFile(Dir.filePath(QStringLiteral("junk.rsf")), QByteArray(64, 'x')));
    // The test owns this picture and it is not entered in the handle table, so it does not count
    // towards the seven expected below.
    auto half = std::make_unique<TScriptPicture>(HalfPicture(10, 10));
    Locals.AddVar(QStringLiteral("$p"), kObj, ObjectReference(half.get()), QString(), half.get());
    // A plain number under a variable name: SCALEDIB must look at the kind of the value and not
    // just accept a variable.
    Locals.AddVar(QStringLiteral("$n"), kNum, 5, QString(), nullptr);

    // Halves round to the even neighbour: a width of 20.5 becomes 20 and a height of 31.5 becomes
    // 32. In the picture scaled from 10 to 20 wide, column 15 comes from the solid half, so its
    // alpha is 255. Entry 0 is refused by SCALEDIBID although the scene has a picture there.
    Check({
        // the size of a picture, and of the pictures the functions make
        {"GETDIBWIDTH($p)", kNum, 10},
        {"GETDIBHEIGHT($p)", kNum, 10},
        {"GETDIBWIDTH(A)", kNum, 0},
        {"GETDIBWIDTH(5)", kNum, 0},
        {"GETDIBWIDTH(SCALEDIB($p, 20.5, 30))", kNum, 20},
        {"GETDIBHEIGHT(SCALEDIB($p, 20, 31.5))", kNum, 32},
        {"GETDIBWIDTH(SCALEDIBID(1, 8, 9))", kNum, 8},
        {"GETDIBHEIGHT(SCALEDIBID(2, 8, 9))", kNum, 9},
        {"GETDIBWIDTH(DIBFROMLIB('lib.rsf', 1))", kNum, 4},
        {"GETDIBHEIGHT(DIBFROMLIB('lib.rsf', 1.4))", kNum, 6},
        // GETDIBALPHA: the alpha plane, 0 outside the picture
        {"GETDIBALPHA($p, 2, 2)", kNum, 0},
        {"GETDIBALPHA($p, 7, 2)", kNum, 255},
        {"GETDIBALPHA($p, 10, 0)", kNum, 0},
        {"GETDIBALPHA($p, -1, 0)", kNum, 0},
        {"GETDIBALPHA(SCALEDIB($p, 20, 20), 15, 3)", kNum, 255},
        {"GETDIBALPHA($p, 7)", kNum, 0},
        {"GETDIBALPHA(A, 7, 2)", kNum, 0},
        // no picture on wrong arguments, missing entries and missing resources
        {"SCALEDIB($p, 20)", kObj, 0, ""},
        {"SCALEDIB(A, 20, 20)", kObj, 0, ""},
        {"SCALEDIB($n, 20, 20)", kObj, 0, ""},
        {"SCALEDIB($p, '20', 20)", kObj, 0, ""},
        {"SCALEDIBID(0, 10, 10)", kObj, 0, ""},
        {"SCALEDIBID(9, 10, 10)", kObj, 0, ""},
        {"SCALEDIBID(-1, 10, 10)", kObj, 0, ""},
        {"SCALEDIBID('1', 10, 10)", kObj, 0, ""},
        {"SCALEDIBID(1, 10)", kObj, 0, ""},
        {"SCALEDIBID(1, 10, 'x')", kObj, 0, ""},
        {"DIBFROMLIB('lib.rsf', 2)", kObj, 0, ""},
        {"DIBFROMLIB('lib.rsf')", kObj, 0, ""},
        {"DIBFROMLIB('lib.rsf', '1')", kObj, 0, ""},
        {"DIBFROMLIB(1, 1)", kObj, 0, ""},
        {"DIBFROMLIB('none.rsf', 1)", kObj, 0, ""},
        {"DIBFROMLIB('junk.rsf', 1)", kObj, 0, ""},
        {"DIBFROMLIB('../lib.rsf', 1)", kObj, 0, ""},
        // the two that never make one
        {"DIBFROMJPGLIB('lib.rsf', 1)", kObj, 0, ""},
        {"DIBTEXTWIDTH('x')", kNum, 0},
    });
    // Seven pictures were made above and every one went to the handle table.
    EXPECT_EQ(Handles().Count(), 7);
    // Handles of a fresh table start at 1 and run without gaps. The rows that gave no picture took
    // no handle.
    for (int h = 1; h <= 7; ++h) {
        auto* picture = dynamic_cast<TScriptPicture*>(Handles().GetObjects(h));
        ASSERT_NE(picture, nullptr) << h;
        EXPECT_TRUE(picture->OwnsDib()) << h;
    }

    // The script frees a picture with FreeDib; whatever it leaves goes with the scene's content.
    Run("AppVar $s Object\n$s := SCALEDIB(DIBFROMLIB('lib\\lib.rsf', 1), 3, 3)");
    // A failed load inside SCALEDIB leaves nothing behind in the table, so the count is unchanged.
    EXPECT_EQ(Handles().Count(), 7) << "no such file: no picture to scale";
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("sub")));
    // The same package in a subfolder: the next macro names it with a backslash, which has to work
    // as a folder separator.
    ASSERT_TRUE(QFile::copy(Dir.filePath(QStringLiteral("lib.rsf")), Dir.filePath(QStringLiteral("sub/lib.rsf"))));
    Run("$s := SCALEDIB(DIBFROMLIB('sub\\lib.rsf', 1), 3, 5)");
    // Two more than before, because the picture loaded by DIBFROMLIB and the scaled one each take
    // a handle: 7 + 2 = 9.
    EXPECT_EQ(Handles().Count(), 9);
    auto* scaled = dynamic_cast<TScriptPicture*>(App.GetVar(u"$s")->ObjValue);
    ASSERT_TRUE(scaled && scaled->Dib());
    EXPECT_EQ(scaled->Dib()->Height(), 5);
    Run("FreeDib $s");
    // FreeDib drops the picture but leaves the script object in place, so $s still refers to
    // something, and the formulas below get 0 and no object from it.
    EXPECT_EQ(scaled->Dib(), nullptr);
    Check({{"GETDIBWIDTH($s)", kNum, 0}, {"SCALEDIB($s, 2, 2)", kObj, 0, ""}});
    // A size past the picture limit is held to it.
    Check({
        {"GETDIBWIDTH(SCALEDIB($p, 9000, 30))", kNum, 4096},
        {"GETDIBHEIGHT(SCALEDIB($p, 9000, 30))", kNum, 30},
        {"GETDIBHEIGHT(SCALEDIBID(1, 8, 20000))", kNum, 4096},
    });
    // Emptying the scene clears the table, including the three pictures made by the size rows just
    // above.
    Scene.Empty();
    EXPECT_EQ(Handles().Count(), 0);
}

TEST_F(ObjectFunctions, EngineCursorsThroughTheHostHooks)
{
    // Without hooks the functions fall back to fixed answers: visible, two cursors, -1 for a
    // cursor that was not added, and the given id for a replaced one.
    Check({
        {"CURSORVISIBLE()", kNum, 1},
        {"CURSORCOUNT()", kNum, 2},
        {"ADDCURSOR(0, 1, 1, 0, 0)", kNum, -1},
        {"REPLACECURSOR(1, 0, 1, 1, 0, 0)", kNum, 1},
    });
    std::vector<int> added, replaced;
    // The hooks answer by writing to their reference parameter, and that value becomes the
    // formula's result.
    Scene.OnCRSVisible = [](TObject*, bool& V) { V = false; };
    Scene.OnCRSCount = [](TObject*, int& N) { N = 5; };
    // The picture is recorded as a 1 or 0 telling whether it is the expected scene entry, so a
    // single vector comparison covers the picture and the numbers.
    Scene.OnCRSAdd = [&](TObject*, TDibObject* Dib, int F, int S, int X, int Y, int& Id) {
        added = {Dib == Scene.GetDib(1), F, S, X, Y};
        Id = 4;
    };
    Scene.OnCRSReplace = [&](TObject*, int Id, TDibObject* Dib, int F, int S, int X, int Y) {
        replaced = {Id, Dib == Scene.GetDib(0), F, S, X, Y};
    };
    Check({
        {"CURSORVISIBLE()", kNum, 0},
        {"CURSORCOUNT()", kNum, 5},
        {"ADDCURSOR(1, 2, 3, 4.5, 5.5)", kNum, 4},
    });
    // The leading 1 says the picture was entry 1. The last two were 4.5 and 5.5, rounded to the
    // even neighbours 4 and 6.
    EXPECT_EQ(added, (std::vector<int>{1, 2, 3, 4, 6}));
    // Emptied first, so a hook call from one of the failing rows would show up as a filled vector.
    added.clear();
    Check({
        {"ADDCURSOR(9, 2, 3, 4, 5)", kNum, -1},
        {"ADDCURSOR(1, 2, 3, 4)", kNum, -1},
        {"ADDCURSOR(1, 2, 'x', 4, 5)", kNum, -1},
    });
    EXPECT_TRUE(added.empty()) << "an entry without picture and wrong arguments reach no hook";
    Check({{"REPLACECURSOR(4, 0, 1, 2, 3, 4)", kNum, 4}});
    EXPECT_EQ(replaced, (std::vector<int>{4, 1, 1, 2, 3, 4}));
    replaced.clear();
    // The two failures answer differently: a missing argument gives -1, while an entry without a
    // picture still gives the id 4. Neither reaches the hook.
    Check({{"REPLACECURSOR(4, 0, 1, 2, 3)", kNum, -1}, {"REPLACECURSOR(4, 9, 1, 2, 3, 4)", kNum, 4}});
    EXPECT_TRUE(replaced.empty());
}

TEST_F(ObjectFunctions, MotionAlongLinesAndPaths)
{
    // A picture object walks one path point per logic step.
    auto* p = Place<TXQObjDraw>(0, QStringLiteral("P"), 0, 0);
    // P was placed after play had begun, so one step has to pass before the formulas can work with
    // it.
    Step();
    Check({
        {"MOVEONLINE(P, 0, 0, 10, 0)", kNum, 0},
        {"MOVEONLINE(P, 0, 0, 'x', 0, 1)", kNum, 0},
        {"MOVEONLINE('P', 0, 0, 10, 0, 1)", kNum, 0},
        {"MOVEBYPATH(P, B, 0, 0, 0)", kNum, 0},
        {"MOVEBYPATH(P, Mover, 0, 0)", kNum, 0},
        {"MOVEBYPATH(P, Mover, 0, 'y', 0)", kNum, 0},
        {"MOVEBYPATH('P', Mover, 0, 0, 0)", kNum, 0},
    });
    // Each row above is wrong in one way, such as B being no path mover or a missing last
    // argument, and none may have started a walk.
    EXPECT_FALSE(p->PathMoving());

    Check({{"MOVEONLINE(P, 50, 60, 60, 60, 1)", kNum, 1}});
    EXPECT_TRUE(p->PathMoving());
    // Walking a line does not turn the object, unlike MOVEBYPATH, where the last argument decides.
    EXPECT_FALSE(p->PathObject()->EnableRotating);
    // The object jumps to the start of the line within the call itself, before the next step.
    EXPECT_EQ(p->XPos(), 50);
    EXPECT_EQ(p->YPos(), 60);
    Step();
    EXPECT_EQ(p->XPos(), 51);
    EXPECT_EQ(p->YPos(), 60);
    // One step was taken already, so this makes eleven. Ten steps of 1 cover the way from 50 to
    // 60, and the last lets the walk be over while x stays at the end point.
    Step(10);
    EXPECT_FALSE(p->PathMoving());
    EXPECT_EQ(p->XPos(), 60);

    // The mover's points (0,0) (10,5) (20,10), shifted to start at (30, 40), turning with them.
    Check({{"MOVEBYPATH(P, Mover, 30, 40.5, 1)", kNum, 1}});
    EXPECT_TRUE(p->PathMoving());
    EXPECT_TRUE(p->PathObject()->EnableRotating);
    ASSERT_EQ(p->PathObject()->MaxPoint(), 3);
    EXPECT_EQ(p->XPos(), 30);
    // 40.5 rounds to the even 40. The next step adds the difference to the second point, (10, 5),
    // and gives (40, 45).
    EXPECT_EQ(p->YPos(), 40);
    Step();
    EXPECT_EQ(p->XPos(), 40);
    EXPECT_EQ(p->YPos(), 45);
    // A new walk replaces the one under way.
    Check({{"MOVEBYPATH(P, Mover, 0, 0, 0)", kNum, 1}});
    // The first walk was at its second point and turning, so index 0, x 0 and no turning show that
    // nothing of it was carried over.
    EXPECT_FALSE(p->PathObject()->EnableRotating);
    EXPECT_EQ(p->PathObject()->Index(), 0);
    EXPECT_EQ(p->XPos(), 0);
}

TEST_F(ObjectFunctions, AddExerciseFreesTheDataUnlessKept)
{
    // The buffer is known to the script by its handle number, which is why $d is a Number variable
    // and not an object.
    const int data = Handles().AddDataFromBuffer(QByteArray("KQZDF"));
    Locals.AddVar(QStringLiteral("$d"), kNum, data, QString(), nullptr);
    // An empty buffer still gets a handle, so the call below can show that it is freed when the
    // holder adds nothing.
    const int empty = Handles().AddDataFromBuffer(QByteArray(""));
    Locals.AddVar(QStringLiteral("$e"), kNum, empty, QString(), nullptr);

    // Wrong arguments add nothing and keep the handle.
    Check({
        {"ADDEXERCISE(A, $d)", kNum, 0},
        {"ADDEXERCISE(Holder)", kNum, 0},
        {"ADDEXERCISE(Holder, 'd')", kNum, 0},
        {"ADDEXERCISE('Holder', $d)", kNum, 0},
    });
    // Were the handle freed by a rejected call, the valid calls below would find no data.
    EXPECT_TRUE(Handles().GetData(data));
    EXPECT_TRUE(Holder->Items.empty());

    Check({{"ADDEXERCISE(Holder, $d, 'Help', 0)", kNum, 1}});
    EXPECT_TRUE(Handles().GetData(data)) << "kept for another call";
    // The last argument decides over the handle: 0 keeps it, 1 frees it. The help 5 is not text,
    // so the exercise is added with an empty help.
    Check({{"ADDEXERCISE(Holder, $d, 5, 1)", kNum, 1}});
    EXPECT_EQ(Handles().GetData(data), nullptr) << "freed after use";
    ASSERT_EQ(Holder->Items.size(), 2u);
    EXPECT_EQ(Holder->Items[0]->Bytes, QByteArray("KQZDF"));
    EXPECT_EQ(Holder->Items[0]->Help, u"Help");
    EXPECT_EQ(Holder->Items[1]->Help, QString()) << "a help that is no text";

    // Leaving out the last argument frees the handle too. $d was freed by the call before, so its
    // number now finds no data and the answer is 0.
    Check({{"ADDEXERCISE(Holder, $e, 'x')", kNum, 0}, {"ADDEXERCISE(Holder, $d)", kNum, 0}});
    EXPECT_EQ(Handles().GetData(empty), nullptr) << "freed even when nothing was added";
    EXPECT_EQ(Holder->Items.size(), 2u);
}

TEST_F(ObjectFunctions, AnimationSettings)
{
    // Two animations, so a change by name can be told apart from a change to all: after Slide gets
    // a duration of 40, Fade must still have 10.
    ASSERT_NE(A->AddAnimation(), nullptr);
    A->GetAnimations(0)->SetAnimationName(QStringLiteral("Slide"));
    ASSERT_NE(A->AddAnimation(), nullptr);
    A->GetAnimations(1)->SetAnimationName(QStringLiteral("Fade"));
    // Animation and property names match regardless of case. An empty animation name sets the
    // value on both animations, but reading with it gives -1, as there is no single value to
    // return. Setting gives 0 when the name or property is not found and -1 for wrong arguments;
    // reading gives -1 for both.
    Check({
        {"SETANIMATEVALUE(A, 'slide', 'Duration', 40)", kNum, 1},
        {"GETANIMATEVALUE(A, 'Slide', 'duration')", kNum, 40},
        {"GETANIMATEVALUE(A, 'Fade', 'Duration')", kNum, 10},
        {"SETANIMATEVALUE(A, '', 'Stop', 2.5)", kNum, 1},
        {"GETANIMATEVALUE(A, 'Slide', 'Stop')", kNum, 2.5},
        {"GETANIMATEVALUE(A, 'Fade', 'Stop')", kNum, 2.5},
        {"SETANIMATEVALUE(A, 'Slide', 'Speed', 1)", kNum, 0},
        {"SETANIMATEVALUE(A, 'None', 'Stop', 1)", kNum, 0},
        {"GETANIMATEVALUE(A, 'Slide', 'Speed')", kNum, -1},
        {"GETANIMATEVALUE(A, 'None', 'Stop')", kNum, -1},
        {"GETANIMATEVALUE(A, '', 'Stop')", kNum, -1},
        {"GETANIMATEVALUE(B, 'Slide', 'Stop')", kNum, -1},
        {"SETANIMATEVALUE(B, 'Slide', 'Stop', 1)", kNum, 0},
        // wrong arguments
        {"SETANIMATEVALUE(A, 'Slide', 'Stop', '1')", kNum, -1},
        {"SETANIMATEVALUE(A, 'Slide', 'Stop')", kNum, -1},
        {"SETANIMATEVALUE('A', 'Slide', 'Stop', 1)", kNum, -1},
        {"GETANIMATEVALUE(A, 'Slide')", kNum, -1},
        {"GETANIMATEVALUE(A, 5, 'Stop')", kNum, -1},
    });
}

TEST_F(ObjectFunctions, CharDrawDrawsTheCurrentGesture)
{
    // The character is 8 x 6, larger than the 4 x 3 part drawn below, so the test can tell a part
    // from the whole picture.
    TCharacterBuilder b;
    b.W = 8;
    b.H = 6;
    ASSERT_TRUE(WriteFile(Dir.filePath(QStringLiteral("kid.chr")), b.Build({{.Name = "RestPose", .Style = 2, .Durings = {1}}})));
    auto* kid = Place<TXQObjCharacter>(-1, QStringLiteral("Kid"));
    kid->SetPath(QStringLiteral("kid.chr"));
    // Without a loaded gesture the ink checks below would fail for the wrong reason, so the test
    // stops here if the file was not read.
    ASSERT_NE(kid->DibChar(), nullptr);
    // A character that was given no file: drawing it succeeds with 1 but leaves no ink.
    Place<TXQObjCharacter>(-1, QStringLiteral("Empty"));
    Step(); // a playing scene takes new objects in at its next logic step
    // Points at the live canvas, so each call of inked counts the pixels as they are at that
    // moment.
    const QImage* canvas = Scene.Canvas()->Context()->Bitmap();
    auto inked = [canvas] { return InkedPixels(*canvas); };
    // Cleared after the step, so ink found later comes from CHARDRAW and not from the scene's own
    // drawing.
    Scene.Canvas()->Context()->Bitmap()->fill(Qt::transparent);
    Check({
        {"CHARDRAW(Empty, 0, 0, 0, 0, 8, 6, 1, 1, 100)", kNum, 1},
        {"CHARDRAW(A, 0, 0, 0, 0, 8, 6, 1, 1, 100)", kNum, 0},
        {"CHARDRAW(Kid, 0, 0, 0, 0, 8, 6, 1, 1)", kNum, 0},
        {"CHARDRAW(Kid, 0, 0, 0, 0, 8, 6, 1, 'x', 100)", kNum, 0},
    });
    EXPECT_EQ(inked(), 0);
    Check({{"CHARDRAW(Kid, 20, 10, 0, 0, 4, 3, 1, 1, 100)", kNum, 1}});
    // The part covers x 20 to 23 and y 10 to 12, which is 4 x 3 = 12 pixels. The two probes below
    // check its first column and the first one past it.
    EXPECT_EQ(inked(), 12) << "the 4 x 3 part";
    EXPECT_GT(qAlpha(canvas->pixel(20, 10)), 128);
    EXPECT_EQ(qAlpha(canvas->pixel(24, 10)), 0);
}

TEST_F(ObjectFunctions, InstalledFunctionsTakeTheirArgumentsInOrder)
{
    Place<TXQObjLabel>(-1, QStringLiteral("Lab"))->SetSize(200, 40);
    Step();
    // Two failed lookups compare as equal, since both give no object. The rectangle of PTINRECT
    // includes its left and top edge and excludes the right one, so (0, 0) is inside and (10, 10)
    // is not in a width of 10. The ENDLINEPOINTOFANGLE row checks the kind and number; its text is
    // compared below.
    Check({
        {"GETOBJECT('A')", kObj, 0, "A"},
        {"GETOBJECT('nosuch')", kObj, 0, ""},
        {"GETOBJECT('nosuch')=GETOBJECT('other')", vkBoolean, 1},
        {"GETOBJECT(5)", kObj, 0, ""},
        {"ITEMS(List, 1)", vkString, 0, nullptr, "item1"},
        {"ITEMS(List, 'x')", vkString, 0, nullptr, ""},
        {"ITEMDATA(List, 1.4)", kNum, 11},
        {"ITEMDATA(List, 'x')", kNum, 0},
        {"CANADDTEXT(Lab, '')", kNum, 1},
        {"CANADDTEXT(Lab, 5)", kNum, 0},
        {"CANADDTEXT(A, '')", kNum, 0},
        {"WORDINTEXTATPOS(Lab, 'x', 1)", vkString, 0, nullptr, ""},
        {"TEXTWIDTH(A, 5)", kNum, 0},
        {"PTINRECT(10, 10, 0, 0, 10, 20)", vkBoolean, 0},
        {"PTINRECT(0, 0, 0, 0, 10, 20)", vkBoolean, 1},
        {"PTINRECT(0, 0, 0, 0, 10)", vkBoolean, 0},
        {"ENDLINEPOINTOFANGLE(90, 10, 10, 5, 6)", vkString, 0},
    });
    // Fewer than seven arguments: the view's rectangle, the fourth and fifth ignored.
    EXPECT_EQ(Eval("ENDLINEPOINTOFANGLE(90, 10, 10, 5, 6)").Text, Eval("ENDLINEPOINTOFANGLE(90, 10, 10)").Text);
    EXPECT_TRUE(Eval("ENDLINEPOINTOFANGLE(90, 10, 10)").Text.startsWith(u"X=6"));
    // A user function counts how often it runs: arguments after a wrong one are not evaluated,
    // and none is evaluated twice.
    int calls = 0;
    // Each run of Tick raises one event, so calls equals the number of times the argument was
    // evaluated.
    Scene.OnUserEvent = [&calls](TObject*, TXQObjBase*, int, int) { ++calls; };
    TProcedureInfo* tick = Scene.ProcList->AddProcedure(QStringLiteral("Function Tick : Number"));
    ASSERT_NE(tick, nullptr);
    // The body raises the event first and then sets the result, so Tick serves as a valid number
    // argument of 4 wherever it stands.
    tick->piMacro = ParseMacroText(QStringLiteral("RaiseEvent NULL 1, 0\n@Result := 4"));
    ASSERT_TRUE(tick->piMacro);
    AnalyzeMacroList(&Scene, nullptr, tick->piMacro.get());
    // Proves that one Tick gives 4 and raises one event; without that the zeros in the table would
    // mean nothing.
    ASSERT_EQ(Eval("Tick()").Number, 4);
    ASSERT_EQ(calls, 1);
    // Zero means an earlier argument was already refused: SCALEDIBID stops at entry 0 and
    // ADDCURSOR at 'x'. With seven valid arguments ENDLINEPOINTOFANGLE evaluates both Ticks, once
    // each.
    const struct {
        const char* Formula;
        int Calls;
    } counted[] = {
        {"TEXTOUT(A, 'x', Tick(), 'y')", 0},
        {"ENDLINEPOINTOFANGLE(90, 10, Tick(), 0, 0, Tick(), 10)", 2},
        {"ENDLINEPOINTOFANGLE(Tick(), 10, 10)", 1},
        {"SCALEDIBID(0, Tick(), Tick())", 0},
        {"ADDCURSOR(0, 'x', Tick(), 0, 0)", 0},
        {"COLLIDED(5, Tick())", 0},
    };
    for (const auto& c : counted) {
        // Reset for each row, since the hook keeps adding to the same counter.
        calls = 0;
        Eval(c.Formula);
        EXPECT_EQ(calls, c.Calls) << c.Formula;
    }
}

// The array commands work on the handle held by a Number variable.
TEST_F(ObjectFunctions, ArrayCommandsThroughTheirHandles)
{
    // Bytes keep the low eight bits: 300 is stored as 300 - 256 = 44 and -1 as 255. Writes to
    // index 3 and -1 of the three bytes are ignored, as is the one through the String variable $t.
    // The size 2.5 rounds to 2 and -70000.4 to -70000, a value that needs more than 16 bits.
    Run("AppVar $b Number\nAppVar $i Number\nAppVar $t String\n"
        "$b := NEWBYTEARRAY(3)\n$i := NEWINTARRAY(2.5)\n"
        "SetArray $b 0, 300\nSetArray $b 2, -1\nSetArray $b 3, 9\nSetArray $b -1, 9\n"
        "SetArray $i 1, -70000.4\nSetArray $t 0, 1");
    Check({
        {"ARRAYLEN($b)", kNum, 3},
        {"ARRAYLEN($i)", kNum, 2},
        {"ARRAY($b, 0)", kNum, 44},
        {"ARRAY($b, 1)", kNum, 0},
        {"ARRAY($b, 2)", kNum, 255},
        {"ARRAY($b, 3)", kNum, 0},
        {"ARRAY($b, -1)", kNum, 0},
        {"ARRAY($i, 0)", kNum, 0},
        {"ARRAY($i, 1)", kNum, -70000},
        {"ARRAY($i, ARRAYLEN($i))", kNum, 0},
        {"ARRAY($b)", kNum, 0},
        {"ARRAYLEN(12345)", kNum, -1},
        {"ARRAYLEN('x')", kNum, 0},
        {"NEWBYTEARRAY(0)", kNum, 0},
        {"NEWINTARRAY('x')", kNum, 0},
    });
    // FreeArray frees only arrays, and only through a Number variable alone.
    const int data = Handles().AddDataFromBuffer(QByteArray("d"));
    // Added to the application variables so that the macro below can name it.
    App.AddVar(QStringLiteral("$d"), kNum, data, QString(), nullptr);
    // $d holds a valid handle, but to data and not an array, so it must survive. $t is no Number
    // variable. Of the three commands just the last one frees something.
    Run("FreeArray $d\nFreeArray $t\nFreeArray $i");
    EXPECT_NE(Handles().GetData(data), nullptr);
    Check({{"ARRAYLEN($i)", kNum, -1}, {"ARRAYLEN($b)", kNum, 3}});
    // Writing through the freed handle must do nothing: $i still holds the old number, but there
    // is no array behind it, so reading gives 0.
    Run("SetArray $i 0, 5\nFreeArray $b");
    Check({{"ARRAY($i, 0)", kNum, 0}, {"ARRAYLEN($b)", kNum, -1}});
}

} // namespace
} // namespace pimoli::test
