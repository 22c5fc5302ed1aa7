// The in-window message box: a darkened work area, a coloured panel, a message and up to four buttons.
#include "app/QVMessages.h"

#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <cmath>

namespace pimoli {

namespace {

// The thin rule above the buttons: white at 0.3.
class TMessageRule : public QWidget {
public:
    // Mouse events pass through the rule, so it takes no clicks from the button row it is drawn
    // in.
    explicit TMessageRule(QWidget* AOwner) : QWidget(AOwner) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(0.3);
        p.fillRect(rect(), Qt::white);
    }
};

constexpr int RuleMargin = 8;
constexpr int RuleThickness = 2;

// Adding 0.5 before floor sends halves up for negative values too: 23.5 gives 24 and -105.5 gives
// -105, where std::round would give -106. Touching buttons therefore stay exactly one button width
// apart after rounding.
int NearestPixel(double Value) { return int(std::floor(Value + 0.5)); }

} // namespace

TAlphaColor MessagePanelColor(TMsgDlgType ADialogType)
{
    // There is no default case, so compilers that check enum switches can point out a new kind. A
    // value outside the enum, cast from a host's number, falls through to blue.
    switch (ADialogType) {
    case TMsgDlgType::mtWarning:
    case TMsgDlgType::mtConfirmation:
        return MessageColorGreen;
    case TMsgDlgType::mtError:
        return MessageColorRed;
    case TMsgDlgType::mtInformation:
    case TMsgDlgType::mtCustom:
        break;
    }
    return MessageColorBlue;
}

std::vector<TMessageButtonPlace> MessageButtonPlaces(TMsgDlgButtons AButtons, float PanelWidth, float ButtonWidth)
{
    // This table fixes the order of the row; the enum's own order, Yes, No, OK, Cancel, plays no
    // part. Set members missing from the table get no place, so a set of those alone returns an
    // empty list.
    static constexpr std::pair<TMsgDlgBtn, TModalResult> order[4] = {
        {TMsgDlgBtn::mbOK, mrOk}, {TMsgDlgBtn::mbCancel, mrCancel}, {TMsgDlgBtn::mbYes, mrYes}, {TMsgDlgBtn::mbNo, mrNo}};
    std::vector<TMessageButtonPlace> places;
    for (const auto& [button, result] : order)
        if (AButtons.Contains(button))
            places.push_back({result, 0});
    // The left edges wait until the buttons are counted. With a panel of 305 and buttons of 129,
    // OK and Cancel start at (305 - 258) / 2 = 23.5 and 152.5. All four start at -105.5, past the
    // panel's edge.
    float left = (PanelWidth - float(places.size()) * ButtonWidth) / 2;
    for (TMessageButtonPlace& place : places) {
        place.Left = left;
        left += ButtonWidth;
    }
    return places;
}

TQVMessageFrm::TQVMessageFrm(QWidget* AOwner) : QWidget(AOwner)
{
    // This panel covers the whole frame and holds the message panel, which holds the label and the
    // button row. Qt's parent links free them all with the frame. The fill is black at alpha 150
    // of 255, so the work area stays visible beneath.
    FAdvPanel1 = new TAdvPanel(this);
    FAdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    FAdvPanel1->SetFillColor(QColor(0, 0, 0, 150));
    FAdvPanel1->SetStroke(QPen(Qt::NoPen));

    FpanMessage = new TAdvPanel(FAdvPanel1);
    FpanMessage->setObjectName(QStringLiteral("panMessage"));
    FpanMessage->SetStroke(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    FpanMessage->SetXRadius(16);
    FpanMessage->SetYRadius(16);
    FpanMessage->SetFillColor(QColor::fromRgba(MessageColorBlue));

    FlbMessage = new QLabel(FpanMessage);
    FlbMessage->setObjectName(QStringLiteral("lbMessage"));
    FlbMessage->setTextFormat(Qt::PlainText); // messages carry file names, never markup
    FlbMessage->setWordWrap(true);
    FlbMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont labelFont = FlbMessage->font();
    labelFont.setPixelSize(17);
    FlbMessage->setFont(labelFont);
    QPalette labelPalette = FlbMessage->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    FlbMessage->setPalette(labelPalette);
    FlbMessage->setAttribute(Qt::WA_TransparentForMouseEvents);

    FltButtons = new QWidget(FpanMessage);
    FltButtons->setObjectName(QStringLiteral("ltButtons"));
    // Made before the buttons, so it lies under them in the stacking order. It still shows because
    // their style gives them a transparent background.
    FLine1 = new TMessageRule(FltButtons);
    FLine1->setObjectName(QStringLiteral("Line1"));

    // All four buttons are made once and kept; Fill shows the ones a message needs. They are
    // children of FltButtons, which must exist by now.
    FcmdOK = MakeButton(QStringLiteral("OK"), &TQVMessageFrm::cmdOKClick);
    FcmdOK->setObjectName(QStringLiteral("cmdOK"));
    FcmdCancel = MakeButton(QStringLiteral("HỦY"), &TQVMessageFrm::cmdCancelClick);
    FcmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    FcmdYes = MakeButton(QStringLiteral("CÓ"), &TQVMessageFrm::cmdYesClick);
    FcmdYes->setObjectName(QStringLiteral("cmdYes"));
    FcmdNo = MakeButton(QStringLiteral("KHÔNG"), &TQVMessageFrm::cmdNoClick);
    FcmdNo->setObjectName(QStringLiteral("cmdNo"));
    FcmdCancel->hide();
    FcmdYes->hide();
    FcmdNo->hide();
    // OK alone is centred at (305 - 129) / 2 = 88, the same place Fill gives it for a set with
    // just OK.
    FcmdOK->move(NearestPixel((PanelWidth - ButtonWidth) / 2.0), 0);

    // Hidden until its owner shows it over the work area.
    hide();
    // No message has been measured yet, so this uses the initial FPanelHeight.
    PlacePanel();
}

QToolButton* TQVMessageFrm::MakeButton(const QString& ACaption, void (TQVMessageFrm::*AHandler)(TObject*))
{
    auto* button = new QToolButton(FltButtons);
    button->setText(ACaption);
    // Clicking a button does not take the keyboard focus from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont f = button->font();
    f.setBold(true);
    f.setPixelSize(15);
    button->setFont(f);
    button->setStyleSheet(QStringLiteral("QToolButton { color: #FFFF00; background: transparent; border: none; }"
                                         "QToolButton:pressed { background: rgba(255, 255, 255, 40); }"));
    // The fixed width is the one MessageButtonPlaces calculates with; a button sized by its
    // caption would leave gaps or overlap its neighbour.
    button->setFixedSize(ButtonWidth, ButtonHeight);
    // The handler is a member pointer, so the four buttons share this code; the frame itself is
    // passed as the sender.
    connect(button, &QToolButton::clicked, this, [this, AHandler] { (this->*AHandler)(this); });
    return button;
}

void TQVMessageFrm::MessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons)
{
    Fill(AMessage, ADialogType, AButtons);
    // Clearing it keeps the buttons of this message from calling the procedure of an earlier one.
    FProc = nullptr;
}

