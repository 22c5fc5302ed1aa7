// The window's viewer as the shell tests see it: state, its owner events, and scene files to open.
#include "ViewerProbe.h"

#include "app/Main.h"
#include "scene/Scene.h"
#include "scene/Viewer.h"

#include <QDir>
#include <QFileInfo>

namespace pimoli::testing {

bool WriteEmptyScene(const QString& Path)
{
    // The result is not looked at: if the folder cannot be made, saving into it fails and that is
    // what the caller gets.
    QDir().mkpath(QFileInfo(Path).absolutePath());
    TXQScene scene;
    return scene.SaveToFile(Path);
}

TPathAlias* ViewerAlias(const TMainFrm& Frm) { return Frm.Player()->Alias(); }
QString ViewerStartScene(const TMainFrm& Frm) { return Frm.Player()->StartSceneName(); }
bool ViewerHasPlayer(const TMainFrm& Frm) { return Frm.Player()->Player() != nullptr; }
// isVisibleTo tells whether the viewer would show if the window did, so it works with a window
// that is not on screen.
bool ViewerShown(const TMainFrm& Frm) { return Frm.Player()->isVisibleTo(&Frm); }
bool ViewerPlaying(const TMainFrm& Frm) { return Frm.Player()->Playing(); }
bool ViewerPausing(const TMainFrm& Frm) { return Frm.Player()->Pausing(); }
QRect ViewerGeometry(const TMainFrm& Frm) { return Frm.Player()->geometry(); }

// Calls the viewer's handler directly, with its current player as the sender and no object for the
// second argument.
void RaiseUserEvent(TMainFrm& Frm, int APara1, int APara2)
{
    Frm.Player()->OnUserEvent(Frm.Player()->Player(), nullptr, APara1, APara2);
}

void RaiseStringEvent(TMainFrm& Frm, int APara1, const QString& AText)
{
    Frm.Player()->OnStringEvent(Frm.Player()->Player(), nullptr, APara1, AText);
}

// AValue goes in by reference, so the caller reads the handler's answer from it.
void RaiseQueryString(TMainFrm& Frm, const QString& ID, QString& AValue)
{
    Frm.Player()->OnQueryString(Frm.Player()->Player(), ID, AValue);
}

void RaiseQueryValue(TMainFrm& Frm, const QString& ID, float& AValue)
{
    Frm.Player()->OnQueryValue(Frm.Player()->Player(), ID, AValue);
}

// Here the sender is the viewer itself, where the other events pass the player inside it.
void RaiseError(TMainFrm& Frm, int ErrorCode, const QString& Msg) { Frm.Player()->OnError(Frm.Player(), ErrorCode, Msg); }

// The caller sets canLoad beforehand and finds the handler's decision in it.
void RaisePrepareLoad(TMainFrm& Frm, const QString& ASceneFile, bool& canLoad)
{
    Frm.Player()->OnPrepareLoad(Frm.Player()->Player(), ASceneFile, canLoad);
}

} // namespace pimoli::testing
