// Headless scene runs: scheduling of scripted input, frames on a virtual clock, the picture.
#include "scene/HeadlessRun.h"

#include "core/PathAlias.h"
#include "scene/SoundManager.h"
#include "platform/audio/Bass.h"
#include "scene/GesRecognizer.h"
#include "scene/HostParts.h"
#include "scene/Player.h"
#include "scene/Scene.h"
#include "scene/Viewer.h"
#include "scripting/ScriptPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace pimoli {

// Plays a scene off screen, driven by scripted input and a clock that advances by the player's
// frame time. ParseHeadlessScript turns text into inputs, AddInputs stores them, and RunFrames
// expands them through Schedule into single pointer and key events, applied when their frame
// comes. Open comes first: it sets up sound, folders and player and starts the scene. Gestures,
// player and mixed sound all follow FClockMs, so a slow machine does not change the time they see.
// Picture then copies what the canvas holds.
uint16_t HeadlessKeyCode(const QString& Name)
{
    static const struct {
        const char* Name;
        uint16_t Code;
    } names[] = {
        {"left", vk::Left},     {"right", vk::Right}, {"up", vk::Up},       {"down", vk::Down},
        {"space", vk::Space},   {"return", vk::Return}, {"enter", vk::Return}, {"escape", vk::Escape},
        {"esc", vk::Escape},    {"ctrl", vk::Control}, {"shift", vk::Shift}, {"alt", vk::Alt},
        {"backspace", vk::Back}, {"tab", vk::Tab},    {"home", vk::Home},   {"end", vk::End},
        {"delete", vk::Delete},
    };
    for (const auto& n : names)
        if (Name.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) return n.Code;
    // Letters and digits stand for their character code, in upper case: "a" gives 65 and "5" gives
    // 53, not 5. Because this comes before the number test, a code below 10 cannot be written as a
    // single digit.
    if (Name.size() == 1 && Name.at(0).isLetterOrNumber() && Name.at(0).unicode() < 128)
        return uint16_t(Name.at(0).toUpper().unicode());
    bool ok = false;
    const int code = Name.toInt(&ok);
    return ok && code > 0 && code <= 0xFFFF ? uint16_t(code) : 0;
}

// Lines are read in turn, and the first bad one ends the parse with its number, counted from 1.
// Inputs is appended to and not cleared, so after false it may hold the part of the script before
// the bad line.
bool ParseHeadlessScript(const QString& Text, std::vector<THeadlessInput>& Inputs, QString& Error)
{
    // The pair comes first in the pattern; otherwise a "\r\n" line end would count as two lines
    // and shift the reported numbers.
    const QStringList lines = Text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        auto fail = [&](const QString& Why) {
            Error = QStringLiteral("line %1: %2").arg(n + 1).arg(Why);
            return false;
        };
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2) return fail(QStringLiteral("a frame and a command are needed"));
        bool ok = false;
        THeadlessInput input;
        input.Frame = parts[0].toInt(&ok);
        if (!ok || input.Frame < 0) return fail(QStringLiteral("the frame is not a number of 0 or more"));
        if (input.Frame > HeadlessLastFrame)
            return fail(QStringLiteral("the frame is above %1").arg(HeadlessLastFrame));
        const QString command = parts[1].toLower();
        std::vector<double> numbers;
        // Checks the argument count before converting, so callers can index the needed numbers
        // without a test. A drag passes 4 and 1, so 4 or 5 arguments are accepted.
        auto readNumbers = [&](int From, int Needed, int Optional) {
            const int count = int(parts.size()) - From;
            if (count < Needed || count > Needed + Optional) return false;
            for (int i = From; i < parts.size(); ++i) {
                const double v = parts[i].toDouble(&ok);
                if (!ok) return false;
                numbers.push_back(v);
            }
            return true;
        };
        if (command == QLatin1String("tap")) {
            if (!readNumbers(2, 2, 0)) return fail(QStringLiteral("tap takes X Y"));
            input.Kind = THeadlessInput::TKind::Tap;
            input.From = QPointF(numbers[0], numbers[1]);
        } else if (command == QLatin1String("drag")) {
            if (!readNumbers(2, 4, 1)) return fail(QStringLiteral("drag takes X1 Y1 X2 Y2 [FRAMES]"));
            input.Kind = THeadlessInput::TKind::Drag;
            input.From = QPointF(numbers[0], numbers[1]);
            input.To = QPointF(numbers[2], numbers[3]);
            // Checked as a real first: the conversion to int is safe only within the bounds.
            const double frames = numbers.size() > 4 ? numbers[4] : 10;
            // Written as a negation so that NaN, which fails the comparison, is refused too.
            if (!(frames >= 1)) return fail(QStringLiteral("a drag lasts at least 1 frame"));
            if (frames > HeadlessDragFrames)
                return fail(QStringLiteral("a drag lasts at most %1 frames").arg(HeadlessDragFrames));
            input.Frames = int(frames);
        } else if (command == QLatin1String("key") || command == QLatin1String("keydown")
                   || command == QLatin1String("keyup")) {
            if (parts.size() != 3) return fail(command + QStringLiteral(" takes one key name"));
            input.Kind = command == QLatin1String("key")       ? THeadlessInput::TKind::Key
                : command == QLatin1String("keydown") ? THeadlessInput::TKind::KeyDown
                                                      : THeadlessInput::TKind::KeyUp;
            input.Key = HeadlessKeyCode(parts[2]);
            if (input.Key == 0) return fail(QStringLiteral("unknown key \"%1\"").arg(parts[2]));
        } else if (command == QLatin1String("text")) {
            // The text is cut from the line rather than from parts, which keeps runs of spaces. In
            // "12 text  hi" the command is found at 3, so at is 3 + 4 + 1 = 8 and the text is "
            // hi" with its extra space. Spaces at the end of the line are already gone through the
            // trim.
            const qsizetype at = line.indexOf(parts[1], parts[0].size()) + parts[1].size() + 1;
            input.Kind = THeadlessInput::TKind::Text;
            input.Text = line.mid(at);
            if (input.Text.isEmpty()) return fail(QStringLiteral("text takes the characters to type"));
        } else {
            return fail(QStringLiteral("unknown command \"%1\"").arg(parts[1]));
        }
        Inputs.push_back(input);
    }
    return true;
}

