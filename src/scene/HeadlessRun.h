// Headless scene runs: a scene file played through a hidden viewer and its player, frame by frame
// on a virtual clock, with scripted taps, drags and keys, and the main scene's picture as result.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <cstdint>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace pimoli {

class TPathAlias;
class TXQPlayer;
class TXQViewer;

// One scripted input, applied before the logic of frame Frame (0 is the first frame played).
struct THeadlessInput {
    enum class TKind : uint8_t {
        Tap,     // press at Frame, release at Frame + 1, at From
        Drag,    // press at From at Frame, moves towards To over Frames frames, release at To
        Key,     // key down at Frame, up at Frame + 1
        KeyDown,
        KeyUp,
        Text,    // each character typed at Frame, its key up at Frame + 1
    };
    TKind Kind = TKind::Tap;
    int Frame = 0;
    QPointF From;
    QPointF To;
    int Frames = 1;
    uint16_t Key = 0; // platform key code (Key, KeyDown, KeyUp)
    QString Text;     // Text; a key that types a character keeps it here
};

// The script form, one input per line (blank lines and lines starting with "#" are skipped):
//   FRAME tap X Y
//   FRAME drag X1 Y1 X2 Y2 [FRAMES]        (FRAMES 10 when left out)
//   FRAME key NAME | keydown NAME | keyup NAME
//   FRAME text CHARACTERS...               (the rest of the line, blanks included)
// NAME is Left, Right, Up, Down, Space, Return, Escape, Ctrl, Shift, Alt, Backspace, Tab, Home,
// End, Delete, a single letter or digit, or a decimal key code.
// FRAME is at most HeadlessLastFrame and FRAMES 1 to HeadlessDragFrames, so a line never schedules
// past the frame count or more events than a drag of that length.
// False, with Error saying which line and why, on the first bad line.
inline constexpr int HeadlessLastFrame = 100'000'000;
inline constexpr int HeadlessDragFrames = 10'000;
bool ParseHeadlessScript(const QString& Text, std::vector<THeadlessInput>& Inputs, QString& Error);
// A key name as the script spells it; 0 when it names no key.
uint16_t HeadlessKeyCode(const QString& Name);

// The symbol database a run draws equations with: Given when not empty, else "Symbols.oda" in the
// folder holding DataFolder (where the program keeps it, its Data folder beside it), else the one
// beside the running executable.
QString HeadlessSymbolsFile(const QString& Given, const QString& DataFolder);

class THeadlessRun {
public:
    THeadlessRun();
    ~THeadlessRun();
    THeadlessRun(const THeadlessRun&) = delete;
    THeadlessRun& operator=(const THeadlessRun&) = delete;

    // Opens SceneFile (a name inside DataFolder, or a full path) with UserFolder as the scenes'
    // data folder, as the program opens its start scene, and starts play. The two folders and the
    // scene's own become the ones scripts may reach; the sound output starts unless it runs
    // already (a manual one, mixed as the frames pass). ViewerSize empty: the viewer takes the
    // scene's view size, so one viewer pixel is one scene unit.
    // The scenes' part events (open a part, back home) switch parts as the program does: the
    // parts' folders lie in DataFolder, and the switch comes after the frame that asked for it.
    bool Open(const QString& SceneFile, const QString& DataFolder, const QString& UserFolder,
              QSize ViewerSize = QSize());
    const QString& LastError() const { return FLastError; }

    void AddInput(const THeadlessInput& Input) { FInputs.push_back(Input); }
    void AddInputs(const std::vector<THeadlessInput>& Inputs);
    // Plays Count frames: the inputs due at each frame, then the frame itself, then the events
    // waiting in the Qt event queue (timers, network replies, workers' results) and a part switch
    // a scene asked for; the virtual clock (gesture recogniser, ProcessLoop) advances by the
    // player's Speed per frame.
    void RunFrames(int Count);
    int FrameIndex() const { return FFrame; }
    int64_t ClockMs() const { return FClockMs; }

    // Immediate input in viewer pixels.
    void Press(QPointF Pt);
    void Move(QPointF Pt);
    void Release(QPointF Pt);
    void KeyDown(uint16_t Key, QChar Char = QChar());
    void KeyUp(uint16_t Key, QChar Char = QChar());

    // A copy of the main scene's picture; null unless a scene is open.
    QImage Picture() const;
    bool SavePicture(const QString& PngFile) const;

    TXQViewer* Viewer() const { return FViewer.get(); }
    TXQPlayer* Player() const;

private:
    // One scheduled pointer or key event, ordered by frame.
    struct TEvent {
        enum class TKind : uint8_t { Press, Move, Release, KeyDown, KeyUp, Char, CharUp };
        TKind Kind;
        int Frame;
        QPointF Pt;
        uint16_t Key;
        QChar Char;
    };
    void Schedule(const THeadlessInput& Input);
    void Apply(const TEvent& Event);
    void FitViewer(); // the viewer at its given size, or the main scene's view size
    void SwitchPart(int N);

    std::unique_ptr<TPathAlias> FAlias;
    std::array<std::unique_ptr<TPathAlias>, 3> FPartAliases; // English, ABC, Math in the Data folder
    QString FUserFolder;
    QSize FViewerSize; // empty: the scene's view size
    std::optional<int> FPendingPart;
    std::unique_ptr<TXQViewer> FViewer;
    std::vector<THeadlessInput> FInputs;
    std::deque<TEvent> FEvents; // due first at the front
    size_t FScheduled = 0; // inputs already turned into events
    static constexpr int64_t MixRate = 44100;
    bool FOpen = false;
    bool FMixSound = false;     // the sound output is ours to advance with the clock
    int FFrame = 0;
    int64_t FClockMs = 0;
    int64_t FSoundFrames = 0;   // sound frames mixed so far
    QString FLastError;
};

} // namespace pimoli
