// The in-window message frame: button rows, panel colours and size, close results, painting.
#include "app/QVMessages.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>

using namespace pimoli;

namespace {

using B = TMsgDlgBtn;

// A frame over an 800 x 600 work area.
struct Frame {
    QWidget window;
    // The frame is a child of window, so the window deletes it and no test frees it.
    TQVMessageFrm* frm;
    Frame()
    {
        window.resize(800, 632);
        frm = new TQVMessageFrm(&window);
        // The frame starts 32 pixels down and fills the rest of the 632 pixel window. Tests
        // measure inside the frame, so its middle is at y = 300.
        frm->setGeometry(0, 32, 800, 600);
    }
};

struct Shown {
    QString caption;
    // The button's x within its parent. It is negative when the row is wider than the panel.
    int left;
};

// The visible buttons from left to right.
std::vector<Shown> VisibleButtons(const TQVMessageFrm& frm)
{
    std::vector<Shown> out;
    // isHidden reads the button's own show or hide state. isVisible would be false for all four
    // while the window is not on screen, and most tests never show it.
    for (QToolButton* b : {frm.cmdOK(), frm.cmdCancel(), frm.cmdYes(), frm.cmdNo()})
        if (!b->isHidden())
            out.push_back({b->text(), b->x()});
    // The getters are listed in a fixed order, so sorting by x is what makes the result the order
    // on the screen.
    std::sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) { return a.left < b.left; });
    return out;
}

// Presses and releases the left button at the widget's centre. sendEvent delivers at once, so a
// handler run by the click has finished when Click returns, and tests can check its effects
// without an event loop.
void Click(QWidget& w)
{
    const QPointF pos(w.width() / 2.0, w.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, pos, w.mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w.mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}

// For a premultiplied image pixel() gives the stored, premultiplied value, so it is converted
// before it is compared with plain colours. Opaque pixels come out unchanged.
QRgb Straight(const QImage& img, int x, int y) { return qUnpremultiply(img.pixel(x, y)); }

// The tolerance holds for each channel by itself, alpha included, and leaves room for rounding in
// blending.
bool Near(QRgb a, QRgb b, int tolerance = 4)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

TEST(MessageButtonPlacesTest, ButtonsAreCentredInTheOrderOkCancelYesNo)
{
    struct Case {
        TMsgDlgButtons buttons;
        std::vector<std::pair<TModalResult, float>> places;
    } cases[] = {
        {{B::mbOK}, {{mrOk, 88}}},
        {{B::mbYes, B::mbNo}, {{mrYes, 23.5f}, {mrNo, 152.5f}}},
        {{B::mbNo, B::mbOK}, {{mrOk, 23.5f}, {mrNo, 152.5f}}},
        {{B::mbYes, B::mbCancel, B::mbOK}, {{mrOk, -41}, {mrCancel, 88}, {mrYes, 217}}},
        {{B::mbOK, B::mbCancel, B::mbYes, B::mbNo}, {{mrOk, -105.5f}, {mrCancel, 23.5f}, {mrYes, 152.5f}, {mrNo, 281.5f}}},
        {{}, {}},
        {{B::mbAbort, B::mbHelp}, {}},
        {TMsgDlgButtons::FromMask(4), {{mrOk, 88}}},
    };
    // The row is 305 wide and a button 129, with no gap between buttons. One button starts at (305
    // - 129) / 2 = 88. Two start at (305 - 258) / 2 = 23.5 and 152.5. Four need 516, so the first
    // starts at -105.5 and the row sticks out equally on both sides. Abort and Help have no place
    // here, so a set of only those gives an empty list.
    for (const Case& c : cases) {
        const std::vector<TMessageButtonPlace> got = MessageButtonPlaces(c.buttons, 305, 129);
        // This is an ASSERT because the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.places.size()) << c.buttons.Mask();
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Result, c.places[i].first) << c.buttons.Mask();
            EXPECT_FLOAT_EQ(got[i].Left, c.places[i].second) << c.buttons.Mask();
        }
    }
}