void TQVMessageFrm::MessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons,
                                  TInputCloseDialogProc ACloseDialogProc)
{
    Fill(AMessage, ADialogType, AButtons);
    // Replaces the earlier procedure once the new content is in place. An empty function is
    // accepted, and closing then just hides the frame.
    FProc = std::move(ACloseDialogProc);
}

void TQVMessageFrm::ShowMessage(const QString& AMsg)
{
    MessageDialog(AMsg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void TQVMessageFrm::ShowErrorMessage(const QString& AMsg)
{
    MessageDialog(AMsg, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void TQVMessageFrm::Fill(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons)
{
    // The label has a fixed width of 305 - 32 = 273, and its wrapped height sets the panel's: 8 +
    // height + 16 + 50. A text 40 pixels high gives a panel of 114.
    const int labelWidth = PanelWidth - 2 * MessageSideMargin;
    FlbMessage->setText(AMessage);
    // The text must be set before measuring. Qt answers -1 where a widget has no height for a
    // width, and the clamp keeps that out of the panel's height.
    const int labelHeight = std::max(FlbMessage->heightForWidth(labelWidth), 0);
    FlbMessage->setGeometry(MessageSideMargin, MessageTop, labelWidth, labelHeight);
    FPanelHeight = MessageTop + labelHeight + MessageBottomGap + ButtonHeight;

    QToolButton* buttons[4] = {FcmdOK, FcmdCancel, FcmdYes, FcmdNo};
    // The previous message may have used other buttons, so all are hidden before the present ones
    // are shown.
    for (QToolButton* b : buttons)
        b->hide();
    for (const TMessageButtonPlace& place : MessageButtonPlaces(AButtons, PanelWidth, ButtonWidth)) {
        // MessageButtonPlaces returns just these four results, so the last branch can stand for
        // mrNo.
        QToolButton* b = place.Result == mrOk       ? FcmdOK
                         : place.Result == mrCancel ? FcmdCancel
                         : place.Result == mrYes    ? FcmdYes
                                                    : FcmdNo;
        b->move(NearestPixel(place.Left), 0);
        b->show();
    }

    FpanMessage->SetFillColor(QColor::fromRgba(MessagePanelColor(ADialogType)));
    // Comes after FPanelHeight is set, since both the panel's centring and the button row depend
    // on it.
    PlacePanel();
}

void TQVMessageFrm::PlacePanel()
{
    FAdvPanel1->setGeometry(rect());
    // Centred both ways, so a taller message grows the panel up and down alike.
    FpanMessage->setGeometry(NearestPixel((width() - PanelWidth) / 2.0), NearestPixel((height() - FPanelHeight) / 2.0),
                             PanelWidth, FPanelHeight);
    // Coordinates here are relative to the message panel, so the row sits on its bottom edge. The
    // rule spans the row's top, 305 - 16 = 289 wide.
    FltButtons->setGeometry(0, FPanelHeight - ButtonHeight, PanelWidth, ButtonHeight);
    FLine1->setGeometry(RuleMargin, 0, PanelWidth - 2 * RuleMargin, RuleThickness);
}

void TQVMessageFrm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // Recentring is enough: the label's width is fixed, so the text wraps as before and
    // FPanelHeight still holds.
    PlacePanel();
}

void TQVMessageFrm::CloseWith(TModalResult AResult)
{
    // Hidden before the procedure runs, because that procedure may put up another message in this
    // same frame; hiding afterwards would take the new one away.
    hide();
    // A copy: the procedure may fill the frame again, which replaces FProc while it runs.
    const TInputCloseDialogProc proc = FProc;
    if (proc)
        proc(AResult);
}

// Each handler turns its button into the result passed to the close procedure. They are public, so
// code can answer a message as a click would.
void TQVMessageFrm::cmdOKClick(TObject*) { CloseWith(mrOk); }
void TQVMessageFrm::cmdCancelClick(TObject*) { CloseWith(mrCancel); }
void TQVMessageFrm::cmdYesClick(TObject*) { CloseWith(mrYes); }
void TQVMessageFrm::cmdNoClick(TObject*) { CloseWith(mrNo); }

} // namespace pimoli
