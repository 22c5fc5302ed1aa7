// The scene: its object list with name lookups and queued changes, focus and caret, pictures,
// event values and the sound bookkeeping of its objects.
#include "scene/Scene.h"

#include "core/DataStringList.h"
#include "core/XQDibObj.h"

#include <algorithm>
#include <cmath>

namespace pimoli {

namespace {

constexpr uint16_t PropBlinkColor = 207;
constexpr uint8_t DialogStyle = 35;

int RoundHalfEven(double Value)
{
    if (std::isnan(Value)) return 0;
    const double r = std::nearbyint(Value);
    if (r <= -2147483648.0) return INT32_MIN;
    if (r >= 2147483647.0) return INT32_MAX;
    return int(r);
}

} // namespace

TXQScene::TXQScene() : SoundManager(std::make_unique<TBassSoundManager>()), FCaret(std::make_unique<TDibCaret>())
{
    SoundManager->OnStopped = [this](TObject* Sender, TObject* Obj, int ID) { SoundEnded(Sender, Obj, ID); };
    SoundManager->OnPlay = [this](TObject* Sender, TObject* Obj, int ID) { ObjPlayed(Sender, Obj, ID); };
    SoundManager->OnForceStop = [this](TObject* Sender, TObject* Obj, int ID) { ObjStop(Sender, Obj, ID); };
}

TXQScene::~TXQScene()
{
    // Sounds go silently before their owners do: a stop report would reach freed objects.
    SoundManager->StopAllNonNotify();
    // Each object before its children, through the child lists of groups.
    auto beforeFree = [](auto& self, const TXQObjList* list) -> void {
        for (TXQObjBase* obj : *list) {
            obj->BeforeFree();
            if (obj->Style() == 36 || obj->Style() == 57)
                if (const TXQObjList* children = obj->ObjectList()) self(self, children);
        }
    };
    beforeFree(beforeFree, &FObjList);
    FControlState = TAnimatorState::anisFreeObjs;
    // Queued insertions were never placed in a list, so nothing else frees them.
    for (const auto& info : FAddedObjects)
        if (info->newObject && !FObjList.Contains(info->newObject)) delete info->newObject;
    FAddedObjects.clear();
    FMoveObjects.clear();
    FDeleteds.clear();
    FFocused = FHotObject = FHotContainer = FCaptureMouseObj = FMouseDownObj = nullptr;
    FObjList.Clear();
    FDibs.clear();
}

// ---------------------------------------------------------------------------------------------
// Objects

bool TXQScene::GetEnable(int Index) const
{
    const TXQObjBase* obj = GetObject(Index);
    return obj && obj->Enabled();
}

void TXQScene::SetEnable(int Index, bool Value)
{
    if (TXQObjBase* obj = GetObject(Index)) obj->SetEnabled(Value);
}

void TXQScene::AddObject(TXQObjBase* Obj)
{
    if (!Obj) return;
    if (FPlaying) {
        auto info = std::make_unique<TObjAddInfo>();
        info->newObject = Obj;
        FAddedObjects.push_back(std::move(info));
    } else {
        FObjList.Add(Obj);
    }
}

void TXQScene::InsertObjectAbove(TXQObjBase* obj, TXQObjBase* newObj)
{
    if (!newObj) return;
    auto info = std::make_unique<TObjAddInfo>();
    info->newObject = newObj;
    info->posToAdd = obj;
    FAddedObjects.push_back(std::move(info));
}

void TXQScene::DeleteThis(TXQObjBase* p)
{
    if (!p) return;
    if (FFocused == p) SetFocus(nullptr);
    if (std::find(FDeleteds.begin(), FDeleteds.end(), p) != FDeleteds.end()) return;
    p->FWillDeleted = true;
    FDeleteds.push_back(p);
}

void TXQScene::PrepareMove(uint8_t APos, TXQObjBase* Obj0, TXQObjBase* Obj1)
{
    auto info = std::make_unique<TObjMoveInfo>();
    info->omiPos = APos;
    info->omiObj = Obj0;
    info->omiOrigin = Obj1;
    FMoveObjects.push_back(std::move(info));
}

TXQObjBase* TXQScene::GetObjectName(const QString& AName) const
{
    for (int i = 0; i < FObjList.Count(); ++i)
        if (TXQObjBase* found = FObjList.Items(i)->ObjOfName(AName)) return found;
    return nullptr;
}

std::unique_ptr<TDataStringList> TXQScene::GetListOfObjectNames(const QString& AName) const
{
    auto list = std::make_unique<TDataStringList>();
    for (TXQObjBase* obj : FObjList) obj->GetObjNamesToList(AName, *list);
    list->Sort();
    return list;
}

QString TXQScene::GetDuplicateName(const QString& AName) const
{
    const qsizetype cut = AName.indexOf(QLatin1Char('_'));
    const QString base = cut < 0 ? AName : AName.left(cut);
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('_') + IntToStrZeroPad(n, 2);
        if (!GetObjectName(candidate)) return candidate;
    }
}