TEST(MessageFrameTest, TheFrameShowsTheChosenButtonsWithTheirCaptions)
{
    const QString ok = QStringLiteral("OK"), cancel = QString::fromUtf8("H\xE1\xBB\xA6Y"),
                  yes = QString::fromUtf8("C\xC3\x93"), no = QString::fromUtf8("KH\xC3\x94NG");
    // The frame puts the places on whole pixels, with halves going up: 23.5 becomes 24, 152.5
    // becomes 153, and -105.5 becomes -105, not -106.
    struct Case {
        TMsgDlgButtons buttons;
        std::vector<Shown> shown;
    } cases[] = {
        {{B::mbOK}, {{ok, 88}}},
        {{B::mbYes, B::mbNo}, {{yes, 24}, {no, 153}}},
        {{B::mbOK, B::mbCancel}, {{ok, 24}, {cancel, 153}}},
        {{B::mbOK, B::mbCancel, B::mbYes, B::mbNo}, {{ok, -105}, {cancel, 24}, {yes, 153}, {no, 282}}},
        {{}, {}},
        {{B::mbAbort}, {}},
    };
    // One frame serves all cases, so each fill must also hide what the one before it showed. The
    // empty set right after the four-button case checks exactly that.
    Frame f;
    for (const Case& c : cases) {
        f.frm->MessageDialog(QStringLiteral("?"), TMsgDlgType::mtConfirmation, c.buttons);
        const std::vector<Shown> got = VisibleButtons(*f.frm);
        ASSERT_EQ(got.size(), c.shown.size()) << c.buttons.Mask();
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].caption, c.shown[i].caption) << c.buttons.Mask();
            EXPECT_EQ(got[i].left, c.shown[i].left) << c.buttons.Mask();
        }
    }
    // The last case left all four buttons hidden, so size, position and font must hold for hidden
    // buttons too.
    for (QToolButton* b : {f.frm->cmdOK(), f.frm->cmdCancel(), f.frm->cmdYes(), f.frm->cmdNo()}) {
        EXPECT_EQ(b->size(), QSize(129, 50));
        EXPECT_EQ(b->y(), 0);
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->font().pixelSize(), 15);
    }
}

TEST(MessageFrameTest, ThePanelColourFollowsTheMessageKind)
{
    // Five kinds share three colours: warning goes with confirmation, and custom with information.
    const std::pair<TMsgDlgType, QRgb> cases[] = {
        {TMsgDlgType::mtWarning, 0xFF458441},     {TMsgDlgType::mtConfirmation, 0xFF458441},
        {TMsgDlgType::mtError, 0xFFA04212},       {TMsgDlgType::mtInformation, 0xFF256D80},
        {TMsgDlgType::mtCustom, 0xFF256D80},
    };
    Frame f;
    for (const auto& [type, color] : cases) {
        // The colour is checked twice, once from the free function and once as the fill the panel
        // really has after a message.
        EXPECT_EQ(MessagePanelColor(type), color);
        f.frm->MessageDialog(QStringLiteral("x"), type, {B::mbOK});
        EXPECT_EQ(f.frm->panMessage()->Fill().color().rgba(), color) << int(type);
    }
    f.frm->ShowMessage(QStringLiteral("x"));
    EXPECT_EQ(f.frm->panMessage()->Fill().color().rgba(), 0xFF256D80u);
    // The two short entry points take the information and the error colour, and the error one
    // offers a lone OK button.
    f.frm->ShowErrorMessage(QStringLiteral("x"));
    EXPECT_EQ(f.frm->panMessage()->Fill().color().rgba(), 0xFFA04212u);
    EXPECT_EQ(VisibleButtons(*f.frm).size(), 1u);
    EXPECT_FALSE(f.frm->cmdOK()->isHidden());
}

