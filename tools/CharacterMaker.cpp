// pimoli-character: writes the demo character, drawn by this project, as a character file.
#include "CharacterFrames.h"

#include "objects/motion/DibChar.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

using namespace pimoli;

namespace {

constexpr const char* Usage = "usage: pimoli-character OUT.chr [HEIGHT [VERSION]]\n"
                              "Draws the demo character at HEIGHT pixels (180 when left out, at least 6) and writes\n"
                              "it as a character file of VERSION 2 (a picture per frame, the default) or 3 (strips).\n";

} // namespace

// Exits with 2 for bad arguments, 1 when the character cannot be made or written, and 0 on
// success.
int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin as it is
    // constructed; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 4) {
        std::fputs(Usage, stderr);
        return 2;
    }
    bool ok = true;
    const int height = args.size() > 2 ? args[2].toInt(&ok) : 180;
    // This overwrites the ok of the height, but a height that fails to parse is 0 and the check
    // below still rejects it: "abc 3" gives 0, true.
    const int version = args.size() > 3 ? args[3].toInt(&ok) : 2;
    if (!ok || height < 6 || (version != 2 && version != 3)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    const QByteArray bytes = demo::KidCharacterBytes(height, version == 3 ? CharVersion3 : CharVersion2);
    QFile out(args[1]);
    // The empty test comes first because opening for writing truncates an existing file.
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "pimoli-character: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
