// The question-set page: buttons naming questions, taps reported to the host, Done scoring and
// wrong marks, Answer and ReDo, the page buffer (round trip, older forms, refused and truncated
// buffers) and the question buffer.
#include "ButtonPageFixture.h"
#include "ExModelsTestUtil.h"
#include "QuestionFixture.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include "exercises/models/ExerQuestions.h"

#include <cstring>
#include <gtest/gtest.h>

namespace pimoli::test {
namespace {

using T = TExerComplexItemType;

// Three questions; buttons «1», «2», «x» and «9» of 40 x 40 (a two-frame question picture).
class Questioner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scale 1 keeps content units and pixels equal, so the button sizes and tap points below
        // can be compared without conversion.
        M.DibCanvas()->SetScaleFactor(1);
        M.SetPicture(FlatPage(300, 800));
        M.SetQuestionDib(DibOf(StripImage(2, 40, 40)));
        auto list = MakeQuestionList({{QStringLiteral("Con gì kêu meo meo?"), {QStringLiteral("cat"), QStringLiteral("a cat")}, 7, 8},
                                      {QStringLiteral("Con gì sủa?"), {QStringLiteral("dog")}, 9, 10},
                                      {QString(), {}, 0, 0}});
        // The list goes through its stored form, because the model takes its questions as bytes
        // and builds a set of its own from them.
        const QByteArray bytes = list->SaveToBuffer();
        ASSERT_TRUE(M.SetQuestionBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
        int x = 10;
        // Buttons start at x = 10, 70, 130 and 190 and are 40 wide, which leaves gaps of 20. A tap
        // at x = 75 therefore lands on «2» and one at x = 135 on «x».
        for (const char* t : {"1", "2", "x", "9"}) {
            M.AddButton(x, 100, QString::fromUtf8(t));
            x += 60;
        }
        // ItemIndex counts from 1, so Asked holds the numbers shown on the buttons and not list
        // positions.
        M.OnClick = [this](TObject* S, TExerQuestionItem* Q) {
            EXPECT_EQ(S, &M);
            Asked.push_back(Q->ItemIndex);
        };
    }
    // A click needs the press and the release on the same button, so both go to one point.
    void Tap(float X, float Y)
    {
        M.MouseDown({}, X, Y);
        M.MouseUp({}, X, Y);
    }
    TExerQuestionerModel M{QRectF(0, 0, 300, 400)};
    std::vector<int> Asked;
};

TEST_F(Questioner, ButtonsNameQuestionsByNumber)
{
    ASSERT_EQ(M.QuestionCount(), 3);
    EXPECT_EQ(M.GetQuestion(1)->ItemIndex, 2);
    // The caption is the link: «1» gives index 0. The position of the button on the page plays no
    // part.
    EXPECT_EQ(M.QuestionOf(M.GetButton(0)), M.GetQuestion(0));
    EXPECT_EQ(M.QuestionOf(M.GetButton(2)), nullptr);
    EXPECT_EQ(M.QuestionOf(M.GetButton(3)), nullptr) << "9 is past the count";
    EXPECT_EQ(M.GetButton(0)->Width(), 40);
    EXPECT_FALSE(M.GetButton(0)->OwnPicture());
    EXPECT_EQ(M.FindButtonAt(75, 110), M.GetButton(1));
    EXPECT_EQ(M.MouseMove({}, 75, 110), 4);
    EXPECT_EQ(M.QuesDibFrameCount(), 1);
    // The strip is 2 x 40 = 80 pixels wide. Applying a count of 1 would make the button 80 wide,
    // so a width of 40 shows that setting the same value does nothing.
    M.SetQuesDibFrameCount(1);
    EXPECT_EQ(M.GetButton(0)->Width(), 40) << "an unchanged count changes no button";
    // A real change cuts the same 80-pixel strip anew: 80 / 4 = 20.
    M.SetQuesDibFrameCount(4);
    EXPECT_EQ(M.GetButton(0)->Width(), 20);
}

TEST_F(Questioner, TapsReportTheQuestionTheButtonNames)
{
    Tap(75, 110);  // «2»
    Tap(135, 110); // «x»: no question
    Tap(15, 110);  // «1»
    EXPECT_EQ(Asked, (std::vector<int>{2, 1}));
    M.MouseDown({}, 15, 110);
    M.MouseUp({}, 15, 160); // released off the button
    EXPECT_EQ(Asked.size(), 2u);
    // Without a handler the tap must pass quietly, and Asked keeps its two entries.
    M.OnClick = nullptr;
    Tap(15, 110);
    EXPECT_EQ(Asked.size(), 2u);
}

TEST_F(Questioner, ZeroNamesNoQuestion)
{
    // Captions count from 1, so «0» would lead to index -1. It must be treated as naming nothing,
    // just like a number past the end.
    M.AddButton(10, 200, QStringLiteral("0"));
    Tap(15, 210);
    EXPECT_TRUE(Asked.empty());
}

TEST_F(Questioner, DoneScoresTheAskedQuestions)
{
    M.GetQuestion(0)->CurrentAnswer = QStringLiteral("A cat.");
    M.GetQuestion(1)->CurrentAnswer = QStringLiteral("cow");
    // Two of the four buttons name a question. "A cat." passes the loose comparison with "a cat"
    // and "cow" fails, so the score is 1 / 2. The third question has no button and does not count.
    EXPECT_FLOAT_EQ(M.Done(), 0.5f);
    EXPECT_EQ(M.Status(), TExerciseState::esDone);
    EXPECT_FALSE(M.GetButton(0)->Wrong);
    EXPECT_TRUE(M.GetButton(1)->Wrong);
    EXPECT_FALSE(M.GetButton(2)->Wrong) << "a button naming no question is not asked";

    // ReDo takes back both results of Done, the wrong marks and the state, and also empties what
    // the learner typed.
    M.ReDo();
    EXPECT_EQ(M.Status(), TExerciseState::esDoing);
    EXPECT_FALSE(M.GetButton(1)->Wrong);
    EXPECT_TRUE(M.GetQuestion(0)->CurrentAnswer.isEmpty());

    // Answer fills in the first stored answer of each question that has one, so the Done that
    // follows scores 2 / 2.
    M.Answer();
    EXPECT_EQ(M.Status(), TExerciseState::esAnswered);
    EXPECT_EQ(M.GetQuestion(0)->CurrentAnswer, QStringLiteral("cat"));
    EXPECT_TRUE(M.GetQuestion(2)->CurrentAnswer.isEmpty()) << "no answers: stays empty";
    EXPECT_FLOAT_EQ(M.Done(), 1.0f);
}

TEST(QuestionerEmpty, DoneWithoutQuestionsNamed)
{
    TExerQuestionerModel m(QRectF(0, 0, 100, 100));
    EXPECT_FLOAT_EQ(m.Done(), 0.0f);
    // The state depends on there being buttons, not questions. One button that names nothing is
    // enough to reach esDone, and the score is then 0 with no asked question to divide by.
    EXPECT_EQ(m.Status(), TExerciseState::esDoing) << "no buttons: the state stays";
    m.AddButton(0, 0, QStringLiteral("5"));
    EXPECT_FLOAT_EQ(m.Done(), 0.0f);
    EXPECT_EQ(m.Status(), TExerciseState::esDone);
}

TEST_F(Questioner, PageBufferRoundTrips)
{
    M.AddItem({0, 0, 50, 20}, QStringLiteral("đây"), T::diTrack, 0);
    // A value other than the default white, so a colour lost on the way would show.
    M.SetButtonTextColor(0x00123456);
    uint32_t size = 0;
    const QByteArray a = M.GetDataBuffer(100, &size);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(size, uint32_t(a.size()));
    // The signature fills six bytes, padded with a zero. The size fields used in the next test
    // start right after it.
    EXPECT_EQ(a.left(6), QByteArray("ZQKQE\0", 6));

    TExerQuestionerModel back(QRectF(0, 0, 300, 400));
    back.DibCanvas()->SetScaleFactor(1);
    ASSERT_TRUE(LoadPage(back, a));
    EXPECT_FALSE(back.OldVersion());
    EXPECT_EQ(back.ButtonTextColor(), 0x00123456u);
    EXPECT_EQ(back.ItemCount(), 1);
    ASSERT_EQ(back.ButtonCount(), 4);
    EXPECT_EQ(back.GetButton(1)->DibObj(), back.QuestionDib());
    EXPECT_EQ(back.GetButton(1)->Width(), 40);
    ASSERT_EQ(back.QuestionCount(), 3);
    EXPECT_EQ(back.GetQuestion(0)->Answers, (QStringList{QStringLiteral("cat"), QStringLiteral("a cat")}));
    EXPECT_EQ(back.GetQuestion(1)->QuesSound, 9u);
    // Writing the loaded page again must give the same bytes, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(back.GetDataBuffer(100, nullptr), a);

    uint32_t qsize = 0;
    const QByteArray q = back.GetQuestionBuffer(qsize);
    EXPECT_EQ(qsize, uint32_t(q.size()));
    EXPECT_EQ(q.left(4), QByteArray("ZQQ\0", 4));
}

TEST_F(Questioner, OlderPagesReadTheOldButtonForm)
{
    // A version 2 page: no colour field, buttons without their colours, two frames each.
    const QByteArray v3 = M.GetDataBuffer(100, nullptr);
    // The byte counts of the two pictures stand at offsets 6 and 10, right after the signature.
    uint32_t pageSize, quesSize;
    std::memcpy(&pageSize, v3.constData() + 6, 4);
    std::memcpy(&quesSize, v3.constData() + 10, 4);
    for (const char* sig : {"LCKQE", "zqe"}) {
        // Signatures are padded with zeros to six bytes. The 16 bytes that follow are kept, and
        // the colour at 22 to 25 is left out, so the pictures start at 26 in the new form and at
        // 22 in the old.
        QByteArray old = QByteArray(sig) + QByteArray(6 - int(strlen(sig)), 0) + v3.mid(6, 16);
        int at = 26;
        old.append(v3.mid(at, int(pageSize + quesSize)));
        at += int(pageSize + quesSize);
        // A button is 16 fixed bytes beginning with its text size, then the text, then 12 bytes
        // which the old form lacks. The copy takes 16 + ts and the position moves 12 further.
        for (int i = 0; i < 4; ++i) {
            uint16_t ts;
            std::memcpy(&ts, v3.constData() + at, 2);
            old.append(v3.mid(at, 16 + ts));
            at += 16 + ts + 12;
        }
        old.append(v3.mid(at));
        TExerQuestionerModel back(QRectF(0, 0, 300, 400));
        ASSERT_TRUE(LoadPage(back, old)) << sig;
        EXPECT_TRUE(back.OldVersion());
        EXPECT_EQ(back.ButtonTextColor(), 0x00FFFFFFu) << "the default stays";
        EXPECT_EQ(back.QuesDibFrameCount(), 2);
        EXPECT_EQ(back.GetButton(0)->Frames(), 2);
        EXPECT_EQ(back.QuestionCount(), 3);
    }
}

TEST_F(Questioner, RefusedAndTruncatedPagesLeaveItEmpty)
{
    const QByteArray good = M.GetDataBuffer(100, nullptr);
    TExerQuestionerModel m(QRectF(0, 0, 300, 400));
    // The model is filled first, so that the refused load below has something to clear.
    ASSERT_TRUE(LoadPage(m, good));
    QByteArray wrong = good;
    wrong[1] = 'X';
    EXPECT_FALSE(LoadPage(m, wrong));
    EXPECT_EQ(m.ButtonCount(), 0) << "an unknown signature still clears the set";
    EXPECT_EQ(m.QuestionCount(), 0);
    EXPECT_FALSE(m.SetDataBuffer(nullptr, 0));
    // The step is a 97th of the size, or 1 for a small buffer. That gives roughly a hundred cuts
    // through the header, pictures, buttons and questions without trying each length.
    for (int n = 0; n < good.size(); n += std::max<int>(1, good.size() / 97)) {
        EXPECT_FALSE(LoadPage(m, good.left(n))) << n;
        EXPECT_EQ(m.ButtonCount(), 0) << n;
        EXPECT_EQ(m.QuestionCount(), 0) << n;
        EXPECT_EQ(m.QuestionDib(), nullptr) << n;
    }
    // After all the refusals the same model must still take a good page.
    EXPECT_TRUE(LoadPage(m, good));
}

TEST(QuestionerWrite, NeedsBothPictures)
{
    TExerQuestionerModel m(QRectF(0, 0, 100, 100));
    m.SetPicture(FlatPage(100, 100));
    EXPECT_TRUE(m.GetDataBuffer(100, nullptr).isEmpty());
    m.SetQuestionDib(DibOf(StripImage(1, 10, 10)));
    EXPECT_FALSE(m.GetDataBuffer(100, nullptr).isEmpty());
    // Taking the page picture away again shows that the question picture alone is not enough
    // either.
    m.SetPicture(nullptr);
    EXPECT_TRUE(m.GetDataBuffer(100, nullptr).isEmpty());
}

} // namespace
} // namespace pimoli::test
