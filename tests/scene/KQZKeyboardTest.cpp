// The on-screen keyboard: every Vietnamese letter typed through the accent rows into a focused
// scene object, key presses always followed by their releases, the pages and pads, a platform
// line edit edited in place, sizes and placement, sliding in and out and the window's events.
#include "SceneTestKinds.h"

#include "scene/KQZKeyboard.h"
#include "scene/Player.h"
#include "scene/Viewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pimoli;
using namespace scenetest;

namespace {

// The tests click keys of the one shared on-screen keyboard and check what reaches the holder of
// the focus: a TTyped object in a playing viewer, or a QLineEdit in a plain window. The base
// fixture frees the keyboard before and after each test, so no page, Shift state or size carries
// over. The derived fixtures first activate a window, then give it the focus, and only then bring
// the keyboard up, since it shows nothing without an active window. Slides are ended by EndSlide()
// instead of being waited for. Where the platform grants no activation or focus, tests are
// skipped.
constexpr uint8_t TypedStyle = 226;

// A text-taking object: characters append, character 8 removes the last one, other keys are
// recorded.
class TTyped : public TXQObjBase {
public:
    TTyped()
    {
        FStyle = TypedStyle;
        // With this set, giving the object the focus is enough to bring the keyboard up;
        // KeyboardInViewer relies on that and never asks for it itself.
        FKeysNeeded = true;
    }
    void KeyPress(QChar Key) override
    {
        // An accent replaces a letter by a character 8 followed by the new letter, so removing one
        // character here is what makes "a" then "á" end as "á". On an empty Text chop does
        // nothing. Character 13 is counted and leaves Text alone.
        if (Key.unicode() == 8)
            Text.chop(1);
        else if (Key.unicode() != 13)
            Text += Key;
        else
            Entered++;
    }
    void KeyDown(uint16_t Key, Qt::KeyboardModifiers) override { Keys.push_back(Key); }
    QString Text;
    int Entered = 0;
    std::vector<int> Keys;
};

// The key events reaching a widget, as "p" or "r", the Qt key in hex and the text.
class TKeyLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
            const auto* k = static_cast<QKeyEvent*>(Event);
            Lines << QStringLiteral("%1%2:%3")
                         .arg(Event->type() == QEvent::KeyPress ? QStringLiteral("p") : QStringLiteral("r"))
                         .arg(k->key(), 0, 16)
                         .arg(k->text());
        }
        // Returning false lets the event go on to the widget. Returning true would swallow it, and
        // the focused object would receive nothing.
        return false;
    }
    QStringList Lines;
};

// A window that hears the keyboard's events.
class TForm : public QWidget, public IVirtualKeyboardForm {
public:
    void VirtualKeyboardShown(TObject*, bool Visible, const QRect& Bounds) override
    {
        // The height is enough to tell the layouts apart: in a window 400 high the letters give
        // 252 and the number pad 152. A bool goes through arg() as 1 or 0.
        Events << QStringLiteral("shown %1 %2").arg(Visible).arg(Bounds.height());
    }
    void VirtualKeyboardHidden(TObject*, bool Visible, const QRect& Bounds) override
    {
        Events << QStringLiteral("hidden %1 %2").arg(Visible).arg(Bounds.height());
    }
    QStringList Events;
};

bool Activate(QWidget& W)
{
    W.show();
    W.activateWindow();
    // Activation arrives as an event, so it is processed before asking for the active window.
    // False means that the platform did not activate it, and callers then skip.
    QCoreApplication::processEvents();
    return QApplication::activeWindow() == &W;
}

// Looks at direct children of Page only and gives the first match, or null. Letter captions follow
// Shift, so "Q" is found only while capitals show.
TKQZKey* FindKey(const QWidget* Page, const QString& Caption)
{
    for (QObject* child : Page->children())
        if (auto* k = dynamic_cast<TKQZKey*>(child); k && k->text() == Caption) return k;
    return nullptr;
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestKinds();
        ASSERT_TRUE(Dir.isValid());
        FreeOnScreenKeyboard();
    }
    void TearDown() override { FreeOnScreenKeyboard(); }

    // Asked for at each use and not kept, because tests free the keyboard and show a new one
    // halfway through.
    static TKQZKeyboardControl* Kbd() { return OnScreenKeyboard(); }

    // Ends the slide at once.
    static void EndSlide()
    {
        QVariantAnimation* a = Kbd()->FloatAnimation1();
        // Moving the time to the end finishes the animation within this call, so its end position
        // and what follows a finished slide can be checked at once. An animation that is not
        // running is left alone.
        if (a->state() == QAbstractAnimation::Running) a->setCurrentTime(a->duration());
    }

    // Clicks the key with Caption on the page that shows, or in the accent row.
    static void Tap(const QString& Caption)
    {
        // The page is searched first; the accent row counts only when the page has no such key,
        // and its hidden keys are passed over. A failed ASSERT leaves Tap alone, not the calling
        // test, which then goes on to its own checks.
        TKQZKey* key = FindKey(Kbd()->CurrentPage(), Caption);
        if (!key)
            for (TKQZKey* k : Kbd()->ExtButtons())
                if (!k->isHidden() && k->text() == Caption) key = k;
        ASSERT_TRUE(key) << "no key " << Caption.toStdString();
        key->click();
    }

    QTemporaryDir Dir;
};