TEST(MessageFrameTest, EachButtonHidesTheFrameAndReportsItsResult)
{
    struct Case {
        // A pointer to the getter lets the table name a button before any frame exists. It is
        // applied to each case's own frame at the click.
        QToolButton* (TQVMessageFrm::*button)() const;
        TModalResult result;
    } cases[] = {{&TQVMessageFrm::cmdOK, mrOk},
                 {&TQVMessageFrm::cmdCancel, mrCancel},
                 {&TQVMessageFrm::cmdYes, mrYes},
                 {&TQVMessageFrm::cmdNo, mrNo}};
    for (const Case& c : cases) {
        Frame f;
        std::vector<TModalResult> results;
        // The procedure captures f and results by reference. That works because it runs inside
        // Click, while both are still alive.
        f.frm->MessageDialog(QStringLiteral("Bạn có muốn thoát không?"), TMsgDlgType::mtConfirmation,
                             {B::mbOK, B::mbCancel, B::mbYes, B::mbNo}, [&](TModalResult r) {
                                 EXPECT_TRUE(f.frm->isHidden()) << "hidden before the procedure runs";
                                 results.push_back(r);
                             });
        // The window itself stays unshown. show() still clears the frame's hidden state, which
        // gives the later isHidden check something to detect.
        f.frm->show();
        Click(*(f.frm->*c.button)());
        EXPECT_TRUE(f.frm->isHidden());
        // Comparing the whole list also proves that one click makes exactly one call.
        EXPECT_EQ(results, std::vector<TModalResult>{c.result});
        EXPECT_TRUE(f.frm->HasCloseProc()) << "kept until the next fill";
    }
}

TEST(MessageFrameTest, EntryPointsWithoutAProcedureOnlyHide)
{
    Frame f;
    int calls = 0;
    f.frm->MessageDialog(QStringLiteral("a"), TMsgDlgType::mtWarning, {B::mbOK}, [&](TModalResult) { ++calls; });
    // Filling without a procedure must clear the one set just before. If it stayed, the click
    // below would report to the caller of message "a".
    f.frm->ShowMessage(QStringLiteral("b"));
    EXPECT_FALSE(f.frm->HasCloseProc());
    f.frm->show();
    f.frm->cmdOK()->click();
    EXPECT_TRUE(f.frm->isHidden());
    EXPECT_EQ(calls, 0) << "the dropped procedure is never called";

    // The same check for the MessageDialog form without a procedure, then for ShowErrorMessage.
    f.frm->MessageDialog(QStringLiteral("a"), TMsgDlgType::mtWarning, {B::mbOK}, [&](TModalResult) { ++calls; });
    f.frm->MessageDialog(QStringLiteral("c"), TMsgDlgType::mtWarning, {B::mbOK});
    EXPECT_FALSE(f.frm->HasCloseProc());
    f.frm->ShowErrorMessage(QStringLiteral("d"));
    EXPECT_FALSE(f.frm->HasCloseProc());
    f.frm->show();
    f.frm->cmdOK()->click();
    EXPECT_EQ(calls, 0);
}

TEST(MessageFrameTest, ANewMessageReplacesTheOneShowing)
{
    Frame f;
    std::vector<std::string> calls;
    f.frm->MessageDialog(QStringLiteral("first"), TMsgDlgType::mtError, {B::mbOK},
                         [&](TModalResult) { calls.push_back("first"); });
    // The second fill comes before any click, so text, buttons and procedure are all replaced, and
    // the first procedure is dropped without a result.
    f.frm->MessageDialog(QStringLiteral("second"), TMsgDlgType::mtInformation, {B::mbYes, B::mbNo},
                         [&](TModalResult r) { calls.push_back("second " + std::to_string(r)); });
    EXPECT_EQ(f.frm->lbMessage()->text(), QStringLiteral("second"));
    EXPECT_TRUE(f.frm->cmdOK()->isHidden());
    f.frm->show();
    f.frm->cmdNo()->click();
    // mrNo prints as 7, so this checks both which procedure ran and what it was given.
    EXPECT_EQ(calls, std::vector<std::string>{"second 7"});
}

