// The viewer control (module Talvo.Viewer): the widget that hosts one player, paints its picture
// stretched over itself, turns pointer, touch, wheel and key input into player calls and passes
// the scenes' events on to its owner.
#pragma once

#include "scene/Multitouch.h"
#include "scene/Player.h"
#include "scene/Types.h"

#include <QAbstractButton>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;
class TPathAlias;

// Pointer shapes the player asks for (the platform's cursor values).
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crHandPoint = -21;

// Platform key codes the viewer works with (as the on-screen keyboard sends them).
namespace vk {
inline constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Alt = 18, Escape = 27,
                          Space = 32, PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38,
                          Right = 39, Down = 40, Insert = 45, Delete = 46, HardwareBack = 137,
                          VolumeDown = 174, VolumeUp = 175;
}

// The platform key code of a Qt key: letters and digits by their upper-case character, the keys
// above by name, F1.. from 112; 0 for any other key.
uint16_t PlatformKeyCode(int QtKey);
// The scene key of a platform key code: 1 Left, 2 Right, 3 Up, 4 Down, 5 Space, 6 Return,
// 7 Escape, 8 Ctrl, 9 Shift, 10 Alt; 0 for any other code.
int SceneKeyOfCode(uint16_t Code);

using TXQViewerDataLoadingEvent = std::function<void(TObject* Sender, bool Finished)>;
using TXQViewerCustomKeyboardShow = std::function<void(TObject* Sender, bool IsNumber)>;

class TXQViewer : public QWidget, public TObject {
public:
    static constexpr int NavigationZone = 88; // pixels at each side that act as arrow keys

    explicit TXQViewer(QWidget* AParent = nullptr);
    ~TXQViewer() override;
    TXQViewer(const TXQViewer&) = delete;
    TXQViewer& operator=(const TXQViewer&) = delete;

    // ---- opening and play ----
    void CreatePlayer();
    TXQPlayer* Player() const { return FPlayer.get(); }
    bool LoadFromFile(const QString& AFile); // false when the file does not exist or fails to load
    bool OpenFile();                          // Alias's full path of StartSceneName
    void Play();
    void Stop();
    void Pause();
    void Resume();
    void Clean();
    bool Playing() const;
    bool Pausing() const;
    // Detaches the owner's events and closes the player, which stays for another scene.
    void Close();
    // To be called once the owner has set the properties: with AutoPlay, OpenFile and Play.
    void Loaded();

    TPathAlias* Alias() const { return FAlias; }
    void SetAlias(TPathAlias* Value) { FAlias = Value; }
    const QString& StartSceneName() const { return FStartSceneName; }
    void SetStartSceneName(const QString& Value) { FStartSceneName = Value; }
    bool AutoPlay() const { return FAutoPlay; }
    void SetAutoPlay(bool Value) { FAutoPlay = Value; }
    bool ForceFitTop() const { return FForceFitTop; }
    void SetForceFitTop(bool Value) { FForceFitTop = Value; }
    // The owner lays the viewer out as "fit" (ForceFitTop keeps its top at 0 then).
    bool AlignFit() const { return FAlignFit; }
    void SetAlignFit(bool Value) { FAlignFit = Value; }
    bool AutoNavigate() const { return FAutoNavigate; }
    void SetAutoNavigate(bool Value) { FAutoNavigate = Value; }
    uint8_t Navigating() const { return FNavigating; }
    bool UseDibCursor() const { return FUseDibCursor; }
    void SetUseDibCursor(bool Value);
    bool UseSmallKeyboard() const { return FSmallKeyboard; }
    void SetUseSmallKeyboard(bool Value) { FSmallKeyboard = Value; }
    bool UseCustomKeyboard() const { return FUseCustomKeyboard; }
    void SetUseCustomKeyboard(bool Value) { FUseCustomKeyboard = Value; }
    bool MultiTouchEnabled() const { return FMultiTouchEnabled; }
    void SetMultiTouchEnabled(bool Value);
    TXQToucManager* TouchManager() const { return FTouchManager.get(); }
    QSizeF VKScroll() const { return FVKScroll; }
    // The control's opacity, 0..1, at which the picture is painted.
    float Opacity() const { return FOpacity; }
    void SetOpacity(float Value);
    QWidget* SubDisplay() const { return FSubDisplay; }
    void SetSubDisplay(QWidget* Value) { FSubDisplay = Value; }

