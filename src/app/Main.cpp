// The main window: caption bar, the scene viewer with its letterbox bands, the splash and waiting
// covers, the in-window messages; the host of the scenes and the switch between content parts.
#include "app/Main.h"

#include "app/HostRules.h"
#include "app/MainData.h"
#include "app/QVMessages.h"
#include "exercises/models/DexButton.h"

#include <QDebug>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QTimer>
#include <QScreen>
#include <QVariantAnimation>
#include <QWindow>
#include <cmath>

namespace pimoli {

namespace {

// Builds the top-level window from stacked sibling widgets and drives them with timers and
// animations. Start-up is a chain: a one-shot timer starts the splash zoom, and the end of the
// zoom shows the caption bar and starts the sound and the scenes. Reveal then takes away whichever
// cover is up, sliding the waiting cover or fading the splash. SwitchPart brings the waiting cover
// back and starts the next part after a delay. Geometry runs from FormResize, which places the bar
// and the covers, to DoLayout, which places the viewer and the bands once FStarted is set.
const QColor CaptionColor(0, 0, 0);
const QColor BandColor(14, 63, 92);
const QColor BandStripeColor(197, 218, 244);
const QColor WaitingColor(252, 164, 13);
const QColor WaitingStripeTop(210, 128, 11);
const QColor WaitingStripeBottom(139, 89, 2);
const QColor SplashColor(0, 38, 72);

constexpr int CaptionButtonSize = 32;

// A white caption-bar glyph: a cross for close, a bar for minimise.
QIcon CaptionGlyph(bool Cross)
{
    QPixmap pm(CaptionButtonSize, CaptionButtonSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::SolidLine, Qt::RoundCap));
    if (Cross) {
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
    } else {
        p.drawLine(QPointF(11, 20), QPointF(21, 20));
    }
    return QIcon(pm);
}

QToolButton* MakeCaptionButton(QWidget* Owner, bool Cross)
{
    auto* b = new QToolButton(Owner);
    b->setAutoRaise(true);
    // Keeps the buttons out of the Tab order, so keyboard focus cannot land on the caption bar.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(CaptionGlyph(Cross));
    b->setIconSize(QSize(CaptionButtonSize, CaptionButtonSize));
    b->setFixedSize(CaptionButtonSize, CaptionButtonSize);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                    "QToolButton:hover { background: rgba(255,255,255,40); }"
                                    "QToolButton:pressed { background: rgba(255,255,255,80); }"));
    return b;
}