TEST(MessageFrameTest, AProcedureMayShowTheNextMessage)
{
    Frame f;
    std::vector<TModalResult> results;
    // The procedure fills and shows the same frame again while it is still running, and so
    // replaces itself as the stored procedure. This needs the frame to hide before it calls:
    // hiding afterwards would close message two at once.
    f.frm->MessageDialog(QStringLiteral("one"), TMsgDlgType::mtConfirmation, {B::mbYes, B::mbNo}, [&](TModalResult r) {
        results.push_back(r);
        f.frm->MessageDialog(QStringLiteral("two"), TMsgDlgType::mtWarning, {B::mbOK},
                             [&](TModalResult r2) { results.push_back(100 + r2); });
        f.frm->show();
    });
    f.frm->show();
    f.frm->cmdYes()->click();
    EXPECT_FALSE(f.frm->isHidden());
    EXPECT_EQ(f.frm->lbMessage()->text(), QStringLiteral("two"));
    f.frm->cmdOK()->click();
    EXPECT_EQ(results, (std::vector<TModalResult>{mrYes, 100 + mrOk}));
}

TEST(MessageFrameTest, ThePanelGrowsWithTheMessageAndStaysCentred)
{
    Frame f;
    // The literal is split before "c file" because a hex escape takes in every hex digit that
    // follows, and c is one.
    const QString text = QString::fromUtf8(
        "Kh\xC3\xB4ng m\xE1\xBB\x9F \xC4\x91\xC6\xB0\xE1\xBB\xA3" "c file d\xE1\xBB\xAF li\xE1\xBB\x87u.");
    f.frm->ShowErrorMessage(text);
    EXPECT_EQ(f.frm->lbMessage()->text(), text) << "the text byte for byte";
    const QRect label = f.frm->lbMessage()->geometry();
    EXPECT_EQ(label.left(), 16);
    EXPECT_EQ(label.top(), 8);
    // The label keeps 16 pixels free on each side: 305 - 2 * 16 = 273.
    EXPECT_EQ(label.width(), 273);
    EXPECT_GT(label.height(), 0);
    const QRect shortPanel = f.frm->panMessage()->geometry();
    EXPECT_EQ(shortPanel.width(), 305);
    // Label height depends on the font, so the panel is checked by its sum: 8 above the text, the
    // text, 16 below it and 50 for the button row.
    EXPECT_EQ(shortPanel.height(), 8 + label.height() + 16 + 50);
    // The odd pixel goes to the left: (800 - 305 + 1) / 2 = 248, where the exact half is 247.5.
    EXPECT_EQ(shortPanel.left(), (800 - 305 + 1) / 2);
    EXPECT_NEAR(shortPanel.center().y(), 300, 1);
    EXPECT_EQ(f.frm->ltButtons()->geometry(), QRect(0, shortPanel.height() - 50, 305, 50));
    EXPECT_EQ(f.frm->Line1()->geometry(), QRect(8, 0, 289, 2));

    QString longText;
    // The label's width is fixed, so forty copies of the sentence can only wrap and make it
    // taller.
    for (int i = 0; i < 40; ++i)
        longText += text + QLatin1Char(' ');
    f.frm->ShowErrorMessage(longText);
    const QRect tallPanel = f.frm->panMessage()->geometry();
    EXPECT_GT(tallPanel.height(), shortPanel.height() + 100);
    EXPECT_EQ(tallPanel.height(), 8 + f.frm->lbMessage()->height() + 16 + 50);
    EXPECT_NEAR(tallPanel.center().y(), 300, 1) << "it grows up and down alike";

    // Qt holds back resize events for hidden widgets. Window and frame are shown first so that the
    // resize below lays the panel out at once.
    f.window.show();
    f.frm->show();
    f.frm->resize(1000, 400);
    EXPECT_EQ(f.frm->AdvPanel1()->geometry(), QRect(0, 0, 1000, 400));
    EXPECT_EQ(f.frm->panMessage()->x(), (1000 - 305 + 1) / 2);
    EXPECT_NEAR(f.frm->panMessage()->geometry().center().y(), 200, 1);

    // A null text must still leave a panel whose height fits the same sum.
    f.frm->ShowMessage(QString());
    EXPECT_EQ(f.frm->panMessage()->height(), 8 + f.frm->lbMessage()->height() + 16 + 50);
}

