// The player (module Talvo.Player): runs a main scene and a sub scene on one 30 ms frame clock,
// carries out the scene tasks their scripts raise, routes input to them, keeps the application
// variables and the engine cursor, and relays the scenes' events to its owner.
#pragma once

#include "scene/Cursor.h"
#include "scene/Scene.h"
#include "scene/Types.h"

#include <QPoint>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace pimoli {

class TDEXImage;
class TDibObject;
class TVariableList;
class TXQObjBase;
class TXQTouchItem;
class TXQViewer;
struct TMouseGestureInfo;

using TXQSceneFocusChanged = std::function<void(TObject* Sender, TXQObjBase* focusedObj)>;
// Milliseconds on a clock that never goes back.
using TPlayerClock = std::function<int64_t()>;

// One queued scene task.
//   code  raised by            effect
//   1     LoadScene name       the named scene becomes the main scene and plays
//   2     LoadSubScene name    the named scene becomes the sub scene and plays
//   3     ClearSubScene        the sub scene closes (carried out at once, not queued, when it can)
//   4, 5  ScenePause/Resume    the main scene pauses, resumes
//   6, 7  SetData/SetSubData   SetAppData(num1, num2) on the main, the sub scene
//   8, 9  SetDataString/Sub..  SetAppString(num1, data) on the main, the sub scene
class TXQSceneTaskInfo : public TObject {
public:
    TXQSceneTaskInfo(TXQScene* ASender, const QString& ASceneFilename, uint8_t ATaskEvent, const QString& ATaskData,
                     int ANum1, int ANum2)
        : FSender(ASender), FSceneFilename(ASceneFilename), FTaskEvent(ATaskEvent), FTaskData(ATaskData),
          FTaskDataNum1(ANum1), FTaskDataNum2(ANum2)
    {
    }

    TXQScene* Sender() const { return FSender; }
    // The scene file the task concerns, for information.
    const QString& SceneFilename() const { return FSceneFilename; }
    uint8_t TaskEvent() const { return FTaskEvent; }
    const QString& TaskData() const { return FTaskData; }
    void SetTaskData(const QString& Value) { FTaskData = Value; }
    int TaskDataNum1() const { return FTaskDataNum1; }
    int TaskDataNum2() const { return FTaskDataNum2; }

private:
    TXQScene* FSender;
    QString FSceneFilename;
    uint8_t FTaskEvent;
    QString FTaskData;
    int FTaskDataNum1;
    int FTaskDataNum2;
};

// The task queue, in arrival order; owns its items.
class TXQSceneTaskList : public TObject {
public:
    void Add(std::unique_ptr<TXQSceneTaskInfo> Item);
    void Delete(int Index);                // an index out of range is ignored
    void Remove(TXQSceneTaskInfo* Item);   // none is ignored
    int Count() const { return int(FList.size()); }
    TXQSceneTaskInfo* GetItems(int Index) const;
    // Takes the first item out of the queue and hands it over; none when empty.
    std::unique_ptr<TXQSceneTaskInfo> TakeFirst();
    void Clear();

private:
    std::vector<std::unique_ptr<TXQSceneTaskInfo>> FList;
};

class TXQPlayer : public TXQPlayerAbstract {
public:
    static constexpr uint16_t DefaultSpeed = 30;

    TXQPlayer();
    ~TXQPlayer() override;
    TXQPlayer(const TXQPlayer&) = delete;
    TXQPlayer& operator=(const TXQPlayer&) = delete;

    // ---- state ----
    bool Active() const { return FAction; }
    void SetActive(bool Value);
    bool Working() const { return FWorking; }
    bool Pausing() const { return FPausing; }
    void Pause();
    void Resume();
    void Clean(); // only while paused
    // Back to a reusable, stopped player with empty scenes.
    void Close();
    void CloseScene();
    void CloseSubScene();
    // 0 when AFile became the main scene; -1 when the load was refused or failed. The player is
    // neither started nor stopped.
    int LoadFromFile(const QString& AFile);
    void ControlResize();
    void ResetVisibleBounding();
    QSizeF SceneScale() const { return QSizeF(FScaleX, FScaleY); }
    TXQObjBase* FocusObject() const;

    // ---- the frame ----
    // One frame: the logic of both scenes, the drawing into the main scene's picture, the engine
    // cursor, a repaint request and the queued tasks. Nothing while a frame runs.
    void RunFrame();
    // The frame clock's tick: a frame unless paused or the host runs the frames itself.
    void TimerTick();
    // Off: the frame clock's ticks run no frames; the host calls RunFrame (a headless run, whose
    // frames follow its own clock while the event queue still runs).
    void SetTimerFrames(bool On) { FTimerFrames = On; }
    void RedrawScenes();
    // A frame at most every Speed() ms, then one pass of the platform's event loop: lets a script
    // that waits in a loop keep the page alive.
    void ProcessLoop() override;
    uint16_t Speed() const { return FSpeed; }
    bool TimerRunning() const;
    // The clock ProcessLoop measures with; none restores the monotonic system clock.
    void SetClock(TPlayerClock Clock);

