// The main window: caption bar, the scene viewer with its letterbox bands, the splash and waiting
// covers, the in-window messages; the host of the scenes and the switch between content parts.
#pragma once

#include "app/AppLayout.h"
#include "core/GeneralTypes.h"
#include "scene/VirtualKeyboardForm.h"

#include <QImage>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QUrl>
#include <QWidget>
#include <cstdint>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace pimoli {

// The window's two sides live in two units: Main.cpp builds the window, its covers and its
// messages (the painted panels and the message frame); MainHost.cpp talks to the viewer, the
// player and the scenes. This header needs neither side's headers.
class TAdvPanel;
class TMainDataObj;
class TMainFrm;
class TQVMessageFrm;
class TXQObjBase;
class TXQViewer;
enum class TMsgDlgType : uint8_t;
class TMsgDlgButtons;
using TModalResult = int;
using TInputCloseDialogProc = std::function<void(TModalResult AResult)>;

// What the window takes from outside: the build settings and the platform services, replaceable
// for tests.
struct TMainFrmSettings {
    QStringList AppList;        // recommended applications, "name;store id;short name;page"
    QString StoreBase;          // an entry's page name is appended to it
    // Starts the sound output for the window; 0 when it works.
    std::function<int(TMainFrm*)> SoundInit;
    std::function<void(const QUrl&)> OpenUrl;
    int SplashDelay = 25;       // ms before the splash zoom
    int SplashZoomTime = 2000;  // ms
    int SplashFadeTime = 500;   // ms
    int CoverSlideTime = 1000;  // ms
    int PartDelay = 100;        // ms between the waiting cover and the part's start
    int ResumeDelay = 100;      // ms between activation and resuming
};
TMainFrmSettings DefaultMainFrmSettings();

// The splash picture, drawn stretched over itself so that it can grow from its centre.
class TSplashImage : public QWidget {
public:
    explicit TSplashImage(QWidget* AOwner);
    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& Value);
    float ScaleX() const { return FScaleX; }
    float ScaleY() const { return FScaleY; }
    void SetScale(float ScaleX, float ScaleY); // also places it about its owner's centre
    void Place();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage FPicture;
    float FScaleX = 0;
    float FScaleY = 0;
};

// The window owns every child, the viewer among them (and through it the player and the scenes).
// It is made after the data module and keeps a pointer to it. Times are the settings' (the
// defaults are the program's own).
class TMainFrm : public QWidget, public TObject, public IVirtualKeyboardForm {
public:
    static constexpr int SplashWidth = 385;
    static constexpr int SplashHeight = 200;
    static constexpr int PatternSize = 200;

    explicit TMainFrm(TMainDataObj* AData, const TMainFrmSettings& ASettings = DefaultMainFrmSettings(),
                      QWidget* AOwner = nullptr);
    ~TMainFrm() override;

