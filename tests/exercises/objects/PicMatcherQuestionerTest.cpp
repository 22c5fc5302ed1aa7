// The picture matcher (type 54) and questioner (type 55) objects: records and copies, property
// text, script properties, custom macros with their variables, data handles, and taps through
// the scene that drag buttons and ask questions.
#include "../models/ButtonPageFixture.h"
#include "../../objects/ObjectRecords.h"
#include "../../objects/motion/MotionTestUtil.h"
#include "../models/ExModelsTestUtil.h"
#include "../models/QuestionFixture.h"
#include "core/XQDibObj.h"
#include "exercises/objects/PicMatcherObj.h"
#include "exercises/objects/Questioner.h"

#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using T = TExerComplexItemType;

// Shared base for both object kinds. It adds press and release helpers in scene coordinates and
// ready-made objects, so a test only has to tap, drag or write script properties.
class PageObjects : public MotionScene {
protected:
    // BeforePlay and one Step run after the size is set, so the returned object has already
    // started playing. Macros a test assigns afterwards have missed that start, which is why such
    // tests call AnalyzeMacros themselves before tapping.
    template <class K> K* Add(float X, float Y, int W, int H)
    {
        K* e = Place<K>("Trang");
        e->SetPosition(X, Y);
        e->SetSize(W, H);
        e->BeforePlay();
        Step();
        return e;
    }
    void Press(float X, float Y) { Scene.MouseDown(X, Y); }
    void Release(float X, float Y)
    {
        TMouseGestureInfo info;
        Scene.MouseUp(X, Y, &info);
    }
    // A matcher at (20, 20) with places «mèo» and «chó» and two text-free picture buttons.
    TXQObjPicMatcher* Matcher()
    {
        auto* e = Add<TXQObjPicMatcher>(20, 20, 300, 300);
        TExerPicMatchModel* m = e->PicMatchModel();
        m->SetPicture(FlatPage(300, 600, 0xFFFFF8E1));
        m->AddItem({10, 10, 60, 60}, QStringLiteral("mèo"), T::diSpace, 0);
        m->AddItem({100, 10, 150, 60}, QStringLiteral("chó"), T::diSpace, 0);
        // AddButton gets raw pointers, so the pictures are kept in Dibs for the length of the
        // test. The indices 0 and 1 are fixed: a second call of Matcher would add two more
        // pictures but still use the first two.
        for (int i = 0; i < 2; ++i) Dibs.push_back(DibOf(StripImage(2, 40, 40)));
        m->AddButton(Dibs[0].get(), 10, 200, QStringLiteral("mèo"));
        m->AddButton(Dibs[1].get(), 100, 200, QStringLiteral("chó"));
        return e;
    }
    std::vector<std::unique_ptr<TDibObject>> Dibs;
};

