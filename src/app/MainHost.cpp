// The main window's side that talks to the viewer: start-up, part switches, pause and resume, the
// answers to the scenes' events and queries, store pages, the version check's arming.
#include "app/Main.h"

#include "app/HostRules.h"
#include "app/MainData.h"
#include "scene/SoundManager.h"
#include "scene/Viewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#ifndef PIMOLI_APP_LIST
// The build may define this and the store address itself; these values stand in when it does not.
#define PIMOLI_APP_LIST ""
#endif
#ifndef PIMOLI_STORE_URL
#define PIMOLI_STORE_URL ""
#endif

namespace pimoli {

TMainFrmSettings DefaultMainFrmSettings()
{
    TMainFrmSettings s;
    s.AppList = AppListLines(QString::fromUtf8(PIMOLI_APP_LIST));
    s.StoreBase = QString::fromUtf8(PIMOLI_STORE_URL);
    // The lambda runs in StartSound, not here. winId() makes Qt create the native window if there
    // is none yet, so the handle exists by the time the sound output needs it.
    s.SoundInit = [](TMainFrm* Form) { return InitBassAudio(reinterpret_cast<void*>(Form->winId())); };
    s.OpenUrl = [](const QUrl& Url) { QDesktopServices::openUrl(Url); };
    return s;
}

// ---------------------------------------------------------------------------------------------
// The viewer.
// ---------------------------------------------------------------------------------------------

void TMainFrm::CreateViewer()
{
    // The viewer stays hidden until StartUp or StartPart has opened something to show. Its player
    // is not made here: StartUp calls CreatePlayer once the sound is known to work.
    FPlayer = new TXQViewer(this);
    FPlayerWidget = FPlayer;
    FPlayer->SetAlias(FData->AppAlias());
    FPlayer->SetStartSceneName(QStringLiteral("User.gmf"));
    FPlayer->UseSharedExercisePictures();
    FPlayer->hide();
    ConnectViewer();
}

void TMainFrm::DestroyViewer()
{
    // Deleting a child widget also takes it off the window's child list, so Qt does not delete it
    // again. Both pointers are cleared together because they name the same object, and the
    // keyboard handlers test FPlayer.
    delete FPlayer;
    FPlayer = nullptr;
    FPlayerWidget = nullptr;
}

void TMainFrm::ConnectViewer()
{
    // The handlers capture the window, which owns the viewer. Reference parameters pass straight
    // through, so an answer written by a Player method reaches the viewer. OnFinishInit is not set
    // here; StartUp sets it just before the first load.
    FPlayer->OnPrepareLoad = [this](TObject* s, const QString& f, bool& can) { PlayerPrepareLoad(s, f, can); };
    FPlayer->OnUserEvent = [this](TObject* s, TXQObjBase* o, int a, int b) { PlayerUserEvent(s, o, a, b); };
    FPlayer->OnStringEvent = [this](TObject* s, TXQObjBase* o, int a, const QString& t) {
        PlayerStringEvent(s, o, a, t);
    };
    FPlayer->OnLoading = [this](TObject* s, bool finished) { PlayerLoading(s, finished); };
    FPlayer->OnQueryValue = [this](TObject* s, const QString& id, float& v) { PlayerQueryValue(s, id, v); };
    FPlayer->OnQueryString = [this](TObject* s, const QString& id, QString& v) { PlayerQueryString(s, id, v); };
    FPlayer->OnError = [this](TObject* s, int code, const QString& msg) { PlayerError(s, code, msg); };
}

void TMainFrm::AttachLoading(bool On)
{
    if (On)
        FPlayer->OnLoading = [this](TObject* s, bool finished) { PlayerLoading(s, finished); };
    else
        FPlayer->OnLoading = nullptr;
}

void TMainFrm::ViewerCheckResize() { FPlayer->CheckResize(); }

void TMainFrm::Timer1Timer()
{
    // Stopping first makes the tick a single shot. The tag set by ResumeAfterActivation decides
    // whether that tick resumes the player.
    FTimer1->stop();
    if (FTimer1Tag == 1) FPlayer->Resume();
}

void TMainFrm::StartSound()
{
    // The library folder is set before SoundInit runs, so the start-up of the sound output already
    // finds it in place.
    SetSoundLibraryFolder(FData->DataAlias()->Folder());
    try {
        // An empty SoundInit, a result other than BassInitOk and an exception all count as
        // failure. StartUp then shows the sound message instead of opening a scene.
        FInitBassSuccess = FSettings.SoundInit && FSettings.SoundInit(this) == BassInitOk;
    } catch (...) {
        FInitBassSuccess = false;
    }
}

bool TMainFrm::StartUp()
{
    // Checked before the player is created: without sound nothing is loaded and FStarted stays
    // false, which also keeps pause and resume idle.
    if (!FInitBassSuccess) {
        ShowSoundError();
        return false;
    }
    FPlayer->CreatePlayer();
    FPlayer->SetDataPath(FData->UserAlias()->Folder());
    // Set before OpenFile, so an initialisation that finishes during the opening still reaches
    // Reveal and the covers go away.
    FPlayer->OnFinishInit = [this](TObject* Sender) { Reveal(Sender); };
    FPlayer->OnLoading = nullptr; // no caption raising during the first load
    if (!FPlayer->OpenFile()) {
        iShowErrorMessage(MsgDataOpenError);
        return false;
    }
    FPlayer->Play();
    FPlayer->show();
    // Must come before DoLayout, which does nothing while FStarted is false.
    FStarted = true;
    DoLayout();
    return true;
}

void TMainFrm::PauseForBackground()
{
    // A player that is not playing is left as it is, so one that is already paused is not paused
    // and cleaned again.
    if (!FStarted || !FPlayer->Playing()) return;
    FPlayer->Pause();
    FPlayer->Clean();
}

void TMainFrm::ResumeAfterActivation()
{
    // The counterpart of PauseForBackground: it acts on a paused player alone. Starting a running
    // QTimer restarts it, so several activations within the delay lead to one resume.
    if (!FStarted || !FPlayer->Pausing()) return;
    FTimer1Tag = 1;
    FTimer1->start(FSettings.ResumeDelay);
}

// ---------------------------------------------------------------------------------------------
// The viewer's events.
// ---------------------------------------------------------------------------------------------

void TMainFrm::PlayerPrepareLoad(TObject*, const QString& ASceneFile, bool&)
{
    // The viewer's canLoad flag is left untouched either way; a missing scene file is answered by
    // the message and by closing the window.
    if (QFileInfo::exists(ASceneFile)) return;
    auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), MsgInstallError, QMessageBox::Ok, this);
    box->setDefaultButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes however the box is dismissed, by OK, Escape or its close button, so each of
    // them closes the window.
    connect(box, &QMessageBox::finished, this, [this] { close(); });
    // open() returns at once, so the viewer gets control back before the user has answered. The
    // box then deletes itself on closing.
    box->open();
}

