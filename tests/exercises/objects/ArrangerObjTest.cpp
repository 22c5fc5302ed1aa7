// The arranger scene object (type 49): data texts, script properties, records that keep the
// answer, copies, the status commands and the dragger that shows a picked-up row.
#include "exercises/objects/ArrangerObj.h"

#include "../../objects/ObjectRecords.h"
#include "ListPictureUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pimoli::test {
namespace {

QString Order(const TXQObjArranger& A)
{
    QString out;
    for (int i = 0; i < A.Count(); ++i) out += A.GetItemText(i);
    return out;
}

std::vector<int> Targets(const TXQObjArranger& A)
{
    std::vector<int> out;
    for (int i = 0; i < A.Count(); ++i) out.push_back(A.GetItemDataIndex(i));
    return out;
}

void Write(TXQObjBase* Obj, uint16_t Id, double V, const QString& Text = {}) { Obj->SetValue(Id, V, Text, nullptr); }

class Arrangers : public MotionScene {
protected:
    void SetUp() override
    {
        MotionScene::SetUp();
        Arr = Place<TXQObjArranger>("Order");
        Arr->SetPosition(100, 50);
        Arr->SetSize(300, 220);
        Arr->SetAutoShuffle(false);
    }
    // A tap on row Row of the arranger (its rows are 44 high).
    void TapRow(int Row)
    {
        TMouseGestureInfo info;
        info.JustTapped = true;
        const float x = 100 + 150, y = 50 + Row * 44 + 22;
        Scene.MouseDown(x, y);
        Scene.MouseUp(x, y, &info);
    }
    // Loads Data, starts the scene and picks row Row up; the dragger is in the scene afterwards.
    TXQObjBase* PickUp(const char* Data, int Row)
    {
        Write(Arr, 267, 0, QString::fromUtf8(Data));
        Scene.BeforePlay();
        TapRow(Row);
        TapRow(Row);
        Step();
        return Arr->Dragger();
    }