// The owner deletes the animation. The caller still has to set the start and end values and call
// start().
QVariantAnimation* MakeAnimation(QObject* Owner, int Duration, QEasingCurve::Type Curve)
{
    auto* a = new QVariantAnimation(Owner);
    a->setDuration(Duration);
    a->setEasingCurve(Curve);
    return a;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The splash picture.
// ---------------------------------------------------------------------------------------------

TSplashImage::TSplashImage(QWidget* AOwner) : QWidget(AOwner)
{
    // Clicks on the picture go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TSplashImage::SetPicture(const QImage& Value)
{
    FPicture = Value;
    Place();
}

void TSplashImage::SetScale(float ScaleX, float ScaleY)
{
    FScaleX = ScaleX;
    FScaleY = ScaleY;
    Place();
}

// The scale changes the size of the widget itself, and paintEvent stretches the picture over
// whatever size results. At scale 0.5 the widget is half as wide and half as high, still centred
// on its parent. It must therefore run again whenever the parent changes size, as FormResize does.
void TSplashImage::Place()
{
    const QWidget* owner = parentWidget();
    if (!owner) return;
    const float w = TMainFrm::SplashWidth, h = TMainFrm::SplashHeight;
    const QPointF pos = SplashPicturePos(owner->width(), owner->height(), FScaleX, FScaleY, w, h);
    setGeometry(int(std::lround(pos.x())), int(std::lround(pos.y())), int(std::lround(FScaleX * w)),
                int(std::lround(FScaleY * h)));
    // A new picture at an unchanged geometry causes no repaint by itself, so one is requested
    // here.
    update();
}

void TSplashImage::paintEvent(QPaintEvent*)
{
    if (FPicture.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(rect()), FPicture);
}

// ---------------------------------------------------------------------------------------------
// Construction.
// ---------------------------------------------------------------------------------------------

TMainFrm::TMainFrm(TMainDataObj* AData, const TMainFrmSettings& ASettings, QWidget* AOwner)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint), FData(AData), FSettings(ASettings)
{
    setWindowTitle(QStringLiteral("PIMOLI — Dành cho trẻ em mẫu giáo"));
    // The black window colour shows wherever no child widget covers the window.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    resize(1280, 720);

    CreateViewer();

    // Qt stacks later siblings above earlier ones, so the order of creation gives the order from
    // the bottom up: bands, waiting cover, splash cover, caption bar. Code that raises a cover
    // afterwards has to put the bar back on top with RaiseCaption.
    FpanTop = new TAdvPanel(this);
    FpanBottom = new TAdvPanel(this);
    for (TAdvPanel* band : {FpanTop, FpanBottom}) {
        band->SetFillColor(BandColor);
        band->SetStroke(Qt::NoPen);
        band->SetHitTest(false);
        band->resize(width(), 50);
        band->hide();
    }
    FpanTop->OnPaint = [this](TObject*, QPainter& c, const QRectF& r) { PaintBand(c, r, true); };
    FpanBottom->OnPaint = [this](TObject*, QPainter& c, const QRectF& r) { PaintBand(c, r, false); };
    FimgPattern = MakeBandPattern();

    FpanWaiting = new TAdvPanel(this);
    FpanWaiting->SetFillColor(WaitingColor);
    FpanWaiting->SetStroke(Qt::NoPen);
    FpanWaiting->OnPaint = [this](TObject*, QPainter& c, const QRectF& r) { PaintWaiting(c, r); };
    FpanWaiting->hide();
    // The start and end values are left out here because they depend on the window's height;
    // Reveal sets them before each slide.
    FaniHide = MakeAnimation(this, FSettings.CoverSlideTime, QEasingCurve::OutQuart);
    connect(FaniHide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { FpanWaiting->move(FpanWaiting->x(), int(std::lround(v.toDouble()))); });
    // Qt emits finished only when an animation reaches its end, not when stop() cuts it short.
    // SwitchPart can therefore halt the slide without the cover being hidden afterwards.
    connect(FaniHide, &QVariantAnimation::finished, this, [this] { FpanWaiting->hide(); });

    FpanDemo = new TAdvPanel(this);
    FpanDemo->SetFillColor(SplashColor);
    FpanDemo->SetStroke(Qt::NoPen);
    FpanDemo->setGeometry(rect());
    FaniFade = MakeAnimation(this, FSettings.SplashFadeTime, QEasingCurve::Linear);
    FaniFade->setStartValue(1.0);
    FaniFade->setEndValue(0.0);
    connect(FaniFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { FpanDemo->SetOpacity(float(v.toDouble())); });
    connect(FaniFade, &QVariantAnimation::finished, this, [this] { FpanDemo->hide(); });

    FimgManchette = new TSplashImage(FpanDemo);
    FimgManchette->SetPicture(MakeSplashPicture());
    // Stays hidden until timeFirstTimer has set its scale to zero.
    FimgManchette->hide();
    FaniScale = MakeAnimation(this, FSettings.SplashZoomTime, QEasingCurve::OutQuart);
    FaniScale->setStartValue(0.0);
    FaniScale->setEndValue(1.0);
    connect(FaniScale, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const float s = float(v.toDouble());
        FimgManchette->SetScale(s, s);
    });
    // The rest of the start-up hangs on this signal: if the zoom were stopped early, neither the
    // sound nor the scenes would start.
    connect(FaniScale, &QVariantAnimation::finished, this, [this] { ZoomFinished(); });

    FpanCaption = new TAdvPanel(this);
    FpanCaption->SetFillColor(CaptionColor);
    FpanCaption->SetStroke(Qt::NoPen);
    FpanCaption->setGeometry(0, 0, width(), int(CaptionBarHeight));
    FcmdClose = MakeCaptionButton(FpanCaption, true);
    FcmdMinimize = MakeCaptionButton(FpanCaption, false);
    connect(FcmdClose, &QToolButton::clicked, this, [this] { cmdCloseClick(); });
    connect(FcmdMinimize, &QToolButton::clicked, this, [this] { cmdMinimizeClick(); });
    FLabel1 = new QLabel(QStringLiteral("PIMOLI"), FpanCaption);
    QFont f = FLabel1->font();
    f.setPixelSize(16);
    FLabel1->setFont(f);
    QPalette lp = FLabel1->palette();
    lp.setColor(QPalette::WindowText, QColor(255, 255, 255, int(std::lround(0.7 * 255))));
    FLabel1->setPalette(lp);
    FLabel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    FpanCaption->hide(); // shown when the splash zoom ends

    FtimeFirst = new QTimer(this);
    FtimeFirst->setSingleShot(true);
    FtimeFirst->setInterval(FSettings.SplashDelay);
    connect(FtimeFirst, &QTimer::timeout, this, [this] { timeFirstTimer(); });
    FTimer1 = new QTimer(this);
    FTimer1->setSingleShot(true);
    FTimer1->setInterval(FSettings.ResumeDelay);
    connect(FTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    FtimeNewPart = new QTimer(this);
    FtimeNewPart->setSingleShot(true);
    FtimeNewPart->setInterval(FSettings.PartDelay);
    // The part number is read when the timer fires, not when it is started, so the last number
    // stored by SwitchPart is the one that counts.
    connect(FtimeNewPart, &QTimer::timeout, this, [this] {
        FtimeNewPart->stop();
        StartPart(FNewPartTag);
    });

    // The lambda keeps a pointer to this window inside an object reached through FData, so the
    // destructor has to clear it.
    FData->VersionCheck()->OnNewVersion = [this] { iShowMessage(MsgNewVersion); };

    FormCreate();
    // FStarted is still false here, so this places the caption bar and the splash cover but not
    // the viewer or the bands.
    FormResize();
}

TMainFrm::~TMainFrm()
{
    if (FData) {
        // Cancel the check and drop the callback before anything is torn down; a reply arriving
        // later would otherwise call into a destroyed window.
        FData->VersionCheck()->Cancel();
        FData->VersionCheck()->OnNewVersion = nullptr;
    }
    // The viewer (and its player and scenes) goes first, while the window's handlers still exist.
    DestroyViewer();
}

void TMainFrm::FormCreate()
{
    FStarted = false;
    // Becoming active and entering the background come from the application's state.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Passing this as the context object makes Qt drop the connection when the window is
        // destroyed, although the application lives on.
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState s) { ApplicationStateChanged(s); });
        connect(app, &QCoreApplication::aboutToQuit, this, [] { qDebug() << "Will Terminate"; });
    }
    // The interval was set in the constructor. The timer can fire only once the event loop runs,
    // so the constructor has finished by then.
    FtimeFirst->start();
}