    // ---- messages in the work area ----
    void iMessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons);
    void iMessageDialog(const QString& AMessage, TMsgDlgType ADialogType, TMsgDlgButtons AButtons,
                        TInputCloseDialogProc ACloseDialogProc);
    void iShowMessage(const QString& AMsg);
    void iShowErrorMessage(const QString& AMsg);
    TQVMessageFrm* MessageBox() const { return FMessageBox; } // null until the first message

    float TopPos() const;      // the caption bar's height while it shows, else 0
    float WorkHeight() const;  // client height below the caption bar
    void KillFocus();

    // ---- start-up ----
    void timeFirstTimer();      // the 25 ms tick: the splash picture appears and grows
    void ZoomFinished();        // the end of the zoom: device class, sound, StartUp, version check
    void StartSound();          // InitBassSuccess := the sound output started
    // The first scene: true when it plays. False after the sound error (its OK closes the window)
    // or when "User.gmf" cannot be opened (the message stays, the window stays open).
    bool StartUp();
    void DoLayout();            // nothing until the first scene plays
    void Reveal(TObject* Sender);  // the viewer's OnFinishInit: the covers go away
    bool Started() const { return FStarted; }
    bool InitBassSuccess() const { return FInitBassSuccess; }

    // ---- application and window events ----
    void ApplicationStateChanged(Qt::ApplicationState State);
    void FormActivate();
    void FormDeactivate();
    void PauseForBackground();
    void ResumeAfterActivation();
    void cmdCloseClick();
    void cmdMinimizeClick();

    // ---- the viewer's events ----
    void PlayerPrepareLoad(TObject* Sender, const QString& ASceneFile, bool& canLoad);
    void PlayerError(TObject* Sender, int ErrorCode, const QString& Msg);
    void PlayerQueryValue(TObject* Sender, const QString& ID, float& AValue);
    void PlayerQueryString(TObject* Sender, const QString& ID, QString& AValue);
    void PlayerStringEvent(TObject* Sender, TXQObjBase* Obj, int APara1, const QString& AText);
    void PlayerUserEvent(TObject* Sender, TXQObjBase* Obj, int APara1, int APara2);
    void PlayerLoading(TObject* Sender, bool Finished);
    // The on-screen keyboard's events: the viewer keeps the focused object above the keyboard.
    void VirtualKeyboardShown(TObject* Sender, bool KeyboardVisible, const QRect& Bounds) override;
    void VirtualKeyboardHidden(TObject* Sender, bool KeyboardVisible, const QRect& Bounds) override;

    // ---- parts, store pages, the version check ----
    void SwitchPart(int N);      // the waiting cover, then StartPart(N) after the part delay
    bool StartPart(int N);
    void OpenStorePage(int N);
    void PrepareCheckNewVersion();
    bool CheckNewVersionArmed() const;
    int PendingPart() const { return FNewPartTag; }
    const QString& CurrentUsername() const { return FCurrentUsername; }

    // ---- parts of the window ----
    TMainDataObj* Data() const { return FData; }
    TXQViewer* Player() const { return FPlayer; }
    TAdvPanel* panCaption() const { return FpanCaption; }
    QToolButton* cmdClose() const { return FcmdClose; }
    QToolButton* cmdMinimize() const { return FcmdMinimize; }
    QLabel* Label1() const { return FLabel1; }
    TAdvPanel* panTop() const { return FpanTop; }
    TAdvPanel* panBottom() const { return FpanBottom; }
    TAdvPanel* panWaiting() const { return FpanWaiting; }
    TAdvPanel* panDemo() const { return FpanDemo; }
    TSplashImage* imgManchette() const { return FimgManchette; }
    const QImage& imgPattern() const { return FimgPattern; }
    QTimer* timeFirst() const { return FtimeFirst; }
    QTimer* Timer1() const { return FTimer1; }
    QTimer* timeNewPart() const { return FtimeNewPart; }
    QVariantAnimation* aniScale() const { return FaniScale; }
    QVariantAnimation* aniHide() const { return FaniHide; }
    QVariantAnimation* aniFade() const { return FaniFade; }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    // Main.cpp
    void FormCreate();
    void FormResize();
    void CoverWorkArea(QWidget* Cover);
    void RaiseCaption();
    void PaintBand(QPainter& Canvas, const QRectF& ARect, bool StripeAtBottom);
    void PaintWaiting(QPainter& Canvas, const QRectF& ARect);
    void ShowSoundError();   // the sound message, whose OK closes the window
    // MainHost.cpp
    void CreateViewer();
    void DestroyViewer();
    void ConnectViewer();
    void AttachLoading(bool On);
    void ViewerCheckResize();
    void Timer1Timer();

    TMainDataObj* FData;
    TMainFrmSettings FSettings;
    TXQViewer* FPlayer = nullptr;
    QWidget* FPlayerWidget = nullptr;  // the same viewer, as the widget the layout places
    TAdvPanel* FpanCaption = nullptr;
    QToolButton* FcmdClose = nullptr;
    QToolButton* FcmdMinimize = nullptr;
    QLabel* FLabel1 = nullptr;
    QTimer* FtimeFirst = nullptr;
    QTimer* FTimer1 = nullptr;
    QTimer* FtimeNewPart = nullptr;
    TAdvPanel* FpanTop = nullptr;
    TAdvPanel* FpanBottom = nullptr;
    TAdvPanel* FpanWaiting = nullptr;
    QVariantAnimation* FaniHide = nullptr;
    QImage FimgPattern;
    TAdvPanel* FpanDemo = nullptr;
    QVariantAnimation* FaniFade = nullptr;
    TSplashImage* FimgManchette = nullptr;
    QVariantAnimation* FaniScale = nullptr;   // both axes of the splash picture
    TQVMessageFrm* FMessageBox = nullptr;
    bool FInitBassSuccess = false;
    QString FCurrentUsername;
    bool FStarted = false;
    int FTimer1Tag = 0;
    int FNewPartTag = 0;
};

// The pictures of the window, drawn by the program.
QImage MakeSplashPicture();   // 385 × 200
QImage MakeBandPattern();     // 200 × 200, mostly transparent

} // namespace pimoli
