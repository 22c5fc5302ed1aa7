// The player: frame clock, scene tasks, input routing, engine cursor and event relays.
#include "scene/Player.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/effects/Resources.h"
#include "scene/Multitouch.h"
#include "scene/Viewer.h"
#include "scripting/ScriptPaths.h"
#include "scripting/Variables.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace pimoli {

namespace {

// Values of VarType that SetAppVar compares with, so that a text reaches just a string variable
// and a number just a numeric one.
constexpr uint8_t VarNumber = 2;
constexpr uint8_t VarString = 3;

// "\" becomes the platform delimiter and a trailing delimiter is added; empty stays empty.
QString NormalizedFolder(const QString& APath)
{
    QString path = APath;
    // Replaced before the test for a trailing delimiter, so "C:\data\" becomes "C:/data/" and does
    // not get a second one.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// Desktop builds are never phones.
bool DeviceIsPhone()
{
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return true;
#else
    return false;
#endif
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Task queue
// ---------------------------------------------------------------------------------------------

void TXQSceneTaskList::Add(std::unique_ptr<TXQSceneTaskInfo> Item)
{
    // Null items are refused, which lets RunSceneTasks dereference the first entry whenever Count
    // is above 0.
    if (Item) FList.push_back(std::move(Item));
}

void TXQSceneTaskList::Delete(int Index)
{
    if (Index >= 0 && Index < Count()) FList.erase(FList.begin() + Index);
}

void TXQSceneTaskList::Remove(TXQSceneTaskInfo* Item)
{
    if (!Item) return;
    auto it = std::find_if(FList.begin(), FList.end(), [Item](const auto& p) { return p.get() == Item; });
    if (it != FList.end()) FList.erase(it);
}

TXQSceneTaskInfo* TXQSceneTaskList::GetItems(int Index) const
{
    return Index >= 0 && Index < Count() ? FList[size_t(Index)].get() : nullptr;
}

std::unique_ptr<TXQSceneTaskInfo> TXQSceneTaskList::TakeFirst()
{
    if (FList.empty()) return nullptr;
    // Ownership goes to the caller, so the task outlives its place in the queue, even if the list
    // is cleared while the task runs.
    auto item = std::move(FList.front());
    FList.erase(FList.begin());
    return item;
}

void TXQSceneTaskList::Clear() { FList.clear(); }

// ---------------------------------------------------------------------------------------------
// Busy scenes
// ---------------------------------------------------------------------------------------------

// Counts the calls into a scene that are running; a macro that waits in ProcessLoop keeps its
// scene counted, so nested frames know not to empty it.
class TXQPlayer::TSceneBusy {
public:
    // Any scene other than the sub scene counts as the main one. The counter is bound once, here,
    // so the destructor lowers the same one that was raised.
    TSceneBusy(TXQPlayer& APlayer, const TXQScene* AScene)
        : FCounter(AScene == APlayer.FSubScene.get() ? APlayer.FSubBusy : APlayer.FMainBusy)
    {
        ++FCounter;
    }
    // Runs on each way out of the block, early returns included, which keeps the counts balanced
    // in methods such as GestureDown. Nested calls add up, and the scene is free again at 0.
    ~TSceneBusy() { --FCounter; }
    TSceneBusy(const TSceneBusy&) = delete;
    TSceneBusy& operator=(const TSceneBusy&) = delete;

private:
    int& FCounter;
};

bool TXQPlayer::SceneBusy(const TXQScene* Scene) const
{
    return (Scene == FSubScene.get() ? FSubBusy : FMainBusy) > 0;
}

// Loading and closing empty a scene: they wait while that scene's own code is still running
// below (a macro that runs frames through ProcessLoop).
bool TXQPlayer::TaskMustWait(const TXQSceneTaskInfo& Task) const
{
    // Code 1 loads the main scene, 2 loads the sub scene and 3 clears it. The other codes change
    // settings of a scene without emptying it and can run at once.
    switch (Task.TaskEvent()) {
    case 1: return SceneBusy(FMainScene.get());
    case 2:
    case 3: return SceneBusy(FSubScene.get());
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------------------------

TXQPlayer::TXQPlayer()
{
    const bool phone = DeviceIsPhone();
    // Made before the scenes, because both are given a plain pointer to this one list and so share
    // the application variables.
    FVarList = std::make_unique<TVariableList>();
    FMainScene = std::make_unique<TXQScene>(TCanvasQuality::HighQuality);
    FSubScene = std::make_unique<TXQScene>(TCanvasQuality::HighQuality);
    for (TXQScene* s : {FMainScene.get(), FSubScene.get()}) {
        s->SetPlayer(this);
        s->IsPhone = phone;
        s->AppVarList = FVarList.get();
    }
    FSubScene->ThisIsSubScene = true;
    FSubScene->NoKeyboardProcess = true;
    FSubScene->MainScene = FMainScene.get();
    // A starting size, which gives sceneWidth and sceneHeight nonzero values to be read from the
    // scene before anything is loaded.
    FMainScene->SetDibAttr(640, 400);
    sceneWidth = FMainScene->ViewWidth();
    sceneHeight = FMainScene->ViewHeight();
    FTaskList = std::make_unique<TXQSceneTaskList>();
    FDibCursor = std::make_unique<TDibCursor>();
    WireSceneEvents();
    FTimer = std::make_unique<QTimer>();
    FTimer->setInterval(FSpeed);
    FTimer->setTimerType(Qt::PreciseTimer);
    // The timer is also the context object of the connection, so the lambda with its captured
    // player goes when the timer goes. The destructor resets the timer first for that reason.
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] { TimerTick(); });
    // Comes after FDibCursor is made, since it ends in ResetCursorList, which uses the cursor.
    SetCursorDibs();
}

TXQPlayer::~TXQPlayer()
{
    // No tick may start a frame while the scenes are being taken down.
    FTimer->stop();
    FTimer.reset();
    FViewerControl = nullptr;
    SetViewer(nullptr);
    // The relays go before the scenes are closed, so closing calls neither the owner's handlers
    // nor ResetCursorList. The cursor and progress hooks that DetachSceneEvents leaves alone are
    // cleared next.
    DetachSceneEvents();
    FMainScene->OnCRSAdd = {};
    FMainScene->OnCRSReplace = {};
    FMainScene->OnCRSShow = {};
    FMainScene->OnCRSCount = {};
    FMainScene->OnCRSVisible = {};
    FMainScene->OnProgress = {};
    FMainScene->CloseScene();
    FSubScene->CloseScene();
    // The scenes go before the application variables they share.
    FSubScene.reset();
    // Second, because the sub scene holds a pointer to the main scene and draws into its picture.
    FMainScene.reset();
    FTaskList->Clear();
    FVarList->FreeAll();
    // The cursor points at an entry of FCursorList and has to let go of it before the list is
    // emptied.
    FDibCursor->SetCursor(nullptr);
    FCursorList.clear();
}

// Every scene event the player answers or relays. The relays read the player's handlers when the
// event comes, so a handler set later is used too.
void TXQPlayer::WireSceneEvents()
{
    FSubScene->WorkWith(FMainScene.get());
    for (TXQScene* s : {FMainScene.get(), FSubScene.get()}) {
        s->OnSetFocus = [this](TObject* Sender) {
            // A sender that is not a scene gives null, and the handler is then told that no object
            // has the focus.
            auto* scene = dynamic_cast<TXQScene*>(Sender);
            if (OnFocusChanged) OnFocusChanged(this, scene ? scene->FocusedObj() : nullptr);
        };
        s->OnError = [this](TObject* Sender, int ErrorCode, const QString& Msg) {
            if (OnError) OnError(Sender, ErrorCode, Msg);
        };
        // Requests from both scenes end in SceneTask, which queues them rather than acting inside
        // the script that asked, apart from some closings of the sub scene.
        s->OnSceneTask = [this](TObject* Sender, int TaskID, double IPara1, double IPara2, const QString& SPara) {
            SceneTask(Sender, TaskID, IPara1, IPara2, SPara);
        };
        s->OnUserEvent = [this](TObject* Sender, TXQObjBase* Obj, int APara1, int APara2) {
            if (OnUserEvent) OnUserEvent(Sender, Obj, APara1, APara2);
        };
        s->OnStringEvent = [this](TObject* Sender, TXQObjBase* Obj, int APara1, const QString& AText) {
            if (OnStringEvent) OnStringEvent(Sender, Obj, APara1, AText);
        };
        s->OnRequireBuffer = [this](TObject* Sender, int ID, int Data, QByteArray& Buffer) {
            if (OnRequireBuffer) OnRequireBuffer(Sender, ID, Data, Buffer);
        };
        s->OnQueryValue = [this](TObject* Sender, const QString& ID, float& AValue) {
            if (OnQueryValue) OnQueryValue(Sender, ID, AValue);
        };
        s->OnQueryString = [this](TObject* Sender, const QString& ID, QString& AValue) {
            if (OnQueryString) OnQueryString(Sender, ID, AValue);
        };
    }
    FMainScene->OnFocusedObjMoved = [this](TObject* Sender) {
        if (OnFocusedObjMoved) OnFocusedObjMoved(Sender);
    };
    // The cursor table keeps pictures of the main scene's library: they go when it empties.
    FMainScene->OnClose = [this](TObject*) { ResetCursorList(); };
    FMainScene->OnCRSAdd = [this](TObject* Sender, TDibObject* ADib, int AFrameCount, int ASpeed, int AHotX,
                                  int AHotY, int& ID) { CursorAdd(Sender, ADib, AFrameCount, ASpeed, AHotX, AHotY, ID); };
    FMainScene->OnCRSReplace = [this](TObject* Sender, int ID, TDibObject* ADib, int AFrameCount, int ASpeed,
                                      int AHotX, int AHotY) {
        CursorReplace(Sender, ID, ADib, AFrameCount, ASpeed, AHotX, AHotY);
    };
    FMainScene->OnCRSShow = [this](TObject* Sender, bool AVisible) { CursorShow(Sender, AVisible); };
    FMainScene->OnCRSCount = [this](TObject* Sender, int& ACount) { CursorCountHook(Sender, ACount); };
    FMainScene->OnCRSVisible = [this](TObject* Sender, bool& AVisible) { CursorVisibleHook(Sender, AVisible); };
}

// What Close lets go of; SetActive wires it again.
void TXQPlayer::DetachSceneEvents()
{
    // The query relays and the cursor hooks stay wired here; the destructor clears the cursor
    // hooks itself.
    for (TXQScene* s : {FMainScene.get(), FSubScene.get()}) {
        s->OnSetFocus = {};
        s->OnError = {};
        s->OnSceneTask = {};
    }
    FMainScene->OnUserEvent = {};
    FMainScene->OnStringEvent = {};
    FMainScene->OnRequireBuffer = {};
    FMainScene->OnFocusedObjMoved = {};
    FMainScene->OnClose = {};
    FSubScene->OnStringEvent = {};
    FSubScene->OnRequireBuffer = {};
}

void TXQPlayer::HandOverPictures()
{
    for (TXQScene* s : {FMainScene.get(), FSubScene.get()}) {
        s->BitmapCheck = FCheckBitmap;
        s->BitmapQA = FQABitmap;
        s->BitmapConnect = FConnectBitmap;
        s->BitmapWrong = FWrongBitmap;
    }
}

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

void TXQPlayer::SetActive(bool Value)
{
    // Done even when the state does not change, because Close has taken part of the wiring away.
    // Wiring twice is harmless, as each event holds one handler and is simply assigned again.
    WireSceneEvents();
    if (Value == FAction) return;
    FAction = Value;
    if (Value) {
        HandOverPictures();
        FMainScene->SetPlaying(true);
        FSubScene->SetPlaying(true);
        {
            // BeforePlay may run macros that wait in ProcessLoop. Counting the scene as busy makes
            // a load queued from there wait until this call is over.
            TSceneBusy busy(*this, FMainScene.get());
            FMainScene->BeforePlay();
        }
        {
            TSceneBusy busy(*this, FSubScene.get());
            FSubScene->BeforePlay();
        }
        FSubScene->NoKeyboardProcess = true;
        // Outside a frame a guard left set would stop the clock's frames for good. Inside one, the
        // running frame still needs it and clears it itself when it ends.
        if (FFrameDepth == 0) FWorking = false;
        FTimer->start();
        FPausing = false;
        RedrawScenes();
        if (OnFinishInit) OnFinishInit(this);
    } else {
        // The clock stops first, so no tick steps a scene that is being ended.
        FTimer->stop();
        {
            TSceneBusy busy(*this, FMainScene.get());
            FMainScene->EndPlay();
        }
        {
            TSceneBusy busy(*this, FSubScene.get());
            FSubScene->EndPlay();
        }
        // Table entries may point at pictures of the main scene, so the table goes back to the two
        // built-in cursors and selects the normal one.
        ResetCursorList();
        FMainScene->SetPlaying(false);
        FSubScene->SetPlaying(false);
        if (OnSceneClosed) OnSceneClosed(FViewerControl);
    }
}

void TXQPlayer::StartMainScene()
{
    // The main scene's half of SetActive(true), for a scene exchanged while the player runs: the
    // sub scene and the event wiring are not touched.
    if (FAction) return;
    FAction = true;
    FMainScene->SetPlaying(true);
    {
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->BeforePlay();
    }
    // Inside a frame (a task-1 load) the frame keeps its guard until it ends.
    if (FFrameDepth == 0) FWorking = false;
    FTimer->start();
    FPausing = false;
    RedrawScenes();
    if (OnFinishInit) OnFinishInit(this);
}

void TXQPlayer::StopMainScene()
{
    // The counterpart of StartMainScene. It clears FAction, without which StartMainScene would
    // return at once after the load.
    if (!FAction) return;
    FAction = false;
    FTimer->stop();
    {
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->EndPlay();
    }
    ResetCursorList();
    FMainScene->SetPlaying(false);
    if (OnSceneClosed) OnSceneClosed(FViewerControl);
}

bool TXQPlayer::TimerRunning() const { return FTimer && FTimer->isActive(); }

void TXQPlayer::Pause()
{
    FMainScene->Pause();
    FSubScene->Pause();
    // The timer goes on running; TimerTick looks at this flag and runs no frame while it is set.
    // ProcessLoop does not look at it.
    FPausing = true;
}

void TXQPlayer::Resume()
{
    if (!FPausing) return;
    FPausing = false;
    FMainScene->Resume();
    FSubScene->Resume();
}

void TXQPlayer::Clean()
{
    // Does nothing unless the player is paused.
    if (!FPausing) return;
    FMainScene->Clean();
    FSubScene->Clean();
}

void TXQPlayer::Close()
{
    FTimer->stop();
    FAction = false;
    // Detached before the scenes close, so OnClose does not reset the cursor table here; that is
    // done once, at the end.
    DetachSceneEvents();
    FMainScene->CloseScene();
    FSubScene->CloseScene();
    FTaskList->Clear();
    // After both scenes are closed, since they share these variables.
    FVarList->FreeAll();
    // The engine cursor stays (later stops, resets and replaces use it); its table starts anew.
    ResetCursorList();
}

void TXQPlayer::CloseScene() { FMainScene->CloseScene(); }

void TXQPlayer::CloseSubScene() { FSubScene->CloseScene(); }

TXQObjBase* TXQPlayer::FocusObject() const { return FMainScene->FocusedObj(); }

void TXQPlayer::SetViewerControl(TXQViewer* Value)
{
    FViewerControl = Value;
    SetViewer(Value);
}

// ---------------------------------------------------------------------------------------------
// Loading and view geometry
// ---------------------------------------------------------------------------------------------

int TXQPlayer::LoadFromFile(const QString& AFile)
{
    // ShowWaiting is matched by HideWaiting at the end on each path. The result is 0 after a load
    // and -1 when the handler refused it or the scene did not load.
    ShowWaiting();
    FModalSub = false;
    int result = -1;
    bool canLoad = true;
    if (OnPrepareLoad) OnPrepareLoad(this, AFile, canLoad);
    if (canLoad) {
        HandOverPictures();
        // Progress reaches the viewer just for the length of this load.
        RouteLoadProgress(true);
        bool ok;
        {
            TSceneBusy busy(*this, FMainScene.get());
            ok = FMainScene->LoadFromFile(AFile);
        }
        RouteLoadProgress(false);
        // Joined again even after a failed load, since the main scene's picture may have been
        // replaced on the way and the sub scene draws into that picture.
        FSubScene->WorkWith(FMainScene.get());
        if (ok) {
            FSubScene->SetFocus(nullptr);
            // Taken over before ControlResize, which uses these flags to choose between the
            // control's size and the scene's own.
            FEnableSizeX = FMainScene->EnableSizeX();
            FEnableSizeY = FMainScene->EnableSizeY();
            ControlResize();
            const QString suffix = QFileInfo(AFile).suffix();
            // Kept with its dot, so that ResolveSceneName can append it to the names scripts give.
            // A file without a suffix makes it empty.
            FFileExtension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
            if (OnLoaded) OnLoaded(this, AFile);
            result = 0;
        }
    }
    HideWaiting();
    return result;
}

void TXQPlayer::ControlResize()
{
    if (!FViewerControl) return;
    // A resize can replace the picture being drawn into, so it is just noted here and done by
    // ResizeIfWaiting after the drawing.
    if (FDrawDepth > 0) {
        FResizeWaiting = true;
        return;
    }
    if (FDrawDepth > 0) {
        FResizeWaiting = true;
        return;
    }
    // The order matters: the scale is computed from the view size set here, and the visible part
    // from the scale.
    ComputeViewSize();
    ComputeScale();
    ResetVisibleBounding();
}

void TXQPlayer::ResizeIfWaiting()
{
    // Inside a nested frame an outer drawing may still be open, so the request stays noted until
    // the outermost one ends. The flag is cleared first because ControlResize may set it again.
    if (FDrawDepth > 0 || !FResizeWaiting) return;
    FResizeWaiting = false;
    ControlResize();
}

void TXQPlayer::ComputeViewSize()
{
    // Each axis is decided on its own: where sizing is enabled the view follows the control,
    // otherwise it keeps the scene's measure.
    const int w = FEnableSizeX ? FViewerControl->width() : FMainScene->ViewWidth();
    const int h = FEnableSizeY ? FViewerControl->height() : FMainScene->ViewHeight();
    if (w > 0 && h > 0) {
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->SetViewTo(w, h);
    }
    // A new size gives the main scene a new picture; the sub scene draws into it.
    FSubScene->WorkWith(FMainScene.get());
}

void TXQPlayer::ComputeScale()
{
    sceneWidth = FMainScene->ViewWidth();
    sceneHeight = FMainScene->ViewHeight();
    if (FViewerControl && sceneWidth > 0 && sceneHeight > 0 && FViewerControl->width() > 0
        && FViewerControl->height() > 0) {
        // Control pixels per scene unit: a control 1280 wide over a scene 640 wide gives 2, and
        // input positions are divided by it. If one of the sizes is not positive, the former scale
        // stays, which avoids dividing by zero.
        FScaleX = double(FViewerControl->width()) / sceneWidth;
        FScaleY = double(FViewerControl->height()) / sceneHeight;
    }
}

void TXQPlayer::ResetVisibleBounding()
{
    if (sceneWidth == 0 || sceneHeight == 0 || !FViewerControl) return;
    QSize parentSize;
    if (QWidget* parent = FViewerControl->parentWidget())
        parentSize = parent->size();
    else if (const QScreen* screen = FViewerControl->screen())
        parentSize = screen->geometry().size();
    const QPoint pos = FViewerControl->pos();
    // A negative position is the part of the control pushed out past its parent's edge. With x
    // -100, a parent 400 wide, scale 2 and a scene 640 wide, the visible part runs from 50 to 250.
    const double x = pos.x() < 0 ? -pos.x() : 0;
    const double y = pos.y() < 0 ? -pos.y() : 0;
    const double left = x / FScaleX;
    const double top = y / FScaleY;
    const double right = std::min((x + parentSize.width()) / FScaleX, double(sceneWidth));
    const double bottom = std::min((y + parentSize.height()) / FScaleY, double(sceneHeight));
    const int l = RoundInt(left), t = RoundInt(top);
    // The edges are rounded first and the size taken from them, so both sides lie on whole units.
    // A part wholly outside gets size 0, not a negative one.
    const QRect bounds(QPoint(l, t), QSize(std::max(0, RoundInt(right) - l), std::max(0, RoundInt(bottom) - t)));
    for (TXQScene* s : {FMainScene.get(), FSubScene.get()}) {
        TSceneBusy busy(*this, s);
        s->ResetVisibleBounding(bounds);
    }
}

void TXQPlayer::RouteLoadProgress(bool On)
{
    if (!On) {
        FMainScene->OnProgress = {};
        return;
    }
    // The viewer is looked up at each report, so one that is set or removed during the load is
    // respected.
    FMainScene->OnProgress = [this](TObject*, int Max, int Position) {
        if (FViewerControl && FViewerControl->OnLoadingProgress)
            FViewerControl->OnLoadingProgress(FViewerControl, Max, Position);
    };
}

void TXQPlayer::ShowWaiting()
{
    if (FViewerControl) FViewerControl->ShowWaiting();
}

void TXQPlayer::HideWaiting()
{
    if (FViewerControl) FViewerControl->HideWaiting();
}

// ---------------------------------------------------------------------------------------------
// Paths and host channel
// ---------------------------------------------------------------------------------------------

void TXQPlayer::SetDataPath(const QString& Value)
{
    FDataPath = NormalizedFolder(Value);
    FMainScene->DataPath = FDataPath;
    FSubScene->DataPath = FDataPath;
}

void TXQPlayer::SetScenePath(const QString& APath)
{
    // Taken as given, without NormalizedFolder. ResolveSceneName puts a file name directly behind
    // it, so APath has to end with a delimiter. The sub scene and FDataPath keep their values.
    FMainScene->ScenePath = APath;
    FMainScene->DataPath = APath;
}

void TXQPlayer::SetCharacterPath(const QString& APath)
{
    const QString path = NormalizedFolder(APath);
    FMainScene->CharacterPath = path;
    FSubScene->CharacterPath = path;
}

void TXQPlayer::SetAppData(int ID, int Value)
{
    // Counted as a call into the scene, here and in the setters below, so that a load asked for
    // meanwhile waits until it has returned.
    TSceneBusy busy(*this, FMainScene.get());
    FMainScene->SetAppData(ID, Value);
}

int TXQPlayer::SetAppDataEx(int AppID, int AppValue)
{
    TSceneBusy busy(*this, FMainScene.get());
    return FMainScene->SetAppDataEx(AppID, AppValue);
}

void TXQPlayer::SetAppString(int ID, const QString& Value)
{
    TSceneBusy busy(*this, FMainScene.get());
    FMainScene->SetAppString(ID, Value);
}

void TXQPlayer::SetSubAppData(int ID, int Value)
{
    TSceneBusy busy(*this, FSubScene.get());
    FSubScene->SetAppData(ID, Value);
}

void TXQPlayer::SetSubAppString(int ID, const QString& Value)
{
    TSceneBusy busy(*this, FSubScene.get());
    FSubScene->SetAppString(ID, Value);
}

void TXQPlayer::SetAppVar(const QString& VarName, const QString& st)
{
    // An unknown name or a variable of the other type is left alone, and no variable is created.
    if (TVariableItem* v = FVarList->GetVar(VarName); v && v->VarType == VarString) v->StValue = st;
}

void TXQPlayer::SetAppVar(const QString& VarName, float Value)
{
    if (TVariableItem* v = FVarList->GetVar(VarName); v && v->VarType == VarNumber) v->Value = Value;
}

void TXQPlayer::GoBack()
{
    // One scene answers: the sub scene gets its turn just when the main scene has no such macro.
    if (FMainScene->macroOnGoBack) {
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->GoBack();
    } else if (FSubScene->macroOnGoBack) {
        TSceneBusy busy(*this, FSubScene.get());
        FSubScene->GoBack();
    }
}

bool TXQPlayer::CanGoBack() const { return FMainScene->macroOnGoBack || FSubScene->macroOnGoBack; }

void TXQPlayer::SetOnLog(TXQSceneLogEvent Value)
{
    FOnLog = std::move(Value);
    // Each scene receives a copy, unlike the relays that read the player's handler when the event
    // comes, so a new log handler has to be set through this method.
    for (TXQScene* s : {FMainScene.get(), FSubScene.get()}) s->OnLog = FOnLog;
}

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------

void TXQPlayer::RunFrame()
{
    // Refuses a frame within a frame. ProcessLoop lifts the guard on purpose to run a nested one,
    // and FFrameDepth then still tells that a frame is open below.
    if (FWorking) return;
    FWorking = true;
    ++FFrameDepth;
    // The two canvases can come apart when one of the scenes gets a new picture, so they are
    // joined before either scene is stepped.
    if (FMainScene->Canvas()->Context() && FSubScene->Canvas()->Context() != FMainScene->Canvas()->Context())
        FSubScene->WorkWith(FMainScene.get());

    TXQDibContext* context = FMainScene->Canvas()->Context();
    {
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->DoAction(context);
    }
    context = FMainScene->Canvas()->Context(); // the main scene's step may have run frames
    {
        TSceneBusy busy(*this, FSubScene.get());
        FSubScene->DoAction(context);
    }

    // Read once more, because the sub scene's step may have run frames too, and a load or resize
    // in them can have replaced the picture. With no picture the drawing is left out, but tasks
    // still run.
    context = FMainScene->Canvas()->Context();
    if (context) {
        // Both scenes draw into the main scene's picture, and their draw macros may run frames
        // (ProcessLoop) whose tasks load the main scene or whose events resize the view, either of
        // which replaces the picture: the load waits and the resize is done after the drawing
        // (see core/ScriptPin.h).
        {
            TSceneBusy picture(*this, FMainScene.get());
            ++FDrawDepth;
            context->BeginScene();
            DrawScenes(context, true);
            // After both scenes, so the cursor lies on top of them.
            DrawEngineCursor(context);
            FMainScene->NeedDrawNow = false;
            context->EndScene();
            // Lowered before ResizeIfWaiting, which does nothing while a drawing is open.
            --FDrawDepth;
        }
        ResizeIfWaiting();
    } else {
        FMainScene->NeedDrawNow = false;
    }
    RequestRepaint();
    // Tasks come last, when this frame's steps and drawing have let go of the scenes and a load
    // may empty them.
    if (FTaskList->Count() > 0) RunSceneTasks();
    --FFrameDepth;
    FWorking = false;
}

void TXQPlayer::TimerTick()
{
    // While paused, or with FTimerFrames off, the tick passes without a frame and the timer keeps
    // running.
    if (!FPausing && FTimerFrames) RunFrame();
}

// The sub scene under the main scene when the main scene says so (no zoom on that path), else
// the main scene (zoomed when WithZoom and its zoom is above 1) with the sub scene on top.
void TXQPlayer::DrawScenes(TXQDibContext* Context, bool WithZoom)
{
    if (FMainScene->SubSceneBelow) {
        {
            TSceneBusy busy(*this, FSubScene.get());
            FSubScene->DoDraw(Context);
        }
        // Stays until the return, so the main scene is counted while it draws; the sub scene's
        // count ended with its block.
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->DoDraw(Context);
        return;
    }
    {
        TSceneBusy busy(*this, FMainScene.get());
        if (WithZoom)
            FMainScene->DrawScene(Context);
        else
            FMainScene->DoDraw(Context);
    }
    TSceneBusy busy(*this, FSubScene.get());
    FSubScene->DoDraw(Context);
}

void TXQPlayer::DrawEngineCursor(TXQDibContext* Context)
{
    if (!FUseDibCursor || !FDibCursor || !FCursorVisible) return;
    // Asked for at each drawing, so the cursor follows the pointer even when no move event has
    // arrived. Without a viewer the last stored position is used.
    if (FViewerControl) FCursorPos = FViewerControl->mapFromGlobal(QCursor::pos());
    FDibCursor->SetX(RoundInt(FCursorPos.x() / FScaleX));
    FDibCursor->SetY(RoundInt(FCursorPos.y() / FScaleY));
    FDibCursor->Action(Context);
}

void TXQPlayer::RedrawScenes()
{
    // Draws the present state and nothing more: no step, zoom, engine cursor or scene task, so it
    // can also be called while a scene is being started inside a frame.
    if (TXQDibContext* context = FMainScene->Canvas()->Context()) {
        {
            TSceneBusy picture(*this, FMainScene.get()); // as in RunFrame
            ++FDrawDepth;
            context->BeginScene();
            DrawScenes(context, false);
            context->EndScene();
            --FDrawDepth;
        }
        ResizeIfWaiting();
    }
    if (FWorking) RequestRepaint();
}

void TXQPlayer::RequestRepaint()
{
    if (FViewerControl) FViewerControl->update();
}

void TXQPlayer::SetClock(TPlayerClock Clock) { FClock = std::move(Clock); }

int64_t TXQPlayer::Now() const
{
    // A clock that was set replaces the built-in one. The built-in one is static, so players
    // without their own clock share it, counting milliseconds from its first use.
    if (FClock) return FClock();
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

void TXQPlayer::ProcessLoop()
{
    const int64_t now = Now();
    // The first call counts as 100 ms, enough for a frame unless FSpeed is larger. The absolute
    // value keeps frames coming if the clock is set back. With FSpeed 40 and the last frame at
    // 1000, a call at 1030 returns and one at 1040 runs.
    const int64_t elapsed = FHasPrevTime ? std::llabs(now - FPrevTime) : 100;
    // Measured from the last frame run here: a script that calls in a tight loop still gets a
    // frame every Speed ms.
    if (elapsed < FSpeed) return;
    // Stored before the frame runs, so a script calling ProcessLoop again inside it is measured
    // from here and does not nest without end.
    FPrevTime = now;
    FHasPrevTime = true;
    const bool working = FWorking;
    // This is often called from a macro inside a frame, where the guard is set and RunFrame would
    // return at once.
    FWorking = false;
    RunFrame();
    // Clock ticks that arrive while the events are processed run no frame of their own.
    FWorking = true;
    QCoreApplication::processEvents();
    // Gives the caller back the state it had: set when an outer frame is still running, clear when
    // there is none.
    FWorking = working;
}

// ---------------------------------------------------------------------------------------------
// Scene tasks
// ---------------------------------------------------------------------------------------------

void TXQPlayer::SceneTask(TObject* Sender, int TaskID, double IPara1, double IPara2, const QString& SPara)
{
    // Closing the sub scene is done at once, unless its own code is running below this call.
    if (TaskID == 3 && !SceneBusy(FSubScene.get())) {
        // Not queued, so the script that asked finds the sub scene already empty when its call
        // returns.
        ClearSubSceneNow();
        return;
    }
    // A code outside a byte becomes 0, which CarryOut ignores. A plain cast would turn 257 into 1,
    // a load of the main scene.
    const uint8_t code = TaskID >= 0 && TaskID <= 255 ? uint8_t(TaskID) : 0;
    int num1 = 0;
    int num2 = 0;
    QString data;
    switch (code) {
    case 6:
    case 7:
        // Tasks 6 and 7 carry two numbers, 8 and 9 a number and a text, and the others just the
        // text. CarryOut reads the same fields back for each code.
        num1 = RoundInt(IPara1);
        num2 = RoundInt(IPara2);
        break;
    case 8:
    case 9:
        num1 = RoundInt(IPara1);
        data = SPara;
        break;
    default: data = SPara; break;
    }
    const QString file = code == 7 || code == 9 ? FSubScene->SceneFilename : FMainScene->RealSceneFilename;
    // A sender that is not a scene is recorded as null.
    FTaskList->Add(std::make_unique<TXQSceneTaskInfo>(dynamic_cast<TXQScene*>(Sender), file, code, data, num1, num2));
}

QString TXQPlayer::ResolveSceneName(const QString& AName) const
{
    QString name = AName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot counts just when it lies in the file name: "levels/two.abc" is cut to "levels/two",
    // while "maps.v2/level" stays whole. The extension of the last file loaded through
    // LoadFromFile is then added.
    if (dot > slash) name.truncate(dot);
    name += FFileExtension;
    QFileInfo info(name);
    // The second place to look is the scene folder, with the bare file name. The slash index still
    // holds, because the cut was made behind it.
    if (!info.exists()) info.setFile(FMainScene->ScenePath + name.mid(slash + 1));
    // Scripts name these scenes: whichever place is taken must lie inside their folders.
    const QString full = QDir::cleanPath(info.absoluteFilePath());
    // The path was cleaned first, so ".." parts are resolved before the folders are compared.
    // Whether the file exists is not tested again: a missing file inside the folders passes and
    // fails later in the load.
    return InsideScriptFolders(full) ? full : QString();
}

bool TXQPlayer::ResolveTaskScene(TXQSceneTaskInfo& Task, int ErrorCode)
{
    const QString name = ResolveSceneName(Task.TaskData());
    if (name.isEmpty()) {
        // A refused name is kept and reported as the script wrote it, since no full path is to be
        // had. On success the full path replaces the name in the task.
        FErrorString = Task.TaskData();
        if (OnError) OnError(this, ErrorCode, Task.TaskData());
        return false;
    }
    Task.SetTaskData(name);
    return true;
}

void TXQPlayer::RunSceneTasks()
{
    // Each task leaves the queue before it runs: a frame nested inside it (a macro that waits in
    // ProcessLoop) runs the tasks behind it, never the same one again. Tasks the running ones add
    // run in the same pass, up to a bound: past it they wait for the next frame, so a scene whose
    // start asks to load itself goes on loading frame by frame instead of holding this one for ever.
    constexpr int MaxTasksPerPass = 16;
    for (int run = 0; run < MaxTasksPerPass && FTaskList->Count() > 0; ++run) {
        // A waiting task at the front holds back those behind it too, which keeps the order in
        // which scripts asked. They are tried again in the next frame.
        if (TaskMustWait(*FTaskList->GetItems(0))) break;
        std::unique_ptr<TXQSceneTaskInfo> task = FTaskList->TakeFirst();
        CarryOut(*task);
    }
    // LoadMainSceneTask sets this once, so several loads in one pass share one waiting display,
    // taken down here.
    if (FWaiting) {
        FWaiting = false;
        HideWaiting();
    }
}

void TXQPlayer::CarryOut(TXQSceneTaskInfo& Task)
{
    switch (Task.TaskEvent()) {
    case 1: LoadMainSceneTask(Task); break;
    case 2: LoadSubSceneTask(Task); break;
    case 3: ClearSubSceneNow(); break; // one that had to wait
    // Pauses the main scene alone; FPausing stays as it is, so frames and the sub scene go on and
    // a later task 5 can be carried out.
    case 4: FMainScene->SetPaused(true); break;
    case 5: FMainScene->SetPaused(false); break;
    case 6: SetAppData(Task.TaskDataNum1(), Task.TaskDataNum2()); break;
    case 7: SetSubAppData(Task.TaskDataNum1(), Task.TaskDataNum2()); break;
    case 8: SetAppString(Task.TaskDataNum1(), Task.TaskData()); break;
    case 9: SetSubAppString(Task.TaskDataNum1(), Task.TaskData()); break;
    default: break;
    }
}

void TXQPlayer::LoadMainSceneTask(TXQSceneTaskInfo& Task)
{
    if (Task.TaskData().isEmpty() || !ResolveTaskScene(Task, 1)) return;
    const QString name = Task.TaskData();
    bool canLoad = true;
    if (OnPrepareLoad) OnPrepareLoad(this, name, canLoad);
    if (!canLoad) return;
    // After the handler has agreed, so a refused load leaves the running scene undisturbed. It
    // also ends the scene before its content is replaced.
    StopMainScene();
    if (!FWaiting) {
        FWaiting = true;
        ShowWaiting();
    }
    RouteLoadProgress(true);
    bool ok;
    {
        TSceneBusy busy(*this, FMainScene.get());
        ok = FMainScene->LoadFromFile(name);
    }
    RouteLoadProgress(false);
    FSubScene->WorkWith(FMainScene.get());
    if (!ok) {
        // The main scene stays stopped after a failed load, and OnLoaded is not called.
        FErrorString = name;
        return;
    }
    FSubScene->SetFocus(nullptr);
    // FAction was cleared by StopMainScene above if it was set, so this start is not skipped. The
    // owner hears of the load when the scene is already playing.
    StartMainScene();
    if (OnLoaded) OnLoaded(this, name);
    ControlResize();
}

void TXQPlayer::LoadSubSceneTask(TXQSceneTaskInfo& Task)
{
    if (Task.TaskData().isEmpty() || !ResolveTaskScene(Task, 2)) return;
    const QString name = Task.TaskData();
    // The scene that is already there is not loaded again, whatever the case of its name.
    // ClearSubSceneNow empties the stored name, so a closed scene can be loaded anew.
    if (name.compare(FSubScene->SceneFilename, Qt::CaseInsensitive) == 0) return;
    bool ok;
    {
        TSceneBusy busy(*this, FSubScene.get());
        FSubScene->EndPlay();
        ok = FSubScene->LoadFromFile(name);
    }
    // The load gave the sub scene a picture of its own; it draws into the main scene's.
    FSubScene->WorkWith(FMainScene.get());
    if (!ok) {
        FErrorString = name;
        return;
    }
    FMainScene->SetFocus(nullptr);
    // A sub scene on top takes keys, wheel and moves before the main scene; one lying below does
    // not.
    FModalSub = !FMainScene->SubSceneBelow;
    // Follows the player, so a sub scene loaded while the player is not active is not marked as
    // playing.
    FSubScene->SetPlaying(FAction);
    {
        TSceneBusy busy(*this, FSubScene.get());
        FSubScene->BeforePlay();
    }
    ControlResize();
}

void TXQPlayer::ClearSubSceneNow()
{
    {
        // EndPlay may run macros, so it is counted; the count ends before Empty takes the content
        // away.
        TSceneBusy busy(*this, FSubScene.get());
        FSubScene->EndPlay();
    }
    FSubScene->Empty();
    FSubScene->SceneFilename.clear();
    FModalSub = false;
    FMainScene->NoKeyboardProcess = false;
}

// ---------------------------------------------------------------------------------------------
// Input routing
// ---------------------------------------------------------------------------------------------

bool TXQPlayer::GestureDown(QPointF Pt)
{
    // Set whether or not a scene takes the press, and handed back by GestureUp.
    FGestureDowned = true;
    const QPointF p(float(Pt.x() / FScaleX), float(Pt.y() / FScaleY));
    // The scene drawn on top is asked first, and the one beneath just gets what the first did not
    // take.
    TXQScene* first = FMainScene->SubSceneBelow ? FMainScene.get() : FSubScene.get();
    TXQScene* second = first == FMainScene.get() ? FSubScene.get() : FMainScene.get();
    {
        TSceneBusy busy(*this, first);
        if (first->MouseDown(float(p.x()), float(p.y()))) return true;
    }
    TSceneBusy busy(*this, second);
    return second->MouseDown(float(p.x()), float(p.y()));
}

bool TXQPlayer::GestureMove(QPointF Pt)
{
    const QPointF p(float(Pt.x() / FScaleX), float(Pt.y() / FScaleY));
    // Kept in scene units for DoubleClick and MouseWheel, which are called without a position.
    FLastMousePos = p;
    FCursorPos = QPoint(RoundInt(p.x()), RoundInt(p.y()));
    auto moveTo = [this, p](TXQScene* s) {
        TSceneBusy busy(*this, s);
        return s->MouseMove(float(p.x()), float(p.y()));
    };
    auto hotCursor = [this](const TXQScene* s) {
        // Read after the scene has handled the move, so it is the object now under the pointer
        // that gives the shape.
        return s->HotObject() ? s->HotObject()->HotCursor() : FDefaultCursor;
    };
    int16_t cursor = FDefaultCursor;
    bool taken = false;
    if (FMainScene->SubSceneBelow) {
        if (moveTo(FMainScene.get())) {
            taken = true;
            cursor = hotCursor(FMainScene.get());
        } else if (moveTo(FSubScene.get())) {
            taken = true;
            cursor = hotCursor(FSubScene.get());
        }
    } else {
        // On top, the sub scene sees moves just while it is modal; what it does not take goes on
        // to the main scene.
        if (FModalSub && moveTo(FSubScene.get())) {
            taken = true;
            cursor = hotCursor(FSubScene.get());
        } else if (moveTo(FMainScene.get())) {
            taken = true;
            cursor = hotCursor(FMainScene.get());
        }
    }
    UpdatePointerShape(cursor);
    return taken;
}

void TXQPlayer::UpdatePointerShape(int16_t CursorID)
{
    if (FUseDibCursor) {
        // The platform pointer is hidden because the engine draws its own. While paused the clock
        // runs no frames to move that one, so the platform pointer comes back.
        if (FViewerControl) FViewerControl->SetPointerShape(FPausing ? crDefault : crNone);
        if (CursorID != FDibCursorID) SelectCursor(CursorID);
    } else if (FViewerControl) {
        // Without the engine cursor there are two shapes: the hand for any cursor other than 0,
        // else the plain pointer.
        FViewerControl->SetPointerShape(CursorID != 0 ? crHandPoint : crDefault);
    }
}

bool TXQPlayer::GestureUp(QPointF Pt, TMouseGestureInfo& info)
{
    const QPointF p(float(Pt.x() / FScaleX), float(Pt.y() / FScaleY));
    // Unlike a press, the release does not stop at a scene that uses it: a modal sub scene and the
    // main scene both hear of it, so neither keeps something held down.
    if (FModalSub) {
        TSceneBusy busy(*this, FSubScene.get());
        FSubScene->MouseUp(float(p.x()), float(p.y()), &info);
    }
    {
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->MouseUp(float(p.x()), float(p.y()), &info);
    }
    const bool downed = FGestureDowned;
    // Cleared after being copied, so the result is true once for each press and a second release
    // without one gives false.
    FGestureDowned = false;
    return downed;
}

bool TXQPlayer::TouchDown(TXQTouchItem* item, QPointF Pt)
{
    // Shared with the mouse path, so TouchUp reports this press in the same way as GestureUp.
    FGestureDowned = true;
    const QPointF p(float(Pt.x() / FScaleX), float(Pt.y() / FScaleY));
    TXQScene* first = FMainScene->SubSceneBelow ? FMainScene.get() : FSubScene.get();
    TXQScene* second = first == FMainScene.get() ? FSubScene.get() : FMainScene.get();
    {
        TSceneBusy busy(*this, first);
        if (first->TouchDown(item, p)) return true;
    }
    TSceneBusy busy(*this, second);
    return second->TouchDown(item, p);
}

bool TXQPlayer::TouchMove(TXQTouchItem* item, QPointF Pt)
{
    const QPointF p(float(Pt.x() / FScaleX), float(Pt.y() / FScaleY));
    auto moveTo = [this, item, p](TXQScene* s) {
        TSceneBusy busy(*this, s);
        return s->TouchMove(item, p);
    };
    // The second scene is asked just when the first did not take the move, the top scene coming
    // first.
    if (FMainScene->SubSceneBelow) return moveTo(FMainScene.get()) || moveTo(FSubScene.get());
    if (FModalSub && moveTo(FSubScene.get())) return true;
    return moveTo(FMainScene.get());
}

bool TXQPlayer::TouchUp(TXQTouchItem* item, QPointF Pt, TMouseGestureInfo& info)
{
    const QPointF p(float(Pt.x() / FScaleX), float(Pt.y() / FScaleY));
    if (FModalSub) {
        TSceneBusy busy(*this, FSubScene.get());
        FSubScene->TouchUp(item, p, &info);
    }
    {
        TSceneBusy busy(*this, FMainScene.get());
        FMainScene->TouchUp(item, p, &info);
    }
    const bool downed = FGestureDowned;
    FGestureDowned = false;
    return downed;
}

bool TXQPlayer::DoubleClick()
{
    // Goes to one scene alone: a modal sub scene does not pass a double click or wheel turn on to
    // the main scene.
    TXQScene* s = FModalSub ? FSubScene.get() : FMainScene.get();
    TSceneBusy busy(*this, s);
    return s->DoubleClick(float(FLastMousePos.x()), float(FLastMousePos.y()));
}

bool TXQPlayer::MouseWheel(int WheelDelta)
{
    TXQScene* s = FModalSub ? FSubScene.get() : FMainScene.get();
    TSceneBusy busy(*this, s);
    return s->MouseWheel(WheelDelta, float(FLastMousePos.x()), float(FLastMousePos.y()));
}

// Just past the right and bottom edges of the main scene's view.
void TXQPlayer::DoMouseLeave() { FCursorPos = QPoint(FMainScene->ViewWidth(), FMainScene->ViewHeight()); }

void TXQPlayer::KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift)
{
    if (FModalSub) {
        TSceneBusy busy(*this, FSubScene.get());
        // A key the modal sub scene does not use goes on to the main scene.
        if (FSubScene->KeyDown(Key, Shift)) return;
    }
    TSceneBusy busy(*this, FMainScene.get());
    FMainScene->KeyDown(Key, Shift);
}

void TXQPlayer::KeyPress(QChar Key)
{
    if (FModalSub) {
        TSceneBusy busy(*this, FSubScene.get());
        if (FSubScene->KeyPress(Key)) return;
    }
    TSceneBusy busy(*this, FMainScene.get());
    FMainScene->KeyPress(Key);
}

void TXQPlayer::PerformKeyEvent(int KeyID, bool ADowned)
{
    // Here the modal sub scene takes the place of the main scene, with no handing on; SetKeyState
    // below goes to the main scene in either case.
    TXQScene* s = FModalSub ? FSubScene.get() : FMainScene.get();
    TSceneBusy busy(*this, s);
    s->PerformKeyEvent(KeyID, ADowned);
}

void TXQPlayer::SetKeyState(int KeyID, bool ADowned) { FMainScene->SetKeyState(KeyID, ADowned); }

// ---------------------------------------------------------------------------------------------
// Engine cursor
// ---------------------------------------------------------------------------------------------

bool TXQPlayer::PlatformDrawsDibCursor() const
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

// A request to use it on a platform that does not draw it leaves it off.
void TXQPlayer::SetUseDibCursor(bool Value) { FUseDibCursor = Value && PlatformDrawsDibCursor(); }

void TXQPlayer::SetCursorDibs()
{
    // Borrowed from the built-in pictures, which outlive every player.
    FDefCursorDib = GetTalvoResource().dexCursorNormal.Picture();
    FHotCursorDib = GetTalvoResource().dexCursorHot.Picture();
    // The table is built from the two pictures just fetched, so it has to be filled again after
    // they change.
    ResetCursorList();
}

TDibCursorInfoItem* TXQPlayer::CursorItem(int Index) const
{
    return Index >= 0 && Index < CursorCount() ? FCursorList[size_t(Index)].get() : nullptr;
}

int TXQPlayer::AddCursorItem(TDibObject* ADib, int AFrames, int ASpeed, int AHotX, int AHotY)
{
    if (!ADib) return -1;
    auto item = std::make_unique<TDibCursorInfoItem>();
    item->dciDib = ADib;
    // Limited before narrowing, as 65536 would otherwise wrap to 0 frames.
    item->dciFrames = uint16_t(std::clamp(AFrames, 0, 65535));
    item->dciSpeed = std::max(1, ASpeed);
    item->dciHotX = AHotX;
    item->dciHotY = AHotY;
    FCursorList.push_back(std::move(item));
    // The ID is the position in the table. Positions 0 and 1 hold the built-in cursors, so the
    // first one a script adds after a reset gets 2.
    return CursorCount() - 1;
}

void TXQPlayer::SelectCursor(int Index)
{
    // Choosing the current cursor again does nothing, so an animation is not started over, and an
    // unknown index keeps the present one.
    if (Index == FDibCursorID || Index < 0 || Index >= CursorCount()) return;
    FDibCursorID = Index;
    FDibCursor->SetCursor(FCursorList[size_t(Index)].get());
}

void TXQPlayer::ResetCursorList()
{
    FDibCursor->InvalidDib();
    // The cursor lets go of its description before the table frees it.
    FDibCursor->SetCursor(nullptr);
    FCursorList.clear();
    // The order is fixed: the normal cursor is 0 and the hot one 1, and SelectCursor(0) below
    // relies on it.
    AddCursorItem(FDefCursorDib, 1, 8, 7, 4);
    AddCursorItem(FHotCursorDib, 2, 8, 7, 4);
    // No cursor counts as selected, otherwise SelectCursor would see 0 as already chosen and leave
    // the cursor without a description.
    FDibCursorID = -1;
    SelectCursor(0);
}

void TXQPlayer::CursorAdd(TObject* Sender, TDibObject* ADib, int AFrameCount, int ASpeed, int AHotX, int AHotY,
                          int& ID)
{
    // The table serves the main scene alone; for another sender ID is left as the caller set it.
    if (Sender != FMainScene.get()) return;
    ID = AddCursorItem(ADib, AFrameCount, ASpeed, AHotX, AHotY);
}

void TXQPlayer::CursorReplace(TObject* Sender, int ID, TDibObject* ADib, int AFrameCount, int ASpeed, int AHotX,
                              int AHotY)
{
    if (Sender != FMainScene.get() || ID < 0 || ID >= CursorCount()) return;
    // The pictures belong to the scene's library (or are the built-in ones): the table only
    // lets go of the previous one.
    TDibCursorInfoItem* item = FCursorList[size_t(ID)].get();
    item->dciDib = ADib;
    item->dciFrames = uint16_t(std::clamp(AFrameCount, 0, 65535));
    item->dciSpeed = ASpeed;
    item->dciHotX = AHotX;
    item->dciHotY = AHotY;
    // The entry is changed in place, so the cursor on show is handed it again to take up the new
    // picture.
    if (ID == FDibCursorID) FDibCursor->SetCursor(item);
}

void TXQPlayer::CursorShow(TObject* Sender, bool AVisible)
{
    // Just notes the wish; DrawEngineCursor reads it at the next frame.
    if (Sender == FMainScene.get()) FCursorVisible = AVisible;
}

void TXQPlayer::CursorCountHook(TObject* Sender, int& ACount)
{
    // The two built-in cursors are included.
    if (Sender == FMainScene.get()) ACount = CursorCount();
}

void TXQPlayer::CursorVisibleHook(TObject* Sender, bool& AVisible)
{
    if (Sender == FMainScene.get()) AVisible = FCursorVisible;
}

} // namespace pimoli
