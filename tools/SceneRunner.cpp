// pimoli-runner: plays a scene file without a screen for a number of frames, optionally with
// scripted taps, drags and keys, and writes the main scene's picture as a PNG file.
#include "canvas/Symbols.h"
#include "scene/HeadlessRun.h"
#include "kinds/KindList.h"

#include <cmath>
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>
#include <cstdio>

using namespace pimoli;

namespace {

// Turns the command line into one list of scripted inputs and plays a scene with it through a
// single THeadlessRun. main checks the options, the script and the inputs first, so a mistake
// there ends with code 1 before a scene is opened. After that the order is fixed: set the symbol
// file path, open the scene, add the inputs, play the frames, save the picture. The helpers report
// errors and split number lists; main alone chooses the exit code. The text below is printed by
// --help.
const char* const Description = R"(Plays a scene file headless and writes the main scene's picture as PNG.

The frame clock is driven directly: N frames take as long as they compute, while the
scene (and the gesture recogniser) see 30 ms pass per frame. Input is scripted per frame;
frame 0 is the first frame played. Each input is applied before that frame's logic step.
Sounds play silently on the same clock, so they end (and their end macros run) after as
many frames as they last. Scripts reach the Data and User folders and the scene's own.
Qt events (timers, network replies) are handled once per frame. A scene's part events
(user event 101 opens a part, 102 goes back home) switch parts after the frame, as the
program does: User.gmf in the Data folder, Start.gmf in Data/English, Data/ABC, Data/Math.
Equations draw with the symbol database of --symbols, else Symbols.oda in the folder
holding the Data folder (where the program keeps it), else the one beside the runner.

Input options (repeatable, in viewer pixels; without --size one pixel is one scene unit):
  --tap F,X,Y               press at frame F, release at frame F+1
  --drag F,X1,Y1,X2,Y2[,D]  press at frame F, move over D frames (10), release at the end
  --key F,NAME              key down at frame F, up at frame F+1
  --text F,CHARS            type the characters at frame F
Script file (--script FILE), one input per line, "#" starts a comment line:
  F tap X Y
  F drag X1 Y1 X2 Y2 [D]
  F key NAME      F keydown NAME      F keyup NAME
  F text CHARACTERS...
Key names: Left Right Up Down Space Return Escape Ctrl Shift Alt Backspace Tab Home End
Delete, a letter or digit, or a decimal key code.

It runs on the offscreen platform unless QT_QPA_PLATFORM names another.
Exit codes: 0 done, 1 bad arguments or script, 2 the scene did not open, 3 the PNG was not written.)";

// Writes the message to stderr and returns; the caller has to leave main with the exit code
// itself.
void Fail(const QString& Message)
{
    // The message goes in as an argument, not as the format, since it can hold user text with
    // percent signs.
    std::fprintf(stderr, "pimoli-runner: %s\n", qPrintable(Message));
}

