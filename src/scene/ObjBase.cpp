// The scene object base: object lists, lifecycle and copies, state, pictures, names, macros and event runners.
#include "scene/ObjBase.h"
#include "scene/ObjBaseInternal.h"

#include "core/DataStringList.h"
#include "core/XQDibObj.h"
#include "scene/Animator.h"
#include "scene/Scene.h"

#include <algorithm>

namespace pimoli {

using namespace objbase;

namespace {

// Keeps the state of one scene object together with its links, picture and macros. FParent is the
// scene, not the parent object: that one is known by FParentName, found through the scene, and
// holds this object in its FChildren. Scene calls are made only when FParent is set, so an object
// also works without a scene. The event runners put their values into the scene first and then
// execute the macro, which can read them there. BeforeFree has to come before destruction, because
// the destructor does not undo the link to the parent object.
QString UpperAZ(QStringView Text)
{
    QString out = Text.toString();
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - 32));
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TXQObjList

int TXQObjList::IndexOf(const TXQObjBase* Obj) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), Obj);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// Duplicates are not filtered, so an owning list must be given each object only once: Clear
// deletes every entry.
void TXQObjList::Add(TXQObjBase* Obj)
{
    if (Obj) FItems.push_back(Obj);
}

void TXQObjList::Insert(int Index, TXQObjBase* Obj)
{
    if (!Obj) return;
    // Out-of-range positions are pulled in: with 3 entries, 9 appends at 3 and -1 inserts at the
    // front.
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Obj);
}

void TXQObjList::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    TXQObjBase* obj = FItems[size_t(Index)];
    // The entry leaves the list before the object is deleted, so a destructor that looks at the
    // list no longer finds itself there.
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects) delete obj;
}

// An unknown object gives index -1, which Delete ignores.
void TXQObjList::Remove(TXQObjBase* Obj) { Delete(IndexOf(Obj)); }

// Null has two meanings: the object was not in the list, or the list does not own its objects. In
// the second case the entry has been removed all the same.
std::unique_ptr<TXQObjBase> TXQObjList::Extract(TXQObjBase* Obj)
{
    const int i = IndexOf(Obj);
    if (i < 0) return nullptr;
    FItems.erase(FItems.begin() + i);
    return FOwnsObjects ? std::unique_ptr<TXQObjBase>(Obj) : nullptr;
}