    TXQObjArranger* Arr = nullptr;
};

// ---- data and script properties ----

TEST_F(Arrangers, DataTextLoadsAndAppends)
{
    Write(Arr, 267, 0, "B\r\nA\r\nC\\2,1,3");
    EXPECT_EQ(Order(*Arr), QStringLiteral("BAC"));
    EXPECT_EQ(Targets(*Arr), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(ReadText(Arr, 267), QStringLiteral("B\r\nA\r\nC"));
    Arr->SetDataText(QStringLiteral("D"));
    EXPECT_EQ(Order(*Arr), QStringLiteral("BACD"));
    Arr->SetText(QStringLiteral("E")); // the list box's Text loads arranger data too
    EXPECT_EQ(Order(*Arr), QStringLiteral("BACDE"));
    EXPECT_EQ(Targets(*Arr), (std::vector<int>{1, 2, 3, 4, 5}));
    Write(Arr, 267, 0, " \r\n ");
    EXPECT_EQ(Arr->Count(), 5);
}

// Each property is checked by what it does to the arrangement, drawn or in its order, against an
// arranger made the same way without the write.
TEST_F(Arrangers, ScriptPropertiesShowInTheList)
{
    int made = 0;
    auto make = [&]() -> TXQObjListBox* {
        auto* a = Place<TXQObjArranger>(QStringLiteral("A%1").arg(++made).toUtf8().constData());
        a->SetSize(300, 300);
        a->ArrangerModel()->SetRandomSeed(5);
        return a;
    };
    constexpr QRgb bar = 0xFF006CCB;
    const auto order = [](TXQObjListBox& L) { return Order(static_cast<TXQObjArranger&>(L)); };
    const auto five = Writes({{267, 0, "A\r\nB\r\nC\r\nD\r\nE"}});
    const auto fiveAlike = Writes({{267, 0, "A\r\nA\r\nA\r\nA\r\nA"}});
    // Rows numbered as added and not again (the property text can switch numbering off), in an
    // order that is not the answer.
    const auto unnumberedBA = [](TXQObjListBox& L) {
        L.SetPropText(QStringLiteral("AutoNumber"), QStringLiteral("0"));
        Writes({{287, 0}, {267, 0, "B\r\nA\\2,1"}})(L);
    };
    const auto answered = Writes({{312, 0, "Answer"}});
    const auto renumbered = [](auto&, auto&, const QImage& w, const QImage& wo) {
        EXPECT_EQ(NumberPicture(w, 0), NumberPicture(wo, 1)) << "the answered first row shows 1.";
        EXPECT_NE(NumberPicture(w, 0), NumberPicture(wo, 0));
    };

    ExpectEffects(make, {
        // AutoShuffle: the data loaded after it is shuffled or stays in its order.
        {287, 0, 0, {}, five, [&](auto& w, auto& wo, auto&, auto&) {
             EXPECT_EQ(order(w), QStringLiteral("ABCDE"));
             EXPECT_NE(order(wo), QStringLiteral("ABCDE"));
         }},
        {287, 5, 1, Writes({{287, 0}}), five, [&](auto& w, auto& wo, auto&, auto&) {
             EXPECT_NE(order(w), QStringLiteral("ABCDE"));
             EXPECT_EQ(order(wo), QStringLiteral("ABCDE"));
         }},
        // StartNumber (rounded) numbers the rows from it: the first row of five shows what the
        // fifth shows when they start at 1; numbers below 1 are not drawn.
        {292, 5.4, 5, Writes({{287, 0}}), fiveAlike, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_TRUE(HasInk(w, NumberBox(0)));
             EXPECT_EQ(NumberPicture(w, 0), NumberPicture(wo, 4));
             EXPECT_NE(NumberPicture(w, 0), NumberPicture(wo, 0));
         }},
        {292, -2.6, -3, Writes({{287, 0}}), fiveAlike, [&](auto&, auto&, const QImage& w, const QImage& wo) {
             for (int k = 0; k < 4; ++k) EXPECT_FALSE(HasInk(w, NumberBox(k))) << k;
             EXPECT_EQ(NumberPicture(w, 4), NumberPicture(wo, 0));
         }},
        // AutoNumber switches numbering on whatever the value: the answered rows are numbered anew.
        {264, 0, 1, unnumberedBA, answered, renumbered},
        {264, 1, 1, unnumberedBA, answered, renumbered},
        // Indent is given to the rows loaded after it: their text starts that far in.
        {243, 40, 40, Writes({{244, 0}, {287, 0}}), Writes({{267, 0, "WWW\r\nWWW"}}),
         [&](auto&, auto&, const QImage& w, const QImage& wo) {
             EXPECT_EQ(FirstInkX(w, RowBox(0)) - FirstInkX(wo, RowBox(0)), 10);
         }},
        // The current row is the one a hint puts in its place, which the score counts (less the
        // hint); it stays current and draws chosen where it went. Without one the hint moves nothing.
        {165, 1, 0, Writes({{287, 0}, {267, 0, "B\r\nA\r\nC\\2,1,3"}}), Writes({{312, 0, "Hint"}, {312, 0, "Done"}}),
         [&](auto& w, auto& wo, const QImage& wp, auto&) {
             EXPECT_EQ(order(w), QStringLiteral("ABC"));
             EXPECT_EQ(order(wo), QStringLiteral("BAC"));
             EXPECT_FLOAT_EQ(ReadNumber(&w, 314), 2.0f / 3);
             EXPECT_FLOAT_EQ(ReadNumber(&wo, 314), 1.0f / 3);
             EXPECT_TRUE(PixelIs(wp, 290, 22, bar));
         }},
    });
}

TEST_F(Arrangers, ListedPropertiesFollowTheListBox)
{
    TXQObjListBox list;
    TPropertyList expected;
    list.GetPropsToList(expected);
    AddPropertyToList(expected, 287);
    AddPropertyToList(expected, 292);
    TPropertyList got;
    Arr->GetPropsToList(got);
    EXPECT_EQ(got, expected);
}

TEST_F(Arrangers, StartNumberNumbersTheRows)
{
    Write(Arr, 292, 5);
    Write(Arr, 267, 0, "A\r\nB\r\nC");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Arr->ArrangerModel()->GetListItem(i)->Number, 5 + i);
    EXPECT_EQ(Arr->GetItemIconIndex(2), 7);
}

TEST_F(Arrangers, StatusCommands)
{
    Write(Arr, 267, 0, "B\r\nA\\2,1");
    Write(Arr, 312, 0, " done ");
    EXPECT_EQ(ReadText(Arr, 312), QStringLiteral("Done"));
    EXPECT_EQ(ReadNumber(Arr, 314), 0);
    Write(Arr, 312, 0, "Redo");
    Write(Arr, 312, 0, "Answer");
    EXPECT_EQ(ReadText(Arr, 312), QStringLiteral("Answered"));
    EXPECT_EQ(Order(*Arr), QStringLiteral("AB"));
}

// ---- records and copies ----

TEST_F(Arrangers, RecordRoundTrip)
{
    Write(Arr, 292, 3);
    Write(Arr, 267, 0, "Một\r\nHai\r\nBa\\3,1,2");
    Write(Arr, 243, 40);
    const QByteArray record = RecordOf(*Arr);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_NE(back, nullptr);
    auto* r = dynamic_cast<TXQObjArranger*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Style(), 49);
    EXPECT_EQ(RecordOf(*back), record);
    EXPECT_EQ(Order(*r), QStringLiteral("MộtHaiBa"));
    EXPECT_EQ(Targets(*r), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(r->StartNumber(), 3);
    EXPECT_FALSE(r->AutoShuffle());
    EXPECT_EQ(r->ArrangerModel()->Indent(), 40);

    const QByteArray bytes = SceneBytes(Scene);
    TXQScene other;
    ASSERT_TRUE(LoadScene(other, bytes));
    EXPECT_EQ(SceneBytes(other), bytes);
}

