// The scene's services to scripts that dispatch on the kind of object given: the pen, list
// items, database records, and the scene's position and scale.
#include "scene/Scene.h"

#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "database/ODFFile.h"
#include "scene/SceneKinds.h"

#include <QRectF>
#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

// Carries out script requests by asking, through dynamic_cast, which interface the given object
// implements and calling that one. An object of no fitting kind, or null, gets a neutral answer or
// no action, except that the line and bar calls then draw on the scene's own canvas. The pen calls
// share the position, colour, width and opacity kept in the scene, and each shape starts where the
// last pen move ended. The position and scale calls act on the scene itself and carry its objects
// along.
TXQDibContext* ContextOf(const TDibCanvas* Canvas) { return Canvas ? Canvas->Context() : nullptr; }

// Clamped while still signed: -1 cast directly to uint16_t would be 65535, but here it gives 0,
// and 150 gives 100.
uint16_t PenOpacity(int16_t Opacity) { return uint16_t(std::clamp<int>(Opacity, 0, 100)); }

} // namespace

// ---------------------------------------------------------------------------------------------
// The pen

void TXQScene::LineTo(TXQObjBase* Obj, float X, float Y)
{
    if (auto* background = dynamic_cast<IXQBackgroundKind*>(Obj)) {
        background->LineTo(X, Y);
    } else if (TXQDibContext* dc = ContextOf(Canvas())) {
        dc->Line(GraphX, GraphY, X, Y, GraphWidth, GraphColor, PenOpacity(GraphOpacity));
        NeedDrawNow = true;
    }
    // The pen moves whichever branch ran, even when there was no canvas to draw on. From (0, 0),
    // LineTo (10, 0) and then LineTo (10, 5) make two joined segments.
    GraphX = X;
    GraphY = Y;
}

void TXQScene::BarTo(TXQObjBase* Obj, float X, float Y)
{
    if (auto* background = dynamic_cast<IXQBackgroundKind*>(Obj)) {
        background->BarTo(X, Y);
    } else if (TXQDibContext* dc = ContextOf(Canvas())) {
        // The corners may come in any order. From a pen at (50, 40) to (10, 20) the raw rectangle
        // measures -40 by -20; normalized, it starts at (10, 20) and measures 40 by 20.
        dc->FillRect(QRectF(QPointF(GraphX, GraphY), QPointF(X, Y)).normalized(), GraphColor, PenOpacity(GraphOpacity));
        NeedDrawNow = true;
    }
    GraphX = X;
    GraphY = Y;
}

void TXQScene::EllipseTo(TXQObjBase* Obj, float X, float Y)
{
    if (auto* background = dynamic_cast<IXQBackgroundKind*>(Obj)) background->ElippseTo(X, Y);
    GraphX = X;
    GraphY = Y;
}

void TXQScene::DrawObjectOn(TXQObjBase* Obj, TXQObjBase* DrawObj, bool UseLocal)
{
    if (auto* background = dynamic_cast<IXQBackgroundKind*>(Obj); background && DrawObj)
        background->DrawObject(DrawObj, UseLocal);
}

void TXQScene::SetGraphAttr(TXQObjBase* Obj, TColor AColor, int16_t AWidth)
{
    GraphColor = AColor;
    // The scene's own pen is at least 1 wide, so 0 or a negative width becomes 1.
    GraphWidth = std::max<int16_t>(AWidth, 1);
    if (auto* background = dynamic_cast<IXQBackgroundKind*>(Obj)) background->SetGraphAttr(AColor, AWidth);
}

// Stored as given; LineTo and BarTo bring it into 0 to 100 through PenOpacity when they draw.
void TXQScene::SetGraphOpacity(TXQObjBase*, int16_t AMerge) { GraphOpacity = AMerge; }

