// The window's viewer as the shell tests see it: state, its owner events, and scene files to open.
// Kept apart from the tests of the painted panels, whose header the viewer's headers cannot share
// a unit with.
#pragma once

#include <QRect>
#include <QString>

namespace pimoli {
class TMainFrm;
class TPathAlias;
}

namespace pimoli::testing {

bool WriteEmptyScene(const QString& Path); // also makes its folder

TPathAlias* ViewerAlias(const TMainFrm& Frm);
QString ViewerStartScene(const TMainFrm& Frm);
bool ViewerHasPlayer(const TMainFrm& Frm);
bool ViewerShown(const TMainFrm& Frm);
bool ViewerPlaying(const TMainFrm& Frm);
bool ViewerPausing(const TMainFrm& Frm);
QRect ViewerGeometry(const TMainFrm& Frm);

// The viewer's events as its player raises them.
void RaiseUserEvent(TMainFrm& Frm, int APara1, int APara2);
void RaiseStringEvent(TMainFrm& Frm, int APara1, const QString& AText);
void RaiseQueryString(TMainFrm& Frm, const QString& ID, QString& AValue);
void RaiseQueryValue(TMainFrm& Frm, const QString& ID, float& AValue);
void RaiseError(TMainFrm& Frm, int ErrorCode, const QString& Msg);
void RaisePrepareLoad(TMainFrm& Frm, const QString& ASceneFile, bool& canLoad);

} // namespace pimoli::testing
