// The complex page object (type 47): records, copies, property text, script properties and data
// handles, tracking macros, wheel scrolling, and the text fields it opens over text cells.
#include "../../objects/ObjectRecords.h"
#include "../../objects/motion/MotionTestUtil.h"
#include "../../objects/motion/SpriteFixture.h"
#include "../models/ExModelsTestUtil.h"
#include "core/XQDibObj.h"
#include "exercises/objects/ExerComplexObj.h"
#include "exercises/objects/Textfield.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using T = TExerComplexItemType;

// Makes a page of one plain colour, cut into tiles no larger than the model's limit. What the
// tests depend on is the size: a page taller than its object can be scrolled, and a page needs a
// picture before it gives out a data handle.
std::unique_ptr<TLargeImage> PagePicture(int W, int H)
{
    QImage img = Canvas(W, H);
    img.fill(0xFFFFF8E1);
    auto pic = std::make_unique<TLargeImage>(TExerComplexModel::TileLimit);
    pic->SplitFromBitmap(img);
    return pic;
}

// Fixture for a playing scene with complex page objects. Add puts a page into the scene and makes
// it ready, Tap and Step drive pointer input and frames, and Fields looks up the text fields the
// page has opened. Fields come and go with a frame step, so a test steps first and then asks for
// them again instead of keeping old pointers.
class ComplexScene : public SpriteScene {
protected:
    void SetUp() override
    {
        SpriteScene::SetUp();
        Scene.SetSceneReady(true);
        Scene.SetPlaying(true);
    }
    // The step after AddObject lets the scene carry out the queued insertion, so the object is in
    // the scene's list before it is placed and BeforePlay runs.
    TXQObjComplex* Add(float X, float Y, int W, int H)
    {
        auto* e = new TXQObjComplex;
        e->SetObjName("Trang");
        e->SetParent(&Scene);
        Scene.AddObject(e);
        Step();
        e->SetPosition(X, Y);
        e->SetSize(W, H);
        e->BeforePlay();
        return e;
    }
    // Runs one frame of scene actions, which is where queued insertions and removals take effect.
    void Step() { Scene.DoAction(&Context); }
    // JustTapped tells the release from the end of a drag; both halves go to the same point.
    void Tap(float X, float Y)
    {
        TMouseGestureInfo info;
        info.JustTapped = true;
        Scene.MouseDown(X, Y);
        Scene.MouseUp(X, Y, &info);
    }
    // The text fields in the scene, bottom first.
    std::vector<TXQObjTextfield*> Fields() const
    {
        std::vector<TXQObjTextfield*> out;
        for (int i = 0; i < Scene.ObjectCount(); ++i)
            if (auto* f = dynamic_cast<TXQObjTextfield*>(Scene.GetObject(i))) out.push_back(f);
        return out;
    }
    // Serves only to run the scene's actions; its picture is never looked at, so 8 by 8 is enough.
    TXQDibContext Context{8, 8};
};

TEST_F(ComplexScene, RecordCopyAndPropertyText)
{
    TXQObjComplex* e = Add(10, 10, 300, 200);
    EXPECT_EQ(e->Style(), 47);
    EXPECT_EQ(e->macroUserName, QStringLiteral("OnHotrack"));
    EXPECT_TRUE(e->GetPropText().contains(QStringLiteral("NormalColor:$00945000\r")))
        << "the colour's high byte is not written";
    e->SetCheckMode(2);
    // Every colour is different, so two that are swapped in the text, the record or the copy would
    // be noticed.
    e->ComplexModel()->SetTextColors(0x00102030, 0x00405060, 0x00708090);
    e->ComplexModel()->DrawDots = true;
    e->ComplexModel()->DotColor = 0x00111111;
    e->ComplexModel()->HighlightColor = 0x00222222;
    e->ComplexModel()->ConnectLineColor = 0x00333333;
    e->ComplexModel()->AutoShuffle = false;
    const QString text = e->GetPropText();
    const QString tail = QStringLiteral("NormalColor:$00102030\rAnswerColor:$00405060\rWrongColor:$00708090\r"
                                        "DrawDots:1\rDotColor:$00111111\rCheckMode:2\rHighColor:$00222222\r"
                                        "ConnectColor:$00333333\rAutoShuffle:0\r");
    // Inherited lines come first, so only the end of the text is compared.
    EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();

    const QByteArray record = RecordOf(*e);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_NE(back, nullptr);
    // Writing the object read back must give the same record, which covers the colours and
    // switches not asked for one by one.
    EXPECT_EQ(RecordOf(*back), record);
    auto* r = dynamic_cast<TXQObjComplex*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->CheckMode(), 2);
    // Options follow from the check mode, so the reader has to set them along with the mode.
    EXPECT_EQ(r->ComplexModel()->Options, dmThreeState | dmHighlight);

    // Page content is added only now, after the record was compared, so that the copy has
    // something it must leave out.
    e->ComplexModel()->SetPicture(PagePicture(300, 500));
    e->AddItem({0, 0, 10, 10}, QStringLiteral("x"), T::diTrack, 0);
    TXQObjBase* copy = Scene.NewFrom(e);
    auto* c = dynamic_cast<TXQObjComplex*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPropText().right(tail.size()), tail);
    EXPECT_EQ(c->ItemCount(), 0) << "the page content is not copied";
}