TEST_F(Arrangers, SavedShuffledArrangerKeepsItsAnswer)
{
    Arr->SetAutoShuffle(true);
    Arr->ArrangerModel()->SetRandomSeed(5);
    Write(Arr, 267, 0, "A\r\nB\r\nC\r\nD\r\nE");
    ASSERT_NE(Order(*Arr), QStringLiteral("ABCDE"));
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, RecordOf(*Arr));
    auto* r = dynamic_cast<TXQObjArranger*>(back.get());
    ASSERT_NE(r, nullptr);
    r->Answer();
    EXPECT_EQ(Order(*r), QStringLiteral("ABCDE"));
}

TEST_F(Arrangers, PropertyTextKeys)
{
    ExpectKeyLines<TXQObjArranger>({{"AutoShuffle", "0", "AutoShuffle:0"}, {"StartNum", "7", "StartNum:7"},
                                    {"StartNum", "x", "StartNum:0"}, {"Indent", "12", "Indent:12"}});
    TXQObjArranger fresh;
    const QString text = fresh.GetPropText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\rAutoShuffle:1\rStartNum:1\r")));
    EXPECT_LT(text.indexOf(QStringLiteral("TrailIconID:")), text.indexOf(QStringLiteral("AutoShuffle:")));
    // Items in their order are written plainly; out of order their targets follow.
    Write(Arr, 267, 0, "B\r\nA\\2,1");
    EXPECT_TRUE(Arr->GetPropText().contains(QStringLiteral("\rText:B\x1B" "A\\2,1\r")));
    Arr->Answer();
    EXPECT_TRUE(Arr->GetPropText().contains(QStringLiteral("\rText:A\x1B" "B\r")));
}

TEST_F(Arrangers, CopyKeepsSettingsButStartsEmpty)
{
    Write(Arr, 287, 1);
    Write(Arr, 292, 4);
    Write(Arr, 267, 0, "A\r\nB");
    Write(Arr, 243, 44);
    TXQObjArranger copy;
    copy.CopyFrom(Arr);
    EXPECT_EQ(copy.Style(), 49);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_TRUE(copy.AutoShuffle());
    EXPECT_EQ(copy.StartNumber(), 4);
    EXPECT_EQ(copy.ArrangerModel()->Indent(), 44);
    EXPECT_FLOAT_EQ(copy.ArrangerModel()->DisableOpacity(), 1.0f);
    EXPECT_TRUE(copy.UseExternalDibFont());
    copy.SetDataText(QStringLiteral("X\r\nY"));
    EXPECT_EQ(copy.Count(), 2); // the copy's model is an arranger of its own
    EXPECT_EQ(Arr->Count(), 2);
}

// ---- the dragger ----

TEST_F(Arrangers, PickingUpShowsTheDraggerWhichSlidesSideways)
{
    Write(Arr, 267, 0, "A\r\nB\r\nC\r\nD");
    Scene.BeforePlay();
    TapRow(1);
    EXPECT_EQ(Arr->Dragger(), nullptr);
    TapRow(1);
    TXQObjBase* d = Arr->Dragger();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Style(), 1);
    EXPECT_FLOAT_EQ(d->XPos(), 100 + 300 - 75);
    EXPECT_FLOAT_EQ(d->YPos(), 50 + 110 - 22);
    EXPECT_EQ(d->Tag(), 138);
    EXPECT_TRUE(d->Visible());
    EXPECT_TRUE(d->FloatWhenClick());
    EXPECT_FALSE(d->IgnoreClick());
    ASSERT_NE(d->DibObject(), nullptr);
    EXPECT_EQ(d->Width(), 300);
    EXPECT_EQ(d->Height(), 44);
    EXPECT_EQ(d->LocalRect(), QRectF(325, 138, 300, 44)) << "the scene draws an object within its rectangle";
    Step(); // the queued insertion
    EXPECT_EQ(Scene.ObjectList()->Last(), d);

    d->SetPosition(20, 400);
    EXPECT_FLOAT_EQ(d->XPos(), 100);
    EXPECT_FLOAT_EQ(d->YPos(), 138);
    d->SetPosition(1000, 0);
    EXPECT_FLOAT_EQ(d->XPos(), 100 + 300 - 100);
    EXPECT_FLOAT_EQ(d->YPos(), 138);
    EXPECT_EQ(d->LocalRect(), QRectF(300, 138, 300, 44));

    TapRow(0); // placed: B goes to the top, the dragger hides but stays
    EXPECT_EQ(Order(*Arr), QStringLiteral("BACD"));
    EXPECT_FALSE(d->Visible());
    EXPECT_TRUE(Scene.ObjectList()->Contains(d));

    TapRow(0); // B is current: picked up again, into the same dragger where it stood
    EXPECT_EQ(Arr->Dragger(), d);
    EXPECT_TRUE(d->Visible());
    EXPECT_FLOAT_EQ(d->XPos(), 300);
    EXPECT_FLOAT_EQ(d->YPos(), 138);
}