// A playing viewer as the active window, holding the keyboard focus, with a focused typing
// object; the keyboard shows the normal page.
class KeyboardInViewer : public Keyboard {
protected:
    void SetUp() override
    {
        Keyboard::SetUp();
        TXQScene s;
        s.SetDibAttr(64, 40);
        s.SetViewSize(64, 40);
        s.macroDownKeys[4] = ParseMacroText(QStringLiteral("Log 'x'"));
        const QString path = Dir.filePath(QStringLiteral("typing.gmf"));
        ASSERT_TRUE(s.SaveToFile(path));
        ASSERT_TRUE(V.LoadFromFile(path));
        V.Play();
        V.resize(640, 400);
        // A skip in SetUp also keeps the test body from running, so the bodies can take focus and
        // keyboard for granted.
        if (!Activate(V)) GTEST_SKIP() << "the platform activates no window";
        V.setFocus();
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != &V) GTEST_SKIP() << "the platform gives no keyboard focus";
        // The object is added to the running player's scene, not to the saved one. It gets the
        // scene focus after the viewer has the keyboard focus, so that the keyboard finds an
        // active window to slide into.
        Typed = Add<TTyped>(*V.Player()->MainScene(), "field", 0, 0, 20, 10);
        V.Player()->MainScene()->SetFocus(Typed);
        ASSERT_TRUE(Kbd()) << "focusing a text-taking object brings the keyboard";
        EndSlide();
        ASSERT_TRUE(Kbd()->IsVisible());
        ASSERT_EQ(Kbd()->CurrentPage(), Kbd()->ltAlphabet());
        // Installed last, so the log starts with the keys of the test itself.
        V.installEventFilter(&Log);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp; removing a filter that was never installed
        // does nothing.
        V.removeEventFilter(&Log);
        Keyboard::TearDown();
    }

    TXQScene* Main() { return V.Player()->MainScene(); }

    TXQViewer V;
    TTyped* Typed = nullptr;
    TKeyLog Log;
};

// Every Vietnamese vowel with each tone, in both cases, built from its letter and marks so that
// the expectation does not come from the keyboard's own tables.
QStringList VietnameseLetters()
{
    const QString vowels = QStringLiteral("aăâeêioôơuưy");
    const char16_t tones[] = {0, 0x300, 0x301, 0x309, 0x303, 0x323};
    QStringList out;
    for (QChar v : vowels)
        for (char16_t t : tones) {
            // The letter and the combining mark are joined into one character by form C: "ơ" with
            // U+0323 becomes "ợ". Tone 0 leaves the vowel as it is.
            QString s(v);
            if (t) s += QChar(t);
            s = s.normalized(QString::NormalizationForm_C);
            out << s << s.toUpper();
        }
    // "đ" has no decomposition into a letter and a mark, so it cannot come out of the loop.
    out << QStringLiteral("đ") << QStringLiteral("Đ");
    return out;
}

// The taps that type Letter: Shift for a capital, the plain letter, then the letter with its
// vowel mark (breve, circumflex, horn) when it has one and a tone too, then the letter itself.
QStringList TapsFor(const QString& Letter)
{
    if (Letter == u"đ") return {QStringLiteral("d"), Letter};
    if (Letter == u"Đ") return {QStringLiteral("{Shift}"), QStringLiteral("D"), Letter};
    const QString nfd = Letter.normalized(QString::NormalizationForm_D);
    const QString base = nfd.left(1);
    QString quality, tone;
    // Marks are sorted by kind, not by position, because form D orders them by its own rules: "ấ"
    // gives circumflex then acute, but "ậ" gives the dot below before the circumflex.
    for (QChar m : nfd.mid(1)) {
        if (m.unicode() == 0x306 || m.unicode() == 0x302 || m.unicode() == 0x31B)
            quality += m;
        else
            tone += m;
    }
    QStringList taps;
    if (base != base.toLower()) taps << QStringLiteral("{Shift}");
    taps << base;
    // The step in between is needed because the row of the plain letter offers no letter with both
    // marks. "ấ" is typed as a, â, ấ, while "á" and "â" need two taps.
    if (!quality.isEmpty() && !tone.isEmpty()) taps << (base + quality).normalized(QString::NormalizationForm_C);
    if (nfd.size() > 1) taps << Letter;
    return taps;
}

} // namespace