TEST_F(ComplexScene, CheckModeSetsOptionsOnChange)
{
    TXQObjComplex* e = Add(0, 0, 100, 100);
    struct Case {
        uint8_t Mode;
        TExerComplexOptions Options;
    };
    // Setting the mode it already has does nothing, so each case must differ from the one before
    // it. A mode outside 0 to 2, here 7, gives the same options as mode 0.
    for (const Case& c : {Case{1, dmOptionCheck | dmHighlight}, Case{0, dmNormalCheck | dmHighlight},
                          Case{2, dmThreeState | dmHighlight}, Case{7, dmNormalCheck | dmHighlight}}) {
        e->SetCheckMode(c.Mode);
        EXPECT_EQ(e->ComplexModel()->Options, c.Options) << int(c.Mode);
    }
    // Options are changed behind the mode's back. If setting 7 again worked them out anew, this
    // value would be lost.
    e->ComplexModel()->Options = dmOptionCheck;
    e->SetCheckMode(7);
    EXPECT_EQ(e->ComplexModel()->Options, dmOptionCheck) << "the same mode again changes nothing";
    // The unknown mode is kept as given, even though it acts like 0.
    EXPECT_EQ(ReadNumber(e, 286), 7);
    // Script values are rounded, so 1.4 selects mode 1.
    e->SetValue(286, 1.4, QString(), nullptr);
    EXPECT_EQ(e->CheckMode(), 1);
}

TEST_F(ComplexScene, ScriptProperties)
{
    TXQObjComplex* e = Add(0, 0, 300, 200);
    // The page is 800 high in an object 200 high, which leaves room for the scroll position 150
    // written below.
    e->ComplexModel()->SetPicture(PagePicture(300, 800));
    e->AddItem({0, 0, 10, 10}, QStringLiteral("mèo"), T::diTrack, 0);
    struct Case {
        uint16_t Id;
        double Write, Read;
    };
    // Most values read back as written. 281 is rounded, 5.6 to 6, and 284 is a switch, so 2 reads
    // as 1. 169 gives the number of items and ignores the write: 9 still reads as 1.
    for (const Case& c : {Case{102, 150, 150}, Case{280, 0x123456, 0x123456}, Case{281, 5.6, 6}, Case{282, 7, 7},
                          Case{284, 2, 1}, Case{285, 9, 9}, Case{211, 0, 0}, Case{242, 0xABCDEF, 0xABCDEF},
                          Case{283, 3, 3}, Case{287, 0, 0}, Case{169, 9, 1}}) {
        e->SetValue(c.Id, c.Write, QString(), nullptr);
        EXPECT_EQ(ReadNumber(e, c.Id), c.Read) << c.Id;
    }
    // Writing 202 looks for the item with that text and reading gives the item's own spelling. In
    // "MÈO" the M and O are folded but the È is not, so nothing is found; "MèO" differs only in
    // plain letters and finds "mèo".
    e->SetValue(202, 0, QStringLiteral("MÈO"), nullptr);
    EXPECT_EQ(ReadText(e, 202), QString()) << "letter case is folded for A to Z only";
    e->SetValue(202, 0, QStringLiteral("MèO"), nullptr);
    EXPECT_EQ(ReadText(e, 202), QStringLiteral("mèo"));

    std::vector<int> ids;
    for (const auto& item : OwnProps(*e)) ids.push_back(item.Id);
    // The whole list is compared here, so a property added, removed or moved has to be changed in
    // this line too.
    const std::vector<int> expected = {92, 93, 94, 96, 98, 137, 257, 240, 312, 314, 317, 318,
                                       280, 281, 282, 284, 285, 286, 242, 283, 287, 115};
    EXPECT_EQ(ids, expected);
}