TEST(MessageFrameTest, TheFrameDarkensTheWorkAreaAroundARoundedPanel)
{
    Frame f;
    f.frm->ShowMessage(QStringLiteral("OK?"));
    QImage img(f.frm->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // With DrawChildren alone the frame's own background is left out, so over the transparent
    // image the alpha of 150 comes from the child panels.
    f.frm->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect panel = f.frm->panMessage()->geometry();
    EXPECT_TRUE(Near(Straight(img, 5, 5), qRgba(0, 0, 0, 150))) << std::hex << Straight(img, 5, 5);
    EXPECT_TRUE(Near(Straight(img, panel.left() - 3, panel.center().y()), qRgba(0, 0, 0, 150)));
    EXPECT_TRUE(Near(Straight(img, panel.left() + 1, panel.top() + 1), qRgba(0, 0, 0, 150)))
        << "the panel's corners are rounded";
    // One pixel in from the left edge is still border, and six pixels in is already fill.
    EXPECT_TRUE(Near(Straight(img, panel.left() + 1, panel.center().y()), 0xFFFFFFFF)) << "white border";
    EXPECT_TRUE(Near(Straight(img, panel.left() + 6, panel.center().y()), 0xFF256D80));
    // The rule above the buttons: white at 0.3 over the panel.
    const int ruleY = panel.top() + panel.height() - 50;
    const QRgb rule = Straight(img, panel.left() + 100, ruleY);
    // Red is 37 + 218 * 0.3, about 102, and blue is 128 + 127 * 0.3, about 166.
    EXPECT_NEAR(qRed(rule), int(0x25 + (255 - 0x25) * 0.3), 3);
    EXPECT_NEAR(qBlue(rule), int(0x80 + (255 - 0x80) * 0.3), 3);
}

namespace {

// Stands in for the window under the frame. Qt passes a mouse press that a widget ignores on to
// its parent, so Presses counts what leaks through.
class PressCounter : public QWidget {
public:
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++Presses;
        e->accept();
    }
};

} // namespace

TEST(MessageFrameTest, ClicksOutsideThePanelGoNoFurther)
{
    PressCounter window;
    window.resize(800, 600);
    auto* frm = new TQVMessageFrm(&window);
    frm->setGeometry(window.rect());
    frm->ShowMessage(QStringLiteral("x"));
    frm->show();
    // The panel starts at x = 248, so (10, 10) lies on the dark area around it.
    const QPointF pos(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, pos, frm->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press goes to the panel that covers the frame, the widget a real click would hit. It may
    // be stopped there or in the frame, as long as the window never gets it.
    QCoreApplication::sendEvent(frm->AdvPanel1(), &press);
    EXPECT_EQ(window.Presses, 0);
    EXPECT_FALSE(frm->isHidden()) << "only a button closes the frame";
}

TEST(MessageFrameTest, NoEntryPointShowsTheFrame)
{
    Frame f;
    // Showing a window also shows its children unless they were hidden explicitly. The next check
    // therefore proves that a new frame hides itself, and the last one that filling it does not
    // undo this.
    f.window.show();
    EXPECT_TRUE(f.frm->isHidden());
    f.frm->ShowMessage(QStringLiteral("x"));
    f.frm->ShowErrorMessage(QStringLiteral("x"));
    f.frm->MessageDialog(QStringLiteral("x"), TMsgDlgType::mtWarning, {B::mbOK});
    f.frm->MessageDialog(QStringLiteral("x"), TMsgDlgType::mtWarning, {B::mbOK}, [](TModalResult) {});
    EXPECT_TRUE(f.frm->isHidden());
}