void TMainFrm::PlayerError(TObject*, int ErrorCode, const QString& Msg)
{
    // LoadErrorMessage decides which errors the user sees; one without a text passes silently.
    if (const std::optional<QString> text = LoadErrorMessage(ErrorCode, Msg)) iShowErrorMessage(*text);
}

void TMainFrm::PlayerQueryValue(TObject*, const QString& ID, float& AValue) { AnswerQueryValue(ID, AValue); }

void TMainFrm::PlayerQueryString(TObject*, const QString& ID, QString& AValue)
{
    // The user name is the one last received through PlayerStringEvent.
    AnswerQueryString(ID, AValue, FCurrentUsername, ConfigFilePath(*FData));
}

void TMainFrm::PlayerStringEvent(TObject*, TXQObjBase*, int APara1, const QString& AText)
{
    // Kept for later string queries. Other string events are ignored.
    if (APara1 == EventSetUsername) FCurrentUsername = AText;
}

void TMainFrm::PlayerUserEvent(TObject*, TXQObjBase*, int APara1, int APara2)
{
    // A part request is tested first; an event that is none can still ask for a store page, and
    // APara2 is then the entry's number. Anything else is ignored.
    if (const std::optional<int> part = RequestedPart(APara1, APara2))
        SwitchPart(*part);
    else if (APara1 == EventStorePage)
        OpenStorePage(APara2);
}

// Raises the caption on both reports, at the start and at the end of a load, whatever the flag
// says.
void TMainFrm::PlayerLoading(TObject*, bool) { RaiseCaption(); }

void TMainFrm::VirtualKeyboardShown(TObject*, bool, const QRect& Bounds)
{
    // Keyboard events are ignored while there is no viewer, before CreateViewer or after
    // DestroyViewer.
    if (FPlayer) FPlayer->KeyboardShown(Bounds);
}

void TMainFrm::VirtualKeyboardHidden(TObject*, bool, const QRect&)
{
    if (FPlayer) FPlayer->KeyboardHidden();
}

// ---------------------------------------------------------------------------------------------
// Parts, store pages, the version check.
// ---------------------------------------------------------------------------------------------

bool TMainFrm::StartPart(int N)
{
    // Detached before opening, as in StartUp, so that this load does not raise the caption.
    AttachLoading(false);
    // On failure the error message appears and FStarted keeps its value. On success the steps
    // follow StartUp: show the viewer, set FStarted, then DoLayout, which depends on it.
    if (!OpenPart(*FPlayer, N, FData->PartFolders(), FData->UserAlias()->Folder())) {
        iShowErrorMessage(MsgDataOpenError);
        return false;
    }
    FPlayer->show();
    FStarted = true;
    DoLayout();
    return true;
}

void TMainFrm::OpenStorePage(int N)
{
    const QString address = StorePageAddress(FSettings.AppList, N, FSettings.StoreBase);
    // An entry that gives no address, or settings without an opener, make the request do nothing.
    if (address.isEmpty() || !FSettings.OpenUrl) return;
    FSettings.OpenUrl(QUrl(address));
}

void TMainFrm::PrepareCheckNewVersion() { FData->VersionCheck()->Arm(); }

bool TMainFrm::CheckNewVersionArmed() const { return FData->VersionCheck()->Armed(); }

} // namespace pimoli