// A given path wins unchecked. Next comes the folder above the data folder, if the file is there.
// The application's folder is the last resort and is returned without a test, so the result may
// not exist.
QString HeadlessSymbolsFile(const QString& Given, const QString& DataFolder)
{
    if (!Given.isEmpty()) return Given;
    const QString name = QStringLiteral("Symbols.oda");
    if (!DataFolder.isEmpty()) {
        QDir program(QDir::cleanPath(QDir(DataFolder).absolutePath()));
        if (program.cdUp() && QFileInfo(program.filePath(name)).isFile()) return program.filePath(name);
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// ---------------------------------------------------------------------------------------------

THeadlessRun::THeadlessRun()
{
    FAlias = std::make_unique<TPathAlias>();
    for (auto& a : FPartAliases) a = std::make_unique<TPathAlias>();
    FViewer = std::make_unique<TXQViewer>();
    FViewer->setAttribute(Qt::WA_DontShowOnScreen);
    FViewer->UseSharedExercisePictures();
    FViewer->OnUserEvent = [this](TObject*, TXQObjBase*, int APara1, int APara2) {
        // The request is just noted, as the event may come from inside a running frame; RunFrames
        // switches afterwards. A later request in the same frame replaces an earlier one.
        if (const std::optional<int> part = RequestedPart(APara1, APara2)) FPendingPart = part;
    };
    // Gestures measure time on the run's own clock: a frame lasts Speed ms however fast it runs.
    GestureRecognizer().SetClock([this] { return FClockMs; });
}

THeadlessRun::~THeadlessRun()
{
    // The recogniser is shared and can outlive this run, so the clock that captured this object
    // must be taken out.
    GestureRecognizer().SetClock({});
    // The viewer was given a raw pointer to FAlias, so it goes before the aliases.
    FViewer.reset();
}

TXQPlayer* THeadlessRun::Player() const { return FViewer->Player(); }

bool THeadlessRun::Open(const QString& SceneFile, const QString& DataFolder, const QString& UserFolder,
                        QSize ViewerSize)
{
    FLastError.clear();
    FOpen = false;
    // Sound as the program has it, on a clock this run drives: queued sounds start, last their
    // length in frames and end, so their end macros run.
    InitBassAudio(nullptr, nullptr, TBassOutputStart::Manual);
    FMixSound = BASS_GetOutputDriver() == "manual";
    FAlias->SetPath(DataFolder);
    for (size_t i = 0; i < FPartAliases.size(); ++i) {
        FPartAliases[i]->SetPath(DataFolder);
        FPartAliases[i]->SetSubPath(PartFolderName(int(i) + 1));
    }
    FUserFolder = UserFolder;
    FPendingPart.reset();
    FViewer->SetAlias(FAlias.get());
    FViewer->SetStartSceneName(SceneFile);
    FViewer->OnError = [this](TObject*, int Code, const QString& Msg) {
        if (FLastError.isEmpty()) FLastError = QStringLiteral("error %1: %2").arg(Code).arg(Msg);
    };
    FViewer->CreatePlayer();
    Player()->SetClock([this] { return FClockMs; });
    // Frames come from RunFrames alone, however long the event queue's turns take.
    Player()->SetTimerFrames(false);
    Player()->SetDataPath(UserFolder);
    const QString file = QFileInfo(SceneFile).isAbsolute() ? SceneFile : FAlias->GetFullPath(SceneFile);
    // Scripts reach these folders as the program's reach Data and User; a scene named by a full
    // path elsewhere keeps its own folder too.
    SetScriptRootFolders({DataFolder, UserFolder, QFileInfo(file).absolutePath()});
    // The script folders must be set by now: the picture library resolves ".zqi" files against
    // them.
    if (!FViewer->LoadFromFile(file)) {
        if (FLastError.isEmpty()) FLastError = QStringLiteral("cannot open %1").arg(file);
        return false;
    }
    // A size that is invalid or has no area is stored as empty, which makes FitViewer use the
    // scene's own view size.
    FViewerSize = ViewerSize.isValid() && !ViewerSize.isEmpty() ? ViewerSize : QSize();
    FitViewer();
    FViewer->Play();
    FOpen = true;
    return true;
}

void THeadlessRun::AddInputs(const std::vector<THeadlessInput>& Inputs)
{
    FInputs.insert(FInputs.end(), Inputs.begin(), Inputs.end());
}

void THeadlessRun::Schedule(const THeadlessInput& Given)
{
    using K = TEvent::TKind;
    // Held to what a script line may say, whoever built the input.
    THeadlessInput Input = Given;
    Input.Frame = std::clamp(Input.Frame, 0, HeadlessLastFrame);
    Input.Frames = std::clamp(Input.Frames, 1, HeadlessDragFrames);
    switch (Input.Kind) {
    case THeadlessInput::TKind::Tap:
        FEvents.push_back({K::Press, Input.Frame, Input.From, 0, QChar()});
        FEvents.push_back({K::Release, Input.Frame + 1, Input.From, 0, QChar()});
        break;
    case THeadlessInput::TKind::Drag: {
        const int frames = Input.Frames;
        FEvents.push_back({K::Press, Input.Frame, Input.From, 0, QChar()});
        // For a drag at frame 10 over 4 frames with x from 0 to 100, the moves fall at frames 11
        // to 14 with x at 25, 50, 75 and 100. The release shares frame 14 with the last move and
        // is queued after it.
        for (int i = 1; i <= frames; ++i) {
            const double t = double(i) / frames;
            const QPointF p = Input.From + (Input.To - Input.From) * t;
            FEvents.push_back({K::Move, Input.Frame + i, p, 0, QChar()});
        }
        FEvents.push_back({K::Release, Input.Frame + frames, Input.To, 0, QChar()});
        break;
    }
    case THeadlessInput::TKind::Key:
        FEvents.push_back({K::KeyDown, Input.Frame, {}, Input.Key, QChar()});
        FEvents.push_back({K::KeyUp, Input.Frame + 1, {}, Input.Key, QChar()});
        break;
    case THeadlessInput::TKind::KeyDown: FEvents.push_back({K::KeyDown, Input.Frame, {}, Input.Key, QChar()}); break;
    case THeadlessInput::TKind::KeyUp: FEvents.push_back({K::KeyUp, Input.Frame, {}, Input.Key, QChar()}); break;
    case THeadlessInput::TKind::Text:
        // A typed key goes up again, as a keyboard's does: a typed space holds Space only until
        // the next frame.
        for (QChar c : Input.Text) {
            FEvents.push_back({K::Char, Input.Frame, {}, 0, c});
            FEvents.push_back({K::CharUp, Input.Frame + 1, {}, 0, c});
        }
        break;
    }
}

void THeadlessRun::Apply(const TEvent& Event)
{
    switch (Event.Kind) {
    case TEvent::TKind::Press: Press(Event.Pt); break;
    case TEvent::TKind::Move: Move(Event.Pt); break;
    case TEvent::TKind::Release: Release(Event.Pt); break;
    case TEvent::TKind::KeyDown: KeyDown(Event.Key); break;
    case TEvent::TKind::KeyUp: KeyUp(Event.Key); break;
    // Typed characters carry key code 0, while named keys carry a null character.
    case TEvent::TKind::Char: KeyDown(0, Event.Char); break;
    case TEvent::TKind::CharUp: KeyUp(0, Event.Char); break;
    }
}

void THeadlessRun::RunFrames(int Count)
{
    // Inputs added since the last run join the schedule, which keeps the order they came in.
    for (; FScheduled < FInputs.size(); ++FScheduled) Schedule(FInputs[FScheduled]);
    // The sort must be stable: events of one frame keep the order they were queued in, such as the
    // last move of a drag before its release.
    std::stable_sort(FEvents.begin(), FEvents.end(), [](const TEvent& a, const TEvent& b) { return a.Frame < b.Frame; });
    TXQPlayer* player = Player();
    for (int i = 0; i < Count; ++i) {
        // An input whose frame has already passed is applied at the next chance instead of
        // blocking the queue.
        while (!FEvents.empty() && FEvents.front().Frame <= FFrame) {
            const TEvent event = FEvents.front();
            FEvents.pop_front();
            Apply(event);
        }
        if (player) player->RunFrame();
        QCoreApplication::processEvents();
        // The exchange empties the request first, so one raised while the part opens survives to
        // the next frame.
        if (FPendingPart) SwitchPart(*std::exchange(FPendingPart, std::nullopt));
        // The switch may have replaced the player, so the pointer from before it must not be used
        // again.
        player = Player();
        ++FFrame;
        const int ms = player ? player->Speed() : TXQPlayer::DefaultSpeed;
        FClockMs += ms;
        // Sound hears the same time pass; frames left over from a rounding come in the next step.
        if (FMixSound) {
            // The target is taken from the whole elapsed time, so lost fractions do not add up.
            // With a MixRate of 44100 and 25 ms frames, due would be 1102 after one frame and 2205
            // after two, giving steps of 1102 and 1103.
            const int64_t due = FClockMs * MixRate / 1000;
            if (due > FSoundFrames) FSoundFrames += BASS_MixFrames(nullptr, uint32_t(due - FSoundFrames));
        }
    }
}

void THeadlessRun::FitViewer()
{
    const TXQScene* scene = Player() ? Player()->MainScene() : nullptr;
    // Without a main scene there is no view size to fall back on, so the viewer keeps its size.
    if (!scene) return;
    const QSize size = FViewerSize.isEmpty() ? QSize(scene->ViewWidth(), scene->ViewHeight()) : FViewerSize;
    if (!size.isEmpty()) FViewer->resize(size);
    FViewer->CheckResize();
}

void THeadlessRun::SwitchPart(int N)
{
    const TPartFolders folders{FAlias.get(), FPartAliases[0].get(), FPartAliases[1].get(), FPartAliases[2].get()};
    // A failed switch clears FOpen, so Picture gives a null image until a scene or part opens
    // again. The general message below is used when no error was recorded before.
    FOpen = OpenPart(*FViewer, N, folders, FUserFolder);
    if (FOpen) FitViewer();
    if (!FOpen && FLastError.isEmpty()) FLastError = QStringLiteral("part %1 did not open").arg(N);
}

void THeadlessRun::Press(QPointF Pt)
{
    // The pointer is moved there first, so the viewer has the position before the button goes
    // down.
    FViewer->MouseMove(float(Pt.x()), float(Pt.y()));
    FViewer->MouseDown(float(Pt.x()), float(Pt.y()));
}

void THeadlessRun::Move(QPointF Pt) { FViewer->MouseMove(float(Pt.x()), float(Pt.y())); }

void THeadlessRun::Release(QPointF Pt) { FViewer->MouseUp(float(Pt.x()), float(Pt.y())); }

void THeadlessRun::KeyDown(uint16_t Key, QChar Char)
{
    uint16_t key = Key;
    QChar c = Char;
    FViewer->KeyDown(key, c, Qt::NoModifier);
}

void THeadlessRun::KeyUp(uint16_t Key, QChar Char)
{
    uint16_t key = Key;
    QChar c = Char;
    FViewer->KeyUp(key, c, Qt::NoModifier);
}

QImage THeadlessRun::Picture() const
{
    const TXQPlayer* player = Player();
    if (!FOpen || !player || !player->MainScene()) return QImage();
    const TDibCanvas* canvas = player->MainScene()->Canvas();
    // This is a deep copy, so frames run later do not change an image already handed out.
    return canvas && canvas->Bitmap() ? canvas->Bitmap()->copy() : QImage();
}

bool THeadlessRun::SavePicture(const QString& PngFile) const
{
    const QImage picture = Picture();
    return !picture.isNull() && picture.save(PngFile, "PNG");
}

} // namespace pimoli