TEST_F(Arrangers, DeletingTheArrangerDeletesItsDragger)
{
    TXQObjBase* d = PickUp("A\r\nB", 0);
    ASSERT_NE(d, nullptr);
    Scene.DeleteThis(Arr);
    Step();
    Step();
    for (TXQObjBase* o : *Scene.ObjectList()) {
        EXPECT_NE(o, d);
        EXPECT_NE(o->Style(), 49);
    }
}

TEST_F(Arrangers, DeletedDraggerIsForgotten)
{
    ASSERT_NE(PickUp("A\r\nB", 0), nullptr);
    Scene.DeleteThis(Arr->Dragger());
    Step();
    EXPECT_EQ(Arr->Dragger(), nullptr);
    TapRow(1); // placed without a dragger to hide
    EXPECT_EQ(Order(*Arr), QStringLiteral("BA"));
}

// ---- macros run by a tap that places ----

// The tap that places a picked-up item first makes the tapped row current, which runs OnClick.
// A status command there ends the arrangement: its outcome stands and nothing is placed; the
// taps after it go on from the state it left. Data appended by the macro leaves the picked item
// where it was, so the tap still places it; an item deleted before it, or a cleared list, drops
// it unplaced.
TEST_F(Arrangers, ClickMacroThatEndsTheArrangementWhileAnItemIsPlaced)
{
    struct Case {
        const char* Macro;
        const char* Status;  // after the placing tap
        const char* Order;   // after it; "*": any order of the same items
        int Count;
    };
    const Case cases[] = {
        {"Order.Status := 'Done'", "Done", "ABCD", 4},
        {"Order.Status := 'Answer'", "Answered", "ABCD", 4},
        {"Order.Status := 'Hint'", "Doing", "ABCD", 4},
        {"Order.Status := 'Redo'", "Doing", "*", 4},
        {"Order.DataText := 'E'", "Doing", "ACDBE", 5},
        {"DeleteItem Order 0", "Doing", "BCD", 3},
        {"Clear Order", "Doing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Macro);
        Scene.Empty();
        Arr = Place<TXQObjArranger>("Order");
        Arr->SetPosition(100, 50);
        Arr->SetSize(300, 220);
        Arr->SetAutoShuffle(false);
        ASSERT_NE(PickUp("A\r\nB\r\nC\r\nD\\1,2,3,4", 1), nullptr);
        ASSERT_EQ(Arr->ArrangerModel()->CurrentDrag(), 1);
        Arr->macroOnClick = Macro(c.Macro);
        AnalyzeMacroList(&Scene, Arr, Arr->macroOnClick.get());

        TapRow(3);
        EXPECT_EQ(ReadText(Arr, 312), QString::fromLatin1(c.Status));
        EXPECT_EQ(Arr->Count(), c.Count);
        QString order = Order(*Arr);
        if (*c.Order != '*') {
            EXPECT_EQ(order, QString::fromLatin1(c.Order));
        } else {
            std::sort(order.begin(), order.end());
            EXPECT_EQ(order, QStringLiteral("ABCD"));
        }
        EXPECT_EQ(Arr->ArrangerModel()->CurrentDrag(), -1);
        EXPECT_FALSE(Arr->ArrangerModel()->Arranging());
        ASSERT_NE(Arr->Dragger(), nullptr);
        EXPECT_FALSE(Arr->Dragger()->Visible());

        // Taps go on: the current row is picked up again while the arranger is doing, and the
        // next tap on another row runs the macro again.
        const QString before = Order(*Arr);
        const int current = Arr->ArrangerModel()->ItemIndex();
        if (current < 0) {
            EXPECT_LT(c.Count, 4) << "only a shortened list loses its current item";
            continue;
        }
        TapRow(current);
        const bool doing = ReadText(Arr, 312) == u"Doing";
        EXPECT_EQ(Arr->ArrangerModel()->CurrentDrag(), doing ? current : -1);
        TapRow(current == 0 ? 2 : 0);
        EXPECT_EQ(Arr->ArrangerModel()->CurrentDrag(), -1);
        EXPECT_FALSE(Arr->ArrangerModel()->Arranging());
        if (!doing) {
            EXPECT_EQ(Order(*Arr), before);
        }
        Step();
    }
}

} // namespace
} // namespace pimoli::test