TEST_F(PageObjects, PicMatcherRecordCopyAndPropertyText)
{
    auto* e = Add<TXQObjPicMatcher>(0, 0, 200, 200);
    EXPECT_EQ(e->Style(), 54);
    EXPECT_EQ(e->GetCustomMacroCount(), 3);
    EXPECT_EQ(e->GetCustomMacroName(2), QStringLiteral("OnButtonClicked"));
    EXPECT_EQ(e->GetCustomMacroPrototype(2), QStringLiteral("OnButtonClicked ($Text)"));
    EXPECT_EQ(e->GetCustomMacroName(3), QStringLiteral("OnButtonAttached"));
    EXPECT_EQ(e->GetCustomMacroName(1), QStringLiteral("OnChanged"));
    e->SetButtonColor(0x00102030);
    e->SetButtonOutline(0x00405060);
    e->SetShowText(true);
    e->SetCheckMode(1);
    // Only the tail is compared, because lines from the base classes come first. Colours are
    // written as $ and eight hex digits, so 0x00102030 reads $00102030. HighColor and ConnectColor
    // were not set here and show their initial values.
    EXPECT_TRUE(e->GetPropText().endsWith(QStringLiteral(
        "CheckMode:1\rHighColor:$00F2D6B4\rConnectColor:$00C69600\rAutoShuffle:1\r"
        "ButtonColor:$00102030\rButtonOutline:$00405060\rShowText:1\r")))
        << e->GetPropText().toStdString();

    // The macro goes into slot 3 before the record is taken, so the record has to carry it.
    std::unique_ptr<TMacroList> m = Macro("Log $Text");
    ASSERT_TRUE(e->SetCustomMacro(3, m));
    const QByteArray record = RecordOf(*e);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_NE(back, nullptr);
    // Writing the object again and comparing bytes also covers the stored fields that have no
    // check of their own below.
    EXPECT_EQ(RecordOf(*back), record);
    auto* r = dynamic_cast<TXQObjPicMatcher*>(back.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ButtonColor(), 0x00102030u);
    EXPECT_TRUE(r->ShowText());
    EXPECT_NE(r->GetCustomMacroIndex(3), nullptr);

    // The page is filled only now, after the record was taken, so that the empty model of the copy
    // below means something: settings cross over to a copy, page content does not.
    e->PicMatchModel()->SetPicture(FlatPage(200, 300));
    e->PicMatchModel()->AddButton(nullptr, 0, 0, QStringLiteral("a"));
    auto* c = dynamic_cast<TXQObjPicMatcher*>(Scene.NewFrom(e));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 54);
    EXPECT_EQ(c->ButtonOutline(), 0x00405060u);
    EXPECT_TRUE(c->ShowText());
    EXPECT_EQ(c->CheckMode(), 1);
    EXPECT_EQ(c->PicMatchModel()->ButtonCount(), 0) << "the page is not copied";
}

TEST_F(PageObjects, PicMatcherScriptProperties)
{
    auto* e = Matcher();
    // Write is what the script assigns and Read is what it gets back. They differ where the setter
    // adjusts the value: 304 turns 2 into 1, 305 rounds 7.6 to 8, and 169 turns 4 into 2.
    struct Case {
        uint16_t Id;
        double Write, Read;
    };
    // The order of the two 305 rows matters. The write of 7.6 comes last and leaves 8, which is
    // the colour expected on the button after the loop.
    for (const Case& c : {Case{304, 2, 1}, Case{305, 0x123456, 0x123456}, Case{305, 7.6, 8}, Case{306, 9, 9},
                          Case{286, 2, 2}, Case{242, 5, 5}, Case{283, 6, 6}, Case{287, 0, 0}, Case{211, 0, 0},
                          Case{169, 4, 2}}) {
        e->SetValue(c.Id, c.Write, QString(), nullptr);
        EXPECT_EQ(ReadNumber(e, c.Id), c.Read) << c.Id;
    }
    EXPECT_EQ(e->PicMatchModel()->GetButton(0)->Color, 8u) << "the colour reaches every button";
    e->SetValue(307, 0, QStringLiteral("x"), nullptr);
    EXPECT_EQ(ReadText(e, 307), QString()) << "ClickedText is not writable";

    std::vector<int> ids;
    for (const auto& item : OwnProps(*e)) ids.push_back(item.Id);
    // The order is compared as well as the content, so inserting or moving a property breaks this
    // test. The first 22 ids, up to 287, are the same as in the questioner's list; 305, 306, 304
    // and 307 are what the matcher adds.
    const std::vector<int> expected = {92, 93, 94, 96, 98, 137, 257, 240, 312, 314, 317, 318,
                                       280, 281, 282, 284, 285, 286, 202, 242, 283, 287, 305, 306, 304, 307};
    EXPECT_EQ(ids, expected);
}

