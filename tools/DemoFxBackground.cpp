// The background object on the effects page: a chalkboard sign whose own script draws a wave on
// it, a little more every frame; once the wave is done, a tap leaves a yellow chalk dot.
#include "DemoScenes.h"

#include "objects/effects/Background.h"
#include "scene/Scene.h"
#include "scripting/Macros.h"

namespace pimoli::demo {

namespace {

// Store1 counts the frames; the pen walks 4 pixels to the right each frame along a sine wave.
constexpr const char* WaveMacro =
    "THIS.Store1 := THIS.Store1 + 1\n"
    "If THIS.Store1 = 1\n"
    "SetGraph THIS 16777215, 3\n"
    "MoveTo THIS 16, 42\n"
    "EndIf\n"
    "If THIS.Store1 <= 68\n"
    "LineTo THIS 16 + THIS.Store1 * 4, 42 - (SIN(THIS.Store1 / 5) * 22)\n"
    "EndIf";

constexpr const char* ChalkDotMacro =
    "If THIS.Store1 > 68\n"
    "SetGraph THIS 3858943, 10\n"
    "MoveTo THIS @EventValue1, @EventValue2\n"
    "LineTo THIS @EventValue1, @EventValue2\n"
    "EndIf";

} // namespace

void AddBackgroundEffects(TXQScene& Page)
{
    auto* board = new TXQObjBackground;
    board->SetObjName(QStringLiteral("Chalkboard"));
    board->SetParent(&Page);
    Page.AddObject(board);
    board->SetSize(300, 84);
    board->SetPosition(BandLeft + 5, 440);
    board->SetColor(0x2E5A3A);       // dark green
    board->SetBorderColor(0x2F5E8D); // wood brown
    board->SetBorderSize(5);
    board->SetRoundSize(14);
    board->SetUseBitmap(true);
    board->macroOnAction = ParseMacroText(QString::fromLatin1(WaveMacro));
    board->macroOnMouseDown = ParseMacroText(QString::fromLatin1(ChalkDotMacro));
    board->SetIgnoreClick(false);
}

} // namespace pimoli::demo