TXQObjList* TXQScene::ListOf(const TXQObjBase* Obj)
{
    if (Obj && Obj->FGroup)
        if (TXQObjList* list = Obj->FGroup->ObjectList()) return list;
    return &FObjList;
}

const TXQObjList* TXQScene::ListOf(const TXQObjBase* Obj) const
{
    return const_cast<TXQScene*>(this)->ListOf(Obj);
}

TXQObjBase* TXQScene::SearchObjBelow(TXQObjBase* Obj) const
{
    if (!Obj) return nullptr;
    const TXQObjList* list = ListOf(Obj);
    const int below = list->IndexOf(Obj) - 1;
    if (below < 0) return nullptr;
    const QRectF r = Obj->ObjRect();
    const QRect probe(QPoint(RoundHalfEven(r.left()), RoundHalfEven(r.top())),
                      QPoint(RoundHalfEven(r.right()) - 1, RoundHalfEven(r.bottom()) - 1));
    TXQObjBase* best = nullptr;
    int bestArea = 0;
    for (int i = below; i >= 0; --i) {
        TXQObjBase* candidate = list->Items(i)->IntersectWith(Obj, probe);
        if (!candidate) continue;
        const QRectF overlap = candidate->ObjRect().intersected(r);
        const int area = overlap.isEmpty() ? 0 : RoundHalfEven(overlap.width() * overlap.height());
        if (area > bestArea) { // nearer candidates come first and keep ties
            best = candidate;
            bestArea = area;
        }
    }
    return best;
}

void TXQScene::BringToFront(TXQObjBase* Obj)
{
    if (Designing || !Obj) return;
    TXQObjList* list = ListOf(Obj);
    const int i = list->IndexOf(Obj);
    if (i >= 0) list->Move(i, list->Count() - 1);
}

void TXQScene::SendToBack(TXQObjBase* Obj)
{
    if (Designing || !Obj) return;
    TXQObjList* list = ListOf(Obj);
    const int i = list->IndexOf(Obj);
    if (i >= 0) list->Move(i, 0);
}

void TXQScene::MoveAbove(TXQObjBase* Obj1, TXQObjBase* Obj2)
{
    if (Designing || !Obj1) return;
    TXQObjList* list = ListOf(Obj1);
    const int i = list->IndexOf(Obj2);
    if (i >= 0 && i < list->Count() - 1) list->Exchange(i, i + 1);
}

void TXQScene::MoveBelow(TXQObjBase* Obj1, TXQObjBase* Obj2)
{
    if (Designing || !Obj1) return;
    TXQObjList* list = ListOf(Obj1);
    const int i = list->IndexOf(Obj2);
    if (i > 0) list->Exchange(i, i - 1);
}

void TXQScene::ResetParents()
{
    // First pass: every linked-children list goes, through containers too.
    auto clear = [](auto& self, const TXQObjList* list) -> void {
        for (TXQObjBase* obj : *list) {
            obj->FChildren.reset();
            if (const TXQObjList* children = obj->ObjectList()) self(self, children);
        }
    };
    clear(clear, &FObjList);
    // Second pass: links by name, then the offsets of each list walked.
    auto link = [this](auto& self, const TXQObjList* list) -> void {
        for (TXQObjBase* obj : *list) {
            obj->UpdateParent();
            if (const TXQObjList* children = obj->ObjectList()) self(self, children);
            obj->UpdateParentDistance();
        }
        for (TXQObjBase* obj : *list) obj->UpdateParentDistance();
    };
    link(link, &FObjList);
}

void TXQScene::ChangePosition(QPointF Pt)
{
    for (TXQObjBase* obj : FObjList) obj->ChangePosition(Pt);
}

void TXQScene::ForgetObject(const TXQObjBase* Obj)
{
    if (FFocused == Obj) FFocused = nullptr;
    if (FHotObject == Obj) FHotObject = nullptr;
    if (FHotContainer == Obj) FHotContainer = nullptr;
    if (FCaptureMouseObj == Obj) FCaptureMouseObj = nullptr;
    if (FMouseDownObj == Obj) FMouseDownObj = nullptr;
    if (CurrentObj == Obj) CurrentObj = nullptr;
    if (EventObject == Obj) EventObject = nullptr;
    // Collide partners are plain references into the scene: none may outlive its object.
    auto forget = [Obj](auto& self, const TXQObjList* list) -> void {
        for (TXQObjBase* o : *list) {
            if (o->FWillCollideObj == Obj) o->FWillCollideObj = nullptr;
            if (const TXQObjList* children = o->ObjectList()) self(self, children);
        }
    };
    forget(forget, &FObjList);
}

// ---------------------------------------------------------------------------------------------
// Focus, caret and cursor

void TXQScene::SetFocus(TXQObjBase* Obj)
{
    if (Obj != FFocused) {
        if (Obj && Obj->Active() && Obj->GetObjectVisible()) {
            FFocused = Obj;
            FCaret->SetOwner(Obj);
            double value = 0;
            QString text;
            TObject* object = nullptr;
            Obj->GetValue(PropBlinkColor, value, text, object);
            FCaret->SetColor(TColor(RoundHalfEven(value)));
        } else {
            FFocused = nullptr;
        }
    }
    if (OnSetFocus) OnSetFocus(this);
}

