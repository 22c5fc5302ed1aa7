// The character object: loading its character, its settings and stored forms, hit tests, hot
// regions, and the per-step behaviour (idle gestures, random walks, guide sounds, gravity).
#include "objects/motion/Character.h"

#include "core/XQContext.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"
#include "scripting/Macros.h"
#include "scripting/ScriptPaths.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace pimoli {

using namespace charprop;

namespace {

// Ties a scene object to its own player, FDibChar, which runs the gestures and keeps a second copy
// of the position. LoadCharacter builds the player from the stored fields, and BeforePlay starts
// the pose and parses the guide sounds. Each Action may then begin an idle gesture, a walk or a
// guide sound, lets the player step, limits that step by collisions and copies the position back.
// Setters that concern the player write both the field and the player. Code that uses the player
// has to allow for its absence, since no file may be found, and macros may replace it during a
// step.
bool IsGroup(const TXQObjBase* Obj)
{
    return dynamic_cast<const IXQGroupKind*>(Obj) != nullptr && Obj->ObjectList() != nullptr;
}

// The file a character's Path names: its bare name in the scene folder, then in the character
// folder, then Path itself (relative to the scene folder). Scenes and scripts give the name, so
// each place counts only inside the script folders. Empty when none is a file.
QString CharacterFile(const QString& Path, const QString& SceneFolder, const QString& CharacterFolder)
{
    // A Path that ends in a slash has no bare name, so nothing is searched. For "cats/tom" the
    // name is "tom", and the "cats" part matters only when Path itself is tried.
    const QString name = QFileInfo(Path).fileName();
    if (name.isEmpty()) return {};
    if (!SceneFolder.isEmpty())
        if (const QString file = ResolveScriptFile(name, SceneFolder); !file.isEmpty()) return file;
    if (!CharacterFolder.isEmpty()) {
        const QString file = ResolveScriptFile(name, CharacterFolder);
        return file.isEmpty() ? ResolveScriptFile(Path, SceneFolder) : file;
    }
    // Without a character folder the search ends with the scene folder.
    return SceneFolder.isEmpty() ? ResolveScriptFile(Path, SceneFolder) : QString();
}

// In the gravity step these kinds are what the character stands on and slides along.
// CollectObstacles takes them and FindCollision passes over them, so one object is not handled
// both as an obstacle and as a partner for the collision macros.
bool IsObstacleKind(const TXQObjBase* Obj) { return Obj->Style() == 0 || Obj->Style() == ObjStyle::Draw; }

// Keeps the low 16 bits instead of clamping, so a value outside the short range wraps: 70000
// becomes 4464 and 40000 becomes -25536.
int16_t Low16(int Value) { return int16_t(uint16_t(uint32_t(Value))); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Hot regions

QString THotRegionInfo::ToString() const
{
    QString macro = hriMacro;
    // Every line break becomes ESC, so that the macro stays on its property-text line.
    macro.replace(QLatin1String("\r\n"), QString(PropEscChar));
    // The CR LF pair has to be replaced before the single characters; otherwise one line break
    // would become two ESC and load back as two breaks.
    macro.replace(QLatin1Char('\r'), PropEscChar);
    macro.replace(QLatin1Char('\n'), PropEscChar);
    return RectToPropText(hriRect) + QLatin1Char('\t') + macro;
}

bool THotRegionInfo::FromString(const QString& Value)
{
    if (Value.isEmpty()) return false;
    const QStringList parts = Value.split(QLatin1Char('\t'));
    hriRect = PropTextToRect(parts[0]);
    hriMacro.clear();
    // Text without a tab is still a valid region: it has its rectangle and an empty macro.
    if (parts.size() > 1) {
        hriMacro = parts[1];
        // A lone CR or LF in the saved macro also comes back as CR LF, because the three forms
        // were stored as the same ESC.
        hriMacro.replace(PropEscChar, QLatin1String("\r\n"));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Creation, loading, copies

TXQObjCharacter::TXQObjCharacter()
{
    FStyle = CharacterStyle;
    FID = -1;
    FWidth = 100;
    FHeight = 100;
    macroUserName = QStringLiteral("OnStop");
    // Gives 0 .. N-1, and 0 when N is zero or negative, so callers can pass a bound from the
    // settings, such as FRightBound in TryWalk, without testing it first.
    Random = [](int N) { return N > 0 ? int(QRandomGenerator::global()->bounded(N)) : 0; };
}

TXQObjCharacter::~TXQObjCharacter() = default;

std::unique_ptr<TXQObjBase> TXQObjCharacter::NewInstance() const { return std::make_unique<TXQObjCharacter>(); }

bool TXQObjCharacter::Read(TXQScene* AParent, TDibObject* ADib, QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::Read(AParent, ADib, f, Version);
    FStyle = CharacterStyle;
    FDib = nullptr;
    FForcePlay = true;
    // The result is not passed on: a character file that cannot be found leaves the object without
    // a player, but the read still succeeds if the base record was read.
    LoadCharacter();
    return ok;
}

void TXQObjCharacter::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    FStyle = CharacterStyle;
    const auto* src = dynamic_cast<const TXQObjCharacter*>(AObj);
    if (!src || src == this) return;
    FPath = src->FPath;
    FPose = src->FPose;
    FBoundary = src->FBoundary;
    FFast = src->FFast;
    FGravity = src->FGravity;
    FNotReturn = src->FNotReturn;
    FCollideMargin = src->FCollideMargin;
    FEnableIdle = src->FEnableIdle;
    FEnableGoing = src->FEnableGoing;
    FIdleList = src->FIdleList;
    FIdleInterval = src->FIdleInterval;
    FLeftBound = src->FLeftBound;
    FRightBound = src->FRightBound;
    FGoLeft = src->FGoLeft;
    FGoRight = src->FGoRight;
    FSpeaking = src->FSpeaking;
    FRepeatTime = src->FRepeatTime;
    FAngle = src->FAngle;
    FScaleX = src->FScaleX;
    FScaleY = src->FScaleY;
    FCenterPos = src->FCenterPos;
    FProportional = src->FProportional;
    FEnableGuide = src->FEnableGuide;
    FGuides = src->FGuides;
    FGuideInterval = src->FGuideInterval;
    FForcePlay = true;
    // The counters are running state, not settings, so the copy starts its intervals afresh.
    // FGuideMax stays 0 until BeforePlay parses the copied guide text, and GuideStep plays nothing
    // while it is 0.
    FTimeCount = FPlayingTime = FGuideCount = 0;
    FGuideMax = 0;
    FIsSpeaking = false;
    Random = src->Random;
    // Comes last because the new player is set up from the fields copied above. The copy gets a
    // player of its own and does not share the source's.
    LoadCharacter();
}

bool TXQObjCharacter::LoadCharacter()
{
    // The old player may be the one whose step is running right now (its events load another
    // character, also from inside a frame run by a waiting script): it is parked until that step
    // ends (see core/ScriptPin.h).
    FRetiredChars.Release(std::move(FDibChar));
    // The field itself is changed, so the property text is later written with forward slashes too.
    FPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString file = FParent ? CharacterFile(FPath, FParent->ScenePath, FParent->CharacterPath)
                                 : CharacterFile(FPath, QString(), QString());
    if (file.isEmpty()) return false;
    FDibChar = std::make_unique<TDibCharacter>();
    FDibChar->LoadFromFile(file);
    // The player starts at a rounded position, while Moved and ChangePosition hand over the exact
    // one. Since Action copies the player's position back, the rounding done here can reach Fx and
    // Fy in the next step.
    FDibChar->SetXPos(float(RoundInt(Fx)));
    FDibChar->SetYPos(float(RoundInt(Fy)));
    FDibChar->SetMinimumSpeed(FFast);
    FWidth = FDibChar->Width();
    FHeight = FDibChar->Height();
    HandOverSettings();
    FDibChar->OnNotify = [this](TObject*, int Code) { Notified(Code); };
    if (!FPermanentGestures.isEmpty()) FDibChar->CreatePermanetGestures(FPermanentGestures);
    UpdateCollideRegion();
    UpdateLocalRect();
    return true;
}

// Flips, centre, angle and both scales (a non-proportional object keeps two scales), opacity.
void TXQObjCharacter::HandOverSettings()
{
    if (!FDibChar) return;
    FDibChar->SetFlipX(FFlipX);
    FDibChar->SetFlipY(FFlipY);
    FDibChar->SetCenterPos(FCenterPos);
    FDibChar->SetAngle(FAngle);
    // Proportional is off while the two scales go in, so that setting one cannot carry the other
    // along: ScaleX 2 with ScaleY 1 must arrive as 2 and 1. The real flag follows afterwards.
    FDibChar->SetProportional(false);
    FDibChar->SetScaleX(FScaleX);
    FDibChar->SetScaleY(FScaleY);
    FDibChar->SetProportional(FProportional);
    FDibChar->Opacity = FTrans;
}

void TXQObjCharacter::UpdateCollideRegion()
{
    if (!FDibChar) return;
    // The first hot region doubles as the body used for collisions, even when clicks on hot
    // regions are switched off; without regions the player's whole size is used. The rectangle
    // counts from the object's corner: a region starting at (10, 20) on an object at (100, 100)
    // gives a box that starts at (110, 120).
    if (FHotRegions.empty())
        FCollideRegion = QRect(0, 0, FDibChar->Width(), FDibChar->Height());
    else
        FCollideRegion = FHotRegions.front()->hriRect;
}

void TXQObjCharacter::Notified(int Code)
{
    // Only two codes have a macro: the end of a gesture runs macroOnEnd, and reaching the boundary
    // runs macroOnUser, the one the constructor names OnStop. Other codes are ignored.
    TMacroList* list = Code == CharNotifyEnded ? macroOnEnd.get() : Code == CharNotifyBoundary ? macroOnUser.get() : nullptr;
    if (!list) return;
    if (FParent) {
        // Both event values are cleared so that the macro does not read what an earlier event left
        // there.
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
    }
    RunEventMacro(list, Code == CharNotifyEnded ? 3 : 10);
}

void TXQObjCharacter::BeforePlay()
{
    TXQObjBase::BeforePlay();
    FTimeCount = FGuideCount = 0;
    if (FDibChar) {
        FDibChar->ForcePlay(FPose);
        FDibChar->SetBoundary(FBoundary);
        FDibChar->SetMinimumSpeed(FFast);
        UpdateCollideRegion();
    }
    // The pose at the start of play becomes the resting pose. IdleStep and SoundEnded return to
    // it, and idle gestures and walks begin only from it or from no command at all.
    FDefPose = FPose;
    // A script that sets the guides property only stores the text; the list GuideStep draws from
    // is built here.
    ParseGuides();
}

void TXQObjCharacter::DrawEx(TXQDibContext* ADib, float X, float Y, float ox, float oy, float w, float h, float Fx_,
                             float Fy_, int Opacity)
{
    if (FDibChar) FDibChar->DrawExOn(X, Y, ADib, ox, oy, w, h, Fx_, Fy_, Opacity);
}

QPointF TXQObjCharacter::AbsolutePoint(float X, float Y) const
{
    return SceneToLocalScaledRotated(X, Y, *this, FCenterPos, FAngle, FScaleX, FScaleY);
}

// ---------------------------------------------------------------------------------------------
// Hot regions

THotRegionInfo* TXQObjCharacter::GetHotRegion(int Index) const
{
    return Index >= 0 && Index < HotRegionCount() ? FHotRegions[size_t(Index)].get() : nullptr;
}

int TXQObjCharacter::GetIndexOfHotRegion(const THotRegionInfo* Region) const
{
    for (int i = 0; i < HotRegionCount(); ++i)
        if (FHotRegions[size_t(i)].get() == Region) return i;
    return -1;
}

// The returned pointer belongs to the object and stays valid while more regions are added, since
// the list holds pointers and not the regions themselves. The first region added also replaces the
// full picture size as the collision box.
THotRegionInfo* TXQObjCharacter::AddHotRegion(const QRect& Rect, const QString& Macro)
{
    auto region = std::make_unique<THotRegionInfo>();
    region->hriRect = Rect;
    region->hriMacro = Macro;
    FHotRegions.push_back(std::move(region));
    UpdateCollideRegion();
    return FHotRegions.back().get();
}

bool TXQObjCharacter::MouseDown(float X, float Y)
{
    const bool result = TXQObjBase::MouseDown(X, Y);
    if (!FEnabled || !FDibChar || !FEnableHotRegions || FHotRegions.empty() || FIsSpeaking) return result;
    const QPoint p(RoundInt(X - Fx), RoundInt(Y - Fy));
    for (const auto& region : FHotRegions) {
        // Regions are tried in list order and a transparent pixel does not count, so a click can
        // fall through to a later region that overlaps this one.
        if (!region->hriRect.contains(p) || FDibChar->AlphaAt(p.x(), p.y()) == 0) continue;
        // The loop must not go on after the macro, which may have changed the region list. A
        // region with an empty macro still takes the click and hides those behind it.
        if (!region->hriMacro.isEmpty() && FParent) RunMacroText(FParent, this, region->hriMacro);
        return true;
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Setters

void TXQObjCharacter::SetPath(const QString& Value)
{
    // The stored path has had its backslashes turned into slashes by LoadCharacter, so setting
    // "cats\tom" when FPath is "cats/tom" counts as a change and loads the character again.
    if (Value == FPath) return;
    FPath = Value;
    LoadCharacter();
}

void TXQObjCharacter::SetPose(const QString& Value)
{
    // Idle gestures and walks go straight to the player without touching FPose, so the field is
    // brought up to date first. Otherwise asking for the stored pose during an idle gesture would
    // be taken for no change and be ignored.
    if (FDibChar) FPose = FDibChar->CurrentCommand();
    if (Value == FPose) return;
    FPose = Value;
    if (FDibChar) {
        if (FForcePlay)
            FDibChar->ForcePlay(FPose);
        else
            FDibChar->Play(FPose, false);
    }
    // Tells IdleStep that the gesture now playing is no longer its own, so it will not replace
    // this pose with the resting one when its count runs out.
    FIdleActing = false;
    // Playing without force holds for one pose change only: a script that sets the force property
    // to false affects the next SetPose that really changes the pose, and later ones are forced
    // again.
    FForcePlay = true;
}

void TXQObjCharacter::SetBoundary(int Value)
{
    FBoundary = Low16(Value);
    if (FDibChar) FDibChar->SetBoundary(FBoundary);
}

void TXQObjCharacter::SetFast(bool Value)
{
    FFast = Value;
    if (FDibChar) FDibChar->SetMinimumSpeed(Value);
}

void TXQObjCharacter::SetAngle(float Value)
{
    if (Value == FAngle) return;
    FAngle = Value;
    if (FDibChar) FDibChar->SetAngle(Value);
    UpdateLocalRect();
}

void TXQObjCharacter::SetCenterX(float Value)
{
    FCenterPos.setX(Value);
    if (FDibChar) FDibChar->SetCenterPos(FCenterPos);
    UpdateLocalRect();
}

void TXQObjCharacter::SetCenterY(float Value)
{
    FCenterPos.setY(Value);
    if (FDibChar) FDibChar->SetCenterPos(FCenterPos);
    UpdateLocalRect();
}

void TXQObjCharacter::SetScaleX(float Value)
{
    // The clamp comes before the comparison, so a request for 8 on an object already at 5 changes
    // nothing. A scale of 0 becomes 0.01, which keeps the picture from collapsing. SetPropText
    // stores the scales without this clamp.
    Value = std::clamp(Value, 0.01f, 5.0f);
    if (Value == FScaleX) return;
    FScaleX = Value;
    if (FProportional) FScaleY = Value;
    HandOverSettings();
    UpdateCollideRegion();
    UpdateLocalRect();
}

void TXQObjCharacter::SetScaleY(float Value)
{
    Value = std::clamp(Value, 0.01f, 5.0f);
    if (Value == FScaleY) return;
    FScaleY = Value;
    if (FProportional) FScaleX = Value;
    HandOverSettings();
    UpdateCollideRegion();
    UpdateLocalRect();
}

void TXQObjCharacter::SetProportional(bool Value)
{
    // Switching this on does not make FScaleX and FScaleY equal; they stay apart until one of them
    // is next set to a different value.
    FProportional = Value;
    if (FDibChar) FDibChar->SetProportional(Value);
}

void TXQObjCharacter::SetPermanentGestures(const QString& Value)
{
    if (Value.compare(FPermanentGestures, Qt::CaseInsensitive) == 0) return;
    FPermanentGestures = Value;
    if (FDibChar) FDibChar->CreatePermanetGestures(Value);
}

void TXQObjCharacter::SetCharFlipX(int Value)
{
    // Only the sign is kept: -7 becomes -1 and 5 becomes 1. A later 3 is then no change and does
    // not reach the player.
    const int16_t v = int16_t(Value < 0 ? -1 : Value > 0 ? 1 : 0);
    if (v == FFlipX) return;
    FFlipX = v;
    if (FDibChar) FDibChar->SetFlipX(v);
}

void TXQObjCharacter::SetCharFlipY(int Value)
{
    const int16_t v = int16_t(Value < 0 ? -1 : Value > 0 ? 1 : 0);
    if (v == FFlipY) return;
    FFlipY = v;
    if (FDibChar) FDibChar->SetFlipY(v);
}

void TXQObjCharacter::SetOpacity(int Value)
{
    const int16_t v = int16_t(std::clamp(Value, 0, 100));
    if (v == FTrans) return;
    FTrans = v;
    if (FDibChar) FDibChar->Opacity = v;
}

void TXQObjCharacter::SoundEnded(int SoundID)
{
    // The end of a sound cuts off the speaking pose by force and returns to the resting one.
    // FIsSpeaking is cleared before the base call, so whatever that call runs already finds
    // idling, guides and region clicks allowed again.
    FForcePlay = true;
    SetPose(FDefPose);
    FIsSpeaking = false;
    TXQObjBase::SoundEnded(SoundID);
}

// ---------------------------------------------------------------------------------------------
// Position, drawing, hit tests

void TXQObjCharacter::Moved(float OldX, float OldY, float NewX, float NewY)
{
    TXQObjBase::Moved(OldX, OldY, NewX, NewY);
    // Action reads the position back from the player into Fx and Fy, so a move that was not passed
    // on here would be undone by the next step.
    if (FDibChar) {
        FDibChar->SetXPos(Fx);
        FDibChar->SetYPos(Fy);
    }
}

void TXQObjCharacter::ChangePosition(QPointF Pt)
{
    TXQObjBase::ChangePosition(Pt);
    if (FDibChar) {
        FDibChar->SetXPos(Fx);
        FDibChar->SetYPos(Fy);
    }
}

void TXQObjCharacter::UpdateLocalRect() { FLocalRect = ScaledRotatedBounds(*this, FCenterPos, FAngle, FScaleX, FScaleY); }

QRectF TXQObjCharacter::ObjRect() const
{
    // The margins shrink the rectangle from each side. At (100, 50) with size 80 x 60 and margins
    // 10, 5, 10, 0 it runs from (110, 55) to (170, 110).
    return QRectF(QPointF(Fx + FCollideMargin.left(), Fy + FCollideMargin.top()),
                  QPointF(Fx + FWidth - FCollideMargin.right(), Fy + FHeight - FCollideMargin.bottom()));
}

void TXQObjCharacter::Draw(TXQDibContext* ADib)
{
    if (FEnabled && FDibChar) FDibChar->DrawOn(ADib);
}

bool TXQObjCharacter::PtInObject(float X, float Y)
{
    const QPointF local = AbsolutePoint(X, Y);
    const int x = RoundInt(local.x()), y = RoundInt(local.y());
    // The bounds are tested first so that AlphaAt is only asked about pixels inside the object.
    // Without a player the margin rectangle decides in place of the pixels.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return false;
    if (FDibChar) return FDibChar->AlphaAt(x, y) != 0;
    return ObjRect().contains(QPointF(X, Y));
}

bool TXQObjCharacter::IsSolidAt(float X, float Y)
{
    // X and Y count from the object's corner here, not from the scene's as in PtInObject, so the
    // position is added before the point is mapped back.
    const QPointF local = AbsolutePoint(X + Fx, Y + Fy);
    const int x = RoundInt(local.x()), y = RoundInt(local.y());
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight || !FDibChar) return false;
    return FDibChar->AlphaAt(x, y) != 0;
}

void TXQObjCharacter::CollideAction(TXQObjBase* CObj, TCollideEdges c)
{
    TXQObjBase::CollideAction(CObj, c);
    // Makes the next CheckCollision report nothing, so a contact that was just handled does not
    // run its macros again at once.
    FHasCollided = true;
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjCharacter::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    AddPropLine(out, "Angle", PropFloatToText(FAngle));
    AddPropLine(out, "ScaleX", PropFloatToText(FScaleX));
    AddPropLine(out, "ScaleY", PropFloatToText(FScaleY));
    AddPropLine(out, "Proportional", PropBoolToText(FProportional));
    AddPropLine(out, "CenterX", PropFloatToText(FCenterPos.x()));
    AddPropLine(out, "CenterY", PropFloatToText(FCenterPos.y()));
    AddPropLine(out, "Path", FPath);
    AddPropLine(out, "Pose", FPose);
    AddPropLine(out, "Boundary", QString::number(FBoundary));
    AddPropLine(out, "Fast", PropBoolToText(FFast));
    AddPropLine(out, "Gravity", QString::number(FGravity));
    AddPropLine(out, "NotReturn", PropBoolToText(FNotReturn));
    AddPropLine(out, "CanIdle", PropBoolToText(FEnableIdle));
    AddPropLine(out, "CanGoing", PropBoolToText(FEnableGoing));
    AddPropLine(out, "CanGuide", PropBoolToText(FEnableGuide));
    // SetPropText expects the same spelling of this key, and changing it on one side alone would
    // lose the list on loading.
    AddPropLine(out, "IdelList", StringsToEscText(FIdleList));
    AddPropLine(out, "IdleInterval", QString::number(FIdleInterval));
    AddPropLine(out, "LeftBound", QString::number(FLeftBound));
    AddPropLine(out, "RightBound", QString::number(FRightBound));
    AddPropLine(out, "GoLeft", FGoLeft);
    AddPropLine(out, "GoRight", FGoRight);
    AddPropLine(out, "Speaking", FSpeaking);
    AddPropLine(out, "RepeatTime", QString::number(FRepeatTime));
    AddPropLine(out, "Guides", FGuides);
    AddPropLine(out, "GuideInterval", QString::number(FGuideInterval));
    AddPropLine(out, "UseHotRegion", PropBoolToText(FEnableHotRegions));
    AddPropLine(out, "PreloadGestures", FPermanentGestures);
    AddPropLine(out, "MarginLeft", QString::number(FCollideMargin.left()));
    AddPropLine(out, "MarginTop", QString::number(FCollideMargin.top()));
    AddPropLine(out, "MarginRight", QString::number(FCollideMargin.right()));
    AddPropLine(out, "MarginBottom", QString::number(FCollideMargin.bottom()));
    // Each region gets a line of its own, in list order. The order has to survive, because the
    // first region is the collision box and earlier regions take clicks first.
    for (const auto& region : FHotRegions) AddPropLine(out, "Region", region->ToString());
    return out;
}

void TXQObjCharacter::SetPropText(const QString& Key, const QString& Value)
{
    // Values go straight into the fields, not through the setters, because the player may not
    // exist yet; LoadCharacter hands them over when it builds one. Short integers wrap as in
    // Low16.
    auto int16 = [&Value](int Default) { return Low16(PropTextToInt(Value, Default)); };
    if (Key == u"Angle") FAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"ScaleX") FScaleX = float(PropTextToFloat(Value, 1));
    else if (Key == u"ScaleY") FScaleY = float(PropTextToFloat(Value, 1));
    else if (Key == u"Proportional") FProportional = PropTextToBool(Value);
    else if (Key == u"CenterX") FCenterPos.setX(PropTextToFloat(Value, 0.5));
    else if (Key == u"CenterY") FCenterPos.setY(PropTextToFloat(Value, 0.5));
    else if (Key == u"Path") FPath = Value;
    else if (Key == u"Pose") FPose = Value;
    else if (Key == u"Boundary") FBoundary = int16(0);
    else if (Key == u"Fast") FFast = PropTextToBool(Value);
    else if (Key == u"Gravity") FGravity = int16(0);
    else if (Key == u"NotReturn") FNotReturn = PropTextToBool(Value);
    else if (Key == u"CanIdle") FEnableIdle = PropTextToBool(Value);
    else if (Key == u"CanGoing") FEnableGoing = PropTextToBool(Value);
    else if (Key == u"CanGuide") FEnableGuide = PropTextToBool(Value);
    else if (Key == u"IdelList") EscTextToStrings(Value, FIdleList);
    else if (Key == u"IdleInterval") FIdleInterval = int16(0);
    else if (Key == u"LeftBound") FLeftBound = int16(0);
    else if (Key == u"RightBound") FRightBound = int16(0);
    else if (Key == u"GoLeft") FGoLeft = Value;
    else if (Key == u"GoRight") FGoRight = Value;
    else if (Key == u"Speaking") FSpeaking = Value;
    else if (Key == u"RepeatTime") FRepeatTime = int16(0);
    else if (Key == u"Guides") FGuides = Value;
    else if (Key == u"GuideInterval") FGuideInterval = int16(0);
    else if (Key == u"UseHotRegion") FEnableHotRegions = PropTextToBool(Value);
    else if (Key == u"PreloadGestures") FPermanentGestures = Value;
    else if (Key == u"MarginLeft") FCollideMargin.setLeft(PropTextToInt(Value, 0));
    else if (Key == u"MarginTop") FCollideMargin.setTop(PropTextToInt(Value, 0));
    else if (Key == u"MarginRight") FCollideMargin.setRight(PropTextToInt(Value, 0));
    else if (Key == u"MarginBottom") FCollideMargin.setBottom(PropTextToInt(Value, 0));
    else if (Key == u"Region") {
        auto region = std::make_unique<THotRegionInfo>();
        if (region->FromString(Value)) FHotRegions.push_back(std::move(region));
    } else
        TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjCharacter::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    for (int id : {84, 86, 181, 83, 87, 88, 104, 105, 106, 107, 108, 172, 109, 110, 111, 112, 52, 161, 190, 208, 125,
                   216, 217, 355, 356, 365, 393, 422, 423, 424, 425})
        AddPropertyToList(List, id);
}

void TXQObjCharacter::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const bool on = IValue != 0;
    switch (pn) {
    case pnFlipX: SetCharFlipX(RoundInt(IValue)); break;
    case pnFlipY: SetCharFlipY(RoundInt(IValue)); break;
    case pnOpacity: SetOpacity(RoundInt(IValue)); break;
    case pnPose: SetPose(SValue); break;
    case pnBoundary: SetBoundary(RoundInt(IValue)); break;
    case pnForcePlay: FForcePlay = on; break;
    case pnFast: SetFast(on); break;
    case pnEnableIdle: FEnableIdle = on; break;
    case pnEnableGoing: FEnableGoing = on; break;
    case pnEnableGuide: FEnableGuide = on; break;
    case pnIdleInterval: SetIdleInterval(RoundInt(IValue)); break;
    case pnGuideInterval: SetGuideInterval(RoundInt(IValue)); break;
    case pnLeftBound: FLeftBound = Low16(RoundInt(IValue)); break;
    case pnRightBound: FRightBound = Low16(RoundInt(IValue)); break;
    case pnRepeatTime: SetRepeatTime(RoundInt(IValue)); break;
    case pnSpeaking: FIsSpeaking = on; break;
    case pnFX:
        // The player needs the new position as well, or Action would restore the old one. Unlike a
        // step, this path does not call Moved.
        Fx = float(IValue);
        if (FDibChar) FDibChar->SetXPos(Fx);
        break;
    case pnFY:
        Fy = float(IValue);
        if (FDibChar) FDibChar->SetYPos(Fy);
        break;
    case pnAngle: SetAngle(float(IValue)); break;
    case pnEnableRegion: FEnableHotRegions = on; break;
    case pnPath: SetPath(SValue); break;
    case pnAddPose:
        if (FDibChar) FDibChar->Play(SValue, true);
        break;
    case pnGravity: FGravity = Low16(RoundInt(IValue)); break;
    case pnScaleX: SetScaleX(float(IValue)); break;
    case pnScaleY: SetScaleY(float(IValue)); break;
    case pnNotReturn: FNotReturn = on; break;
    case pnGuides: FGuides = SValue; break;
    case pnGoLeftPose: FGoLeft = SValue; break;
    case pnGoRightPose: FGoRight = SValue; break;
    case pnSpeakingPose: FSpeaking = SValue; break;
    case pnCenterX: SetCenterX(float(IValue)); break;
    case pnCenterY: SetCenterY(float(IValue)); break;
    case pnProportional: SetProportional(on); break;
    case pnPreloadGestures: SetPermanentGestures(SValue); break;
    case pnMarginLeft: FCollideMargin.setLeft(RoundInt(IValue)); break;
    case pnMarginTop: FCollideMargin.setTop(RoundInt(IValue)); break;
    case pnMarginRight: FCollideMargin.setRight(RoundInt(IValue)); break;
    case pnMarginBottom: FCollideMargin.setBottom(RoundInt(IValue)); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjCharacter::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    auto text = [&](const QString& T) {
        SValue = T;
        Value = 0;
        return vkString;
    };
    switch (pn) {
    // This is the pose SetPose last stored, not always the one on show: an idle gesture or a walk
    // leaves FPose alone.
    case pnPose: return text(FPose);
    case pnPath: return text(FPath);
    case pnGuides: return text(FGuides);
    case pnGoLeftPose: return text(FGoLeft);
    case pnGoRightPose: return text(FGoRight);
    case pnSpeakingPose: return text(FSpeaking);
    case pnPreloadGestures: return text(FPermanentGestures);
    case pnBoundary: Value = FBoundary; break;
    case pnForcePlay: Value = FForcePlay; break;
    case pnPoseIndex: Value = FDibChar ? FDibChar->CurrentCommandIdx() : 0; break;
    case pnFast: Value = FFast; break;
    case pnEnableIdle: Value = FEnableIdle; break;
    case pnEnableGoing: Value = FEnableGoing; break;
    case pnEnableGuide: Value = FEnableGuide; break;
    case pnIdleInterval: Value = FIdleInterval; break;
    case pnGuideInterval: Value = FGuideInterval; break;
    case pnLeftBound: Value = FLeftBound; break;
    case pnRightBound: Value = FRightBound; break;
    case pnRepeatTime: Value = FRepeatTime; break;
    case pnSpeaking: Value = FIsSpeaking; break;
    case pnAngle: Value = FAngle; break;
    case pnOnGround: Value = FOnGround; break;
    case pnEnableRegion: Value = FEnableHotRegions; break;
    case pnGravity: Value = FGravity; break;
    case pnScaleX: Value = FScaleX; break;
    case pnScaleY: Value = FScaleY; break;
    case pnNotReturn: Value = FNotReturn; break;
    case pnCenterX: Value = FCenterPos.x(); break;
    case pnCenterY: Value = FCenterPos.y(); break;
    case pnProportional: Value = FProportional; break;
    case pnMarginLeft: Value = FCollideMargin.left(); break;
    case pnMarginTop: Value = FCollideMargin.top(); break;
    case pnMarginRight: Value = FCollideMargin.right(); break;
    case pnMarginBottom: Value = FCollideMargin.bottom(); break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    SValue.clear();
    return vkNumber;
}

// ---------------------------------------------------------------------------------------------
// The step

void TXQObjCharacter::Action(TXQDibContext* /*ADib*/)
{
    if (!FEnabled || !FActive) return;
    if (FEnableIdle && !FIsSpeaking) IdleStep();
    // The counter advances only while guides are enabled and nothing is being spoken. With an
    // interval of 100, a guide is tried on the 100th such step after the last try.
    if (FEnableGuide && !FIsSpeaking && ++FGuideCount >= FGuideInterval) GuideStep();
    if (!FDibChar) return;
    const float x0 = FDibChar->XPos(), y0 = FDibChar->YPos();
    {
        // The player's events run macros that may load another character: the stepping player
        // stays alive until its step is done (see core/ScriptPin.h).
        TScriptPin<TDibCharacter> pin(FRetiredChars);
        FDibChar->DoAction();
    }
    // The player is taken again after every call that can run a macro: the player's events, and
    // the collision tests that run the OnCollide macros of both objects (see core/ScriptPin.h).
    if (!FDibChar) return;
    if (FCollide) {
        float dx = FDibChar->XPos() - x0, dy = FDibChar->YPos() - y0;
        // The player's move is taken back and kept in dx and dy, and the branches below put back
        // only what the collision rules allow.
        FDibChar->SetXPos(x0);
        FDibChar->SetYPos(y0);
        if (FGravity > 0) {
            // Gravity is a constant fall per step without acceleration, and it gives way to a
            // gesture that moves vertically by itself. On a floor it presses the box in by that
            // amount each time, which is how ResolveMove notices the ground.
            if (dy == 0) dy = FGravity;
            std::vector<QRectF> obstacles;
            if (FParent) CollectObstacles(FParent->ObjectList(), obstacles);
            const QPointF box = ResolveMove(Fx + FCollideRegion.left(), Fy + FCollideRegion.top(), FCollideRegion.width(),
                                            FCollideRegion.height(), dx, dy, obstacles, FOnGround);
            // ResolveMove works on the collision region, so its offset is taken off again: with a
            // region starting at x 10, a box at 110 puts the object at 100.
            FDibChar->SetXPos(float(box.x() - FCollideRegion.left()));
            FDibChar->SetYPos(float(box.y() - FCollideRegion.top()));
            TXQObjBase* other = nullptr;
            // The position is settled by now. This test only finds a partner among the other kinds
            // for the collision event, using the sideways move the player asked for.
            const TCollideEdges edges = CheckCollision(RoundInt(dx), 0, other);
            if (!edges.Empty()) CollideAction(other, edges);
        } else if (dx != 0 || dy != 0) {
            TXQObjBase* other = nullptr;
            const TCollideEdges edges = Collide(dx, dy, other);
            if (!FDibChar) return;
            FDibChar->SetXPos(x0 + dx);
            FDibChar->SetYPos(y0 + dy);
            if (!edges.Empty()) CollideAction(other, edges);
        }
    }
    if (!FDibChar) return;
    Fx = FDibChar->XPos();
    Fy = FDibChar->YPos();
    // Comes after the collision work, so listeners hear of the final position once, and not of a
    // move that was taken back in full.
    if (Fx != x0 || Fy != y0) Moved(x0, y0, Fx, Fy);
}

void TXQObjCharacter::IdleStep()
{
    // An empty idle list also rules out random walks, since TryWalk is reached only through here.
    if (!FDibChar || FIdleList.isEmpty()) return;
    if (++FTimeCount < FIdleInterval) return;
    if (FEnableGoing && TryWalk()) return;
    FTimeCount = 0;
    const QString current = FDibChar->CurrentCommand();
    // At rest, an idle gesture starts in one out of ten passes: 100 of the 1000 possible draws
    // divide by 10. A pass happens once every FIdleInterval steps.
    if (FPlayingTime == 0 && (current == FDefPose || current.isEmpty()) && Random(1000) % 10 == 0) {
        // The count is in passes, not steps, and the starting pass already takes one off. With
        // FRepeatTime 3 and an interval of 50 it goes to 2 at once, to 1 after 50 steps and to 0
        // after 100, when the resting pose returns, provided the player is still playing.
        FPlayingTime = FRepeatTime;
        FDibChar->Play(FIdleList[Random(1000) % FIdleList.size()], false);
        FIdleActing = true;
    }
    if (!FDibChar || !FDibChar->Playing()) {
        FPlayingTime = 0;
        return;
    }
    if (FPlayingTime > 0 && FIdleActing) {
        if (--FPlayingTime == 0) FDibChar->Play(FDefPose, false);
    } else {
        // A pose set from elsewhere has cleared FIdleActing, so the leftover count is dropped
        // without forcing the resting pose.
        FPlayingTime = 0;
    }
}

bool TXQObjCharacter::TryWalk()
{
    if (!FDibChar) return false;
    const int a = Random(2000) % 255;
    const QString current = FDibChar->CurrentCommand();
    if (!current.isEmpty() && current != FDefPose) return false;
    // Both tests together let through multiples of 10 only, which makes a walk start in about one
    // of ten tries.
    if (a % 2 != 0 || a % 5 != 0) return false;
    // From the right half the character walks left, otherwise right, so it tends to stay between
    // the bounds. With bounds 100 and 500 the middle is 300; from x 400 a draw of 120 sets the
    // goal at 280, and a draw of 350 is held at 100.
    const int mid = FLeftBound + (FRightBound - FLeftBound) / 2;
    const int c = Random(FRightBound);
    const float x = FDibChar->XPos();
    if (x > mid) {
        // The walk's goal goes only to the player; FBoundary, the stored setting, keeps its value.
        FDibChar->SetBoundary(RoundInt(std::max<double>(FLeftBound, x - c)));
        FDibChar->Play(FGoLeft, false);
    } else {
        FDibChar->SetBoundary(RoundInt(std::min<double>(FRightBound, x + c)));
        FDibChar->Play(FGoRight, false);
    }
    FPlayingTime = 0;
    return true;
}

void TXQObjCharacter::ParseGuides()
{
    FGuideList.fill(0);
    FGuideMax = 0;
    if (FGuides.isEmpty()) return;
    const QStringList parts = FGuides.split(QLatin1Char(','));
    // "3, 7,12" gives the entries 3, 7 and 12 and a count of 3. An empty part falls back to 0 and
    // still takes a place in the draw. Entries are kept as bytes, so 300 becomes 44.
    for (int i = 0; i < parts.size() && i <= 255; ++i) FGuideList[size_t(i)] = uint8_t(PropTextToInt(parts[i].trimmed(), 0));
    FGuideMax = std::min<int>(int(parts.size()), 255);
}

void TXQObjCharacter::GuideStep()
{
    // Cleared even when no sound starts, so a failed try also waits a full interval before the
    // next one.
    FGuideCount = 0;
    if (FGuideMax == 0) return;
    const int a = Random(FGuideMax);
    if (FParent && FParent->PlaySoundItem(FGuideList[size_t(a)], this, a)) {
        // Stays set until SoundEnded, and holds back idling, further guides and clicks on hot
        // regions meanwhile. It is set only if the sound really started, as otherwise no end would
        // come to clear it.
        FIsSpeaking = true;
        FForcePlay = true;
        SetPose(FSpeaking);
    }
}

void TXQObjCharacter::CollectObstacles(const TXQObjList* List, std::vector<QRectF>& Obstacles) const
{
    if (!List) return;
    for (TXQObjBase* obj : *List) {
        // A disabled group takes its whole content out of the search, while a group's own
        // collision setting does not matter for its children.
        if (!obj || !obj->Enabled()) continue;
        if (obj->Collision() && SameLevel(obj) && IsObstacleKind(obj))
            Obstacles.push_back(obj->CollidedRect());
        else if (IsGroup(obj))
            CollectObstacles(obj->ObjectList(), Obstacles);
    }
}

TCollideEdges TXQObjCharacter::CheckCollision(double dx, double dy, TXQObjBase*& Other)
{
    Other = nullptr;
    // The mark left by CollideAction is used up by one call, which reports no partner; the call
    // after it tests again.
    if (FHasCollided) {
        FHasCollided = false;
        return {};
    }
    if (!FEnabled || !FParent) return {};
    TCollideEdges edges;
    Other = FindCollision(FParent->ObjectList(), dx, dy, edges);
    return edges;
}

TXQObjBase* TXQObjCharacter::FindCollision(const TXQObjList* List, double dx, double dy, TCollideEdges& Edges)
{
    if (!List) return nullptr;
    for (int i = 0; i < List->Count(); ++i) {
        TXQObjBase* obj = List->Items(i);
        if (!obj || obj == this || !obj->Enabled()) continue;
        if (IsGroup(obj)) {
            // Groups are searched in place, depth first, so the first hit in list order wins and
            // later objects are not tested in this step.
            if (TXQObjBase* hit = FindCollision(obj->ObjectList(), dx, dy, Edges)) return hit;
            continue;
        }
        if (!obj->Collision() || !SameLevel(obj) || IsObstacleKind(obj)) continue;
        Edges = CheckCollideWith(obj, dx, dy);
        if (!Edges.Empty()) return obj;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Sliding out of obstacles

namespace {

// The box being resolved against one obstacle, with the move still to be taken back.
struct TResolver {
    // Starts at the place the full move would reach. The Back methods push it against the
    // direction of dx and dy, which is why the signs of both matter throughout.
    QRectF R;
    const QRectF* O = nullptr;
    double w = 0, h = 0; // the overlap when the obstacle was met
    float dx = 0, dy = 0;

    // Each push moves by a positive overlap; the cap only guards against rounding that would
    // leave the box where it is.
    static constexpr int MaxPushes = 100000;

    // Rectangles that only touch do not intersect, so a push by exactly the overlap is enough, and
    // a box resting on a floor is not inside it.
    bool Overlaps() const { return R.intersects(*O); }
    QRectF Overlap() const { return R.intersected(*O); }

    void PushOutX()
    {
        // Without a sideways move there is no side to return to, so both are tried. From x 10 with
        // an overlap of 3 the box goes to 13, then to 7, and back to 10 if neither place is free.
        R.translate(w, 0);
        if (Overlaps()) R.translate(-2 * w, 0);
        if (Overlaps()) R.translate(w, 0);
    }
    void PushOutY()
    {
        R.translate(0, h);
        if (Overlaps()) R.translate(0, -2 * h);
        if (Overlaps()) R.translate(0, h);
    }
    void PushBackX()
    {
        if (dx == 0) return PushOutX();
        const double sign = dx < 0 ? 1 : -1;
        R.translate(sign * w, 0);
        // One push may not be enough, since the overlap is never wider than the box. A box 10 wide
        // at x 50, moving right inside an obstacle from 0 to 100, goes to 40, 30, 20, 10, 0 and
        // finally -10, where it only touches.
        for (int i = 0; i < MaxPushes && Overlaps(); ++i) {
            const double ow = Overlap().width();
            if (ow <= 0) break;
            R.translate(sign * ow, 0);
        }
    }
    void PushBackY()
    {
        if (dy == 0) return PushOutY();
        const double sign = dy < 0 ? 1 : -1;
        R.translate(0, sign * h);
        for (int i = 0; i < MaxPushes && Overlaps(); ++i) {
            const double oh = Overlap().height();
            if (oh <= 0) break;
            R.translate(0, sign * oh);
        }
    }
    void StepBackX()
    {
        if (dx < 0) {
            R.translate(w, 0);
            dx += float(w);
        } else if (dx > 0) {
            R.translate(-w, 0);
            dx -= float(w);
        }
    }
    void StepBackY()
    {
        if (dy < 0) {
            R.translate(0, h);
            dy += float(h);
        } else if (dy > 0) {
            R.translate(0, -h);
            dy -= float(h);
        }
    }
    void BackOffX()
    {
        if (dx == 0) return PushOutX();
        // The overlap takes the sign of the move: dx -6 with w 4 gives x -4, so the box goes 4 to
        // the right and dx becomes -2. If that does not free it, the shift is undone and the
        // vertical move is shortened instead.
        const double x = std::copysign(w, double(dx));
        R.translate(-x, 0);
        if (Overlaps()) {
            R.translate(x, 0);
            StepBackY();
        } else {
            dx -= float(x);
        }
    }
    void BackOffY()
    {
        if (dy == 0) return PushOutY();
        const double y = std::copysign(h, double(dy));
        R.translate(0, -y);
        if (Overlaps()) {
            R.translate(0, y);
            StepBackX();
        } else {
            dy -= float(y);
        }
    }
};

} // namespace

QPointF TXQObjCharacter::ResolveMove(float X, float Y, float W, float H, float dx, float dy,
                                     const std::vector<QRectF>& Obstacles, bool& OnGround)
{
    TResolver s;
    s.R = QRectF(double(X) + dx, double(Y) + dy, W, H);
    s.dx = dx;
    s.dy = dy;
    const double top = s.R.top();
    // Leaving one obstacle can push the box into another, so the list is gone through again until
    // a pass moves nothing, at most five times.
    for (int pass = 0; pass < 5; ++pass) {
        const QPointF start = s.R.topLeft();
        for (const QRectF& o : Obstacles) {
            s.O = &o;
            if (!s.Overlaps()) continue;
            const QRectF overlap = s.Overlap();
            s.w = overlap.width();
            s.h = overlap.height();
            // Two probes find the guilty axis: a is the box with only its vertical move, b with
            // only its sideways move. The top of a is lowered by 2, so a slight overlap at the
            // head does not count as a vertical hit.
            QRectF a = s.R.translated(-s.dx, 0);
            a.setTop(a.top() + 2);
            const QRectF b = s.R.translated(0, -s.dy);
            const bool hitA = a.intersects(o), hitB = b.intersects(o);
            // Take a 10 x 10 box at (0, 90) moving by (3, 4) over a floor whose top is at 100. Its
            // bottom reaches 104, a hits and b only touches, so PushBackY lifts it by 4. It ends
            // at (3, 90), having slid along the floor. When both or neither hit, the axis with the
            // smaller overlap gives way.
            if (hitA && !hitB)
                s.PushBackY();
            else if (hitB && !hitA)
                s.PushBackX();
            else if ((s.h > s.w && s.w != 0) || s.h == 0)
                s.BackOffX();
            else
                s.BackOffY();
        }
        if (s.R.topLeft() == start) break;
    }
    // A changed top means that the vertical move was corrected. In the example above the box
    // wanted 94 and got 90, so it counts as standing.
    OnGround = s.R.top() != top;
    return s.R.topLeft();
}

// ---------------------------------------------------------------------------------------------

void RegisterCharacterObject()
{
    // Registered with false where the moving button passes true: a character draws from its own
    // player, and Read clears FDib.
    RegisterSceneObjectKind(TXQObjCharacter::CharacterStyle, SceneObjectKindOf<TXQObjCharacter>("TXQObjCharacter", false));
}

} // namespace pimoli
