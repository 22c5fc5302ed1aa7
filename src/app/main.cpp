// The program: shared units first, then the data module and the full-screen main window.
#include "app/Main.h"
#include "app/MainData.h"
#include "core/DibFont.h"
#include "core/VietCodes.h"
#include "kinds/KindList.h"
#include "scene/GesRecognizer.h"

#include <QApplication>

int main(int, char** argv)
{
    // Qt sees the program's name only: the program takes no command-line arguments.
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Pimoli"));

    // The shared units: the bitmap-font registry (made with the program), the Vietnamese case
    // and sort tables, and the one gesture recogniser of the viewer and the document view.
    (void)pimoli::DibFontManager;
    (void)pimoli::VietCharSetList();
    (void)pimoli::VietCaseList();
    (void)pimoli::GestureRecognizer();
    pimoli::RegisterSceneObjectKinds();

    pimoli::TMainDataObj data;
    pimoli::TMainFrm frm(&data);
    frm.showFullScreen();
    return app.exec();
}