TEST_F(KeyboardInViewer, EveryVietnameseLetterWithEveryToneArrivesInTheFocusedObject)
{
    const QStringList letters = VietnameseLetters();
    // 12 vowels with 6 tones in 2 cases are 144, and both forms of "đ" make 146. The check keeps a
    // short or empty list from passing unnoticed.
    ASSERT_EQ(letters.size(), 12 * 6 * 2 + 2);
    for (const QString& letter : letters) {
        Typed->Text.clear();
        for (const QString& tap : TapsFor(letter)) {
            if (tap == u"{Shift}")
                Kbd()->keyShift()->click();
            else
                Tap(tap);
        }
        EXPECT_EQ(Typed->Text, letter) << "typing " << letter.toStdString();
        // For "Ấ" the taps are Shift, A, Â, Ấ. Shift ends with the letter A, yet the accent row
        // goes on offering capitals.
        EXPECT_FALSE(Kbd()->ShiftDown()) << "Shift lasts one letter";
    }
}

TEST_F(KeyboardInViewer, EveryKeyPressIsFollowedByItsRelease)
{
    struct Case {
        const char* Taps;      // space-separated captions; "_" the space key, "Enter", "Back"
        const char* Events;    // what reaches the viewer
        const char* Text;      // what the object holds afterwards
    };
    // Keys are logged as Qt values in hex: 1000003 is Backspace, 1000004 Return and 1ffffff the
    // unknown key, used for "á". The accent sends a full Backspace pair before its own pair. That
    // Backspace carries no text, unlike the one from the Back key, which carries \b.
    const Case cases[] = {
        {"q", "p51:q,r51:q", "q"},
        {"a á", "p41:a,r41:a,p1000003:,r1000003:,p1ffffff:á,r1ffffff:á", "á"},
        {"_", "p20: ,r20: ", " "},
        {"w Back", "p57:w,r57:w,p1000003:\b,r1000003:\b", ""},
        {"Enter", "p1000004:\r,r1000004:\r", ""},
    };
    for (const Case& c : cases) {
        Typed->Text.clear();
        Log.Lines.clear();
        for (const QString& tap : QString::fromUtf8(c.Taps).split(u' ')) {
            if (tap == u"_")
                FindKey(Kbd()->ltAlphabet(), QStringLiteral("Space"))->click();
            else if (tap == u"Enter")
                Kbd()->Rows(Kbd()->ltAlphabet())[3].back()->click();
            else if (tap == u"Back")
                Kbd()->keyBack()->click();
            else
                Tap(tap);
        }
        EXPECT_EQ(Log.Lines.join(u',').toStdString(), c.Events) << c.Taps;
        EXPECT_EQ(Typed->Text.toStdString(), c.Text) << c.Taps;
        // A press without its release would leave a key marked as held in the scene.
        for (int key = 1; key <= 10; ++key) EXPECT_FALSE(Main()->KeyBuffer(key)) << c.Taps << ": key " << key << " held";
    }
    // Entered is not cleared between cases, so this also shows that no other case sent an Enter.
    EXPECT_EQ(Typed->Entered, 1);
}

TEST_F(KeyboardInViewer, MovingKeysSendTheirCodesAndLetGo)
{
    // These are the codes that the object's KeyDown receives, not Qt key values.
    const std::pair<TKQZKey*, int> keys[] = {
        {Kbd()->keyHome(), 36}, {Kbd()->keyEnd(), 35}, {Kbd()->keyLeft(), 37}, {Kbd()->keyRight(), 39}};
    for (const auto& [key, code] : keys) {
        Typed->Keys.clear();
        key->click();
        // Exactly one code may arrive for a click: the release must not be reported as a second
        // KeyDown.
        ASSERT_EQ(Typed->Keys.size(), 1u);
        EXPECT_EQ(Typed->Keys[0], code);
        EXPECT_FALSE(Main()->KeyBuffer(1));
        EXPECT_FALSE(Main()->KeyBuffer(2));
    }
}