// ---------------------------------------------------------------------------------------------
// Messages.
// ---------------------------------------------------------------------------------------------

void TMainFrm::iMessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons)
{
    iMessageDialog(AMessage, ADialogType, AButtons, nullptr);
}

void TMainFrm::iMessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons,
                              TInputCloseDialogProc ACloseDialogProc)
{
    // One message box is created at the first message and used again for later ones, as a child
    // that Qt deletes with the window.
    if (!FMessageBox) FMessageBox = new TQVMessageFrm(this);
    if (ACloseDialogProc)
        FMessageBox->MessageDialog(AMessage, ADialogType, AButtons, std::move(ACloseDialogProc));
    else
        FMessageBox->MessageDialog(AMessage, ADialogType, AButtons);
    // FormResize keeps the box in place only while it is visible, so its geometry may be out of
    // date and is set again before each show.
    CoverWorkArea(FMessageBox);
    FMessageBox->show();
    FMessageBox->raise();
}

void TMainFrm::iShowMessage(const QString& AMsg)
{
    iMessageDialog(AMsg, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void TMainFrm::iShowErrorMessage(const QString& AMsg)
{
    iMessageDialog(AMsg, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void TMainFrm::ShowSoundError()
{
    // The handler ignores the result, so the window closes however the message is dismissed.
    iMessageDialog(MsgSoundInitError, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, [this](TModalResult) { close(); });
}

// isVisibleTo asks whether the bar would show if the window did. The answer is therefore right
// even before the window appears or while it is hidden, where isVisible() would say false.
float TMainFrm::TopPos() const { return FpanCaption->isVisibleTo(this) ? float(FpanCaption->height()) : 0.0f; }

float TMainFrm::WorkHeight() const { return float(height()) - TopPos(); }

void TMainFrm::KillFocus()
{
    if (QWidget* w = focusWidget()) w->clearFocus();
}

void TMainFrm::CoverWorkArea(QWidget* Cover)
{
    // In a 1280 × 720 window with the 32 pixel bar showing, a cover goes to (0, 32) with size 1280
    // × 688. With the bar hidden it fills the window.
    Cover->setGeometry(0, int(TopPos()), width(), int(std::lround(WorkHeight())));
}

void TMainFrm::RaiseCaption()
{
    // Has to follow each raise of a cover. The waiting cover slides up through the bar's area and
    // would otherwise pass over the close and minimise buttons.
    if (FpanCaption->isVisibleTo(this)) FpanCaption->raise();
}

// ---------------------------------------------------------------------------------------------
// Start-up.
// ---------------------------------------------------------------------------------------------

void TMainFrm::timeFirstTimer()
{
    FtimeFirst->stop();
    // The scale goes to zero before the picture is shown, so it does not flash at another size
    // before the first animation step.
    FimgManchette->SetScale(0, 0);
    FimgManchette->show();
    FaniScale->start();
}

void TMainFrm::ZoomFinished()
{
    // Phones need a platform service this build does not have: a desktop is never one.
    FData->SetPhoneDevice(false);
    // Showing the bar moves TopPos from 0 to the bar's height. The FormResize below must come
    // after it, so that the splash cover moves down below the bar.
    FpanCaption->show();
    FpanCaption->raise();
    FormResize();
    StartSound();
    // A failed start leaves its message up; a version notice must not replace it.
    if (StartUp()) PrepareCheckNewVersion();
}

void TMainFrm::Reveal(TObject*)
{
    // The waiting cover is tested first: if both covers show, only that one is taken away by this
    // call.
    if (FpanWaiting->isVisibleTo(this)) {
        FpanWaiting->raise();
        RaiseCaption();
        // The slide starts from the cover's present position, so a second call in the middle of a
        // slide carries on from there instead of jumping back.
        FaniHide->stop();
        FaniHide->setStartValue(double(FpanWaiting->y()));
        // With a window 720 high and the bar showing, the cover moves from y = 32 to y = -688.
        // Being 688 high, it ends with its bottom edge at the window's top, fully out of sight.
        FaniHide->setEndValue(double(-WorkHeight()));
        FaniHide->start();
    } else if (FpanDemo->isVisibleTo(this)) {
        FpanDemo->raise();
        RaiseCaption();
        // Starting the fade again while it runs would set the opacity back to 1 and make the
        // splash flash.
        if (FaniFade->state() != QAbstractAnimation::Running) FaniFade->start();
    }
    AttachLoading(true);
}

// ---------------------------------------------------------------------------------------------
// Layout and painting.
// ---------------------------------------------------------------------------------------------

void TMainFrm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    FormResize();
}

void TMainFrm::FormResize()
{
    FpanCaption->setGeometry(0, 0, width(), int(CaptionBarHeight));
    FcmdClose->move(width() - CaptionButtonSize, 0);
    FcmdMinimize->move(width() - 2 * CaptionButtonSize, 0);
    // In a window 1280 wide the buttons stand at x = 1248 and 1216, and the label runs from 16 to
    // 1216, so its width is 1200. The maximum keeps the width from going negative in a very narrow
    // window.
    FLabel1->setGeometry(16, 0, std::max(0, width() - 16 - 2 * CaptionButtonSize), int(CaptionBarHeight));
    if (FpanDemo->isVisibleTo(this)) {
        CoverWorkArea(FpanDemo);
        // The picture is centred from its parent's size, so the cover has to be resized first.
        FimgManchette->Place();
    }
    // Covers that show stay over the work area.
    if (FpanWaiting->isVisibleTo(this) && FaniHide->state() != QAbstractAnimation::Running)
        CoverWorkArea(FpanWaiting);
    if (FMessageBox && FMessageBox->isVisibleTo(this)) CoverWorkArea(FMessageBox);
    // Comes last because the layout reads the caption bar's height and visibility.
    DoLayout();
}

void TMainFrm::DoLayout()
{
    // FormCreate clears this flag and the constructor resizes straight after, so calls made before
    // the scenes have started end here.
    if (!FStarted) return;
    TAppLayoutInput in;
    in.ClientWidth = float(width());
    in.ClientHeight = float(height());
    in.CaptionVisible = FpanCaption->isVisibleTo(this);
    in.CaptionHeight = float(FpanCaption->height());
    in.PhoneDevice = FData->PhoneDevice();
    const TAppLayout L = ComputeAppLayout(in);
    // The rectangle may start left of the window and end right of it; as a child widget the viewer
    // is clipped at the window's edges.
    FPlayerWidget->setGeometry(L.Viewer.toRect());
    ViewerCheckResize();
    FpanTop->setVisible(L.BandsVisible);
    FpanBottom->setVisible(L.BandsVisible);
    if (L.BandsVisible) {
        // toAlignedRect rounds outwards, so a band with a fractional height overlaps the viewer by
        // part of a pixel instead of leaving a black line between them.
        FpanTop->setGeometry(L.TopBand.toAlignedRect());
        // The height is rounded up and the position counted back from the bottom, so the band ends
        // exactly at the window's edge. In a 1000 × 1000 window with the 32 pixel bar each band is
        // 187.125 high: the top one covers 32 to 220 and the bottom one 812 to 1000.
        FpanBottom->setGeometry(QRectF(0, L.TopPos + L.WorkHeight - std::ceil(L.BandHeight), L.TopBand.width(),
                                       std::ceil(L.BandHeight)).toRect());
    }
}

void TMainFrm::PaintBand(QPainter& Canvas, const QRectF& ARect, bool StripeAtBottom)
{
    // The order matters: the tiles are partly transparent and need the colour beneath them, and
    // the stripe has to lie over the tiles.
    Canvas.fillRect(ARect, BandColor);
    for (const QPointF& p : BandTilePositions(float(ARect.width()), float(ARect.height()), float(FimgPattern.width()),
                                              float(FimgPattern.height())))
        Canvas.drawImage(p, FimgPattern);
    // The stripe on the edge towards the viewer, 2 pixels in from it.
    const qreal y = StripeAtBottom ? ARect.bottom() - 2 - 3 : ARect.top() + 2;
    // QRectF::bottom() is the top plus the height, without the one pixel difference of QRect. In a
    // band 188 high the lower stripe covers 183 to 186.
    Canvas.fillRect(QRectF(ARect.left(), y, ARect.width(), 3), BandStripeColor);
}

void TMainFrm::PaintWaiting(QPainter& Canvas, const QRectF& ARect)
{
    Canvas.fillRect(ARect, WaitingColor);
    // The two stripes meet without a gap: on a cover 688 high the upper one covers 671 to 680 and
    // the lower one 680 to 688.
    Canvas.fillRect(QRectF(ARect.left(), ARect.bottom() - 17, ARect.width(), 9), WaitingStripeTop);
    Canvas.fillRect(QRectF(ARect.left(), ARect.bottom() - 8, ARect.width(), 8), WaitingStripeBottom);
}

// ---------------------------------------------------------------------------------------------
// Application and window events.
// ---------------------------------------------------------------------------------------------

bool TMainFrm::event(QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::WindowActivate: FormActivate(); break;
    case QEvent::WindowDeactivate: FormDeactivate(); break;
    default: break;
    }
    // The event still goes to the base class, since the handlers above only add to its normal
    // treatment.
    return QWidget::event(Event);
}

void TMainFrm::ApplicationStateChanged(Qt::ApplicationState State)
{
    // Activation can arrive both here and through FormActivate, so ResumeAfterActivation may run
    // twice for one return to the window. The same holds for PauseForBackground with
    // FormDeactivate. The merely inactive state does nothing here; losing the window's activation
    // is handled by FormDeactivate.
    switch (State) {
    case Qt::ApplicationActive: ResumeAfterActivation(); break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended: PauseForBackground(); break;
    default: break;
    }
}

void TMainFrm::FormActivate()
{
    // Minimising clears the full-screen state, so the first activation after it comes through here
    // and restores full screen. A window that is already full screen skips this and only resumes.
    if (isVisible() && !(windowState() & Qt::WindowFullScreen)) {
        if (QScreen* s = screen()) setGeometry(s->geometry());
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    }
    ResumeAfterActivation();
}

void TMainFrm::FormDeactivate() { PauseForBackground(); }

void TMainFrm::cmdCloseClick() { close(); }

void TMainFrm::cmdMinimizeClick()
{
    // Full screen is removed in the same call that minimises, and that is what makes FormActivate
    // set it again later.
    setWindowState((windowState() & ~Qt::WindowFullScreen) | Qt::WindowMinimized);
}

// ---------------------------------------------------------------------------------------------
// Parts.
// ---------------------------------------------------------------------------------------------

void TMainFrm::SwitchPart(int N)
{
    FaniHide->stop(); // a cover still sliding away comes back
    // An earlier slide leaves the cover above the window or part of the way up, so it is put back
    // over the work area before it is shown.
    CoverWorkArea(FpanWaiting);
    FpanWaiting->show();
    FpanWaiting->raise();
    RaiseCaption();
    FNewPartTag = N;
    // Control returns to the event loop, so the cover can be painted before StartPart runs.
    // Starting a running timer restarts it: two calls within the delay start only the second part.
    FtimeNewPart->start(FSettings.PartDelay);
}

// ---------------------------------------------------------------------------------------------
// The window's pictures.
// ---------------------------------------------------------------------------------------------

QImage MakeSplashPicture()
{
    QImage img(TMainFrm::SplashWidth, TMainFrm::SplashHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // One rounded, coloured tile per letter of the name.
    const QString name = QStringLiteral("PIMOLI");
    // Indexed by letter without a range check, so there must be at least as many colours as
    // letters in the name; the row of dots below uses the first five again.
    const QColor tiles[] = {QColor(239, 71, 111), QColor(255, 166, 0), QColor(6, 214, 160),
                            QColor(17, 138, 178), QColor(131, 56, 236), QColor(255, 209, 102)};
    const qreal size = 54, gap = 8;
    // Centres the row: six tiles of 54 and five gaps of 8 make 364, and half of the remaining
    // width goes to the left.
    const qreal left = (img.width() - (name.size() * size + (name.size() - 1) * gap)) / 2;
    QFont letterFont(QStringLiteral("DejaVu Sans"));
    letterFont.setBold(true);
    letterFont.setPixelSize(36);
    p.setFont(letterFont);
    for (int i = 0; i < name.size(); ++i) {
        // Even tiles lean 6 degrees anticlockwise and odd ones 6 degrees clockwise; the odd ones
        // also sit 6 pixels lower.
        const qreal tilt = (i % 2 ? 6 : -6);
        const QRectF r(left + i * (size + gap), 36 + (i % 2 ? 6 : 0), size, size);
        // Without save and restore, each tile's rotation would add to those of the tiles before
        // it.
        p.save();
        // QPainter rotates about the origin, so the origin is moved to the tile's centre for the
        // rotation and moved back after it.
        p.translate(r.center());
        p.rotate(tilt);
        p.translate(-r.center());
        p.setPen(Qt::NoPen);
        // The shadow is drawn first, shifted by (3, 4), so that the tile covers all but its edge.
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(r.translated(3, 4), 12, 12);
        p.setBrush(tiles[i]);
        p.drawRoundedRect(r, 12, 12);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, name.mid(i, 1));
        p.restore();
    }
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(20);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRectF(0, 118, img.width(), 32), Qt::AlignCenter, QStringLiteral("Dành cho trẻ em mẫu giáo"));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        p.setBrush(tiles[i]);
        // i - 2 runs from -2 to 2, which puts the dots at -44, -22, 0, 22 and 44 from the middle.
        p.drawEllipse(QPointF(img.width() / 2.0 + (i - 2) * 22, 170), 5, 5);
    }
    return img;
}