TEST_F(PageObjects, PicMatcherDragsAndClicksRunTheMacros)
{
    auto* e = Matcher();
    std::unique_ptr<TMacroList> click = Macro("Log 'click ' + $Text");
    std::unique_ptr<TMacroList> attached = Macro("Log 'attached'");
    ASSERT_TRUE(e->SetCustomMacro(2, click));
    ASSERT_TRUE(e->SetCustomMacro(3, attached));
    // Both macros were assigned after Add had run BeforePlay, so they are analysed here, before
    // the first tap.
    e->AnalyzeMacros();
    // Two separate records are kept: this list collects the C++ handlers, while Take returns what
    // the macros logged since the last call.
    QStringList events;
    e->OnButtonClick = [&](TObject* S, const QString& Text) {
        EXPECT_EQ(S, e);
        events << QStringLiteral("event ") + Text;
    };
    e->OnAttached = [&](TObject*) { events << QStringLiteral("event attached"); };

    // Scene point = object point + (20, 20). A tap on «mèo» clicks it without moving it.
    Press(40, 230);
    // Scene point (40, 230) is object point (20, 210), inside the first button, whose corner is at
    // (10, 200). Press and release at one point make a click and no drag.
    Release(40, 230);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("click mèo")});
    EXPECT_EQ(ReadText(e, 307), QStringLiteral("mèo"));
    // Dragged onto its place: attached, and released on the button, clicked too.
    Press(40, 230);
    // In object coordinates the pointer goes from (20, 210) to (25, 30), which lies within the
    // first place, {10, 10, 60, 60}.
    Scene.MouseMove(45, 50);
    Release(45, 50);
    EXPECT_EQ(e->PicMatchModel()->GetButton(0)->BelongTo(), e->PicMatchModel()->GetItem(0));
    // One release gives two reports, and the order is part of the check: first the click, then the
    // attachment.
    EXPECT_EQ(Take(), (QStringList{QStringLiteral("click mèo"), QStringLiteral("attached")}));
    // The same place again: no attach.
    Press(35, 35);
    // The press at object point (15, 15) has to hit the button in its place. Moving by 3 keeps it
    // over the same place, so only the click is reported.
    Scene.MouseMove(38, 38);
    Release(38, 38);
    EXPECT_EQ(Take(), QStringList{QStringLiteral("click mèo")});
    // The handlers saw the same sequence as the macros over the three gestures: a click, then a
    // click with an attachment, then a click.
    EXPECT_EQ(events, (QStringList{QStringLiteral("event mèo"), QStringLiteral("event mèo"),
                                   QStringLiteral("event attached"), QStringLiteral("event mèo")}));
    EXPECT_EQ(e->ComplexModel()->Origin().y(), 0) << "dragging a button does not pan the page";
}

TEST_F(PageObjects, PicMatcherShowTextBeforeThePageReachesItsButtons)
{
    auto* src = Matcher();
    uint32_t size = 0;
    const QByteArray buf = src->GetDataBuffer(size);
    ASSERT_FALSE(buf.isEmpty());
    auto* e = Add<TXQObjPicMatcher>(0, 0, 300, 300);
    // ShowText is set while the model has no buttons yet. The object must remember it and pass it
    // on to the buttons that the data handle creates later.
    e->SetPropText(QStringLiteral("ShowText"), QStringLiteral("1"));
    const int handle = Scene.ObjectManager()->AddDataFromBuffer(QByteArray(buf));
    e->SetValue(115, handle, QString(), nullptr);
    ASSERT_EQ(e->PicMatchModel()->ButtonCount(), 2);
    EXPECT_TRUE(e->PicMatchModel()->GetButton(1)->ShowText);
    EXPECT_EQ(e->PicMatchModel()->WrongBitmap(), Scene.BitmapWrong);
    // Reading 115 gives a handle to the object's current page data. ShowText was set on this
    // object only, and its bytes still equal those of the source.
    const int again = int(ReadNumber(e, 115));
    ASSERT_NE(again, 0);
    EXPECT_EQ(Scene.ObjectManager()->GetData(again)->Bytes(), buf);
}

// ---------------------------------------------------------------------------------------------
// The questioner