void TXQScene::DrawDibItem(int ID)
{
    // GetDib may load the picture here. It is drawn at the pen position with a fixed 100 rather
    // than the pen's opacity, and the pen stays where it is.
    TDibObject* dib = GetDib(ID);
    TXQDibContext* dc = ContextOf(Canvas());
    if (!dib || !dc) return;
    dc->DrawDib(dib, GraphX, GraphY, 100);
    NeedDrawNow = true;
}

// ---------------------------------------------------------------------------------------------
// List items

QString TXQScene::GetItemText(TXQObjBase* Obj, int Idx) const
{
    // The first matching kind answers, so an object that implements several of these is read as a
    // dialog first. An object of none gives an empty text, just as GetItemData gives 0.
    if (auto* dialog = dynamic_cast<IXQDialogKind*>(Obj)) return dialog->GetItemText(Idx);
    if (auto* list = dynamic_cast<IXQListBoxKind*>(Obj)) return list->GetItemText(Idx);
    if (auto* strings = dynamic_cast<IXQStringListKind*>(Obj)) return strings->GetItemText(Idx);
    return {};
}

int TXQScene::GetItemData(TXQObjBase* Obj, int Idx) const
{
    if (auto* dialog = dynamic_cast<IXQDialogKind*>(Obj)) return dialog->GetItemData(Idx);
    if (auto* list = dynamic_cast<IXQListBoxKind*>(Obj)) return list->GetItemDataIndex(Idx);
    if (auto* strings = dynamic_cast<IXQStringListKind*>(Obj)) return strings->GetItemData(Idx);
    return 0;
}

int TXQScene::GetItemIcon(TXQObjBase* Obj, int Idx) const
{
    auto* list = dynamic_cast<IXQListBoxKind*>(Obj);
    // Objects that are not list boxes answer -1, which cannot be mistaken for the icon index 0.
    return list ? list->GetItemIconIndex(Idx) : -1;
}

int TXQScene::GetItemTrailIcon(TXQObjBase* Obj, int Idx) const
{
    auto* list = dynamic_cast<IXQListBoxKind*>(Obj);
    return list ? list->GetItemTrailIconIndex(Idx) : -1;
}

void TXQScene::executeClear(TXQObjBase* Obj)
{
    if (auto* list = dynamic_cast<IXQListBoxKind*>(Obj)) {
        list->Clear();
        list->UpdateControl();
    } else if (auto* mover = dynamic_cast<IXQPathMoverKind*>(Obj)) {
        mover->Clear();
    } else if (auto* holder = dynamic_cast<IXQHolderKind*>(Obj)) {
        holder->Clear();
    } else if (auto* background = dynamic_cast<IXQBackgroundKind*>(Obj)) {
        background->Clear();
    } else if (auto* particle = dynamic_cast<IXQParticleKind*>(Obj)) {
        particle->ClearAll();
    } else if (auto* strings = dynamic_cast<IXQStringListKind*>(Obj)) {
        strings->Clear();
    } else if (auto* player = dynamic_cast<IXQSoundPlayerKind*>(Obj)) {
        player->Close();
    }
}

void TXQScene::executeDeleteItem(TXQObjBase* Obj, int Index)
{
    if (auto* list = dynamic_cast<IXQListBoxKind*>(Obj))
        list->DeleteItem(Index);
    else if (auto* strings = dynamic_cast<IXQStringListKind*>(Obj))
        strings->DeleteItem(Index);
}

void TXQScene::executeAddItem(TXQObjBase* Obj, const QString& AText, int AData)
{
    if (auto* list = dynamic_cast<IXQListBoxKind*>(Obj))
        list->AddItemData(AText, AData);
    else if (auto* strings = dynamic_cast<IXQStringListKind*>(Obj))
        strings->AddItem(AText, AData);
}

void TXQScene::executeSort(TXQObjBase* Obj)
{
    if (auto* list = dynamic_cast<IXQListBoxKind*>(Obj)) list->Sort();
}

void TXQScene::executeEnableItem(TXQObjBase* Obj, const QString& ItemName, bool AEnabled)
{
    if (auto* tracker = dynamic_cast<IXQTrackerKind*>(Obj)) tracker->EnableItem(ItemName, AEnabled);
}