// "F,a,b,..." split into numbers, the first being the frame.
bool Numbers(const QString& Value, int Min, int Max, std::vector<double>& Out)
{
    // Empty parts are kept, so "5,,80" gives three parts and then fails on the empty one instead
    // of shifting the numbers.
    const QStringList parts = Value.split(QLatin1Char(','));
    if (parts.size() < Min || parts.size() > Max) return false;
    for (const QString& p : parts) {
        bool ok = false;
        // Appends without clearing, so callers pass a fresh vector; after a failure it can hold
        // part of the list.
        Out.push_back(p.trimmed().toDouble(&ok));
        if (!ok || !std::isfinite(Out.back())) return false;
    }
    // The range is checked while the frame is still a double, so the caller's cast to int cannot
    // overflow. A fraction passes and is cut off there: 2.7 becomes frame 2. Out[0] exists because
    // split returns at least one part.
    return Out[0] >= 0 && Out[0] <= HeadlessLastFrame;
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing is shown: without a platform chosen, the off-screen one is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is picked while this object is constructed, so QT_QPA_PLATFORM must be set
    // before it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pimoli-runner"));
    RegisterSceneObjectKinds();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.addHelpOption();
    const QCommandLineOption sceneOpt(QStringLiteral("scene"), QStringLiteral("Scene file, in the Data folder or a full path."),
                                      QStringLiteral("file"));
    const QCommandLineOption dataOpt(QStringLiteral("data"), QStringLiteral("Data folder (default: the current folder)."),
                                     QStringLiteral("folder"), QStringLiteral("."));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("User folder, the scenes' data folder (default: the Data folder)."),
                                     QStringLiteral("folder"));
    const QCommandLineOption framesOpt(QStringLiteral("frames"), QStringLiteral("Frames to play (default 1)."),
                                       QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file"));
    const QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("Viewer size WxH (default: the scene's view size)."),
                                     QStringLiteral("WxH"));
    const QCommandLineOption symbolsOpt(QStringLiteral("symbols"),
                                        QStringLiteral("Symbol database (default: Symbols.oda beside the Data folder, else beside the runner)."),
                                        QStringLiteral("file"));
    const QCommandLineOption scriptOpt(QStringLiteral("script"), QStringLiteral("Input script file."), QStringLiteral("file"));
    const QCommandLineOption tapOpt(QStringLiteral("tap"), QStringLiteral("Tap: F,X,Y."), QStringLiteral("F,X,Y"));
    const QCommandLineOption dragOpt(QStringLiteral("drag"), QStringLiteral("Drag: F,X1,Y1,X2,Y2[,D]."), QStringLiteral("F,X1,Y1,X2,Y2[,D]"));
    const QCommandLineOption keyOpt(QStringLiteral("key"), QStringLiteral("Key: F,NAME."), QStringLiteral("F,NAME"));
    const QCommandLineOption textOpt(QStringLiteral("text"), QStringLiteral("Typed text: F,CHARS."), QStringLiteral("F,CHARS"));
    parser.addOptions({sceneOpt, dataOpt, userOpt, framesOpt, outOpt, sizeOpt, symbolsOpt, scriptOpt, tapOpt, dragOpt, keyOpt, textOpt});
    // Handles --help and unknown options by itself: it prints and ends the process, so the code
    // below sees parsed options.
    parser.process(app);

    if (!parser.isSet(sceneOpt) || !parser.isSet(outOpt)) {
        Fail(QStringLiteral("--scene and --out are needed (see --help)"));
        return 1;
    }
    bool ok = false;
    const int frames = parser.value(framesOpt).toInt(&ok);
    // Zero is allowed: the scene is opened and its picture saved with no frame played.
    if (!ok || frames < 0) {
        Fail(QStringLiteral("--frames takes a number of 0 or more"));
        return 1;
    }
    // Stays an invalid QSize without --size, and Open gets it that way.
    QSize size;
    if (parser.isSet(sizeOpt)) {
        const QStringList wh = parser.value(sizeOpt).split(QLatin1Char('x'));
        // Anything but two parts gives 0, as does a part toInt cannot read, so the one test below
        // catches both. "640x480" gives 640 and 480; "640" and "640X480" are refused, as the
        // separator is a small x.
        const int w = wh.size() == 2 ? wh[0].toInt() : 0;
        const int h = wh.size() == 2 ? wh[1].toInt() : 0;
        if (w <= 0 || h <= 0) {
            Fail(QStringLiteral("--size takes WxH, both above 0"));
            return 1;
        }
        size = QSize(w, h);
    }

    std::vector<THeadlessInput> inputs;
    if (parser.isSet(scriptOpt)) {
        QFile file(parser.value(scriptOpt));
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(QStringLiteral("cannot read the script %1").arg(file.fileName()));
            return 1;
        }
        QString error;
        // Fills the same list as the options below, so a script and options can be combined.
        if (!ParseHeadlessScript(QString::fromUtf8(file.readAll()), inputs, error)) {
            Fail(QStringLiteral("%1: %2").arg(file.fileName(), error));
            return 1;
        }
    }
    for (const QString& v : parser.values(tapOpt)) {
        std::vector<double> n;
        // "5,120,80" gives frame 5 and the point (120, 80).
        if (!Numbers(v, 3, 3, n)) {
            Fail(QStringLiteral("--tap %1: F,X,Y expected").arg(v));
            return 1;
        }
        THeadlessInput in;
        in.Kind = THeadlessInput::TKind::Tap;
        in.Frame = int(n[0]);
        in.From = QPointF(n[1], n[2]);
        inputs.push_back(in);
    }
    for (const QString& v : parser.values(dragOpt)) {
        std::vector<double> n;
        // The size test comes before n[5] is read, because the sixth number is optional. Its upper
        // limit also keeps the cast to int below in range.
        if (!Numbers(v, 5, 6, n) || (n.size() == 6 && (n[5] < 1 || n[5] > HeadlessDragFrames))) {
            Fail(QStringLiteral("--drag %1: F,X1,Y1,X2,Y2[,D] expected").arg(v));
            return 1;
        }
        THeadlessInput in;
        in.Kind = THeadlessInput::TKind::Drag;
        in.Frame = int(n[0]);
        in.From = QPointF(n[1], n[2]);
        in.To = QPointF(n[3], n[4]);
        // "0,10,10,200,10" moves over 10 frames; with ",25" added it moves over 25.
        in.Frames = n.size() == 6 ? int(n[5]) : 10;
        inputs.push_back(in);
    }
    for (const QString& v : parser.values(keyOpt)) {
        const qsizetype comma = v.indexOf(QLatin1Char(','));
        THeadlessInput in;
        in.Kind = THeadlessInput::TKind::Key;
        // A missing or leading comma gives -1. toInt is not called then and ok keeps its earlier
        // value, so the test for a negative frame is what refuses the input. Unlike taps and
        // drags, the frame must be a whole number.
        in.Frame = comma > 0 ? v.left(comma).toInt(&ok) : -1;
        in.Key = comma > 0 ? HeadlessKeyCode(v.mid(comma + 1).trimmed()) : 0;
        // A key code of 0 stands for a name that was not given or not recognised.
        if (!ok || in.Frame < 0 || in.Frame > HeadlessLastFrame || in.Key == 0) {
            Fail(QStringLiteral("--key %1: F,NAME expected").arg(v));
            return 1;
        }
        inputs.push_back(in);
    }
    for (const QString& v : parser.values(textOpt)) {
        const qsizetype comma = v.indexOf(QLatin1Char(','));
        THeadlessInput in;
        in.Kind = THeadlessInput::TKind::Text;
        in.Frame = comma > 0 ? v.left(comma).toInt(&ok) : -1;
        // Splits at the first comma and does not trim, so further commas and spaces are typed too:
        // "3,a, b" types "a, b" at frame 3. Without a comma this takes the whole value, but the
        // frame of -1 refuses it.
        in.Text = v.mid(comma + 1);
        if (!ok || in.Frame < 0 || in.Frame > HeadlessLastFrame || in.Text.isEmpty()) {
            Fail(QStringLiteral("--text %1: F,CHARS expected").arg(v));
            return 1;
        }
        inputs.push_back(in);
    }

    THeadlessRun run;
    const QString data = parser.value(dataOpt);
    // Set before Open, so the path is in place when the scene loads and draws.
    SetSymbolsFilePath(HeadlessSymbolsFile(parser.value(symbolsOpt), data));
    // --user has no default value of its own, so isSet decides whether the Data folder stands in
    // for it.
    const QString user = parser.isSet(userOpt) ? parser.value(userOpt) : data;
    if (!run.Open(parser.value(sceneOpt), data, user, size)) {
        Fail(run.LastError());
        return 2;
    }
    run.AddInputs(inputs);
    // Counting as the help text does, N frames are 0 to N-1, so a tap at frame F needs at least
    // F+2 frames to reach its release.
    run.RunFrames(frames);
    if (!run.SavePicture(parser.value(outOpt))) {
        Fail(QStringLiteral("cannot write %1").arg(parser.value(outOpt)));
        return 3;
    }
    return 0;
}