QImage MakeBandPattern()
{
    QImage img(TMainFrm::PatternSize, TMainFrm::PatternSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A fixed scatter of soft dots and small stars; the same every run.
    QRandomGenerator gen(20240601u);
    for (int i = 0; i < 28; ++i) {
        // Each draw from the generator advances its sequence, so adding, removing or moving one
        // changes all the shapes after it.
        const QPointF c(gen.bounded(TMainFrm::PatternSize), gen.bounded(TMainFrm::PatternSize));
        const qreal r = 1.5 + gen.bounded(3.0);
        // bounded(22) gives 0 to 21, so the alpha lies between 18 and 39 out of 255 and the band
        // colour shows through.
        p.setBrush(QColor(255, 255, 255, 18 + gen.bounded(22)));
        // Every fourth shape is a star, which makes 7 stars and 21 dots out of 28.
        if (i % 4 == 0) {
            QPainterPath star;
            for (int k = 0; k < 10; ++k) {
                // Ten corners 36 degrees apart, starting at -90 degrees; y grows downwards, so the
                // first corner points up.
                const qreal a = k * M_PI / 5 - M_PI / 2;
                // Even corners are the tips and odd ones the notches: for r = 2 they lie 4.8 and 2
                // from the centre.
                const qreal rr = k % 2 ? r : r * 2.4;
                const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
                k == 0 ? star.moveTo(pt) : star.lineTo(pt);
            }
            star.closeSubpath();
            p.drawPath(star);
        } else {
            p.drawEllipse(c, r, r);
        }
    }
    return img;
}

} // namespace pimoli