TEST_F(KeyboardInViewer, AccentRowsFollowTheLetterTyped)
{
    struct Case {
        const char* Taps;
        const char* Row; // the accent row afterwards, "" closed
    };
    // A plain vowel offers its vowel marks first and then its tones. Once "â" is typed the row
    // narrows to the five tones on it, and "y", which has no vowel mark, starts with five.
    // Capitals typed with Shift give a row of capitals.
    const Case cases[] = {
        {"a", "ă â á à ả ã ạ"},
        {"a â", "ấ ầ ẩ ẫ ậ"},
        {"a á", "ă â á à ả ã ạ"},           // a tone keeps the row
        {"o ơ ớ", "ớ ờ ở ỡ ợ"},
        {"u", "ư ú ù ủ ũ ụ"},
        {"e k", ""},                          // a consonant closes it
        {"i _", ""},                          // so does the space key
        {"y", "ý ỳ ỷ ỹ ỵ"},
        {"d", "đ"},
        {"{Shift} D", "Đ"},
        {"{Shift} E Ê", "Ế Ề Ể Ễ Ệ"},
        {"a 123", ""},                        // a page key closes it
    };
    for (const Case& c : cases) {
        // Brings back the letter page from whatever page the case before ended on, so that its
        // letters can be found by caption.
        Kbd()->keyShowABCClick();
        for (const QString& tap : QString::fromUtf8(c.Taps).split(u' ')) {
            if (tap == u"{Shift}")
                Kbd()->keyShift()->click();
            else if (tap == u"_")
                FindKey(Kbd()->ltAlphabet(), QStringLiteral("Space"))->click();
            else
                Tap(tap);
        }
        EXPECT_EQ(Kbd()->AccentRow().join(u' ').toStdString(), c.Row) << c.Taps;
        // The first character of Row is zero just when the string is empty, so the moving keys
        // must be hidden exactly while a row is open.
        EXPECT_EQ(Kbd()->ltControls()->isHidden(), *c.Row != 0) << c.Taps << ": the moving keys give way to the row";
    }
    Tap(QStringLiteral("ABC"));
    Tap(QStringLiteral("a"));
    Kbd()->keyHideExtend()->click();
    EXPECT_TRUE(Kbd()->AccentRow().isEmpty());
}

TEST_F(KeyboardInViewer, PagesSwitchAndShiftSurvivesTheOtherPages)
{
    struct Case {
        const char* Key;
        QWidget* (TKQZKeyboardControl::*Page)() const;
    };
    // The order matters: each key is tapped on the page that the row before it opened, starting
    // from the letters.
    const Case cases[] = {
        {"123", &TKQZKeyboardControl::ltNumerics}, {"#+-", &TKQZKeyboardControl::ltSymbols},
        {"123", &TKQZKeyboardControl::ltNumerics}, {"ABC", &TKQZKeyboardControl::ltAlphabet},
        {"#+-", &TKQZKeyboardControl::ltSymbols},  {"ABC", &TKQZKeyboardControl::ltAlphabet},
    };
    for (const Case& c : cases) {
        Tap(QString::fromUtf8(c.Key));
        EXPECT_EQ(Kbd()->CurrentPage(), (Kbd()->*c.Page)()) << c.Key;
        EXPECT_FALSE(Kbd()->layoutTop()->isHidden());
    }
    // What each page types.
    Typed->Text.clear();
    // Shift is set here and not used until "Q" much further down. The eight characters typed on
    // the other two pages in between must not consume it, while "Q" does, so the next key is "q".
    Kbd()->keyShift()->click();
    EXPECT_EQ(FindKey(Kbd()->ltAlphabet(), QStringLiteral("Q")) != nullptr, true) << "Shift shows capitals";
    Tap(QStringLiteral("123"));
    for (const char* k : {"7", "@", "°", "\""}) Tap(QString::fromUtf8(k));
    Tap(QStringLiteral("#+-"));
    for (const char* k : {"€", "…", "÷", "|"}) Tap(QString::fromUtf8(k));
    EXPECT_TRUE(Kbd()->ShiftDown()) << "typing on the other pages keeps Shift";
    Tap(QStringLiteral("ABC"));
    Tap(QStringLiteral("Q"));
    Tap(QStringLiteral("q"));
    EXPECT_EQ(Typed->Text, QStringLiteral("7@°\"€…÷|Qq"));
    // E-mail mode turns the quote key into "@".
    Kbd()->SetABCType(true);
    // The key is found by its caption, so the tap itself fails if the key did not change. The same
    // holds for the quote after e-mail mode is switched off.
    Tap(QStringLiteral("@"));
    Kbd()->SetABCType(false);
    Tap(QStringLiteral("'"));
    EXPECT_EQ(Typed->Text.right(2), QStringLiteral("@'"));
}