void TXQObjList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex < 0 || CurIndex >= Count() || NewIndex < 0 || NewIndex >= Count() || CurIndex == NewIndex)
        return;
    TXQObjBase* obj = FItems[size_t(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    // NewIndex is the final position, counted after the removal: with A B C D, moving 0 to 2 gives
    // B C A D.
    FItems.insert(FItems.begin() + NewIndex, obj);
}

void TXQObjList::Exchange(int Index1, int Index2)
{
    if (Index1 < 0 || Index1 >= Count() || Index2 < 0 || Index2 >= Count()) return;
    std::swap(FItems[size_t(Index1)], FItems[size_t(Index2)]);
}

void TXQObjList::Clear()
{
    std::vector<TXQObjBase*> items;
    // The list is emptied before the first delete, so code that runs from a destructor sees an
    // empty list and not half-deleted entries.
    items.swap(FItems);
    if (FOwnsObjects)
        for (TXQObjBase* obj : items) delete obj;
}

// ---------------------------------------------------------------------------------------------
// Construction, copies, destruction

TXQObjBase::TXQObjBase() : FPathObj(std::make_unique<TXQPathObject>()) {}

TXQObjBase::~TXQObjBase()
{
    FObjTag = FObjStore1 = FObjStore2 = nullptr;
    FParent = nullptr;
    FGroup = nullptr;
    // The call is qualified because a virtual call in a destructor cannot reach a derived class
    // anyway.
    TXQObjBase::ClearMacros();
    FAnimations.clear();
    FChildren.reset();
    FPathObj.reset();
    FDib = nullptr;
    FWillCollideObj = nullptr;
}

// CreateCopy takes the class of the copy from here. A derived class needs its own version, or its
// copies become plain TXQObjBase objects.
std::unique_ptr<TXQObjBase> TXQObjBase::NewInstance() const { return std::make_unique<TXQObjBase>(); }

std::unique_ptr<TXQObjBase> TXQObjBase::CreateCopy(const TXQObjBase* AObj)
{
    if (!AObj) return nullptr;
    std::unique_ptr<TXQObjBase> copy = AObj->NewInstance();
    copy->CopyFrom(AObj);
    return copy;
}

bool TXQObjBase::Read(TXQScene* AParent, TDibObject* ADib, QIODevice& f, uint32_t Version)
{
    // The scene and the picture are set before the stream is read, so they are in place for
    // ReadFromStream.
    FParent = AParent;
    FStyle = 0;
    FDib = ADib;
    const bool ok = ReadFromStream(f, Version);
    // Taken after the read, so it reflects the enabled state the read left behind, even when the
    // read failed.
    DesignVisible = FEnabled;
    return ok;
}

// The picture is shared by pointer, not duplicated, and the children are not copied. The parent
// object's name is taken over, but the copy enters that parent's child list only through
// UpdateParent.
void TXQObjBase::CopyFrom(const TXQObjBase* AObj)
{
    if (!AObj || AObj == this) return;
    DesignVisible = true;
    FParent = AObj->FParent;
    // The suffix is added each time: a copy of "Ball_copy" is named "Ball_copy_copy".
    FName = AObj->FName + QStringLiteral("_copy");
    FID = AObj->FID;
    // A negative index marks an object without a picture from the scene's numbering, so its
    // picture is not handed on.
    FDib = AObj->FID >= 0 ? AObj->FDib : nullptr;
    FParentName = AObj->FParentName;
    FStyle = AObj->FStyle;
    Fx = AObj->Fx;
    Fy = AObj->Fy;
    FOriginX = AObj->FOriginX;
    FOriginY = AObj->FOriginY;
    FWidth = AObj->FWidth;
    FHeight = AObj->FHeight;
    FFlipX = AObj->FFlipX;
    FFlipY = AObj->FFlipY;
    FTrans = AObj->FTrans;
    FDibStyle = AObj->FDibStyle;
    FTextID = AObj->FTextID;
    FLevel = AObj->FLevel;
    FCollide = AObj->FCollide;
    FNegCollide = AObj->FNegCollide;
    FWillCollideObjName = AObj->FWillCollideObjName;
    FWillCollideObj = AObj->FWillCollideObj;
    FActive = AObj->FActive;
    FSensitive = AObj->FSensitive;
    EnableEndEvent = AObj->EnableEndEvent;
    EnableClickEvent = AObj->EnableClickEvent;
    EnableCollideEvent = AObj->EnableCollideEvent;
    FIgnoreClick = AObj->FIgnoreClick;
    FHotCursor = AObj->FHotCursor;
    FLocked = AObj->FLocked;
    FContainer = AObj->FContainer;
    FHottrackColor = AObj->FHottrackColor;
    FHotOpacity = AObj->FHotOpacity;
    FHotDelta = AObj->FHotDelta;
    FShowHotrack = AObj->FShowHotrack;
    FFloatWhenClick = AObj->FFloatWhenClick;
    FDragRegion = AObj->FDragRegion;
    FAutoToFront = AObj->FAutoToFront;
    FFloatID = AObj->FFloatID;
    FAutoDragDrop = AObj->FAutoDragDrop;
    FTag = AObj->FTag;
    FTagFloat = AObj->FTagFloat;
    FObjTag = AObj->FObjTag;
    FOwnTransform = AObj->FOwnTransform;
    macroUserName = AObj->macroUserName;
    // The copy starts enabled and with an empty path of its own, whatever state the source is in.
    FEnabled = true;
    FDragDropName.clear();
    FPathObj = std::make_unique<TXQPathObject>();
    FPathMoving = false;
    // Runs after the scene and the names are set, because it ends in AnalyzeMacros, which works
    // with this object and its scene.
    CopyMacrosFrom(AObj);
    CopyAnimationsFrom(AObj);
    UpdateLocalRect();
}

void TXQObjBase::BeforeFree()
{
    // Without this step the parent object would keep a pointer to a freed child and use it at its
    // next SetVisible.
    if (FParent && !FParentName.isEmpty())
        if (TXQObjBase* parent = FParent->GetObjectName(FParentName)) parent->RemoveChild(this);
    FObjTag = FObjStore1 = FObjStore2 = nullptr;
    Clean();
    // The handler comes last, when the object is already unlinked and its tags are cleared.
    if (FOnDeleted) FOnDeleted(this);
}

void TXQObjBase::Die()
{
    SetVisible(false);
    // Needed although SetVisible also cleans: for an object that is already hidden SetVisible
    // returns early and the picture would be kept.
    Clean();
}

// ---------------------------------------------------------------------------------------------
// State setters

bool TXQObjBase::HasFocus() const { return FParent && FParent->FocusedObj() == this; }

void TXQObjBase::ClearFocusIfFocused()
{
    if (HasFocus()) FParent->SetFocus(nullptr);
}

void TXQObjBase::SetActive(bool Value)
{
    if (Value == FActive) return;
    FActive = Value;
    // An inactive object must not stay pressed or keep the focus, so both are dropped here.
    if (!Value) {
        FLeftDown = false;
        ClearFocusIfFocused();
    }
}

void TXQObjBase::SetVisible(bool Value)
{
    if (Value == FEnabled) return;
    // Set before Clean, so that UsedDibID no longer counts an object that is being hidden as a
    // user of its picture.
    FEnabled = Value;
    if (FChildren) {
        // The loop walks over a copy, because the show and hide macros of the children may add or
        // remove links while it runs. The children change first, so this object's own macro runs
        // after theirs.
        const std::vector<TXQObjBase*> children = *FChildren;
        for (TXQObjBase* child : children) child->SetVisible(Value);
    }
    if (!Value) Clean();
    if (Value)
        DoShow();
    else
        DoHide();
    // Clean does this too, but only for an object with a picture. Repeating it after the hide
    // macro also covers objects without one and a focus the macro has set again.
    if (!Value) {
        FLeftDown = false;
        ClearFocusIfFocused();
    }
    if (FParent) FParent->ResetCursor();
}

void TXQObjBase::SetSensitive(bool Value)
{
    if (Value == FSensitive) return;
    FSensitive = Value;
    if (Value) FIgnoreClick = false;
    if (FParent) FParent->ResetCursor();
}

void TXQObjBase::SetWidth(int Value)
{
    // Negative sizes count as 0, so -5 on an object of width 0 is no change.
    Value = std::max(Value, 0);
    if (Value == FWidth) return;
    FWidth = Value;
    SizeChanged();
}

void TXQObjBase::SetHeight(int Value)
{
    Value = std::max(Value, 0);
    if (Value == FHeight) return;
    FHeight = Value;
    SizeChanged();
}

void TXQObjBase::SetSize(int AWidth, int AHeight)
{
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    const bool changed = AWidth != FWidth || AHeight != FHeight;
    // Both fields are stored before SizeChanged runs, so it sees the final size. Going from 80x40
    // to 100x50 notifies once, where SetWidth and SetHeight would notify twice.
    FWidth = AWidth;
    FHeight = AHeight;
    if (!changed) return;
    SizeChanged();
    UpdateLocalRect();
}

// The origin stays inside the object: with width 100, 150 becomes 99 and -3 becomes 0. With width
// 0 the upper limit wins and gives -1; std::clamp is not defined for such crossed limits.
void TXQObjBase::SetOriginX(int Value) { FOriginX = std::min(std::max(Value, 0), FWidth - 1); }
void TXQObjBase::SetOriginY(int Value) { FOriginY = std::min(std::max(Value, 0), FHeight - 1); }

void TXQObjBase::SetFlipX(int Value)
{
    // The result is only ever -1 or 1: 0 and all negative values give -1.
    FFlipX = Value < 1 ? -1 : 1;
    UpdateLocalRect();
}

void TXQObjBase::SetFlipY(int Value)
{
    FFlipY = Value < 1 ? -1 : 1;
    UpdateLocalRect();
}

void TXQObjBase::SetTransparent(int Value) { FTrans = int16_t(std::clamp(Value, 0, 100)); }

bool TXQObjBase::GetObjectVisible() const
{
    // Follows the groups upwards: one hidden group hides everything below it, while the members
    // keep their own FEnabled.
    return FEnabled && (!FGroup || FGroup->GetObjectVisible());
}

bool TXQObjBase::IsDrawingObject() const
{
    switch (FStyle) {
    case 1: case 2: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 20:
    case 21: case 22: case 25: case 26: case 27: case 33: case 41: case 44: case 61:
        return true;
    default:
        return false;
    }
}

void TXQObjBase::SetFocus()
{
    if (FParent) FParent->SetFocus(this);
}

void TXQObjBase::ShowCaret(int AHeight)
{
    if (FParent) FParent->Caret()->ShowCaret(this, AHeight);
}

void TXQObjBase::HideCaret()
{
    // The caret belongs to the scene. No check is made that this object was the one showing it.
    if (FParent) FParent->Caret()->ShowCaret(nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// Picture reference

void TXQObjBase::SetDibObject(TDibObject* Value)
{
    // Objects with a negative index take no picture by this way; SetExternalDib is the way around
    // that test.
    if (FID < 0 || Value == FDib) return;
    SetExternalDib(Value);
}

void TXQObjBase::SetExternalDib(TDibObject* ADib)
{
    if (ADib == FDib) return;
    FDib = ADib;
    // The size is written straight to the fields, so SizeChanged does not run. A null picture
    // leaves the last size in place.
    if (ADib) {
        FWidth = ADib->Width();
        FHeight = ADib->Height();
    }
    if (FParent) FParent->NeedDrawNow = true;
}

void TXQObjBase::AssignDib(int AID, TDibObject*& ADib)
{
    if (AID == FID) return;
    // Must come before FID changes, because Clean passes the old index to the scene for removal.
    Clean();
    FID = int16_t(AID);
    // ADib is a reference: a picture loaded here also goes back to the caller, who can use it for
    // the next object.
    if (!ADib && FParent) ADib = FParent->Reload(AID);
    SetDibObject(ADib);
}

// Without a picture nothing can have moved: an object that holds none keeps its index.
void TXQObjBase::ValidateID(TDibObject* ADib, int AID)
{
    if (!ADib) {
        if (FID == AID) FDib = nullptr;
    } else if (FDib == ADib) {
        // The object is found by its picture, not by its index: when the picture it holds moves
        // from 7 to 6, FID follows to 6.
        FID = int16_t(AID);
    }
}

void TXQObjBase::ValidateDibID(TDibObject* ADib, int AID)
{
    if (FID != AID) return;
    // Here the object is found by index. The size is refreshed first because SetDibObject returns
    // early for the same picture, whose dimensions may have changed.
    if (ADib) {
        FWidth = ADib->Width();
        FHeight = ADib->Height();
    }
    SetDibObject(ADib);
}

void TXQObjBase::SetNullImage()
{
    if (FID >= 0) FDib = nullptr;
}

bool TXQObjBase::UsedDibID(int AID, const TXQObjBase* Obj) const
{
    // Obj itself and hidden objects do not count as users of the picture.
    return this != Obj && FEnabled && FID == AID && FDib;
}

void TXQObjBase::Clean()
{
    // Without a picture nothing happens at all, so callers that must drop the focus or the pressed
    // state do it themselves. FDib is not cleared by this method directly.
    if (!FDib) return;
    if (FParent) FParent->TryRemoveDib(FID, this);
    ClearFocusIfFocused();
    FLeftDown = false;
}

// ---------------------------------------------------------------------------------------------
// Names and parent-object links

TXQObjBase* TXQObjBase::ObjOfName(const QString& AName)
{
    // An object marked for deletion can no longer be found by name.
    return !FWillDeleted && MacroSameText(FName, AName) ? this : nullptr;
}

void TXQObjBase::GetObjNamesToList(const QString& AName, TDataStringList& AList)
{
    if (AName.isEmpty()) return;
    const QString a = UpperAZ(AName), n = UpperAZ(FName);
    // The match works both ways and ignores the case of a to z only: "ball" finds "RedBall", and
    // "RedBall2" finds "Ball".
    if (n.contains(a) || a.contains(n)) AList.AddData(FName, FStyle);
}

void TXQObjBase::AddChild(TXQObjBase* Obj)
{
    if (!Obj || Obj == this) return;
    if (!FChildren) FChildren = std::make_unique<std::vector<TXQObjBase*>>();
    // Each child is listed once, so linking again is harmless. The list does not own the children.
    if (std::find(FChildren->begin(), FChildren->end(), Obj) == FChildren->end()) FChildren->push_back(Obj);
}

void TXQObjBase::RemoveChild(TXQObjBase* Obj)
{
    if (!FChildren) return;
    FChildren->erase(std::remove(FChildren->begin(), FChildren->end(), Obj), FChildren->end());
}

// A child follows every move of its parent, so a link that closes a ring of parents would move
// the ring forever: such a link is not made. The ring is looked for in the links themselves (the
// parents' child lists), not in the names, which a rename leaves behind: Child must not already
// lead down to Parent.
static bool LinkMakesRing(const TXQObjBase* Child, const TXQObjBase* Parent)
{
    if (Child == Parent) return true;
    // An explicit stack replaces recursion, so a deep chain of children cannot exhaust the call
    // stack.
    std::vector<const TXQObjBase*> todo{Child};
    std::vector<const TXQObjBase*> seen;
    while (!todo.empty()) {
        const TXQObjBase* o = todo.back();
        todo.pop_back();
        // Skipping visited objects keeps the search finite even when the lists already contain a
        // ring.
        if (std::find(seen.begin(), seen.end(), o) != seen.end()) continue;
        seen.push_back(o);
        if (const std::vector<TXQObjBase*>* children = o->Children())
            for (const TXQObjBase* c : *children) {
                if (c == Parent) return true;
                todo.push_back(c);
            }
    }
    return false;
}

// Turns the stored name into a real link. The parent object has to be in the scene by then; if it
// is not found, the name is kept and a later call can still succeed.
void TXQObjBase::UpdateParent()
{
    if (FParentName.isEmpty() || !FParent) return;
    TXQObjBase* parent = FParent->GetObjectName(FParentName);
    if (!parent || LinkMakesRing(this, parent)) return;
    parent->AddChild(this);
}

void TXQObjBase::SetParentObjName(const QString& Value)
{
    if (MacroSameText(Value, FName) || MacroSameText(Value, FParentName)) return;
    // The old link is removed first, so the object is not left in the child lists of two parents.
    if (FParent && !FParentName.isEmpty())
        if (TXQObjBase* old = FParent->GetObjectName(FParentName)) old->RemoveChild(this);
    // The name is stored even when no link follows, be it that the parent is not found or that the
    // link would close a ring.
    FParentName = Value;
    if (FParent && !Value.isEmpty())
        if (TXQObjBase* parent = FParent->GetObjectName(Value); parent && !LinkMakesRing(this, parent))
            parent->AddChild(this);
}

// ---------------------------------------------------------------------------------------------
// Macros and event runners

bool TXQObjBase::IsObjectMacroId(uint8_t Id)
{
    // These are exactly the ids that MacroSlot maps, without 15 to 18 and 22. A new event has to
    // be added in both places.
    return (Id >= 1 && Id <= 14) || (Id >= 19 && Id <= 21) || (Id >= 23 && Id <= 26);
}

// Returns the address of the owning pointer, so that callers can replace or reset the list and not
// just read it. An unknown id gives null.
std::unique_ptr<TMacroList>* TXQObjBase::MacroSlot(uint8_t Id)
{
    switch (Id) {
    case 11: return &macroOnProc;
    case 1: return &macroOnClick;
    case 2: return &macroOnMove;
    case 3: return &macroOnEnd;
    case 4: return &macroOnMouseDown;
    case 5: return &macroOnMouseUp;
    case 6: return &macroOnCollide;
    case 7: return &macroOnAction;
    case 8: return &macroOnDrop;
    case 9: return &macroOnSoundEnd;
    case 10: return &macroOnUser;
    case 12: return &macroOnShow;
    case 13: return &macroOnHide;
    case 14: return &macroOnDraw;
    case 23: return &macroOnBeforeDraw;
    case 19: return &macroOnMouseOver;
    case 20: return &macroOnMouseLeave;
    case 21: return &macroOnMouseWheel;
    case 24: return &macroOnDblClk;
    case 25: return &macroOnSwipe;
    case 26: return &macroOnTransform;
    default: return nullptr;
    }
}

TMacroList* TXQObjBase::MacroOfEvent(uint8_t Id) const
{
    // The cast only lets the const method share the switch in MacroSlot; nothing is changed
    // through it.
    auto* slot = const_cast<TXQObjBase*>(this)->MacroSlot(Id);
    return slot ? slot->get() : nullptr;
}


void TXQObjBase::ClearMacros()
{
    // The slot is used without a null test, so EventMacroOrder may hold only ids that MacroSlot
    // knows. CopyMacrosFrom relies on the same rule.
    for (uint8_t id : EventMacroOrder) MacroSlot(id)->reset();
}

// The items are copied one by one, so source and copy can later change independently. A null
// source clears the destination.
void TXQObjBase::CopyAMacro(const TMacroList* ASource, std::unique_ptr<TMacroList>& ADes)
{
    if (!ASource) {
        ADes.reset();
        return;
    }
    ADes = std::make_unique<TMacroList>();
    for (int i = 0; i < ASource->Count(); ++i) {
        auto item = std::make_unique<TMacroItem>();
        item->CopyFrom(ASource->GetItem(i));
        ADes->Add(std::move(item));
    }
}

void TXQObjBase::CopyMacrosFrom(const TXQObjBase* AObj)
{
    if (!AObj) return;
    for (uint8_t id : EventMacroOrder) CopyAMacro(AObj->MacroOfEvent(id), *MacroSlot(id));
    // Custom macros are numbered from 1. One that is missing in the source leaves this object's
    // list as it is, whereas a missing event macro clears it.
    for (int n = 1; n <= GetCustomMacroCount(); ++n) {
        if (const TMacroList* source = AObj->GetCustomMacroIndex(n)) {
            auto list = std::make_unique<TMacroList>();
            list->Assign(source);
            SetCustomMacro(n, list);
        }
    }
    // The copied items have to be analyzed again for this object, since they come from lists that
    // belonged to another one.
    AnalyzeMacros();
}

void TXQObjBase::AnalyzeMacros()
{
    for (uint8_t id : EventMacroOrder) AnalyzeMacroList(FParent, this, MacroOfEvent(id));
    for (int n = 1; n <= GetCustomMacroCount(); ++n) AnalyzeMacroList(FParent, this, GetCustomMacroIndex(n));
}

void TXQObjBase::RunEventMacro(TMacroList* List, uint8_t Id)
{
    if (List) List->Execute(this, Id);
}

void TXQObjBase::DoClick()
{
    if (!EnableClickEvent || !macroOnClick) return;
    if (FParent) {
        // The values are reset so that the macro does not read what an earlier event left in the
        // scene.
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
    }
    RunEventMacro(macroOnClick.get(), 1);
}

void TXQObjBase::DoMove(float Dx, float Dy, bool AtPathEnd)
{
    if (!macroOnMove) return;
    if (FParent) {
        FParent->SetEventValue1(Dx);
        FParent->SetEventValue2(Dy);
        // The third value tells the macro whether the move reached the end of the path: 1 if so,
        // otherwise 0.
        FParent->SetEventValue3(AtPathEnd ? 1 : 0);
    }
    RunEventMacro(macroOnMove.get(), 2);
}

void TXQObjBase::DoEnd()
{
    if (!macroOnEnd || !EnableEndEvent) return;
    if (FParent) {
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
    }
    RunEventMacro(macroOnEnd.get(), 3);
}

void TXQObjBase::DoMouseDown(float X, float Y)
{
    // The caller must set FLeftDown before this call, or the macro does not run.
    if (!FLeftDown || !macroOnMouseDown) return;
    if (FParent) {
        FParent->SetEventValue1(X);
        FParent->SetEventValue2(Y);
    }
    RunEventMacro(macroOnMouseDown.get(), 4);
}

void TXQObjBase::DoMouseUp(float X, float Y)
{
    if (!macroOnMouseUp) return;
    if (FParent) {
        FParent->SetEventValue1(X);
        FParent->SetEventValue2(Y);
    }
    RunEventMacro(macroOnMouseUp.get(), 5);
}

void TXQObjBase::DoCollide(TXQObjBase* Obj, TCollideEdges Edges)
{
    if (!EnableCollideEvent || !macroOnCollide) return;
    if (FParent) {
        // The other object travels in EventObject and the touched edges as a mask in the second
        // value; the first value is left alone.
        FParent->EventObject = Obj;
        FParent->SetEventValue2(Edges.ScriptMask());
    }
    RunEventMacro(macroOnCollide.get(), 6);
}

void TXQObjBase::DoDrop(TXQObjBase* Target)
{
    if (!macroOnDrop) return;
    if (FParent) {
        FParent->EventObject = Target;
        FParent->SetEventValue2(0);
    }
    RunEventMacro(macroOnDrop.get(), 8);
}

void TXQObjBase::SoundEnded(int SoundID)
{
    if (!macroOnSoundEnd) return;
    if (FParent) FParent->SetEventValue1(SoundID);
    RunEventMacro(macroOnSoundEnd.get(), 9);
}

// SetVisible calls this after the children have been switched, so the macro finds them in their
// new state.
void TXQObjBase::DoShow()
{
    if (!macroOnShow) return;
    if (FParent) {
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
    }
    RunEventMacro(macroOnShow.get(), 12);
}

void TXQObjBase::DoHide()
{
    if (!macroOnHide) return;
    if (FParent) {
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
    }
    RunEventMacro(macroOnHide.get(), 13);
}

void TXQObjBase::DoMouseOver()
{
    // No event values are set here or in DoMouseLeave, so the macro finds those of an earlier
    // event.
    if (macroOnMouseOver) RunEventMacro(macroOnMouseOver.get(), 19);
}

void TXQObjBase::DoMouseLeave()
{
    if (macroOnMouseLeave) RunEventMacro(macroOnMouseLeave.get(), 20);
}

void TXQObjBase::DoMouseWheel(float X, float Y, int Delta)
{
    if (!macroOnMouseWheel) return;
    if (FParent) {
        FParent->SetEventValue1(X);
        FParent->SetEventValue2(Y);
        // The wheel step travels as text because both values carry the position: a Delta of -120
        // arrives as "-120".
        FParent->SetEventString(QString::number(Delta));
    }
    RunEventMacro(macroOnMouseWheel.get(), 21);
}

void TXQObjBase::DoDblClick(float X, float Y)
{
    if (!macroOnDblClk) return;
    if (FParent) {
        FParent->SetEventValue1(X);
        FParent->SetEventValue2(Y);
        FParent->SetEventString(QString());
    }
    RunEventMacro(macroOnDblClk.get(), 24);
}

void TXQObjBase::DoSwipe(float X, float Y, TMouseGestureInfo* Info)
{
    if (!macroOnSwipe) return;
    if (FParent) {
        FParent->SetEventValue1(X);
        FParent->SetEventValue2(Y);
    }
    RunEventMacro(macroOnSwipe.get(), 25);
    // The first value is read back after the macro: anything but 0 clears both swipe flags.
    // Without a macro the early return leaves Info untouched.
    if (Info && FParent && FParent->EventValue1() != 0) {
        Info->SwipingX = false;
        Info->SwipingY = false;
    }
}

void TXQObjBase::DoTransform()
{
    if (!macroOnTransform) return;
    if (FParent) {
        FParent->SetEventValue1(0);
        FParent->SetEventValue2(0);
    }
    RunEventMacro(macroOnTransform.get(), 26);
}

} // namespace pimoli