    // The program's own exercise pictures (check box, option mark, connector dot, wrong mark), as
    // the host hands them in.
    void UseSharedExercisePictures();
    TDEXImage* BitmapCheck() const { return FCheckBitmap; }
    void SetBitmapCheck(TDEXImage* Value) { FCheckBitmap = Value; }
    TDEXImage* BitmapQA() const { return FQABitmap; }
    void SetBitmapQA(TDEXImage* Value) { FQABitmap = Value; }
    TDEXImage* BitmapConnect() const { return FConnectBitmap; }
    void SetBitmapConnect(TDEXImage* Value) { FConnectBitmap = Value; }
    TDEXImage* BitmapWrong() const { return FWrongBitmap; }
    void SetBitmapWrong(TDEXImage* Value) { FWrongBitmap = Value; }

    // On-screen key buttons (each optional; one that is destroyed is forgotten): the glyph
    // buttons of the host, reached as the platform buttons they are. A press holds the button's
    // scene keys, a release lets them go.
    QAbstractButton* controlSpace() const { return FSpaceControl; }
    void SetControlSpace(QAbstractButton* Value) { FSpaceControl = Value; }
    QAbstractButton* controlLeft() const { return FLeftControl; }
    void SetControlLeft(QAbstractButton* Value) { FLeftControl = Value; }
    QAbstractButton* controlRight() const { return FRightControl; }
    void SetControlRight(QAbstractButton* Value) { FRightControl = Value; }
    QAbstractButton* controlUp() const { return FUpControl; }
    void SetControlUp(QAbstractButton* Value) { FUpControl = Value; }
    QAbstractButton* controlDown() const { return FDownControl; }
    void SetControlDown(QAbstractButton* Value) { FDownControl = Value; }
    QAbstractButton* controlCtrl() const { return FCtrlControl; }
    void SetControlCtrl(QAbstractButton* Value) { FCtrlControl = Value; }
    QAbstractButton* controlShift() const { return FShiftControl; }
    void SetControlShift(QAbstractButton* Value) { FShiftControl = Value; }
    QAbstractButton* controlJumpLeft() const { return FJumpLeftControl; }
    void SetControlJumpLeft(QAbstractButton* Value) { FJumpLeftControl = Value; }
    QAbstractButton* controlJumpRight() const { return FJumpRightControl; }
    void SetControlJumpRight(QAbstractButton* Value) { FJumpRightControl = Value; }

    // ---- forwarders ----
    void SetAppData(int ID, int Value);
    int SetAppDataEx(int AppID, int AppValue);
    void SetAppString(int ID, const QString& Value);
    void SetSubAppData(int ID, int Value);
    void SetSubAppString(int ID, const QString& Value);
    void SetDataPath(const QString& Value);
    void SetScenePath(const QString& APath);
    void SetCharacterPath(const QString& APath);
    void GoBack();
    bool CanGoBack() const;
    int ViewWidth() const;
    int ViewHeight() const;
    void KillFocus();