TEST_F(KeyboardInViewer, NumberAndPhonePadsTypeIntoTheObject)
{
    auto* numbers = dynamic_cast<TTyped*>(Typed);
    ASSERT_TRUE(numbers);
    // Kind 1 is the letters, 2 the number pad and 3 the phone pad. A change of kind slides in from
    // below, so the slide has to end before the position is checked.
    ShowOnScreenKeyboard(2, true);
    EndSlide();
    EXPECT_EQ(Kbd()->CurrentType(), TKQZKeyboardControl::ktNumbers);
    EXPECT_EQ(Kbd()->CurrentPage(), Kbd()->ltSmallNums());
    EXPECT_TRUE(Kbd()->layoutTop()->isHidden());
    EXPECT_EQ(Kbd()->height(), 152);
    EXPECT_EQ(Kbd()->y(), 400 - 152);
    Typed->Text.clear();
    // The Back key removes the ":" just typed, which is why the text has none: "12,5():" becomes
    // "12,5()" before "=" is added.
    for (const char* k : {"1", "2", ",", "5", "(", ")", ":", "⌫", "="}) Tap(QString::fromUtf8(k));
    EXPECT_EQ(Typed->Text, QStringLiteral("12,5()="));

    ShowOnScreenKeyboard(3, true);
    EndSlide();
    EXPECT_EQ(Kbd()->CurrentType(), TKQZKeyboardControl::ktPhone);
    EXPECT_EQ(Kbd()->CurrentPage(), Kbd()->ltPhone());
    EXPECT_EQ(Kbd()->height(), 196);
    EXPECT_EQ(Kbd()->ltPhone()->geometry(), QRect(160, 0, 321, 196)); // centred: 159.5 rounds up
    Typed->Text.clear();
    for (const char* k : {"0", "9", "*", "#", "8", "⌫", "7"}) Tap(QString::fromUtf8(k));
    FindKey(Kbd()->ltPhone(), QStringLiteral("Space"))->click();
    EXPECT_EQ(Typed->Text, QStringLiteral("09*#7 "));
    EXPECT_FALSE(Main()->KeyBuffer(5));
}

TEST_F(KeyboardInViewer, FocusLeavingTheObjectSlidesTheKeyboardOut)
{
    Main()->SetFocus(nullptr);
    EXPECT_TRUE(Kbd()->HidingAnimation());
    // It counts as not visible as soon as it starts to slide out, although it is still on screen.
    EXPECT_FALSE(OnScreenKeyboardVisible());
    EndSlide();
    EXPECT_TRUE(Kbd()->isHidden());
    EXPECT_EQ(Kbd()->parentWidget(), nullptr);
    EXPECT_FALSE(Kbd()->Timer1()->isActive());
    // By now the keyboard is hidden and has no parent, so these are the bounds it last had while
    // shown: 252 high at the bottom of the viewer.
    EXPECT_EQ(OnScreenKeyboardBounds(), QRect(V.mapToGlobal(QPoint(0, 400 - 252)), QSize(640, 252)));
}

// ---------------------------------------------------------------------------------------------
// A platform line edit holding the focus is edited in place.

class KeyboardInLineEdit : public Keyboard {
protected:
    void SetUp() override
    {
        Keyboard::SetUp();
        Form.resize(640, 400);
        Edit = new QLineEdit(&Form);
        if (!Activate(Form)) GTEST_SKIP() << "the platform activates no window";
        Edit->setFocus();
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != Edit) GTEST_SKIP() << "the platform gives no keyboard focus";
        // Here the keyboard is asked for explicitly, once the line edit has the focus.
        ShowOnScreenKeyboard(1, true);
        EndSlide();
    }
    TForm Form;
    QLineEdit* Edit = nullptr;
};