    // ---- scene tasks ----
    // The scenes' OnSceneTask handler.
    void SceneTask(TObject* Sender, int TaskID, double IPara1, double IPara2, const QString& SPara);
    void RunSceneTasks();
    TXQSceneTaskList* TaskList() const { return FTaskList.get(); }
    // A task's scene name: "\" becomes the path delimiter, the extension becomes FileExtension();
    // when no such file exists, the main scene's folder followed by the bare file name. Empty when
    // the place taken lies outside the folders scripts may reach.
    QString ResolveSceneName(const QString& AName) const;
    const QString& FileExtension() const { return FFileExtension; }
    const QString& ErrorString() const { return FErrorString; }

    // ---- scenes and folders ----
    TXQScene* MainScene() const { return FMainScene.get(); }
    TXQScene* SubScene() const { return FSubScene.get(); }
    TVariableList* AppVarList() const { return FVarList.get(); }
    const QString& DataPath() const { return FDataPath; }
    void SetDataPath(const QString& Value);
    void SetScenePath(const QString& APath);
    void SetCharacterPath(const QString& APath);
    bool ModalSub() const { return FModalSub; }
    bool EnableSizeX() const { return FEnableSizeX; }
    bool EnableSizeY() const { return FEnableSizeY; }
    TXQViewer* ViewerControl() const { return FViewerControl; }
    void SetViewerControl(TXQViewer* Value);

    TDEXImage* BitmapCheck() const { return FCheckBitmap; }
    void SetBitmapCheck(TDEXImage* Value) { FCheckBitmap = Value; }
    TDEXImage* BitmapQA() const { return FQABitmap; }
    void SetBitmapQA(TDEXImage* Value) { FQABitmap = Value; }
    TDEXImage* BitmapConnect() const { return FConnectBitmap; }
    void SetBitmapConnect(TDEXImage* Value) { FConnectBitmap = Value; }
    TDEXImage* BitmapWrong() const { return FWrongBitmap; }
    void SetBitmapWrong(TDEXImage* Value) { FWrongBitmap = Value; }

    // ---- host channel ----
    void SetAppData(int ID, int Value);
    int SetAppDataEx(int AppID, int AppValue);
    void SetAppString(int ID, const QString& Value);
    void SetSubAppData(int ID, int Value);
    void SetSubAppString(int ID, const QString& Value);
    // Only onto an existing variable of the same kind (text onto String, number onto Number).
    void SetAppVar(const QString& VarName, const QString& st);
    void SetAppVar(const QString& VarName, float Value);
    void GoBack();
    bool CanGoBack() const;

    // ---- input, in viewer pixels ----
    bool GestureDown(QPointF Pt);
    bool GestureMove(QPointF Pt);
    // True when a press was routed since the previous release.
    bool GestureUp(QPointF Pt, TMouseGestureInfo& info);
    bool TouchDown(TXQTouchItem* item, QPointF Pt);
    bool TouchMove(TXQTouchItem* item, QPointF Pt);
    bool TouchUp(TXQTouchItem* item, QPointF Pt, TMouseGestureInfo& info);
    bool DoubleClick();
    bool MouseWheel(int WheelDelta);
    void DoMouseLeave();
    void KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift);
    void KeyPress(QChar Key);
    void PerformKeyEvent(int KeyID, bool ADowned);
    void SetKeyState(int KeyID, bool ADowned);
    bool GestureDowned() const { return FGestureDowned; }
    QPointF LastMousePos() const { return FLastMousePos; }
    QPoint CursorPos() const { return FCursorPos; }

    // ---- engine cursor ----
    bool UseDibCursor() const { return FUseDibCursor; }
    void SetUseDibCursor(bool Value); // taken only where the platform draws the engine cursor
    // The built-in pictures become the default entries; entry 0 is selected.
    void SetCursorDibs();
    int CursorCount() const { return int(FCursorList.size()); }
    TDibCursorInfoItem* CursorItem(int Index) const;
    TDibCursor* DibCursor() const { return FDibCursor.get(); }
    int DibCursorID() const { return FDibCursorID; }
    bool CursorVisible() const { return FCursorVisible; }
    int16_t DefaultCursor() const { return FDefaultCursor; }
    TDibObject* DefCursorDib() const { return FDefCursorDib; }
    TDibObject* HotCursorDib() const { return FHotCursorDib; }
    int AddCursorItem(TDibObject* ADib, int AFrames, int ASpeed, int AHotX, int AHotY); // -1: no picture
    void SelectCursor(int Index);
    void ResetCursorList();

    // ---- events ----
    const TXQSceneLogEvent& OnLog() const { return FOnLog; }
    void SetOnLog(TXQSceneLogEvent Value); // also given to both scenes
    TXQSceneFocusChanged OnFocusChanged;
    TXQScenePrepareLoad OnPrepareLoad;
    TXQSceneFileLoaded OnLoaded;
    TNotifyEvent OnFinishInit;
    TAnimatorUserEvent OnUserEvent;
    TAnimatorStringEvent OnStringEvent;
    TXQSceneRequireBuffer OnRequireBuffer;
    TXQQueryValueEvent OnQueryValue;
    TXQQueryStringEvent OnQueryString;
    TNotifyEvent OnFocusedObjMoved;
    TNotifyEvent OnSceneClosed;
    TTalvoErrorEvent OnError;