class QuestionerObject : public PageObjects {
protected:
    // Fills the model the way stored data would: the question list is saved to bytes and loaded
    // from them. The buttons are labelled 1 and 2, matching the one-based question numbers that
    // scripts see, while GetQuestion and GetButton count from 0.
    TXQObjQuestioner* Questions()
    {
        auto* e = Add<TXQObjQuestioner>(20, 20, 300, 300);
        TExerQuestionerModel* m = e->QuestionerModel();
        m->SetPicture(FlatPage(300, 600));
        m->SetQuestionDib(DibOf(StripImage(2, 40, 40)));
        auto list = MakeQuestionList({{QStringLiteral("Con gì kêu meo meo?"), {QStringLiteral("cat")}, 7, 8},
                                      {QStringLiteral("Con gì sủa?"), {QStringLiteral("dog")}, 9, 10}});
        const QByteArray bytes = list->SaveToBuffer();
        // The byte array is local to this function, so the model has to be finished with the
        // pointer when the call returns.
        m->SetQuestionBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        m->AddButton(10, 100, QStringLiteral("1"));
        m->AddButton(100, 100, QStringLiteral("2"));
        return e;
    }
};

TEST_F(QuestionerObject, RecordCopyMacrosAndProperties)
{
    auto* e = Questions();
    EXPECT_EQ(e->Style(), 55);
    EXPECT_EQ(e->QuestionIndex(), 0);
    EXPECT_EQ(e->GetCustomMacroCount(), 2);
    EXPECT_EQ(e->GetCustomMacroName(2), QStringLiteral("OnQuestion"));
    EXPECT_EQ(e->GetCustomMacroPrototype(2),
              QStringLiteral("OnQuestion($Index, $Question, $CurAnswer, $QuesSoundID, $Picture)"));
    EXPECT_TRUE(e->GetPropText().endsWith(
        QStringLiteral("CheckMode:0\rHighColor:$00F2D6B4\rConnectColor:$00C69600\rAutoShuffle:1\r")));
    std::unique_ptr<TMacroList> m = Macro("Log $Index");
    ASSERT_TRUE(e->SetCustomMacro(2, m));
    const QByteArray record = RecordOf(*e);
    std::unique_ptr<TXQObjBase> back = ReadRecord(Scene, record);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(RecordOf(*back), record);
    EXPECT_NE(back->GetCustomMacroIndex(2), nullptr) << "stored under event id 102";

    // As with the matcher, a copy starts with an empty page: neither questions nor buttons come
    // along.
    auto* c = dynamic_cast<TXQObjQuestioner*>(Scene.NewFrom(e));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Style(), 55);
    EXPECT_EQ(c->QuestionerModel()->QuestionCount(), 0);
    EXPECT_EQ(c->QuestionerModel()->ButtonCount(), 0);

    // Answer and Question address QuestionIndex; 0 names none.
    e->SetValue(325, 0, QStringLiteral("cat"), nullptr);
    EXPECT_EQ(ReadText(e, 325), QString());
    EXPECT_EQ(ReadText(e, 326), QString());
    // 1.6 is rounded to 2, which selects the second question. The model knows that one as
    // GetQuestion(1).
    e->SetValue(165, 1.6, QString(), nullptr);
    EXPECT_EQ(ReadNumber(e, 165), 2);
    EXPECT_EQ(ReadText(e, 326), QStringLiteral("Con gì sủa?"));
    e->SetValue(325, 0, QStringLiteral("dog"), nullptr);
    EXPECT_EQ(e->QuestionerModel()->GetQuestion(1)->CurrentAnswer, QStringLiteral("dog"));
    // The question text can be read but not written, so the assignment leaves it as it was.
    e->SetValue(326, 0, QStringLiteral("x"), nullptr);
    EXPECT_EQ(ReadText(e, 326), QStringLiteral("Con gì sủa?"));
    EXPECT_EQ(ReadNumber(e, 169), 0);

    std::vector<int> ids;
    for (const auto& item : OwnProps(*e)) ids.push_back(item.Id);
    const std::vector<int> expected = {92, 93, 94, 96, 98, 137, 257, 240, 312, 314, 317, 318,
                                       280, 281, 282, 284, 285, 286, 202, 242, 283, 287, 165, 325, 326};
    EXPECT_EQ(ids, expected);
}