TEST_F(KeyboardInLineEdit, AccentsReplaceTheLetterBeforeTheCaret)
{
    struct Step {
        const char* Tap;
        const char* Text;
        int Caret;
    };
    Edit->setText(QStringLiteral("abc"));
    Edit->setCursorPosition(2);
    // The caret starts between b and c. "a" is inserted there and moves it to 3; each accent then
    // swaps the letter before the caret, so "c" and the caret stay put. "ầ" can follow "ấ"
    // directly because a tone keeps the row open.
    const Step steps[] = {{"a", "abac", 3}, {"â", "abâc", 3}, {"ấ", "abấc", 3}, {"ầ", "abầc", 3}};
    for (const Step& s : steps) {
        Tap(QString::fromUtf8(s.Tap));
        EXPECT_EQ(Edit->text(), QString::fromUtf8(s.Text)) << s.Tap;
        EXPECT_EQ(Edit->cursorPosition(), s.Caret) << s.Tap;
    }
    EXPECT_EQ(Kbd()->AccentRow().join(u' '), QStringLiteral("ấ ầ ẩ ẫ ậ"));
}

TEST_F(KeyboardInLineEdit, SelectionsCaretStartAndTheFilter)
{
    // Backspace removes the selection and the character before it.
    Edit->setText(QStringLiteral("hello"));
    // Selects "ll". Removing it leaves "heo" with the caret at 2, and the "e" before it goes as
    // well, giving "ho".
    Edit->setSelection(2, 2);
    Kbd()->keyBack()->click();
    EXPECT_EQ(Edit->text(), QStringLiteral("ho"));
    EXPECT_EQ(Edit->cursorPosition(), 1);
    // At the start an accent has nothing to replace: the letter goes first.
    Edit->setText(QStringLiteral("xy"));
    Edit->setCursorPosition(0);
    Tap(QStringLiteral("e"));
    // Only the caret moves; the accent row of "e" stays open, so "ê" can still be tapped with no
    // letter before it.
    Edit->setCursorPosition(0);
    Tap(QStringLiteral("ê"));
    EXPECT_EQ(Edit->text(), QStringLiteral("êexy"));
    // A filter that takes digits only refuses a letter, but not a digit.
    QRegularExpressionValidator digits(QRegularExpression(QStringLiteral("[0-9]*")));
    Edit->setValidator(&digits);
    Edit->setText(QStringLiteral("12"));
    Edit->setCursorPosition(2);
    Tap(QStringLiteral("q"));
    EXPECT_EQ(Edit->text(), QStringLiteral("12"));
    Tap(QStringLiteral("123"));
    Tap(QStringLiteral("3"));
    EXPECT_EQ(Edit->text(), QStringLiteral("123"));
    // Edit belongs to the fixture and outlives the local validator, so it is taken off before the
    // test ends.
    Edit->setValidator(nullptr);
}

TEST_F(KeyboardInLineEdit, EnterAndMovingKeysArriveAsKeys)
{
    int returns = 0;
    QObject::connect(Edit, &QLineEdit::returnPressed, [&returns] { ++returns; });
    Edit->setText(QStringLiteral("abc"));
    Edit->setCursorPosition(1);
    Kbd()->keyEnd()->click();
    EXPECT_EQ(Edit->cursorPosition(), 3);
    Kbd()->keyLeft()->click();
    EXPECT_EQ(Edit->cursorPosition(), 2);
    Kbd()->keyHome()->click();
    EXPECT_EQ(Edit->cursorPosition(), 0);
    Kbd()->keyRight()->click();
    EXPECT_EQ(Edit->cursorPosition(), 1);
    // Enter has to arrive as a real key for returnPressed to be emitted, and must not put a
    // character into the text.
    Kbd()->Rows(Kbd()->ltAlphabet())[3].back()->click();
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(Edit->text(), QStringLiteral("abc"));
}

// ---------------------------------------------------------------------------------------------
// Sizes, placement and the window's events.

TEST_F(Keyboard, KeySizesFollowTheWindowHeight)
{
    struct Case {
        int ClientHeight, Key, Gap, Normal, Numbers;
    };
    // The step lies between 399 and 400: below it the keys are 40 high with a gap of 2, from it on
    // 44 with a gap of 4. Twice the height changes nothing more.
    const Case cases[] = {{399, 40, 2, 220, 134}, {400, 44, 4, 252, 152}, {800, 44, 4, 252, 152}};
    for (const Case& c : cases) {
        TForm form;
        form.resize(640, c.ClientHeight);
        if (!Activate(form)) GTEST_SKIP() << "the platform activates no window";
        ShowOnScreenKeyboard(1, false);
        EndSlide();
        EXPECT_EQ(Kbd()->ButtonHeight(), c.Key) << c.ClientHeight;
        EXPECT_EQ(Kbd()->VSpace(), c.Gap) << c.ClientHeight;
        EXPECT_EQ(Kbd()->height(), c.Normal) << c.ClientHeight;
        EXPECT_EQ(Kbd()->geometry(), QRect(0, c.ClientHeight - c.Normal, 640, c.Normal));
        ShowOnScreenKeyboard(2, false); // the pad keeps the key size chosen last
        EndSlide();
        EXPECT_EQ(Kbd()->height(), c.Numbers) << c.ClientHeight;
        // Freed within the loop so that the next window, with another height, gets a new keyboard.
        FreeOnScreenKeyboard();
    }
}