void TXQScene::SetCaretPos(int X, int Y)
{
    if (!FFocused) return;
    FCaret->SetX(X);
    FCaret->SetY(Y);
}

void TXQScene::ResetCursor()
{
    if (!Designing && OnCRSReset) OnCRSReset(this);
}

void TXQScene::NotifyFocusedObjMoved()
{
    if (OnFocusedObjMoved) OnFocusedObjMoved(this);
}

// ---------------------------------------------------------------------------------------------
// Pictures

TDibObject* TXQScene::GetDib(int Index) const
{
    if (Index < 0 || Index >= DibCount()) return nullptr;
    return FDibs[size_t(Index)].get();
}

QString TXQScene::DibName(int Index) const
{
    if (Index < 0 || Index >= DibCount()) return {};
    return FDibNames[size_t(Index)];
}

int TXQScene::AddDib(std::unique_ptr<TDibObject> Dib, const QString& AName)
{
    FDibs.push_back(std::move(Dib));
    FDibNames.push_back(AName);
    return DibCount() - 1;
}

int TXQScene::InsertDib(std::unique_ptr<TDibObject> Dib, int AtIndex)
{
    if (AtIndex >= 0 && AtIndex < DibCount() - 1) {
        FDibs.insert(FDibs.begin() + AtIndex, std::move(Dib));
        FDibNames.insert(FDibNames.begin() + AtIndex, QString());
    } else {
        FDibs.push_back(std::move(Dib));
        FDibNames.push_back(QString());
    }
    return AtIndex;
}

void TXQScene::RemoveDib(int Index)
{
    if (Index >= 0 && Index < DibCount()) {
        // Objects that show it let it go before it is freed.
        TDibObject* dib = FDibs[size_t(Index)].get();
        for (TXQObjBase* obj : FObjList)
            if (obj->UseDib(dib)) obj->FDib = nullptr;
        FDibs.erase(FDibs.begin() + Index);
        FDibNames.erase(FDibNames.begin() + Index);
    }
    RevalidatePictures();
}

void TXQScene::RevalidatePictures()
{
    for (int i = 0; i < DibCount(); ++i)
        for (TXQObjBase* obj : FObjList) obj->ValidateID(GetDib(i), i);
}

void TXQScene::AssignDibToObject(TXQObjBase* AObj, int AID)
{
    TDibObject* dib = GetDib(AID);
    if (!dib || !AObj) return;
    AObj->SetDibObject(dib);
    NeedDrawNow = true;
}

void TXQScene::UpdateDibEntry(int AID, TDibObject* ADib)
{
    if (AID < 0 || AID >= DibCount()) return;
    for (TXQObjBase* obj : FObjList)
        if (obj->IsDrawingObject() || obj->Style() == 36 || obj->Style() == 57) obj->ValidateDibID(ADib, AID);
}

bool TXQScene::PictureInUse(int Index, const TXQObjBase* Obj) const
{
    for (TXQObjBase* obj : FObjList)
        if (obj->UsedDibID(Index, Obj)) return true;
    return false;
}

void TXQScene::TryRemoveDib(int Index, TXQObjBase* Obj)
{
    if (Designing || Index < 0 || Index >= DibCount()) return;
    // Entries held here stay in memory for good (none loads when used), so nothing is unloaded.
    (void)Obj;
}

// ---------------------------------------------------------------------------------------------
// Sound bookkeeping

void TXQScene::SoundEnded(TObject* /*Sender*/, TObject* Obj, int ID)
{
    auto* owner = dynamic_cast<TXQObjBase*>(Obj);
    if (!owner) return;
    owner->FSounding = false;
    owner->SoundEnded(ID);
}

void TXQScene::ObjPlayed(TObject* /*Sender*/, TObject* Obj, int /*ID*/)
{
    if (auto* owner = dynamic_cast<TXQObjBase*>(Obj)) owner->FSounding = true;
}

void TXQScene::ObjStop(TObject* /*Sender*/, TObject* Obj, int ID)
{
    auto* owner = dynamic_cast<TXQObjBase*>(Obj);
    if (!owner) return;
    if (owner->Style() == DialogStyle) owner->SetActive(false);
    owner->FSounding = false;
    owner->SoundEnded(ID);
}

// ---------------------------------------------------------------------------------------------
// Play state

void TXQScene::SetPlaying(bool Value)
{
    FPlaying = Value;
    if (!Value) SoundManager->StopAll();
}

void TXQScene::SetPaused(bool Value)
{
    if (Value == FPaused) return;
    FPaused = Value;
    if (Value)
        SoundManager->Pause();
    else
        SoundManager->Resume();
}

// ---------------------------------------------------------------------------------------------
// Size and view

void TXQScene::SetDibAttr(int w, int h)
{
    FWidth = w;
    FHeight = h;
    FXPos = 0;
    FYPos = 0;
}

void TXQScene::SetViewSize(int w, int h)
{
    FViewWidth = w;
    FViewHeight = h;
    FVisibleBounds = QRect(0, 0, w, h);
}

} // namespace pimoli
