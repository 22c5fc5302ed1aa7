// The viewer control: play, paint, input, key buttons, on-screen keyboard placement.
#include "scene/Viewer.h"
#include "exercises/models/GenResources.h"

#include "core/GeneralTypes.h"
#include "core/PathAlias.h"
#include "scene/GesRecognizer.h"
#include "scene/KQZKeyboard.h"
#include "scene/ObjBase.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QWheelEvent>

namespace pimoli {

namespace {

// The on-screen keyboard module's routines, called from here only.
bool KbdUse() { return UseOnScreenKeyboard(); }
// Kind is narrowed to one byte for the keyboard module; this file passes 0, 1 or 2.
void KbdShow(int Kind, bool Small) { ShowOnScreenKeyboard(uint8_t(Kind), Small); }
void KbdHide() { HideOnScreenKeyboard(); }
bool KbdVisible() { return OnScreenKeyboardVisible(); }
void KbdNotify() { NotifyOnScreenKeyboardState(); }
QRect KbdBounds() { return OnScreenKeyboardBounds(); }

// The character a key event types, when it types a visible one.
QChar TypedChar(const QKeyEvent& Event)
{
    const QString text = Event.text();
    // Text of more than one UTF-16 unit gives a null character, so the key code stays in charge.
    // The same happens with control characters: Return has the text 13 and Backspace 8, both below
    // 32, so both go on as key codes.
    if (text.size() != 1) return QChar();
    const QChar c = text.at(0);
    return c.unicode() >= 32 && c.unicode() != 127 ? c : QChar();
}

} // namespace

// Letters, digits and function keys rely on Qt numbering each group without gaps, so an offset
// from the first member is enough: Key_C gives 'A' + 2 = 67 and Key_F5 gives 112 + 4 = 116. A key
// outside the ranges and the table gives 0, which KeyDown and KeyUp also use for "nothing left to
// handle".
uint16_t PlatformKeyCode(int QtKey)
{
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return uint16_t('A' + (QtKey - Qt::Key_A));
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return uint16_t('0' + (QtKey - Qt::Key_0));
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return uint16_t(112 + (QtKey - Qt::Key_F1));
    switch (QtKey) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: return vk::Alt;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::PageUp;
    case Qt::Key_PageDown: return vk::PageDown;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Back: return vk::HardwareBack;
    case Qt::Key_VolumeDown: return vk::VolumeDown;
    case Qt::Key_VolumeUp: return vk::VolumeUp;
    default: return 0;
    }
}