TEST_F(Keyboard, KeysAreLaidOutAtTheirPitch)
{
    TForm form;
    form.resize(1280, 720);
    if (!Activate(form)) GTEST_SKIP() << "the platform activates no window";
    ShowOnScreenKeyboard(1, false);
    EndSlide();
    // The pitch fits a tenth of the window width less 8: (1280 - 8) / 10 = 127.2, and (480 - 8) /
    // 10 = 47.2 for the narrow window below.
    const auto rows = Kbd()->Rows(Kbd()->ltAlphabet());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].size(), 10u);
    EXPECT_EQ(rows[1].size(), 9u);
    EXPECT_EQ(rows[2].size(), 10u);
    ASSERT_EQ(rows[3].size(), 7u);
    // Pitch 127.2, gap 4, keys 123.2 wide; Enter from 1087.2 to 1272, where row 1 ends.
    EXPECT_EQ(rows[0][0]->geometry(), QRect(4, 4, 123, 44));
    // QRect::right() is the last pixel inside, so one is added to get the edge: 4 + 9 * 127.2 +
    // 123.2 = 1272.
    EXPECT_EQ(rows[0][9]->geometry().right() + 1, 1272);
    EXPECT_EQ(rows[1][0]->x(), 66); // half a key in: 4 + 61.6
    const QRect enter = rows[3][6]->geometry();
    EXPECT_EQ(enter.left(), 1087);
    EXPECT_EQ(enter.right() + 1, 1272);
    EXPECT_EQ(rows[3][5]->text(), QStringLiteral("?"));
    EXPECT_EQ(rows[3][5]->geometry().right() + 1, 1083); // b before Enter
    const QRect space = rows[3][2]->geometry();
    EXPECT_EQ(space.left(), 4 + 2 * 127); // 258.4
    // Three keys stand between the space key and Enter. From Enter's left edge, three pitches and
    // one gap back: 1087.2 - 381.6 - 4 = 701.6, which rounds to 702.
    EXPECT_EQ(space.right() + 1, qRound(1087.2 - 3 * 127.2 - 4 + 0.0));
    EXPECT_EQ(rows[2][0], Kbd()->keyShift());
    // A narrow window: pitch 47.2, so the gap is 2.
    FreeOnScreenKeyboard();
    TForm narrow;
    narrow.resize(480, 400);
    if (!Activate(narrow)) GTEST_SKIP() << "the platform activates no window";
    ShowOnScreenKeyboard(1, false);
    EndSlide();
    const auto small = Kbd()->Rows(Kbd()->ltAlphabet());
    EXPECT_EQ(small[0][1]->x() - small[0][0]->x(), 47);
    EXPECT_EQ(small[0][0]->width(), 45);
}

TEST_F(Keyboard, ShowingSlidesInAndRaisesTheWindowsEvents)
{
    TForm form;
    form.resize(640, 400);
    if (!Activate(form)) GTEST_SKIP() << "the platform activates no window";
    EXPECT_FALSE(OnScreenKeyboardVisible());
    EXPECT_EQ(OnScreenKeyboardBounds(), QRect());
    ShowOnScreenKeyboard(1, false);
    ASSERT_TRUE(Kbd());
    EXPECT_EQ(Kbd()->parentWidget(), &form);
    // The slide runs from y 400, the bottom edge of the window, up to 148, which leaves room for
    // the height of 252.
    EXPECT_EQ(Kbd()->y(), 400) << "starts below the visible area";
    EXPECT_EQ(Kbd()->FloatAnimation1()->endValue().toInt(), 400 - 252);
    EXPECT_TRUE(Kbd()->Timer1()->isActive());
    EndSlide();
    EXPECT_EQ(Kbd()->y(), 400 - 252);
    EXPECT_TRUE(OnScreenKeyboardVisible());
    EXPECT_EQ(OnScreenKeyboardBounds(), QRect(form.mapToGlobal(QPoint(0, 148)), QSize(640, 252)));
    // The same kind again only raises the event.
    ShowOnScreenKeyboard(1, false);
    EXPECT_NE(Kbd()->FloatAnimation1()->state(), QAbstractAnimation::Running);
    // Another kind starts below again.
    ShowOnScreenKeyboard(2, false);
    EXPECT_EQ(Kbd()->y(), 400);
    EndSlide();
    NotifyOnScreenKeyboardState();
    HideOnScreenKeyboard();
    EXPECT_EQ(Kbd()->FloatAnimation1()->endValue().toInt(), 400);
    EXPECT_FALSE(Kbd()->Timer1()->isActive());
    NotifyOnScreenKeyboardState();
    // Shown again while it slides out: it comes back from below.
    ShowOnScreenKeyboard(1, false);
    EXPECT_FALSE(Kbd()->HidingAnimation());
    EXPECT_EQ(Kbd()->y(), 400);
    EndSlide();
    // One event for each show, hide and notify call, in order. The repeated show of kind 1 raises
    // one without a slide, and a notify repeats the present state, so the second "hidden" comes
    // from the notify after the hide.
    EXPECT_EQ(form.Events.join(u',').toStdString(),
              "shown 1 252,shown 1 252,shown 1 152,shown 1 152,hidden 1 152,hidden 1 152,shown 1 252");
    EXPECT_EQ(Kbd()->CurrentPage(), Kbd()->ltAlphabet());
}