TEST_F(ComplexScene, DataHandles)
{
    TXQObjComplex* e = Add(0, 0, 300, 200);
    EXPECT_EQ(ReadNumber(e, 115), 0) << "a page without picture gives no handle";
    e->ComplexModel()->SetPicture(PagePicture(300, 800));
    e->AddItem({5, 5, 50, 30}, QStringLiteral("gà"), T::diEdit, 0);
    // Each read stores the page again under a new handle, so the two differ while their bytes are
    // equal.
    const int a = int(ReadNumber(e, 115)), b = int(ReadNumber(e, 115));
    ASSERT_NE(a, 0);
    EXPECT_NE(a, b);
    TXQObjectManager* m = Scene.ObjectManager();
    ASSERT_NE(m->GetData(a), nullptr);
    EXPECT_EQ(m->GetData(a)->Bytes(), m->GetData(b)->Bytes());

    TXQObjComplex* other = Add(0, 300, 300, 200);
    other->SetValue(115, a, QString(), nullptr);
    EXPECT_EQ(other->ItemCount(), 1);
    // CreateEdit was never called in this test, so loading the page must make the editor of a text
    // cell by itself.
    EXPECT_NE(other->GetItem(0)->frEditor, nullptr);
    other->SetValue(115, 9999, QString(), nullptr);
    EXPECT_EQ(other->ItemCount(), 1) << "an unknown handle is ignored";
    // The length is given because the buffer contains a zero byte, at which a plain string would
    // end.
    const int junk = m->AddDataFromBuffer(QByteArray("KQZDF\0\xFF\xFF", 8));
    other->SetValue(115, junk, QString(), nullptr);
    // A handle that exists but holds unreadable data clears the old page first, so the count drops
    // from 1 to 0; an unknown handle leaves the page alone.
    EXPECT_EQ(other->ItemCount(), 0) << "a refused buffer leaves the page empty";
}