protected:
    // Whether this platform lets the engine draw its own cursor (Windows only).
    virtual bool PlatformDrawsDibCursor() const;

private:
    // Marks a scene as running code of its own (its macros may wait in ProcessLoop meanwhile).
    class TSceneBusy;
    bool SceneBusy(const TXQScene* Scene) const;
    bool TaskMustWait(const TXQSceneTaskInfo& Task) const;

    void WireSceneEvents();
    void DetachSceneEvents();
    void HandOverPictures();
    void StartMainScene();
    void StopMainScene();
    void ClearSubSceneNow();
    void CarryOut(TXQSceneTaskInfo& Task);
    void LoadMainSceneTask(TXQSceneTaskInfo& Task);
    void LoadSubSceneTask(TXQSceneTaskInfo& Task);
    // Resolves the task's scene name in place; a refused one goes to OnError with ErrorCode.
    bool ResolveTaskScene(TXQSceneTaskInfo& Task, int ErrorCode);
    void DrawScenes(TXQDibContext* Context, bool WithZoom);
    void ResizeIfWaiting(); // the resize asked while drawing, once no drawing runs
    void DrawEngineCursor(TXQDibContext* Context);
    void RequestRepaint();
    void ShowWaiting();
    void HideWaiting();
    void RouteLoadProgress(bool On);
    void ComputeViewSize();
    void ComputeScale();
    void UpdatePointerShape(int16_t CursorID);
    int64_t Now() const;

    // Cursor hooks of the main scene.
    void CursorAdd(TObject* Sender, TDibObject* ADib, int AFrameCount, int ASpeed, int AHotX, int AHotY, int& ID);
    void CursorReplace(TObject* Sender, int ID, TDibObject* ADib, int AFrameCount, int ASpeed, int AHotX, int AHotY);
    void CursorShow(TObject* Sender, bool AVisible);
    void CursorCountHook(TObject* Sender, int& ACount);
    void CursorVisibleHook(TObject* Sender, bool& AVisible);

    bool FWorking = false;
    bool FWaiting = false;
    QString FDataPath;
    std::unique_ptr<TXQScene> FMainScene;
    std::unique_ptr<TXQScene> FSubScene;
    bool FAction = false;
    bool FPausing = false;
    bool FTimerFrames = true;
    QString FFileExtension;
    int sceneWidth = 0;
    int sceneHeight = 0;
    std::unique_ptr<TVariableList> FVarList;
    std::unique_ptr<TXQSceneTaskList> FTaskList;
    uint16_t FSpeed = DefaultSpeed;
    bool FEnableSizeX = false;
    bool FEnableSizeY = false;
    bool FModalSub = false;
    bool FGestureDowned = false;
    QPointF FLastMousePos;
    QPoint FCursorPos;
    TDibObject* FDefCursorDib = nullptr;
    TDibObject* FHotCursorDib = nullptr;
    bool FUseDibCursor = false;
    std::vector<std::unique_ptr<TDibCursorInfoItem>> FCursorList;
    int16_t FDefaultCursor = 0;
    std::unique_ptr<TDibCursor> FDibCursor;
    int FDibCursorID = -1;
    bool FCursorVisible = true;
    std::unique_ptr<QTimer> FTimer;
    double FScaleX = 1;
    double FScaleY = 1;
    QString FErrorString;
    int64_t FPrevTime = 0;
    bool FHasPrevTime = false;
    TPlayerClock FClock;
    TDEXImage* FCheckBitmap = nullptr;
    TDEXImage* FQABitmap = nullptr;
    TDEXImage* FConnectBitmap = nullptr;
    TDEXImage* FWrongBitmap = nullptr;
    TXQViewer* FViewerControl = nullptr;
    TXQSceneLogEvent FOnLog;
    int FFrameDepth = 0; // frames running, nested ones included
    int FDrawDepth = 0;  // drawings into the main scene's picture running, nested ones included
    bool FResizeWaiting = false; // a view resize asked while drawing, done when the drawing ends
    int FMainBusy = 0;
    int FSubBusy = 0;
};

} // namespace pimoli
