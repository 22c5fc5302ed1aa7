// Typing into a text field the way a person does: hardware keys through the viewer, and a desktop
// input method composing Vietnamese letters with their tones (preedit shown, commit inserted).
#include "exercises/objects/Textfield.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Viewer.h"
#include "kinds/KindList.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace pimoli::test {
namespace {

class TextfieldInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSceneObjectKinds();
        ASSERT_TRUE(Dir.isValid());
        TXQScene s;
        s.SetDibAttr(320, 200);
        s.SetViewSize(320, 200);
        auto* f = new TXQObjTextfield;
        f->SetObjName(QStringLiteral("Ans"));
        f->SetParent(&s);
        s.AddObject(f);
        f->SetPosition(20, 40);
        f->SetSize(200, 30);
        f->SetWrapText(false);
        f->SetInfo(QString::fromUtf8("con mèo"));
        const QString path = Dir.filePath(QStringLiteral("field.gmf"));
        ASSERT_TRUE(s.SaveToFile(path));
        ASSERT_TRUE(View.LoadFromFile(path));
        View.Play();
        ASSERT_TRUE(View.Playing());
        Field = dynamic_cast<TXQObjTextfield*>(View.Player()->MainScene()->GetObjectName(QStringLiteral("Ans")));
        ASSERT_TRUE(Field);
        Field->SetFocus();
        ASSERT_EQ(View.Player()->FocusObject(), Field);
    }

    void Ime(const QString& Preedit, const QString& Commit, int ReplaceFrom = 0, int ReplaceLength = 0)
    {
        QInputMethodEvent e(Preedit, {});
        if (!Commit.isEmpty() || ReplaceLength) e.setCommitString(Commit, ReplaceFrom, ReplaceLength);
        QCoreApplication::sendEvent(&View, &e);
    }
    void Key(int QtKey, const QString& Text)
    {
        QKeyEvent down(QEvent::KeyPress, QtKey, Qt::NoModifier, Text);
        QCoreApplication::sendEvent(&View, &down);
        QKeyEvent up(QEvent::KeyRelease, QtKey, Qt::NoModifier, Text);
        QCoreApplication::sendEvent(&View, &up);
    }

    QTemporaryDir Dir;
    TXQViewer View;
    TXQObjTextfield* Field = nullptr;
};

TEST_F(TextfieldInput, TheViewerTakesInputMethodText)
{
    EXPECT_TRUE(View.testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(View.inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(TextfieldInput, HardwareKeysTypeAndEdit)
{
    for (QChar c : QStringLiteral("con"))
        Key(Qt::Key_A + (c.unicode() - 'a'), QString(c));
    EXPECT_EQ(Field->Text(), QStringLiteral("con"));
    Key(Qt::Key_Left, QString());
    Key(Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(Field->Text(), QStringLiteral("cn"));
    EXPECT_EQ(Field->CharPos(), 1);
}

TEST_F(TextfieldInput, ComposedTonesArriveWhole)
{
    // A Telex-style input method: "meof" shows its letters while composing, then commits "mèo".
    for (const char* pre : {"m", "me", "mè", "mèo"}) {
        Ime(QString::fromUtf8(pre), QString());
        EXPECT_EQ(Field->Preedit(), QString::fromUtf8(pre));
        EXPECT_TRUE(Field->Text().isEmpty());
    }
    Ime(QString(), QString::fromUtf8("mèo"));
    EXPECT_TRUE(Field->Preedit().isEmpty());
    EXPECT_EQ(Field->Text(), QString::fromUtf8("mèo"));
    Ime(QString(), QStringLiteral(" "));
    Ime(QString::fromUtf8("đ"), QString());
    Ime(QString(), QString::fromUtf8("đệ"));
    EXPECT_EQ(Field->Text(), QString::fromUtf8("mèo đệ"));
}

TEST_F(TextfieldInput, ReplacementBeforeTheCaretRetypesTheWord)
{
    // Input methods that edit committed text replace it: "con meo" becomes "con mèo".
    Ime(QString(), QStringLiteral("con meo"));
    Ime(QString(), QString::fromUtf8("mèo"), -3, 3);
    EXPECT_EQ(Field->Text(), QString::fromUtf8("con mèo"));
    double v = 0;
    QString s;
    TObject* o = nullptr;
    Field->GetValue(113, v, s, o);
    EXPECT_EQ(v, 1);
}

TEST_F(TextfieldInput, CursorRectangleFollowsTheCaret)
{
    const QRect before = View.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    Ime(QString(), QStringLiteral("abc"));
    const QRect after = View.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_GT(after.x(), before.x());
    EXPECT_EQ(after.y(), before.y());
    EXPECT_GT(after.height(), 0);
}

// The cursor rectangle of a field that a script moved past the integer range stays a rectangle
// on the caret's side of the view; back in place the field gives its former rectangle again.
TEST_F(TextfieldInput, CursorRectangleOfAFieldMovedFarAway)
{
    constexpr uint16_t pnXPos = 5, pnYPos = 6;
    const QRect home = View.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    for (const double far : {1e30, -1e30, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(far);
        Field->SetValue(pnXPos, far, QString(), nullptr);
        Field->SetValue(pnYPos, far, QString(), nullptr);
        const QRect r = View.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_GT(r.width(), 0);
        EXPECT_EQ(r.x() > 0, far > 0);
        Field->SetValue(pnXPos, 20, QString(), nullptr);
        Field->SetValue(pnYPos, 40, QString(), nullptr);
        EXPECT_EQ(View.inputMethodQuery(Qt::ImCursorRectangle).toRect(), home);
    }
}

} // namespace
} // namespace pimoli::test