TEST_F(QuestionerObject, TappedQuestionsRunTheMacroWhileAHandlerIsSet)
{
    auto* e = Questions();
    std::unique_ptr<TMacroList> m =
        Macro("Log STR($Index) + '/' + $Question + '/' + $CurAnswer + '/' + STR($QuesSoundID) + '/' + STR($Picture)");
    ASSERT_TRUE(e->SetCustomMacro(2, m));
    e->AnalyzeMacros();
    // Scene point (130, 130) is object point (110, 110), inside the second button. The macro is
    // ready to run, yet without a click handler the tap neither runs it nor changes QuestionIndex.
    Press(130, 130);
    Release(130, 130);
    EXPECT_TRUE(Take().isEmpty()) << "no handler: the model reports nothing";
    EXPECT_EQ(e->QuestionIndex(), 0);

    std::vector<int> handled;
    e->SetOnQuestionClick([&](TObject* S, TExerQuestionItem* Q) {
        EXPECT_EQ(S, e);
        handled.push_back(Q->ItemIndex);
    });
    // Set before the tap, because the macro logs the answer as $CurAnswer at the moment of the
    // click.
    e->QuestionerModel()->GetQuestion(1)->CurrentAnswer = QStringLiteral("chó");
    Press(130, 130); // button «2» at object (100, 100)
    Release(130, 130);
    EXPECT_EQ(e->QuestionIndex(), 2);
    const QStringList lines = Take();
    ASSERT_EQ(lines.size(), 1);
    // The line is checked in two pieces, which leaves open how STR formats the index and what
    // $Picture prints after the sound id.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("/Con gì sủa?/chó/9"))) << lines[0].toStdString();
    EXPECT_EQ(handled, std::vector<int>{2});

    // The learner's reply through the script properties, then Done through Status.
    e->SetValue(325, 0, QStringLiteral("Dog."), nullptr);
    // QuestionIndex is still 2, so «Dog.» went to the second question and counts as right despite
    // its capital and full stop. The first question expects «cat» and holds «cow», so one of two
    // is right and Done gives 0.5.
    e->QuestionerModel()->GetQuestion(0)->CurrentAnswer = QStringLiteral("cow");
    EXPECT_FLOAT_EQ(e->QuestionerModel()->Done(), 0.5f);
    EXPECT_TRUE(e->QuestionerModel()->GetButton(0)->Wrong);
    EXPECT_EQ(e->QuestionerModel()->WrongBitmap(), Scene.BitmapWrong);
}

TEST_F(QuestionerObject, DataHandlesCarryThePage)
{
    auto* e = Questions();
    const int h = int(ReadNumber(e, 115));
    ASSERT_NE(h, 0);
    auto* other = Add<TXQObjQuestioner>(0, 0, 300, 300);
    other->SetValue(115, h, QString(), nullptr);
    EXPECT_EQ(other->QuestionerModel()->QuestionCount(), 2);
    EXPECT_EQ(other->QuestionerModel()->ButtonCount(), 2);
    // The two failures end differently. A handle nobody knows keeps the loaded page, while a known
    // handle with unusable bytes, tried next, clears it.
    other->SetValue(115, 9999, QString(), nullptr);
    EXPECT_EQ(other->QuestionerModel()->ButtonCount(), 2) << "an unknown handle is ignored";
    // The length 7 is given explicitly because the literal contains a zero byte; without it the
    // array would end after five characters.
    const int junk = Scene.ObjectManager()->AddDataFromBuffer(QByteArray("ZQKQE\0\1", 7));
    other->SetValue(115, junk, QString(), nullptr);
    EXPECT_EQ(other->QuestionerModel()->ButtonCount(), 0) << "a refused buffer leaves the set empty";
    auto* bare = Add<TXQObjQuestioner>(0, 0, 100, 100);
    EXPECT_EQ(ReadNumber(bare, 115), 0) << "no picture: no handle";
}

} // namespace
} // namespace pimoli::test
