// pimoli-demo: builds the demo content (Data/User.gmf, Data/Motion.gmf and the parts' Start.gmf)
// from the greeting sound, drawing every picture itself.
#include "DemoScenes.h"

#include "canvas/Symbols.h"
#include "kinds/KindList.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

using namespace pimoli;

namespace {

constexpr const char* Usage = "usage: pimoli-demo GREETING.wav DATA-FOLDER\n"
                              "Writes User.gmf, Motion.gmf, Counting.gmf, Keys.gmf, Groups.gmf, Paths.gmf, Character.gmf and\n"
                              "Kid.chr into DATA-FOLDER and Start.gmf into its English, ABC and Math folders, with the WAV file as\n"
                              "the scenes' greeting sound.\n";

int Fail(const QString& Message)
{
    std::fprintf(stderr, "pimoli-demo: %s\n", qPrintable(Message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The pictures are painted off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterSceneObjectKinds();
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fputs(Usage, stderr);
        return 2;
    }

    QFile wav(args[1]);
    if (!wav.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read %1").arg(args[1]));
    const QByteArray greeting = wav.readAll();
    if (greeting.size() < 44 || !greeting.startsWith("RIFF") || greeting.mid(8, 4) != "WAVE")
        return Fail(QStringLiteral("%1 is not a WAV file").arg(args[1]));

    // The equation card draws its symbols from the database of the program that plays Data.
    const QString symbols = QDir(args[2]).absoluteFilePath(QStringLiteral("../Symbols.oda"));
    if (QFile::exists(symbols)) SetSymbolsFilePath(symbols);
    QString error;
    if (!demo::WriteDemoData(args[2], greeting, error)) return Fail(error);
    return 0;
}
