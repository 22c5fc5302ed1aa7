// The scene's channel to its player and host: app data and texts into the app macro, queries and
// buffers out, the events scripts raise (scene tasks among them) and the engine cursor hooks.
#include "scene/Scene.h"

#include <cmath>

namespace pimoli {

namespace {

constexpr uint8_t AppMacroEvent = 34;

} // namespace

void TXQScene::SetAppData(int AppID, int AppValue)
{
    if (!FSceneReady || !macroOnApp) return;
    FEventValue1 = AppID;
    FEventValue2 = AppValue;
    FEventString.clear();
    RunMacro(macroOnApp.get(), nullptr, AppMacroEvent, false);
}

int TXQScene::SetAppDataEx(int AppID, int AppValue)
{
    if (!FSceneReady || !macroOnApp) return 0;
    SetAppData(AppID, AppValue);
    // The macro answers through $ApplicationValue, which its runner leaves in EventValue2.
    return RoundInt(FEventValue2);
}

void TXQScene::SetAppString(int AppID, const QString& AppStr)
{
    if (!FSceneReady || !macroOnApp) return;
    FEventValue1 = AppID;
    FEventValue2 = 0;
    FEventString = AppStr;
    RunMacro(macroOnApp.get(), nullptr, AppMacroEvent, false);
}

float TXQScene::QueryValue(const QString& ID)
{
    float value = 0;
    if (OnQueryValue) OnQueryValue(this, ID, value);
    return value;
}

QString TXQScene::QueryString(const QString& ID)
{
    QString value;
    if (OnQueryString) OnQueryString(this, ID, value);
    return value;
}

int TXQScene::RequireBuffer(int ID, int Data)
{
    if (!OnRequireBuffer) return 0;
    QByteArray buffer;
    OnRequireBuffer(this, ID, Data, buffer);
    return FObjManagement->AddDataFromBuffer(std::move(buffer));
}

void TXQScene::NotifyFocusedObjMoved()
{
    if (OnFocusedObjMoved) OnFocusedObjMoved(this);
}

void TXQScene::RaiseSceneTask(int TaskID, double IPara1, double IPara2, const QString& SPara)
{
    // Loading scenes and closing the sub scene are the main scene's to ask for.
    if (TaskID >= 1 && TaskID <= 3 && ThisIsSubScene) return;
    if (OnSceneTask) OnSceneTask(this, TaskID, IPara1, IPara2, SPara);
}

void TXQScene::RaiseUserEvent(TXQObjBase* Obj, int APara1, int APara2)
{
    if (OnUserEvent) OnUserEvent(this, Obj, APara1, APara2);
}

void TXQScene::RaiseStringEvent(TXQObjBase* Obj, int APara1, const QString& AText)
{
    if (OnStringEvent) OnStringEvent(this, Obj, APara1, AText);
}

void TXQScene::RaiseError(int ErrorCode, const QString& Msg)
{
    if (OnError) OnError(this, ErrorCode, Msg);
}

void TXQScene::Log(const QString& Msg)
{
    if (OnLog) OnLog(this, Msg);
}

// ---------------------------------------------------------------------------------------------
// Engine cursor hooks

void TXQScene::OnOffCursor(bool AVisible)
{
    if (OnCRSShow) OnCRSShow(this, AVisible);
}

bool TXQScene::CursorVisible()
{
    if (!OnCRSVisible) return true;
    bool visible = false;
    OnCRSVisible(this, visible);
    return visible;
}

int TXQScene::CursorCount()
{
    if (!OnCRSCount) return 2;
    int count = 0;
    OnCRSCount(this, count);
    return count;
}

int TXQScene::AddCursor(int DibID, int AFrameCount, int ASpeed, int AHotX, int AHotY)
{
    TDibObject* dib = GetDib(DibID);
    if (!dib) return -1;
    int id = -1;
    if (OnCRSAdd) OnCRSAdd(this, dib, AFrameCount, ASpeed, AHotX, AHotY, id);
    return id;
}

void TXQScene::ReplaceCursor(int ID, int DibID, int AFrameCount, int ASpeed, int AHotX, int AHotY)
{
    TDibObject* dib = GetDib(DibID);
    if (dib && OnCRSReplace) OnCRSReplace(this, ID, dib, AFrameCount, ASpeed, AHotX, AHotY);
}

void TXQScene::ResetCursor()
{
    if (!Designing && OnCRSReset) OnCRSReset(this);
}

} // namespace pimoli