// ---------------------------------------------------------------------------------------------
// Database objects

uint8_t TXQScene::GetODFFieldInfo(TObject* Obj, const QString& AName, double& Value, QString& SValue) const
{
    auto* database = dynamic_cast<IXQDatabaseKind*>(Obj);
    // With 0 returned here, Value and SValue are left untouched, so the caller must look at the
    // result before using them.
    return database ? database->GetField(AName, Value, SValue) : 0;
}

void TXQScene::SetODFFieldInfo(TObject* Obj, const QString& AName, double IValue, const QString& SValue)
{
    if (auto* database = dynamic_cast<IXQDatabaseKind*>(Obj)) database->SetField(AName, IValue, SValue);
}

void TXQScene::executeAppendBlank(TXQObjBase* Obj)
{
    auto* database = dynamic_cast<IXQDatabaseKind*>(Obj);
    // Both tests are needed: the object must be active, and its file pointer is still checked for
    // null before a record is added.
    if (!database || !database->DatabaseActive()) return;
    if (TODFFile* file = database->DatabaseFile()) file->AppendBlank();
}

void TXQScene::executeInsertBlank(TXQObjBase* Obj)
{
    auto* database = dynamic_cast<IXQDatabaseKind*>(Obj);
    if (!database || !database->DatabaseActive()) return;
    if (TODFFile* file = database->DatabaseFile()) file->InsertBlank();
}

void TXQScene::executeFlush(TXQObjBase* Obj)
{
    auto* database = dynamic_cast<IXQDatabaseKind*>(Obj);
    // Flushing asks only that the component is open, not that the database is active as adding
    // records does.
    if (!database || !database->ComponentOpen()) return;
    if (TODFFile* file = database->DatabaseFile()) file->Flush();
}

// ---------------------------------------------------------------------------------------------
// Position and scale

void TXQScene::SetPositionX(float Value)
{
    // Positions run from 0 down to minus the part of the scene that does not fit the view. With a
    // scene 1000 wide and a view of 800, -150 is kept, while 20 and -250 both become 0. A scene
    // narrower than its view stays at 0.
    const float stored = Value > 0 || Value < -float(FWidth - FViewWidth) ? 0 : Value;
    // Objects shift the way scrolling shifts them, by the change of position.
    ChangePosition(QPointF(stored - FXPos, 0));
    // Stored only after ChangePosition, because the shift is computed from the old value: going
    // from -50 to -150 moves the objects by -100.
    FXPos = stored;
}

void TXQScene::SetPositionY(float Value)
{
    const float stored = Value > 0 || Value < -float(FHeight - FViewHeight) ? 0 : Value;
    ChangePosition(QPointF(0, stored - FYPos));
    FYPos = stored;
}

void TXQScene::ScaleScene(float AScale)
{
    auto scaled = [AScale](int Size) { return RoundInt(Size * AScale); };
    for (TXQObjBase* obj : FObjList) {
        if (auto* group = dynamic_cast<IXQGroupKind*>(obj)) {
            group->ScaleObject(AScale);
            // A group scales itself through ScaleObject, so the steps below must not scale it a
            // second time.
            continue;
        }
        obj->Fx *= AScale;
        obj->Fy *= AScale;
        // Sizes are whole numbers while Fx and Fy are not, so scaling back need not restore them:
        // a width of 101 scaled by 0.25 is 25, and scaled by 4 it is 100.
        obj->SetWidth(scaled(obj->Width()));
        obj->SetHeight(scaled(obj->Height()));
    }
    // The library's pictures are scaled by the same factor, so that they keep matching the objects
    // that show them.
    for (const auto& entry : FDibEntries) entry->Scale(AScale);
    FWidth = scaled(FWidth);
    FHeight = scaled(FHeight);
    FViewWidth = scaled(FViewWidth);
    FViewHeight = scaled(FViewHeight);
}

} // namespace pimoli