TEST_F(ComplexScene, TrackingTapsRunTheUserMacro)
{
    TXQObjComplex* e = Add(20, 20, 300, 200);
    e->ComplexModel()->SetPicture(PagePicture(300, 400));
    e->AddItem({10, 10, 60, 40}, QStringLiteral("12"), T::diTrack, 0);
    e->AddItem({100, 10, 160, 40}, QStringLiteral("cat"), T::diTrack, 0);
    // The macro reports the values it was given and leaves its mark in the second event value.
    Macro(e->macroOnUser, "RaiseEvent THIS @EventValue1 + 1000, @EventValue2 + Len(@EventString)\n@EventValue2 := 3");
    AnalyzeMacroList(&Scene, e, e->macroOnUser.get());
    // The scene's event values after the macro ran, read when the object reports the tap next.
    std::vector<std::tuple<QString, double, double>> seen;
    e->OnHottrack = [&](TObject* S, const TComplexRect& R, const QString& ID) {
        EXPECT_EQ(S, e);
        // The region is in page coordinates: the object's position of 20 is not added to it.
        EXPECT_EQ(R.Left, ID == u"12" ? 10 : 100);
        seen.emplace_back(Scene.EventString(), Scene.EventValue1(), Scene.EventValue2());
    };
    Scene.SetEventValue2(5);
    Tap(40, 40);
    Tap(140, 40);
    const std::vector<std::tuple<QString, double, double>> expected = {{QStringLiteral("12"), 12, 3},
                                                                         {QStringLiteral("cat"), 0, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(TakeEvents(), (TEvents{{1012, 2}, {1000, 3}})) << "the macro ran once per tap, with ID and value";
}

TEST_F(ComplexScene, WheelScrollsTwelvePixels)
{
    TXQObjComplex* e = Add(0, 0, 300, 200);
    // The page must be taller than the object, or the wheel would have nowhere to go.
    e->ComplexModel()->SetPicture(PagePicture(300, 800));
    EXPECT_TRUE(e->MouseWheel(-120, 50, 50));
    EXPECT_EQ(e->Origin().y(), 12);
    EXPECT_TRUE(e->MouseWheel(120, 50, 50));
    EXPECT_EQ(e->Origin().y(), 0);
    EXPECT_FALSE(e->MouseWheel(-120, 500, 50));
    e->VScroll(30);
    EXPECT_EQ(e->Origin().y(), 30);
}

TEST_F(ComplexScene, TextCellsOpenFieldsThatEnterWalksThrough)
{
    TXQObjComplex* e = Add(40, 30, 300, 300);
    e->ComplexModel()->SetPicture(PagePicture(300, 600));
    e->SetFontName(QStringLiteral("DejaVu Sans"));
    e->SetFontSize(14);
    for (int i = 0; i < 3; ++i) {
        // Cells start at 20, 80 and 140 and are 30 high. The last argument is 1 for the middle
        // cell, which makes its field centred.
        TExerComplexItem* it =
            e->AddItem({10, 20 + 60 * i, 110, 50 + 60 * i}, QStringLiteral("t%1").arg(i), T::diEdit, i == 1 ? 1 : 0);
        it->CreateEdit();
        // The field takes over the editor's tag, which is how the test tells later which cell a
        // field belongs to.
        it->frEditor->SetTag(i);
    }

    Tap(40 + 60, 30 + 35); // the first cell
    Step();
    std::vector<TXQObjTextfield*> fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    TXQObjTextfield* tf = fields[0];
    EXPECT_EQ(Scene.ObjectList()->IndexOf(tf), Scene.ObjectList()->IndexOf(e) + 1) << "right above the page";
    EXPECT_EQ(Scene.FocusedObj(), tf);
    EXPECT_EQ(tf->XPos(), 40 + 10);
    // The field stands one pixel below the top of its cell but has the cell's full size.
    EXPECT_EQ(tf->YPos(), 30 + 20 + 1);
    EXPECT_EQ(tf->Width(), 100);
    EXPECT_EQ(tf->Height(), 30);
    EXPECT_FALSE(tf->Fill());
    EXPECT_EQ(tf->BorderSize(), 0);
    EXPECT_EQ(tf->Tag(), 0);
    EXPECT_EQ(tf->FontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(tf->FontSize(), 14);
    EXPECT_EQ(e->GetItem(0)->frEditor->Control(), tf);

    tf->KeyPress(u'a');
    // From here on tf must not be used, as its field has gone; the list is fetched again after the
    // step.
    tf->KeyPress(u'\r'); // to the next cell: the first field goes, a centred one comes
    Step();
    fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->Tag(), 1);
    EXPECT_EQ(fields[0]->Alignment(), 1);
    EXPECT_EQ(e->GetItem(0)->frEditor->Text(), QStringLiteral("a")) << "the typed text stays with the cell";
    EXPECT_EQ(e->GetItem(0)->frEditor->Control(), nullptr);

    // Enter in the second cell leads to the third, and the next Enter wraps round to the first.
    fields[0]->KeyPress(u'\r');
    Step();
    fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    fields[0]->KeyPress(u'\r'); // from the last cell to the first of the page
    Step();
    fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->Tag(), 0);
    EXPECT_EQ(fields[0]->Text(), QStringLiteral("a"));

    Tap(40 + 250, 30 + 250); // off every cell: the field goes
    Step();
    EXPECT_TRUE(Fields().empty());
    // The first cell holds "a" where its text is "t0", and nothing was typed in the others, so
    // nothing counts as done.
    EXPECT_FLOAT_EQ(e->Done(), 0.0f);
}

TEST_F(ComplexScene, MultiLineCellsOpenFieldsWithoutEnter)
{
    TXQObjComplex* e = Add(0, 0, 300, 300);
    e->ComplexModel()->SetPicture(PagePicture(300, 600));
    // For a multi-line cell the last argument packs two numbers: the upper 16 bits are the line
    // height, 30, and the lower ones the alignment, 2.
    TExerComplexItem* it = e->AddItem({10, 20, 210, 120}, QStringLiteral("Mèo kêu."), T::diMulti, (30 << 16) | 2);
    it->CreateEdit();
    e->AddItem({10, 150, 30, 170}, QStringLiteral("1"), T::diCheck, 0)->CreateEdit();
    Tap(100, 60);
    Step();
    std::vector<TXQObjTextfield*> fields = Fields();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_FALSE(fields[0]->EnableEnterKey());
    EXPECT_EQ(fields[0]->LineHeightPts(), 30);
    EXPECT_EQ(fields[0]->Alignment(), 2);
    Tap(20, 160); // a check box takes the press but opens no field
    Step();
    EXPECT_TRUE(Fields().empty());
}

TEST_F(ComplexScene, PressOnAConnectorDoesNotPan)
{
    TXQObjComplex* e = Add(0, 0, 300, 200);
    e->ComplexModel()->SetPicture(PagePicture(300, 800));
    e->AddItem({10, 10, 60, 30}, QStringLiteral("k"), T::diLeftConnect, 0);
    e->AddItem({200, 10, 250, 30}, QStringLiteral("k"), T::diRightConnect, 0);
    // The connector regions must be worked out before the dot is read from them, and the scroll
    // range before it is checked.
    e->ComplexModel()->UpdateConnectRegions();
    e->ComplexModel()->UpdateScrollbar();
    // Without room to scroll, the origin would stay 0 whatever the drag did.
    ASSERT_GT(e->MaxScrolling(), 0);
    const QPointF dot = e->GetItem(0)->ConnectRegion.center();
    Scene.MouseDown(float(dot.x()), float(dot.y()));
    // Moving up 40 would scroll the page by 40 if it panned, as the same distance does further
    // down.
    Scene.MouseMove(float(dot.x()) + 50, float(dot.y()) - 40);
    EXPECT_EQ(e->Origin().y(), 0) << "the drag draws a line instead of scrolling";
    TMouseGestureInfo info;
    // The release falls inside the second connector, 200 to 250 by 10 to 30, which joins the two.
    Scene.MouseUp(225, 20, &info);
    EXPECT_EQ(e->GetItem(0)->CurrentConnect, e->GetItem(1));
    // A press on the picture pans.
    Scene.MouseDown(150, 150);
    Scene.MouseMove(150, 110);
    EXPECT_EQ(e->Origin().y(), 40);
    Scene.MouseUp(150, 110, &info);
}

// A tracking macro that loads another page frees the tapped item before the object reports the
// tap: the report carries the region and text that were tapped, and the new page tracks next.
TEST_F(ComplexScene, TrackingMacroThatLoadsAnotherPage)
{
    TXQObjComplex* other = Add(0, 300, 300, 200);
    other->ComplexModel()->SetPicture(PagePicture(300, 400));
    other->AddItem({100, 10, 160, 40}, QStringLiteral("cat"), T::diTrack, 0);
    other->AddItem({10, 100, 60, 130}, QStringLiteral("dog"), T::diTrack, 0);
    // The page is kept as data under this handle, which the macro below puts into its text.
    const int page = int(ReadNumber(other, 115));
    ASSERT_NE(page, 0);

    TXQObjComplex* e = Add(20, 20, 300, 200);
    e->ComplexModel()->SetPicture(PagePicture(300, 400));
    e->AddItem({10, 10, 60, 40}, QStringLiteral("12"), T::diTrack, 0);
    // The macro replaces the page of the very object whose item was tapped, while that tap is
    // still being handled.
    e->macroOnUser = ParseMacroText(QStringLiteral("THIS.Data := %1").arg(page));
    ASSERT_TRUE(e->macroOnUser);
    AnalyzeMacroList(&Scene, e, e->macroOnUser.get());
    std::vector<std::pair<QString, int>> seen;
    // Text and left edge are copied at once, so the list does not depend on items that a later
    // load frees.
    e->OnHottrack = [&](TObject*, const TComplexRect& R, const QString& ID) { seen.emplace_back(ID, R.Left); };

    Tap(40, 40);
    EXPECT_EQ(e->ItemCount(), 2) << "the other page is loaded";
    // In page coordinates this is 120, 20, inside "cat", and the next tap is 20, 110, inside
    // "dog".
    Tap(140, 40); // the new page's "cat"
    Tap(40, 130); // and its "dog"
    const std::vector<std::pair<QString, int>> expected = {
        {QStringLiteral("12"), 10}, {QStringLiteral("cat"), 100}, {QStringLiteral("dog"), 10}};
    EXPECT_EQ(seen, expected);
    // The macro runs on these taps too and loads the same page again. The count stays 2, so a load
    // replaces the items instead of adding to them.
    EXPECT_EQ(e->ItemCount(), 2);
    Step();
}

} // namespace
} // namespace pimoli::test