// The result is the key number that SetKeyState takes and that BindKeyButtons uses for its
// buttons; UpdateKeyButtons looks up key macros at this number minus one. A change here must be
// made in those places too. 0 means the key has no scene state.
int SceneKeyOfCode(uint16_t Code)
{
    switch (Code) {
    case vk::Left: return 1;
    case vk::Right: return 2;
    case vk::Up: return 3;
    case vk::Down: return 4;
    case vk::Space: return 5;
    case vk::Return: return 6;
    case vk::Escape: return 7;
    case vk::Control: return 8;
    case vk::Shift: return 9;
    case vk::Alt: return 10;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

TXQViewer::TXQViewer(QWidget* AParent) : QWidget(AParent)
{
    FTouchManager = std::make_unique<TXQToucManager>();
    resize(640, 400);
    // Key events arrive only while the widget has focus, which StrongFocus lets it take by click
    // or Tab. The input method attribute is needed for inputMethodEvent, and mouse tracking for
    // moves with no button held.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    FTouchManager->SetOnItemDown([this](TObject* Sender) { TouchItemDown(Sender); });
    FTouchManager->SetOnItemMove([this](TObject* Sender) { TouchItemMove(Sender); });
    FTouchManager->SetOnItemUp([this](TObject* Sender) { TouchItemUp(Sender); });
}

TXQViewer::~TXQViewer()
{
    if (FPlayer) {
        // The player is detached before it closes, so it no longer has this half-destroyed viewer
        // as its control while it shuts down. Close then drops the handlers that forward to the
        // owner.
        FPlayer->SetViewerControl(nullptr);
        Close();
        FPlayer.reset();
    }
    FTouchManager.reset();
}

// Makes the player on first need and does nothing when there is one. The three handlers set here
// are not among those Close clears, so they still work when the same player loads another scene.
void TXQViewer::CreatePlayer()
{
    if (FPlayer) return;
    FPlayer = std::make_unique<TXQPlayer>();
    FPlayer->SetViewerControl(this);
    FPlayer->OnFocusChanged = [this](TObject*, TXQObjBase* Focused) { FocusChanged(Focused); };
    FPlayer->OnFinishInit = [this](TObject*) {
        update();
        if (OnFinishInit) OnFinishInit(this);
    };
    FPlayer->OnError = [this](TObject*, int ErrorCode, const QString& Msg) {
        // The owner gets the viewer as sender here, not the player; the same holds for
        // OnFinishInit and OnLoaded, while most other events pass the player's own sender on.
        if (OnError) OnError(this, ErrorCode, Msg);
    };
}

void TXQViewer::UseSharedExercisePictures()
{
    TGeneralResources* r = GeneralResources();
    FCheckBitmap = r->dexCheckBox;
    FQABitmap = r->dexOption;
    FConnectBitmap = r->dexConnect;
    FWrongBitmap = r->dexWrong;
    if (FPlayer) HandOverPictures(); // otherwise the player gets them when it is made
}

// Needs a player: the pointer is not tested here, so callers check or create it first.
void TXQViewer::HandOverPictures()
{
    FPlayer->SetBitmapCheck(FCheckBitmap);
    FPlayer->SetBitmapQA(FQABitmap);
    FPlayer->SetBitmapConnect(FConnectBitmap);
    FPlayer->SetBitmapWrong(FWrongBitmap);
}

// The owner's handlers reach the player through the viewer, so a handler set later is used too.
void TXQViewer::ConnectPlayerEvents()
{
    FPlayer->OnPrepareLoad = [this](TObject* Sender, const QString& ASceneFile, bool& canLoad) {
        if (OnPrepareLoad) OnPrepareLoad(Sender, ASceneFile, canLoad);
    };
    FPlayer->OnLoaded = [this](TObject*, const QString& AFileName) {
        // Which key buttons make sense depends on the macros of the scene just loaded, so they are
        // refreshed before the owner hears of the load and can still override them.
        UpdateKeyButtons();
        if (OnLoaded) OnLoaded(this, AFileName);
    };
}

// ---------------------------------------------------------------------------------------------
// Opening and play
// ---------------------------------------------------------------------------------------------

bool TXQViewer::LoadFromFile(const QString& AFile)
{
    // The player exists after this call even when the file is missing; in that case the scene
    // already loaded is left alone.
    CreatePlayer();
    if (!QFileInfo::exists(AFile)) return false;
    HandOverPictures();
    // Close removes these handlers, so each load sets them again, and before the player's own load
    // so that OnPrepareLoad can be asked.
    ConnectPlayerEvents();
    const int result = FPlayer->LoadFromFile(AFile);
    UpdateKeyButtons();
    // The player reports success as 0.
    return result == 0;
}

bool TXQViewer::OpenFile()
{
    if (!FAlias || FStartSceneName.isEmpty()) return false;
    CreatePlayer();
    return LoadFromFile(FAlias->GetFullPath(FStartSceneName));
}

// Hands the player everything the owner has set, then starts it. Each handler tests the owner's
// callback when the event comes, not now, so the owner may set or clear callbacks during play.
// Without a player this does nothing, so a load must come first.
void TXQViewer::Play()
{
    if (!FPlayer) return;
    FPlayer->SetUseDibCursor(FUseDibCursor);
    // Given again although loading did it too, because the pictures may have been changed in
    // between.
    HandOverPictures();
    FPlayer->SetOnLog([this](TObject* Sender, const QString& Msg) {
        if (OnLog) OnLog(Sender, Msg);
    });
    ConnectPlayerEvents();
    FPlayer->OnUserEvent = [this](TObject* Sender, TXQObjBase* Obj, int APara1, int APara2) {
        if (OnUserEvent) OnUserEvent(Sender, Obj, APara1, APara2);
    };
    FPlayer->OnStringEvent = [this](TObject* Sender, TXQObjBase* Obj, int APara1, const QString& AText) {
        if (OnStringEvent) OnStringEvent(Sender, Obj, APara1, AText);
    };
    FPlayer->OnSceneClosed = [this](TObject* Sender) {
        if (OnSceneClosed) OnSceneClosed(Sender);
    };
    FPlayer->OnRequireBuffer = [this](TObject* Sender, int ID, int Data, QByteArray& Buffer) {
        if (OnRequireBuffer) OnRequireBuffer(Sender, ID, Data, Buffer);
    };
    FPlayer->OnQueryValue = [this](TObject* Sender, const QString& ID, float& AValue) {
        if (OnQueryValue) OnQueryValue(Sender, ID, AValue);
    };
    FPlayer->OnQueryString = [this](TObject* Sender, const QString& ID, QString& AValue) {
        if (OnQueryString) OnQueryString(Sender, ID, AValue);
    };
    FPlayer->OnFocusedObjMoved = [this](TObject*) { FocusedObjMoved(); };
    BindKeyButtons();
    // Activation comes last, so events raised while the scene starts already find their handlers
    // and the key buttons are bound.
    FPlayer->SetActive(true);
}

void TXQViewer::Stop()
{
    if (FPlayer) FPlayer->SetActive(false);
}

void TXQViewer::Pause()
{
    if (FPlayer) FPlayer->Pause();
}

void TXQViewer::Resume()
{
    if (!FPlayer) return;
    FPlayer->Resume();
    update();
}

void TXQViewer::Clean()
{
    if (FPlayer) FPlayer->Clean();
}

bool TXQViewer::Playing() const { return FPlayer && FPlayer->Active(); }

bool TXQViewer::Pausing() const { return FPlayer && FPlayer->Pausing(); }

// Closes the scene but keeps the player object for the next load. The handlers are emptied before
// the player's Close, so what it raises through them while closing, OnSceneClosed included, does
// not reach the owner. LoadFromFile and Play set them again.
void TXQViewer::Close()
{
    if (!FPlayer) return;
    FPlayer->SetOnLog({});
    FPlayer->OnPrepareLoad = {};
    FPlayer->OnLoaded = {};
    FPlayer->OnUserEvent = {};
    FPlayer->OnStringEvent = {};
    FPlayer->OnSceneClosed = {};
    FPlayer->OnRequireBuffer = {};
    FPlayer->OnFocusedObjMoved = {};
    FPlayer->Close();
}

void TXQViewer::Loaded()
{
    // The start scene is opened only when automatic play is on, and play starts only when opening
    // succeeded.
    if (FAutoPlay && OpenFile()) Play();
}

void TXQViewer::SetUseDibCursor(bool Value)
{
    // Kept in the viewer as well, so a value set before there is a player is applied by Play.
    FUseDibCursor = Value;
    if (FPlayer) FPlayer->SetUseDibCursor(Value);
}

// Switches between two exclusive input paths: while multi-touch is on, the mouse handlers return
// early and event() takes the touches. Switching it off also tells the touch manager to disable
// its touches, since no further touch events will be passed to it.
void TXQViewer::SetMultiTouchEnabled(bool Value)
{
    FMultiTouchEnabled = Value;
    setAttribute(Qt::WA_AcceptTouchEvents, Value);
    if (!Value) FTouchManager->DisableTouches();
}

void TXQViewer::SetOpacity(float Value)
{
    // Values outside 0 to 1 are pulled to the nearer end, so 1.5 is painted as 1.
    FOpacity = std::clamp(Value, 0.0f, 1.0f);
    update();
}

// ---------------------------------------------------------------------------------------------
// Forwarders
// ---------------------------------------------------------------------------------------------

void TXQViewer::SetAppData(int ID, int Value)
{
    // Without a player the value is dropped, not kept for later, and the same goes for the other
    // data and path setters below. Call them after the player has been made.
    if (FPlayer) FPlayer->SetAppData(ID, Value);
}

int TXQViewer::SetAppDataEx(int AppID, int AppValue) { return FPlayer ? FPlayer->SetAppDataEx(AppID, AppValue) : 0; }

void TXQViewer::SetAppString(int ID, const QString& Value)
{
    if (FPlayer) FPlayer->SetAppString(ID, Value);
}

void TXQViewer::SetSubAppData(int ID, int Value)
{
    if (FPlayer) FPlayer->SetSubAppData(ID, Value);
}

void TXQViewer::SetSubAppString(int ID, const QString& Value)
{
    if (FPlayer) FPlayer->SetSubAppString(ID, Value);
}

void TXQViewer::SetDataPath(const QString& Value)
{
    if (FPlayer) FPlayer->SetDataPath(Value);
}

void TXQViewer::SetScenePath(const QString& APath)
{
    if (FPlayer) FPlayer->SetScenePath(APath);
}

void TXQViewer::SetCharacterPath(const QString& APath)
{
    if (FPlayer) FPlayer->SetCharacterPath(APath);
}

void TXQViewer::GoBack()
{
    if (FPlayer) FPlayer->GoBack();
}

bool TXQViewer::CanGoBack() const { return FPlayer && FPlayer->CanGoBack(); }

int TXQViewer::ViewWidth() const { return FPlayer ? FPlayer->MainScene()->ViewWidth() : 0; }

int TXQViewer::ViewHeight() const { return FPlayer ? FPlayer->MainScene()->ViewHeight() : 0; }

void TXQViewer::KillFocus()
{
    if (!FPlayer) return;
    // The main and the sub scene each hold a focus of their own, so both are cleared.
    FPlayer->MainScene()->SetFocus(nullptr);
    FPlayer->SubScene()->SetFocus(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Paint
// ---------------------------------------------------------------------------------------------

void TXQViewer::paintEvent(QPaintEvent*)
{
    if (!FPlayer) return;
    TDibCanvas* canvas = FPlayer->MainScene()->Canvas();
    if (!canvas || !canvas->Bitmap()) return;
    QPainter painter(this);
    // The scene bitmap is stretched to the whole widget and shifted by FVKScroll. That shift is
    // why the pointer handlers subtract the scroll height and the caret rectangle adds it; all of
    // them must change together.
    canvas->DrawStretchOn(painter, float(FVKScroll.width()), float(FVKScroll.height()), float(width()),
                          float(height()), FOpacity);
    painter.end();
    if (FSubDisplay) FSubDisplay->update();
}

// ---------------------------------------------------------------------------------------------
// Pointer input
// ---------------------------------------------------------------------------------------------

void TXQViewer::MouseDown(float X, float Y, bool ADoubleClick)
{
    if (FMultiTouchEnabled) return;
    // Cleared before the early return, so the release that follows a double click is ignored by
    // MouseUp.
    FLeftDown = false;
    if (ADoubleClick || !FPlayer) return;
    // Undoes the shift used for painting. With a scroll height of -80 the picture sits 80 higher,
    // so a press at widget y 200 means 200 - (-80) = 280 in the unshifted picture.
    const float y = Y - float(FVKScroll.height());
    const bool taken = FPlayer->GestureDown(QPointF(X, y));
    // A press near the left or right edge acts as holding the left (1) or right (2) key, but only
    // when the player did not take the press for itself.
    if (FAutoNavigate && !taken) {
        if (X < NavigationZone) {
            FPlayer->SetKeyState(1, true);
            // Remembered so that MouseUp lifts the same key, even when the pointer has left the
            // edge zone by then.
            FNavigating = 1;
        } else if (X > width() - NavigationZone) {
            FPlayer->SetKeyState(2, true);
            FNavigating = 2;
        }
    }
    GestureRecognizer().MouseDown(X, y);
    FLeftDown = true;
}

void TXQViewer::MouseMove(float X, float Y)
{
    // Runs with no button held too, so the player also sees plain hovering.
    if (FMultiTouchEnabled || !FPlayer) return;
    const float y = Y - float(FVKScroll.height());
    FPlayer->GestureMove(QPointF(X, y));
    GestureRecognizer().MouseMove(X, y);
}

void TXQViewer::MouseUp(float X, float Y, bool ADoubleClick)
{
    if (FMultiTouchEnabled || ADoubleClick || !FLeftDown) return;
    FLeftDown = false;
    if (!FPlayer) return;
    const float y = Y - float(FVKScroll.height());
    TGestureRecognizer& recognizer = GestureRecognizer();
    // The recognizer must get the release first: the gesture info read next describes the finished
    // movement and goes to the player with the release.
    recognizer.MouseUp(X, y);
    TMouseGestureInfo info = recognizer.GestureInfo();
    FPlayer->GestureUp(QPointF(X, y), info);
    FPlayer->SetKeyState(FNavigating, false);
    // A fast upward swipe in both directions jumps left or right.
    if (FAutoNavigate && info.SwipingX && info.SwipingY && info.VelocityY < 0) {
        // The sideways key goes first, then up (3), the same pair the jump buttons use. Velocities
        // of -500 across and -300 down send 1 then 3, a jump to the left; a horizontal velocity of
        // 0 or more gives 2 then 3. Upward is negative because y grows downwards.
        FPlayer->PerformKeyEvent(info.VelocityX < 0 ? 1 : 2, true);
        FPlayer->PerformKeyEvent(3, true);
    }
}

void TXQViewer::DblClick()
{
    if (!FMultiTouchEnabled && FPlayer) FPlayer->DoubleClick();
}

void TXQViewer::MouseWheelTurn(int WheelDelta)
{
    if (!FMultiTouchEnabled && FPlayer) FPlayer->MouseWheel(WheelDelta);
}

void TXQViewer::DoMouseLeave()
{
    if (!FMultiTouchEnabled && FPlayer) FPlayer->DoMouseLeave();
}

void TXQViewer::mousePressEvent(QMouseEvent* Event)
{
    // Other buttons go to QWidget, which ignores the event so that a parent widget can have it.
    if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
    MouseDown(float(Event->position().x()), float(Event->position().y()));
    Event->accept();
}

void TXQViewer::mouseMoveEvent(QMouseEvent* Event)
{
    MouseMove(float(Event->position().x()), float(Event->position().y()));
    Event->accept();
}

void TXQViewer::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(Event);
    MouseUp(float(Event->position().x()), float(Event->position().y()));
    Event->accept();
}

// Qt delivers the second press of a double click as this event: it is the double click, not a
// press, and the release after it finds no press waiting.
void TXQViewer::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(Event);
    MouseDown(float(Event->position().x()), float(Event->position().y()), true);
    DblClick();
    Event->accept();
}

void TXQViewer::wheelEvent(QWheelEvent* Event)
{
    // Qt counts in eighths of a degree, so one notch of a common wheel is 120 or -120. A purely
    // horizontal turn passes 0.
    MouseWheelTurn(Event->angleDelta().y());
    Event->accept();
}

void TXQViewer::leaveEvent(QEvent* Event)
{
    DoMouseLeave();
    QWidget::leaveEvent(Event);
}

// ---------------------------------------------------------------------------------------------
// Touch
// ---------------------------------------------------------------------------------------------

bool TXQViewer::event(QEvent* Event)
{
    if (FMultiTouchEnabled) {
        TTouches touches;
        TTouchAction action;
        if (TouchEventFromQt(*Event, touches, action)) {
            HandleMultiTouch(touches, action);
            // Accepting matters: Qt sends the later updates of a touch only to a widget that
            // accepted its start, and may turn unaccepted touches into mouse events. Touches are
            // accepted even when HandleMultiTouch drops them because nothing is playing.
            Event->accept();
            return true;
        }
    }
    return QWidget::event(Event);
}

void TXQViewer::HandleMultiTouch(const TTouches& Touches, TTouchAction Action)
{
    // Stricter than the mouse path, which needs a player but not an active one.
    if (FPlayer && FPlayer->Active()) FTouchManager->TouchEvent(Touches, Action);
}

void TXQViewer::TouchItemDown(TObject* Sender)
{
    auto* item = dynamic_cast<TXQTouchItem*>(Sender);
    if (!item || !FPlayer) return;
    const QPointF pt(item->Location.x(), item->Location.y() - FVKScroll.height());
    FPlayer->TouchDown(item, pt);
    // The recognizer follows a single pointer, so only the first finger feeds it; points of
    // several fingers mixed together would give meaningless directions and speeds.
    if (item->FirstFinger) GestureRecognizer().MouseDown(float(pt.x()), float(pt.y()));
}

void TXQViewer::TouchItemMove(TObject* Sender)
{
    auto* item = dynamic_cast<TXQTouchItem*>(Sender);
    if (!item || !FPlayer) return;
    const QPointF pt(item->Location.x(), item->Location.y() - FVKScroll.height());
    FPlayer->TouchMove(item, pt);
    if (item->FirstFinger) GestureRecognizer().MouseMove(float(pt.x()), float(pt.y()));
}

void TXQViewer::TouchItemUp(TObject* Sender)
{
    auto* item = dynamic_cast<TXQTouchItem*>(Sender);
    if (!item || !FPlayer) return;
    const QPointF pt(item->Location.x(), item->Location.y() - FVKScroll.height());
    // Fingers other than the first report a default gesture info, so their release carries no
    // swipe.
    TMouseGestureInfo info;
    if (item->FirstFinger) {
        GestureRecognizer().MouseUp(float(pt.x()), float(pt.y()));
        info = GestureRecognizer().GestureInfo();
    }
    FPlayer->TouchUp(item, pt, info);
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

void TXQViewer::KeyDown(uint16_t& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift)
{
    if (Key == vk::HardwareBack) {
        GoBack();
        Key = 0;
        KeyChar = QChar();
        return;
    }
    if (!FPlayer) return;
    if (Key == vk::VolumeDown || Key == vk::VolumeUp) return;
    // A typed character goes to KeyPress alone. Backspace and Return have no visible character but
    // edit text, so they are sent there as their codes; the remaining keys go to KeyDown with the
    // modifiers.
    if (!KeyChar.isNull()) {
        FPlayer->KeyPress(KeyChar);
        // keyPressEvent cleared the key code for typed characters, so a space gets it back here;
        // otherwise scene key 5 would never go down from the keyboard.
        if (KeyChar == QLatin1Char(' ')) Key = vk::Space;
    } else if (Key == vk::Back || Key == vk::Return) {
        FPlayer->KeyPress(QChar(Key));
    } else {
        FPlayer->KeyDown(Key, Shift);
    }
    if (const int id = SceneKeyOfCode(Key)) FPlayer->SetKeyState(id, true);
    Key = 0;
    KeyChar = QChar();
}

void TXQViewer::KeyUp(uint16_t& Key, QChar& KeyChar, Qt::KeyboardModifiers)
{
    if (!FPlayer) return;
    if (KeyChar == QLatin1Char(' ')) Key = vk::Space;
    if (const int id = SceneKeyOfCode(Key)) {
        FPlayer->SetKeyState(id, false);
        // Releasing the real Ctrl key also lifts the on-screen one. A latched button would
        // otherwise still look pressed although its scene key is up.
        if (Key == vk::Control && FCtrlControl) {
            FCtrlControl->setChecked(false);
            FCtrlControl->setDown(false);
            FCtrlControl->update();
        }
    }
    Key = 0;
    KeyChar = QChar();
}

void TXQViewer::keyPressEvent(QKeyEvent* Event)
{
    uint16_t key = PlatformKeyCode(Event->key());
    QChar c = TypedChar(*Event);
    if (!c.isNull()) key = 0; // a typed character arrives as the character alone
    KeyDown(key, c, Event->modifiers());
    // Both values empty means KeyDown used the key; otherwise the event is ignored and passes to
    // the parent widget.
    if (key == 0 && c.isNull())
        Event->accept();
    else
        Event->ignore();
}

void TXQViewer::keyReleaseEvent(QKeyEvent* Event)
{
    // Held keys repeat their presses; their repeated releases are not releases.
    if (Event->isAutoRepeat()) {
        Event->accept();
        return;
    }
    uint16_t key = PlatformKeyCode(Event->key());
    QChar c = TypedChar(*Event);
    // Only a space matters as a character on release, since KeyUp turns it into its key code.
    // Other keys are released by code alone.
    if (c != QLatin1Char(' ')) c = QChar();
    KeyUp(key, c, Event->modifiers());
    Event->accept();
}

// A desktop input method's text: what it replaces before the caret goes as Backspaces, the
// finished text as typed characters, and the text still being composed to the focused field.
void TXQViewer::inputMethodEvent(QInputMethodEvent* Event)
{
    if (FPlayer) {
        // Applies only when the replaced range ends exactly at the caret. Start -3 with length 3
        // sends three Backspaces; start -3 with length 2 would leave a character in between, so
        // nothing is deleted.
        if (const int start = Event->replacementStart(); start < 0 && start + Event->replacementLength() == 0)
            for (int i = start; i < 0; ++i) FPlayer->KeyPress(QChar(vk::Back));
        // Sent one UTF-16 unit at a time, so a character outside the basic plane arrives as two
        // key presses. The finished text goes in before the composing text is set.
        for (QChar c : Event->commitString()) FPlayer->KeyPress(c);
        if (auto* field = dynamic_cast<IXQTextInputKind*>(FPlayer->FocusObject())) field->SetPreedit(Event->preeditString());
    }
    Event->accept();
}

QVariant TXQViewer::inputMethodQuery(Qt::InputMethodQuery Query) const
{
    TXQObjBase* focused = FPlayer ? FPlayer->FocusObject() : nullptr;
    // The input method is on only while the focused object wants keys, so elsewhere keys arrive as
    // plain key events.
    if (Query == Qt::ImEnabled) return focused && focused->KeyNeeded();
    if (Query == Qt::ImCursorRectangle) {
        auto* field = dynamic_cast<IXQTextInputKind*>(focused);
        if (!field) return QRect();
        // A focused field implies a player, so no further test is needed. The caret goes from
        // scene to widget coordinates: with scale 1.5 and scroll -40, a caret at y 100 is reported
        // at 110. The result is widened to whole pixels.
        const QSizeF scale = FPlayer->SceneScale();
        const QRect r = field->CaretRect();
        return QRectF(r.x() * scale.width(), r.y() * scale.height() + FVKScroll.height(), r.width() * scale.width(),
                      r.height() * scale.height())
            .toAlignedRect();
    }
    return QWidget::inputMethodQuery(Query);
}

// ---------------------------------------------------------------------------------------------
// On-screen key buttons
// ---------------------------------------------------------------------------------------------

// A latched button (StaysPressed, pressed) keeps its key held when released.
void TXQViewer::BindKeyButton(QAbstractButton* Button, int Key1, int Key2, bool KeepWhilePressed)
{
    if (!Button) return;
    FButtonLinks.push_back(QObject::connect(Button, &QAbstractButton::pressed, this, [this, Key1, Key2] {
        if (!FPlayer) return;
        FPlayer->SetKeyState(Key1, true);
        if (Key2) FPlayer->SetKeyState(Key2, true);
    }));
    FButtonLinks.push_back(
        QObject::connect(Button, &QAbstractButton::released, this, [this, Button, Key1, Key2, KeepWhilePressed] {
            if (!FPlayer) return;
            // Qt toggles a checkable button before it emits released. The first click therefore
            // finds it checked and the key stays down; the second finds it unchecked and lifts the
            // key.
            const bool latched = Button->isCheckable() && (Button->isDown() || Button->isChecked());
            if (KeepWhilePressed && latched) return;
            FPlayer->SetKeyState(Key1, false);
            if (Key2) FPlayer->SetKeyState(Key2, false);
        }));
}

// Play binds the buttons each time, so the old connections must go first; otherwise one press
// would run its handler once for every earlier Play.
void TXQViewer::UnbindKeyButtons()
{
    for (const QMetaObject::Connection& link : FButtonLinks) QObject::disconnect(link);
    FButtonLinks.clear();
}

void TXQViewer::BindKeyButtons()
{
    UnbindKeyButtons();
    BindKeyButton(FLeftControl, 1, 0, false);
    BindKeyButton(FRightControl, 2, 0, false);
    BindKeyButton(FUpControl, 3, 0, false);
    BindKeyButton(FDownControl, 4, 0, false);
    BindKeyButton(FSpaceControl, 5, 0, false);
    // Ctrl is the one button that may latch. A second key number of 0 means none; the jump buttons
    // hold a direction together with up (3).
    BindKeyButton(FCtrlControl, 8, 0, true);
    BindKeyButton(FShiftControl, 9, 0, false);
    BindKeyButton(FJumpLeftControl, 1, 3, false);
    BindKeyButton(FJumpRightControl, 2, 3, false);
}

void TXQViewer::UpdateKeyButtons()
{
    if (!FPlayer) return;
    const TXQScene* scene = FPlayer->MainScene();
    // Key numbers start at 1 and the macro arrays at 0, hence k - 1.
    auto down = [scene](int k) { return scene->macroDownKeys[size_t(k - 1)] != nullptr; };
    auto up = [scene](int k) { return scene->macroUpKeys[size_t(k - 1)] != nullptr; };
    auto single = [&](QAbstractButton* b, int k) {
        // A button is shown when its key has a macro for either press or release.
        if (b) b->setVisible(down(k) || up(k));
    };
    single(FLeftControl, 1);
    single(FRightControl, 2);
    single(FUpControl, 3);
    single(FDownControl, 4);
    single(FSpaceControl, 5);
    single(FCtrlControl, 8);
    single(FShiftControl, 9);
    // Both macros must be of the same sort: a scene with a press macro for left and only a release
    // macro for up shows the two single buttons but no jump button.
    if (FJumpLeftControl) FJumpLeftControl->setVisible((down(1) && down(3)) || (up(1) && up(3)));
    if (FJumpRightControl) FJumpRightControl->setVisible((down(2) && down(3)) || (up(2) && up(3)));
}

// ---------------------------------------------------------------------------------------------
// On-screen keyboard
// ---------------------------------------------------------------------------------------------

bool TXQViewer::KeyboardWanted() const { return FUseCustomKeyboard || KbdUse(); }

// Kind 0 none, 1 normal, 2 numbers.
void TXQViewer::ShowKeyboardKind(int Kind)
{
    // The owner's own keyboard replaces the built-in one entirely. The small size applies to the
    // built-in one alone, while the owner's is told whether numbers are wanted.
    if (!FUseCustomKeyboard) {
        KbdShow(Kind, FSmallKeyboard);
    } else if (Kind == 0) {
        if (OnCustomKeyboardHide) OnCustomKeyboardHide(this);
    } else if (OnCustomKeyboardShow) {
        OnCustomKeyboardShow(this, Kind == 2);
    }
}

void TXQViewer::FocusChanged(TXQObjBase* Focused)
{
    // Done before the test for an on-screen keyboard, because a desktop input method also needs
    // it: Qt must ask again whether input is enabled and where the caret is.
    if (QGuiApplication::inputMethod()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
    if (!KeyboardWanted()) return;
    int kind = 0;
    if (Focused && Focused->KeyNeeded()) kind = Focused->KeyNumbers() ? 2 : 1;
    ShowKeyboardKind(kind);
    if (!FUseCustomKeyboard) KbdNotify();
}

void TXQViewer::FocusedObjMoved()
{
    // The scroll is worked out again from the keyboard's present bounds, as the object may have
    // moved under it or away from it.
    if (KbdVisible()) KeyboardShown(KbdBounds());
}

void TXQViewer::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    // focusOutEvent hid the keyboard, and the scene's focused object may be the same as before, in
    // which case FocusChanged does not run. The keyboard is therefore brought back here.
    if (!FPlayer || !KbdUse() || KbdVisible()) return;
    if (TXQObjBase* focused = FPlayer->FocusObject(); focused && focused->KeyNeeded())
        ShowKeyboardKind(focused->KeyNumbers() ? 2 : 1);
}

void TXQViewer::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    KbdHide();
}

void TXQViewer::KeyboardShown(const QRect& VKBounds)
{
    // Starting from 0 drops an earlier shift, so it does not linger when the object is no longer
    // covered or this widget has lost focus.
    FVKScroll.setHeight(0);
    TXQObjBase* focused = FPlayer ? FPlayer->FocusObject() : nullptr;
    if (focused && QApplication::focusWidget() == this) {
        const QSizeF scale = FPlayer->SceneScale();
        const QRectF r = focused->ObjRect();
        const QRectF scaled(r.left() * scale.width(), r.top() * scale.height(), r.width() * scale.width(),
                            r.height() * scale.height());
        const QPointF topLeft = mapToGlobal(scaled.topLeft());
        const QRectF onScreen(topLeft, scaled.size());
        // Both rectangles are in screen coordinates and the object's is taken without any scroll,
        // so repeated calls give the same result. With the keyboard's top at 500 and the object's
        // bottom at 560 the scroll is -60, which lifts the picture until the object ends at the
        // keyboard's edge. An object that is not covered causes no shift.
        if (onScreen.intersects(QRectF(VKBounds))) FVKScroll.setHeight(VKBounds.top() - onScreen.bottom());
    }
    update();
}

void TXQViewer::KeyboardHidden()
{
    FVKScroll.setHeight(0);
    update();
}

// ---------------------------------------------------------------------------------------------
// Waiting, size, snapshot, pointer shape
// ---------------------------------------------------------------------------------------------

void TXQViewer::ShowWaiting()
{
    // The flag tells whether waiting is over: false here, true from HideWaiting.
    if (OnLoading) OnLoading(this, false);
}

void TXQViewer::HideWaiting()
{
    if (OnLoading) OnLoading(this, true);
}

void TXQViewer::ApplyForceFitTop()
{
    // Moving raises another move event, which comes back here; the test for y() != 0 ends that
    // round trip.
    if (FForceFitTop && FAlignFit && y() != 0) move(x(), 0);
}

void TXQViewer::CheckResize()
{
    if (FPlayer) FPlayer->ControlResize();
    ApplyForceFitTop();
    KbdNotify();
}

void TXQViewer::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    CheckResize();
}

void TXQViewer::moveEvent(QMoveEvent* Event)
{
    QWidget::moveEvent(Event);
    ApplyForceFitTop();
    if (FPlayer) FPlayer->ResetVisibleBounding();
}

// Saves the scene's bitmap itself, without the stretching, keyboard shift or opacity used for
// painting. Each failure, from a missing picture to a folder that cannot be made, ends the call
// silently.
void TXQViewer::Snapshot(const QString& AName)
{
    if (!FPlayer) return;
    const TDibCanvas* canvas = FPlayer->MainScene()->Canvas();
    const QImage* picture = canvas ? canvas->Bitmap() : nullptr;
    if (!picture || picture->isNull()) return;
    QString folder = FSnapshotFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    // Backslashes become slashes so that a Windows path is split on every platform. Only the last
    // extension is dropped: "a\b.c.txt" gives "b.c". The time down to milliseconds follows, so
    // successive pictures get different names.
    const QString name = QFileInfo(QString(AName).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName()
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QStringLiteral(".jpg");
    // Encoded before the file is opened, so a failed encoding leaves no empty file behind.
    const QByteArray bytes = BitmapToJPEGBytes(*picture, 90);
    if (bytes.isEmpty()) return;
    QFile file(QDir(folder).filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void TXQViewer::SetPointerShape(TCursor Value)
{
    switch (Value) {
    case crNone: setCursor(Qt::BlankCursor); break;
    case crHandPoint: setCursor(Qt::PointingHandCursor); break;
    // Shapes other than hidden and hand all show the plain arrow.
    default: setCursor(Qt::ArrowCursor); break;
    }
}

} // namespace pimoli