// A window that is shown but no longer active (as one an earlier step left behind) gets no
// keyboard, and a key clicked then goes nowhere.
TEST_F(Keyboard, WithoutAnActiveWindowNothingShows)
{
    TForm form;
    form.resize(640, 400);
    // The result is ignored: a window that never became active serves this test just as well.
    Activate(form);
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ShowOnScreenKeyboard(1, false);
    // The keyboard is created with its pages and keys even though it stays out of sight, so "q"
    // can be found below.
    ASSERT_TRUE(Kbd());
    EXPECT_EQ(Kbd()->CurrentType(), TKQZKeyboardControl::ktNone);
    EXPECT_FALSE(OnScreenKeyboardVisible());
    EXPECT_EQ(OnScreenKeyboardBounds(), QRect());
    EXPECT_TRUE(form.Events.isEmpty());
    TKQZKey* q = FindKey(Kbd()->ltAlphabet(), QStringLiteral("q"));
    ASSERT_TRUE(q);
    // The handler is called directly with the key. With no window to take the letter, it must
    // neither fail nor bring up the keyboard.
    Kbd()->keyQClick(q);
    EXPECT_FALSE(OnScreenKeyboardVisible());
    EXPECT_TRUE(form.Events.isEmpty());
}

TEST_F(Keyboard, ResizedWindowIsFollowedWithoutSliding)
{
    TForm form;
    form.resize(640, 400);
    if (!Activate(form)) GTEST_SKIP() << "the platform activates no window";
    ShowOnScreenKeyboard(1, false);
    EndSlide();
    form.resize(800, 300);
    // The timer's handler is called by hand, so the test does not wait for a timeout. At 300 high
    // the window falls under the limit of 400, so the keys shrink to 40 and the keyboard to 220,
    // placed at y 80.
    Kbd()->Timer1Timer();
    EXPECT_NE(Kbd()->FloatAnimation1()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(Kbd()->geometry(), QRect(0, 300 - 220, 800, 220));
    EXPECT_EQ(Kbd()->Rows(Kbd()->ltAlphabet())[0][0]->height(), 40);
}

TEST_F(Keyboard, ReturnKeyPicturesAndColour)
{
    TForm form;
    form.resize(640, 400);
    if (!Activate(form)) GTEST_SKIP() << "the platform activates no window";
    ShowOnScreenKeyboard(1, false);
    // Reads the caption anew at each call. The pictures are compared with one another, so the test
    // does not depend on which characters draw them.
    const auto enterOf = [] { return Kbd()->Rows(Kbd()->ltAlphabet())[3].back()->text(); };
    Kbd()->SetReturnKeyType(TReturnKeyType::Go);
    const QString go = enterOf();
    Kbd()->SetReturnKeyType(TReturnKeyType::Next);
    EXPECT_EQ(enterOf(), go) << "Go and Next share a picture";
    Kbd()->SetReturnKeyType(TReturnKeyType::Send);
    EXPECT_NE(enterOf(), go);
    // The number page is not showing, but its Enter key must have changed too, since switching
    // pages does not set the type again.
    EXPECT_EQ(Kbd()->Rows(Kbd()->ltNumerics())[3].back()->text(), enterOf()) << "all Enter keys change";
    Kbd()->SetColor(0xFF102030);
    EXPECT_EQ(Kbd()->Color(), 0xFF102030u);
}