    // ---- input, in control pixels (the Qt events arrive here) ----
    // ADoubleClick: the press or release belongs to the second click of a double click.
    void MouseDown(float X, float Y, bool ADoubleClick = false);
    void MouseMove(float X, float Y);
    void MouseUp(float X, float Y, bool ADoubleClick = false);
    void DblClick();
    void MouseWheelTurn(int WheelDelta);
    void DoMouseLeave();
    void HandleMultiTouch(const TTouches& Touches, TTouchAction Action);
    // Key and KeyChar come back 0 when the key was consumed.
    void KeyDown(uint16_t& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void KeyUp(uint16_t& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);

    // ---- on-screen keyboard, waiting, size, snapshot ----
    void KeyboardShown(const QRect& VKBounds);
    void KeyboardHidden();
    void ShowWaiting();
    void HideWaiting();
    void CheckResize();
    // The main scene's picture as a JPEG (quality 90) in the snapshot folder, named by AName's
    // base name and the date and time (yyyyMMddhhmmsszzz).
    void Snapshot(const QString& AName);
    // The folder Snapshot writes to; empty: the platform's pictures folder.
    const QString& SnapshotFolder() const { return FSnapshotFolder; }
    void SetSnapshotFolder(const QString& Value) { FSnapshotFolder = Value; }
    // The player's pointer shape request.
    void SetPointerShape(TCursor Value);
    // The key buttons the loaded main scene has key macros for (after every LoadFromFile).
    void UpdateKeyButtons();

    // ---- events ----
    TXQScenePrepareLoad OnPrepareLoad;
    TXQSceneFileLoaded OnLoaded;
    TNotifyEvent OnFinishInit;
    TXQViewerDataLoadingEvent OnLoading;
    TProgressEvent OnLoadingProgress;
    TAnimatorUserEvent OnUserEvent;
    TAnimatorStringEvent OnStringEvent;
    TXQSceneRequireBuffer OnRequireBuffer;
    TXQQueryValueEvent OnQueryValue;
    TXQQueryStringEvent OnQueryString;
    TNotifyEvent OnSceneClosed;
    TTalvoErrorEvent OnError;
    TXQSceneLogEvent OnLog;
    TXQViewerCustomKeyboardShow OnCustomKeyboardShow;
    TNotifyEvent OnCustomKeyboardHide;

public:
    // The focused text field's caret for desktop input methods.
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void HandOverPictures();
    void ConnectPlayerEvents();
    void BindKeyButtons();
    void BindKeyButton(QAbstractButton* Button, int Key1, int Key2, bool KeepWhilePressed);
    void UnbindKeyButtons();
    void FocusChanged(TXQObjBase* Focused);
    void FocusedObjMoved();
    void ShowKeyboardKind(int Kind);
    bool KeyboardWanted() const;
    void ApplyForceFitTop();
    void TouchItemDown(TObject* Sender);
    void TouchItemMove(TObject* Sender);
    void TouchItemUp(TObject* Sender);

    std::unique_ptr<TXQToucManager> FTouchManager;
    bool FMultiTouchEnabled = false;
    TPathAlias* FAlias = nullptr;
    std::unique_ptr<TXQPlayer> FPlayer;
    QString FStartSceneName;
    bool FAutoPlay = false;
    QPointer<QAbstractButton> FSpaceControl;
    QPointer<QAbstractButton> FLeftControl;
    QPointer<QAbstractButton> FRightControl;
    QPointer<QAbstractButton> FUpControl;
    QPointer<QAbstractButton> FDownControl;
    QPointer<QAbstractButton> FCtrlControl;
    QPointer<QAbstractButton> FShiftControl;
    QPointer<QAbstractButton> FJumpLeftControl;
    QPointer<QAbstractButton> FJumpRightControl;
    bool FForceFitTop = true;
    bool FAlignFit = false;
    bool FAutoNavigate = false;
    uint8_t FNavigating = 0;
    bool FLeftDown = false;
    bool FUseDibCursor = false;
    bool FSmallKeyboard = true;
    QSizeF FVKScroll;
    bool FUseCustomKeyboard = false;
    TDEXImage* FCheckBitmap = nullptr;
    TDEXImage* FQABitmap = nullptr;
    TDEXImage* FConnectBitmap = nullptr;
    TDEXImage* FWrongBitmap = nullptr;
    QPointer<QWidget> FSubDisplay;
    std::vector<QMetaObject::Connection> FButtonLinks;
    float FOpacity = 1;
    QString FSnapshotFolder;
};

} // namespace pimoli
