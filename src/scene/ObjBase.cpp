// The scene object base class: construction and copies, state setters, pictures, names and parent
// links, macros and their event runners, the object record and property text, scripting
// properties, geometry and collisions, pointer input and dragging, and the play cycle.
#include "scene/ObjBase.h"

#include "core/DataStringList.h"
#include "core/Stream.h"
#include "core/VietCodes.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "objects/motion/Animator.h"
#include "scene/Scene.h"
#include "scene/Transforms.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pimoli {

namespace {

// Script property ids the base class handles or writes to its children.
enum : uint16_t {
    pnInfo = 1, pnLevel = 2, pnCollision = 3, pnActive = 4, pnXPos = 5, pnYPos = 6, pnWidth = 7,
    pnHeight = 8, pnVisible = 9, pnOriginX = 10, pnOriginY = 11, pnFlipX = 12, pnFlipY = 13,
    pnOpacity = 14, pnCanFloat = 15, pnSensitive = 16, pnTag = 82, pnMousePressed = 100,
    pnMouseIn = 101, pnEnableClickEvent = 116, pnEnableCollideEvent = 117, pnEnableEndEvent = 118,
    pnFX = 119, pnFY = 120, pnDibID = 121, pnAngle = 125, pnContainer = 132, pnParent = 134,
    pnName = 135, pnStore1 = 157, pnStore2 = 158, pnSounding = 177, pnIsInView = 183,
    pnShowHottrack = 198, pnHotCursor = 199, pnStyle = 200, pnHottrackColor = 203,
    pnIgnoreClick = 210, pnLocked = 212, pnScaleX = 216, pnScaleY = 217, pnPathMoving = 219,
    pnDragLeft = 349, pnDragTop = 350, pnDragRight = 351, pnDragBottom = 352, pnAutoMoveFront = 353,
    pnCenterX = 355, pnCenterY = 356, pnPathPointCount = 362, pnPathIndex = 363, pnTagFloat = 378,
    pnAbsX = 380, pnAbsY = 381, pnNegCollide = 402, pnCollidedObj = 403, pnAbsVisible = 404,
    pnOwnTransform = 417, pnAutoDragDrop = 426, pnFloatID = 427, pnDragOrgX = 428, pnDragOrgY = 429,
    pnContainerName = 430, pnDropName = 431, pnTagString = 438,
};

constexpr uint8_t GroupStyle = 36;
constexpr uint8_t ScrollboxStyle = 57;
constexpr uint8_t HostObjectStyle = 255;

TColor RoundToColor(double Value)
{
    if (std::isnan(Value)) return 0;
    const double r = std::nearbyint(Value);
    if (r <= 0) return 0;
    if (r >= 4294967295.0) return 0xFFFFFFFFu;
    return TColor(r);
}

QString TrimControls(const QString& Text) { return MacroTrim(Text); }

QString UpperAZ(QStringView Text)
{
    QString out = Text.toString();
    for (QChar& c : out)
        if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - 32));
    return out;
}

// A value of one property-text line cannot hold a line break: each CR LF, CR or LF is written as
// ESC, the stand-in multi-line values use, so that the record keeps its lines.
QString SingleLine(const QString& Value)
{
    if (!Value.contains(QLatin1Char('\r')) && !Value.contains(QLatin1Char('\n'))) return Value;
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < Value.size() && Value[i + 1] == QLatin1Char('\n')) ++i;
            out += PropEscChar;
        } else {
            out += c;
        }
    }
    return out;
}

// Integer rectangles of the pixel scans: left, top, right, bottom as stored.
struct TIntRect {
    int Left, Top, Right, Bottom;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

TIntRect RoundRect(const QRectF& R)
{
    return {RoundInt(R.left()), RoundInt(R.top()), RoundInt(R.right()), RoundInt(R.bottom())};
}

TIntRect Intersect(const TIntRect& A, const TIntRect& B)
{
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

// Rectangles meet only with an overlap of positive area.
bool Overlap(const QRectF& A, const QRectF& B, QRectF& I)
{
    const double l = std::max(A.left(), B.left()), t = std::max(A.top(), B.top());
    const double r = std::min(A.right(), B.right()), b = std::min(A.bottom(), B.bottom());
    if (r <= l || b <= t) return false;
    I = QRectF(QPointF(l, t), QPointF(r, b));
    return true;
}

bool IsGroupObject(const TXQObjBase* Obj)
{
    return (Obj->Style() == GroupStyle || Obj->Style() == ScrollboxStyle) && Obj->ObjectList();
}

// The edge of a collision between two resting objects, from where the first common pixel lies
// inside the rectangle.
TCollideEdge EdgeAtPixel(QPointF h, const QRectF& R)
{
    if (h.x() > h.y()) return h.x() < R.width() / 2 ? TCollideEdge::ceLeft : TCollideEdge::ceRight;
    return h.y() < R.height() / 2 ? TCollideEdge::ceTop : TCollideEdge::ceBottom;
}

// Reads one macro entry's length without consuming it: true when the stream still holds it whole.
bool EntryAvailable(QIODevice& f)
{
    const QByteArray head = f.peek(2);
    if (head.size() < 2) return false;
    const qint64 n = uint8_t(head[0]) | (qint64(uint8_t(head[1])) << 8);
    return f.bytesAvailable() >= 2 + n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TXQObjList

int TXQObjList::IndexOf(const TXQObjBase* Obj) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), Obj);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TXQObjList::Add(TXQObjBase* Obj)
{
    if (Obj) FItems.push_back(Obj);
}

void TXQObjList::Insert(int Index, TXQObjBase* Obj)
{
    if (!Obj) return;
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Obj);
}

void TXQObjList::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) return;
    TXQObjBase* obj = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    if (FOwnsObjects) delete obj;
}

void TXQObjList::Remove(TXQObjBase* Obj) { Delete(IndexOf(Obj)); }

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
    TXQObjBase::ClearMacros();
    FAnimations.clear();
    FChildren.reset();
    FPathObj.reset();
    FDib = nullptr;
    FWillCollideObj = nullptr;
}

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
    FParent = AParent;
    FStyle = 0;
    FDib = ADib;
    const bool ok = ReadFromStream(f, Version);
    DesignVisible = FEnabled;
    return ok;
}

void TXQObjBase::CopyFrom(const TXQObjBase* AObj)
{
    if (!AObj || AObj == this) return;
    DesignVisible = true;
    FParent = AObj->FParent;
    FName = AObj->FName + QStringLiteral("_copy");
    FID = AObj->FID;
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
    FEnabled = true;
    FDragDropName.clear();
    FPathObj = std::make_unique<TXQPathObject>();
    FPathMoving = false;
    CopyMacrosFrom(AObj);
    CopyAnimationsFrom(AObj);
    UpdateLocalRect();
}

void TXQObjBase::BeforeFree()
{
    if (FParent && !FParentName.isEmpty())
        if (TXQObjBase* parent = FParent->GetObjectName(FParentName)) parent->RemoveChild(this);
    FObjTag = FObjStore1 = FObjStore2 = nullptr;
    Clean();
    if (FOnDeleted) FOnDeleted(this);
}

void TXQObjBase::Die()
{
    SetVisible(false);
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
    if (!Value) {
        FLeftDown = false;
        ClearFocusIfFocused();
    }
}

void TXQObjBase::SetVisible(bool Value)
{
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (FChildren) {
        const std::vector<TXQObjBase*> children = *FChildren;
        for (TXQObjBase* child : children) child->SetVisible(Value);
    }
    if (!Value) Clean();
    if (Value)
        DoShow();
    else
        DoHide();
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
    FWidth = AWidth;
    FHeight = AHeight;
    if (!changed) return;
    SizeChanged();
    UpdateLocalRect();
}

void TXQObjBase::SetOriginX(int Value) { FOriginX = std::min(std::max(Value, 0), FWidth - 1); }
void TXQObjBase::SetOriginY(int Value) { FOriginY = std::min(std::max(Value, 0), FHeight - 1); }

void TXQObjBase::SetFlipX(int Value)
{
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
    if (FParent) FParent->Caret()->ShowCaret(nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// Picture reference

void TXQObjBase::SetDibObject(TDibObject* Value)
{
    if (FID < 0 || Value == FDib) return;
    SetExternalDib(Value);
}

void TXQObjBase::SetExternalDib(TDibObject* ADib)
{
    if (ADib == FDib) return;
    FDib = ADib;
    if (ADib) {
        FWidth = ADib->Width();
        FHeight = ADib->Height();
    }
    if (FParent) FParent->NeedDrawNow = true;
}

void TXQObjBase::AssignDib(int AID, TDibObject*& ADib)
{
    if (AID == FID) return;
    Clean();
    FID = int16_t(AID);
    if (!ADib && FParent) ADib = FParent->Reload(AID);
    SetDibObject(ADib);
}

// Without a picture nothing can have moved: an object that holds none keeps its index.
void TXQObjBase::ValidateID(TDibObject* ADib, int AID)
{
    if (!ADib) {
        if (FID == AID) FDib = nullptr;
    } else if (FDib == ADib) {
        FID = int16_t(AID);
    }
}

void TXQObjBase::ValidateDibID(TDibObject* ADib, int AID)
{
    if (FID != AID) return;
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
    return this != Obj && FEnabled && FID == AID && FDib;
}

void TXQObjBase::Clean()
{
    if (!FDib) return;
    if (FParent) FParent->TryRemoveDib(FID, this);
    ClearFocusIfFocused();
    FLeftDown = false;
}

// ---------------------------------------------------------------------------------------------
// Names and parent-object links

TXQObjBase* TXQObjBase::ObjOfName(const QString& AName)
{
    return !FWillDeleted && MacroSameText(FName, AName) ? this : nullptr;
}

void TXQObjBase::GetObjNamesToList(const QString& AName, TDataStringList& AList)
{
    if (AName.isEmpty()) return;
    const QString a = UpperAZ(AName), n = UpperAZ(FName);
    if (n.contains(a) || a.contains(n)) AList.AddData(FName, FStyle);
}

void TXQObjBase::AddChild(TXQObjBase* Obj)
{
    if (!Obj || Obj == this) return;
    if (!FChildren) FChildren = std::make_unique<std::vector<TXQObjBase*>>();
    if (std::find(FChildren->begin(), FChildren->end(), Obj) == FChildren->end()) FChildren->push_back(Obj);
}

void TXQObjBase::RemoveChild(TXQObjBase* Obj)
{
    if (!FChildren) return;
    FChildren->erase(std::remove(FChildren->begin(), FChildren->end(), Obj), FChildren->end());
}

// A child follows every move of its parent, so a link that closes a ring of parents would move
// the ring forever: such a link is not made.
static bool LinkMakesRing(const TXQObjBase* Child, const TXQObjBase* Parent)
{
    if (!Child->Parent()) return Child == Parent;
    const TXQObjBase* p = Parent;
    for (int steps = 0; p && steps <= Child->Parent()->ObjectCount() + 1; ++steps) {
        if (p == Child) return true;
        if (p->ParentObjName().isEmpty()) return false;
        p = Child->Parent()->GetObjectName(p->ParentObjName());
    }
    return p != nullptr;
}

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
    if (FParent && !FParentName.isEmpty())
        if (TXQObjBase* old = FParent->GetObjectName(FParentName)) old->RemoveChild(this);
    FParentName = Value;
    if (FParent && !Value.isEmpty())
        if (TXQObjBase* parent = FParent->GetObjectName(Value); parent && !LinkMakesRing(this, parent))
            parent->AddChild(this);
}

// ---------------------------------------------------------------------------------------------
// Macros and event runners

bool TXQObjBase::IsObjectMacroId(uint8_t Id)
{
    return (Id >= 1 && Id <= 14) || (Id >= 19 && Id <= 21) || (Id >= 23 && Id <= 26);
}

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
    auto* slot = const_cast<TXQObjBase*>(this)->MacroSlot(Id);
    return slot ? slot->get() : nullptr;
}

// The event lists in declaration order, which is also the order of the stored macro block.
static constexpr uint8_t EventMacroOrder[21] = {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                                12, 13, 14, 23, 19, 20, 21, 24, 25, 26};

void TXQObjBase::ClearMacros()
{
    for (uint8_t id : EventMacroOrder) MacroSlot(id)->reset();
}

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
    for (int n = 1; n <= GetCustomMacroCount(); ++n) {
        if (const TMacroList* source = AObj->GetCustomMacroIndex(n)) {
            auto list = std::make_unique<TMacroList>();
            list->Assign(source);
            SetCustomMacro(n, list);
        }
    }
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

// ---------------------------------------------------------------------------------------------
// Object record

uint16_t TXQObjBase::GetMacroListCount() const
{
    int count = 0;
    for (uint8_t id : EventMacroOrder)
        if (MacroOfEvent(id)) ++count;
    for (int n = 1; n <= GetCustomMacroCount(); ++n)
        if (GetCustomMacroIndex(n)) ++count;
    return uint16_t(count);
}

bool TXQObjBase::WriteMacros(QIODevice& f)
{
    // Every list is checked before a byte goes out, so a refused block leaves the device as it was.
    std::vector<std::pair<uint8_t, TMacroList*>> lists;
    for (uint8_t id : EventMacroOrder)
        if (TMacroList* list = MacroOfEvent(id)) lists.emplace_back(id, list);
    for (int n = 1; n <= GetCustomMacroCount(); ++n)
        if (TMacroList* list = GetCustomMacroIndex(n)) {
            if (100 + n > 255) return false; // no id byte can name it
            lists.emplace_back(uint8_t(100 + n), list);
        }
    for (const auto& [id, list] : lists)
        if (EncodeCharEntities(list->Decode(0)).size() > MaxRecordTextLength) return false;

    QByteArray block;
    QBuffer buffer(&block);
    buffer.open(QIODevice::WriteOnly);
    bool ok = WriteLE<uint16_t>(buffer, uint16_t(lists.size()));
    for (const auto& [id, list] : lists) ok = ok && list->Write(buffer, id);
    buffer.close();
    return ok && WriteBytes(f, block.constData(), block.size());
}

bool TXQObjBase::ReadCustomMacro(QIODevice& f, uint8_t Code)
{
    if (!EntryAvailable(f)) return false;
    std::unique_ptr<TMacroList> list = ReadMacroText(f);
    SetCustomMacro(int(Code) - 100, list); // a refused list is freed here
    return true;
}

bool TXQObjBase::ReadMacros(QIODevice& f)
{
    uint16_t count = 0;
    if (!ReadLE(f, count)) return false;
    for (int i = 0; i < count; ++i) {
        uint8_t id = 0;
        if (!ReadLE(f, id)) return false;
        if (IsObjectMacroId(id)) {
            if (!EntryAvailable(f)) return false;
            *MacroSlot(id) = ReadMacroText(f);
        } else if (!ReadCustomMacro(f, id)) {
            return false;
        }
    }
    return true;
}

bool TXQObjBase::ReadFromStream(QIODevice& f, uint32_t /*Version*/)
{
    bool ok = ReadMacros(f);
    if (ok) {
        uint16_t length = 0;
        ok = ReadLE(f, length);
        if (ok && length > 0) {
            const QByteArray bytes = f.read(length);
            ok = bytes.size() == length;
            if (ok) {
                const qsizetype end = bytes.indexOf('\0');
                QString text;
                text.reserve(end < 0 ? bytes.size() : end);
                for (qsizetype i = 0; i < (end < 0 ? bytes.size() : end); ++i)
                    text.append(QChar(char16_t(uint8_t(bytes[i]))));
                text = DecodeCharEntities(text);
                text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                for (const QString& line : lines) {
                    const qsizetype colon = line.indexOf(QLatin1Char(':'));
                    if (colon < 0) continue;
                    SetPropText(line.left(colon), line.mid(colon + 1));
                }
            }
        }
    }
    UpdateLocalRect();
    return ok;
}

bool TXQObjBase::Write(QIODevice& f)
{
    QString text = GetPropText();
    text.remove(QChar(0)); // a zero would end the stored text early
    const QString encoded = EncodeCharEntities(text);
    if (encoded.size() > MaxRecordTextLength) return false;

    QByteArray record;
    QBuffer buffer(&record);
    buffer.open(QIODevice::WriteOnly);
    bool ok = WriteLE<int16_t>(buffer, FID) && WriteLE<uint8_t>(buffer, FStyle) && WriteMacros(buffer);
    if (ok) {
        const QByteArray bytes = StringToAnsi(encoded);
        ok = WriteLE<uint16_t>(buffer, uint16_t(bytes.size() + 1))
            && WriteBytes(buffer, bytes.constData(), bytes.size()) && WriteLE<uint8_t>(buffer, 0);
    }
    buffer.close();
    return ok && WriteBytes(f, record.constData(), record.size());
}

// ---------------------------------------------------------------------------------------------
// Property text

QString TXQObjBase::GetAnimationsText() const
{
    QString out;
    for (const auto& animator : FAnimations)
        out += QStringLiteral("Animation:") + SingleLine(animator->GetDataString()) + QLatin1Char('\r');
    return out;
}

QString TXQObjBase::GetPropText()
{
    QString out;
    auto line = [&out](const char* key, const QString& value) {
        out += QLatin1String(key);
        out += QLatin1Char(':');
        out += value;
        out += QLatin1Char('\r');
    };
    auto num = [](qint64 v) { return QString::number(v); };
    line("Name", SingleLine(FName));
    line("Text", SingleLine(FTextID));
    line("Parent", SingleLine(FParentName));
    line("X", PropFloatToText(Fx));
    line("Y", PropFloatToText(Fy));
    line("OX", num(FOriginX));
    line("OY", num(FOriginY));
    line("Width", num(FWidth));
    line("Height", num(FHeight));
    line("FlipX", num(FFlipX));
    line("FlipY", num(FFlipY));
    line("Opacity", num(FTrans));
    line("Visible", PropBoolToText(FEnabled));
    line("Level", num(FLevel));
    line("Collided", PropBoolToText(FCollide));
    line("NegCollide", PropBoolToText(FNegCollide));
    line("CollideObj", SingleLine(FWillCollideObjName));
    line("Active", PropBoolToText(FActive));
    line("Floated", PropBoolToText(FFloatWhenClick));
    line("Sensitive", PropBoolToText(FSensitive));
    line("Locked", PropBoolToText(FLocked));
    line("Container", PropBoolToText(FContainer));
    line("Tag", num(FTag));
    line("TagFloat", PropFloatToText(FTagFloat));
    line("HotCursor", num(FHotCursor));
    line("IgnoreClick", PropBoolToText(FIgnoreClick));
    line("HotColor", ColorToPropText(FHottrackColor));
    line("ShowHottrack", PropBoolToText(FShowHotrack));
    line("DragRgn", RectFToPropText(FDragRegion));
    line("AutoFront", PropBoolToText(FAutoToFront));
    line("OwnTransform", PropBoolToText(FOwnTransform));
    line("AutoDragDrop", PropBoolToText(FAutoDragDrop));
    line("FloatID", num(FFloatID));
    return out + GetAnimationsText();
}

void TXQObjBase::SetPropText(const QString& Key, const QString& Value)
{
    // Values go straight into the fields: no setter, clamping or notification runs while a
    // record is read.
    using Reader = void (*)(TXQObjBase&, const QString&);
    struct Entry {
        const char16_t* Key;
        Reader Read;
    };
    static const Entry Keys[] = {
        {u"Name", [](TXQObjBase& o, const QString& v) { o.FName = TrimControls(v); }},
        {u"Text", [](TXQObjBase& o, const QString& v) { o.FTextID = v; }},
        {u"Parent", [](TXQObjBase& o, const QString& v) { o.FParentName = v; }},
        {u"X", [](TXQObjBase& o, const QString& v) { o.Fx = float(PropTextToFloat(v, 0)); }},
        {u"Y", [](TXQObjBase& o, const QString& v) { o.Fy = float(PropTextToFloat(v, 0)); }},
        {u"OX", [](TXQObjBase& o, const QString& v) { o.FOriginX = PropTextToInt(v, 0); }},
        {u"OY", [](TXQObjBase& o, const QString& v) { o.FOriginY = PropTextToInt(v, 0); }},
        {u"Width", [](TXQObjBase& o, const QString& v) { o.FWidth = PropTextToInt(v, 0); }},
        {u"Height", [](TXQObjBase& o, const QString& v) { o.FHeight = PropTextToInt(v, 0); }},
        {u"FlipX", [](TXQObjBase& o, const QString& v) { o.FFlipX = int16_t(PropTextToInt(v, 1)); }},
        {u"FlipY", [](TXQObjBase& o, const QString& v) { o.FFlipY = int16_t(PropTextToInt(v, 1)); }},
        {u"Opacity", [](TXQObjBase& o, const QString& v) { o.FTrans = int16_t(PropTextToInt(v, 100)); }},
        {u"Visible", [](TXQObjBase& o, const QString& v) { o.FEnabled = PropTextToBool(v); }},
        {u"Level", [](TXQObjBase& o, const QString& v) { o.FLevel = int16_t(PropTextToInt(v, 0)); }},
        {u"Collided", [](TXQObjBase& o, const QString& v) { o.FCollide = PropTextToBool(v); }},
        {u"NegCollide", [](TXQObjBase& o, const QString& v) { o.FNegCollide = PropTextToBool(v); }},
        {u"CollideObj", [](TXQObjBase& o, const QString& v) { o.FWillCollideObjName = v; }},
        {u"Active", [](TXQObjBase& o, const QString& v) { o.FActive = PropTextToBool(v); }},
        {u"Floated", [](TXQObjBase& o, const QString& v) { o.FFloatWhenClick = PropTextToBool(v); }},
        {u"Sensitive", [](TXQObjBase& o, const QString& v) { o.FSensitive = PropTextToBool(v); }},
        {u"Locked", [](TXQObjBase& o, const QString& v) { o.FLocked = PropTextToBool(v); }},
        {u"Container", [](TXQObjBase& o, const QString& v) { o.FContainer = PropTextToBool(v); }},
        {u"Tag", [](TXQObjBase& o, const QString& v) { o.FTag = PropTextToInt(v, 0); }},
        {u"TagFloat", [](TXQObjBase& o, const QString& v) { o.FTagFloat = PropTextToFloat(v, 0); }},
        {u"HotCursor", [](TXQObjBase& o, const QString& v) { o.FHotCursor = int16_t(PropTextToInt(v, 0)); }},
        {u"IgnoreClick", [](TXQObjBase& o, const QString& v) { o.FIgnoreClick = PropTextToBool(v); }},
        {u"HotColor", [](TXQObjBase& o, const QString& v) { o.FHottrackColor = PropTextToColor(v); }},
        {u"ShowHottrack", [](TXQObjBase& o, const QString& v) { o.FShowHotrack = PropTextToBool(v); }},
        {u"DragRgn", [](TXQObjBase& o, const QString& v) { o.FDragRegion = PropTextToRectF(v); }},
        {u"AutoFront", [](TXQObjBase& o, const QString& v) { o.FAutoToFront = PropTextToBool(v); }},
        {u"OwnTransform", [](TXQObjBase& o, const QString& v) { o.FOwnTransform = PropTextToBool(v); }},
        {u"AutoDragDrop", [](TXQObjBase& o, const QString& v) { o.FAutoDragDrop = PropTextToBool(v); }},
        {u"FloatID", [](TXQObjBase& o, const QString& v) { o.FFloatID = PropTextToInt(v, 0); }},
        {u"Animation", [](TXQObjBase& o, const QString& v) { o.AddAnimationFromText(v); }},
    };
    for (const Entry& e : Keys)
        if (Key == QStringView(e.Key)) {
            e.Read(*this, Value);
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Scripting properties

void TXQObjBase::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    const bool on = IValue != 0;
    switch (pn) {
    case pnInfo: SetInfo(SValue); break;
    case pnLevel: FLevel = int16_t(RoundInt(IValue)); break;
    case pnCollision:
        FCollide = on;
        FHasCollided = false;
        break;
    case pnActive: SetActive(on); break;
    case pnXPos: SetXPos(float(IValue)); break;
    case pnYPos: SetYPos(float(IValue)); break;
    case pnWidth: SetWidth(RoundInt(IValue)); break;
    case pnHeight: SetHeight(RoundInt(IValue)); break;
    case pnVisible: SetVisible(on); break;
    case pnOriginX: SetOriginX(RoundInt(IValue)); break;
    case pnOriginY: SetOriginY(RoundInt(IValue)); break;
    case pnFlipX: SetFlipX(RoundInt(IValue)); break;
    case pnFlipY: SetFlipY(RoundInt(IValue)); break;
    case pnOpacity: SetTransparent(RoundInt(IValue)); break;
    case pnCanFloat:
        FFloatWhenClick = on;
        if (on) {
            FIgnoreClick = false;
            FContainer = false;
        }
        if (FParent) FParent->ResetCursor();
        break;
    case pnSensitive: SetSensitive(on); break;
    case pnTag:
        FTag = RoundInt(IValue);
        FObjTag = ObjValue;
        break;
    case pnEnableClickEvent:
        EnableClickEvent = on;
        if (on) FIgnoreClick = false;
        break;
    case pnEnableCollideEvent: EnableCollideEvent = on; break;
    case pnEnableEndEvent: EnableEndEvent = on; break;
    case pnFX: Fx = float(IValue); break;
    case pnFY: Fy = float(IValue); break;
    case pnContainer:
        FContainer = on;
        if (on) FFloatWhenClick = false;
        break;
    case pnParent: SetParentObjName(SValue); break;
    case pnName: FName = SValue; break;
    case pnStore1:
        FStore1 = float(IValue);
        FObjStore1 = ObjValue;
        break;
    case pnStore2:
        FStore2 = float(IValue);
        FObjStore2 = ObjValue;
        break;
    case pnShowHottrack: FShowHotrack = on; break;
    case pnHotCursor: FHotCursor = int16_t(RoundInt(IValue)); break;
    case pnHottrackColor: FHottrackColor = RoundToColor(IValue); break;
    case pnIgnoreClick: SetIgnoreClick(on); break;
    case pnLocked: FLocked = on; break;
    case pnPathMoving: SetPathMoving(on); break;
    case pnDragLeft: FDragRegion.setLeft(float(IValue)); break;
    case pnDragTop: FDragRegion.setTop(float(IValue)); break;
    case pnDragRight: FDragRegion.setRight(float(IValue)); break;
    case pnDragBottom: FDragRegion.setBottom(float(IValue)); break;
    case pnAutoMoveFront: FAutoToFront = on; break;
    case pnPathIndex: SetPathIndex(RoundInt(IValue)); break;
    case pnTagFloat: FTagFloat = IValue; break;
    case pnNegCollide: FNegCollide = on; break;
    case pnCollidedObj: SetCollideObjName(SValue); break;
    case pnOwnTransform: FOwnTransform = on; break;
    case pnAutoDragDrop: FAutoDragDrop = on; break;
    case pnFloatID: FFloatID = RoundInt(IValue); break;
    case pnDragOrgX: FOrgPos.setX(float(IValue)); break;
    case pnDragOrgY: FOrgPos.setY(float(IValue)); break;
    case pnContainerName: SetContainerName(SValue); break;
    case pnDropName: SetDropName(SValue); break;
    case pnTagString: FTagString = SValue; break;
    default: break;
    }
}

uint8_t TXQObjBase::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    Value = 0;
    SValue.clear();
    auto number = [&Value](double v) {
        Value = v;
        return vkNumber;
    };
    auto text = [&SValue](const QString& v) {
        SValue = v;
        return vkString;
    };
    auto object = [&retObj](TObject* v) {
        retObj = v;
        return vkObject;
    };
    switch (pn) {
    case pnInfo: return text(FTextID);
    case pnLevel: return number(FLevel);
    case pnCollision: return number(FCollide);
    case pnActive: return number(FActive);
    case pnXPos: return number(Fx);
    case pnYPos: return number(Fy);
    case pnWidth: return number(FWidth);
    case pnHeight: return number(FHeight);
    case pnVisible: return number(FEnabled);
    case pnOriginX: return number(FOriginX);
    case pnOriginY: return number(FOriginY);
    case pnFlipX: return number(FFlipX);
    case pnFlipY: return number(FFlipY);
    case pnOpacity: return number(FTrans);
    case pnCanFloat: return number(FFloatWhenClick);
    case pnSensitive: return number(FSensitive);
    case pnTag: return FObjTag ? object(FObjTag) : number(FTag);
    case pnMousePressed: return number(FLeftDown);
    case pnMouseIn: return number(FMouseIn);
    case pnFX: return number(Fx);
    case pnFY: return number(Fy);
    case pnDibID: return number(FID);
    case pnContainer: return number(FContainer);
    case pnParent: return text(FParentName);
    case pnName: return text(FName);
    case pnStore1: return FObjStore1 ? object(FObjStore1) : number(FStore1);
    case pnStore2: return FObjStore2 ? object(FObjStore2) : number(FStore2);
    case pnSounding: return number(FSounding);
    case pnIsInView: {
        if (!FParent) return number(0);
        const QRect& v = FParent->VisibleBounds();
        QRectF overlap;
        return number(Overlap(ObjRect(), QRectF(v.x(), v.y(), v.width(), v.height()), overlap) ? 1 : 0);
    }
    case pnShowHottrack: return number(FShowHotrack);
    case pnHotCursor: return number(FHotCursor);
    case pnStyle: return number(FStyle);
    case pnHottrackColor: return number(FHottrackColor);
    case pnIgnoreClick: return number(FIgnoreClick);
    case pnLocked: return number(FLocked);
    case pnPathMoving: return number(FPathMoving);
    case pnDragLeft: return number(FDragRegion.left());
    case pnDragTop: return number(FDragRegion.top());
    case pnDragRight: return number(FDragRegion.right());
    case pnDragBottom: return number(FDragRegion.bottom());
    case pnAutoMoveFront: return number(FAutoToFront);
    case pnPathPointCount: return number(FPathObj->MaxPoint());
    case pnPathIndex: return number(FPathObj->Index());
    case pnTagFloat: return number(FTagFloat);
    case pnAbsX: return number(FLocalRect.left());
    case pnAbsY: return number(FLocalRect.top());
    case pnNegCollide: return number(FNegCollide);
    case pnCollidedObj: return text(FWillCollideObjName);
    case pnAbsVisible: return number(GetObjectVisible());
    case pnOwnTransform: return number(FOwnTransform);
    case pnAutoDragDrop: return number(FAutoDragDrop);
    case pnFloatID: return number(FFloatID);
    case pnDragOrgX: return number(FOrgPos.x());
    case pnDragOrgY: return number(FOrgPos.y());
    case pnContainerName: return text(FContainer ? QString() : FDragDropName);
    case pnDropName: return text(FContainer ? FDragDropName : QString());
    case pnTagString: return text(FTagString);
    default: return vkNumber; // unknown here: the number 0
    }
}

void TXQObjBase::GetPropsToList(TPropertyList& List)
{
    static constexpr uint16_t Listed[] = {
        200, 121, 135, 134, 1,   2,   3,   402, 403, 4,   199, 5,   6,   119, 120, 380, 381, 7,   8,
        9,   404, 10,  11,  12,  13,  14,  15,  16,  82,  378, 438, 100, 132, 157, 158, 116, 117, 118,
        177, 183, 101, 198, 203, 210, 219, 362, 363, 349, 350, 351, 352, 426, 427, 428, 429, 430, 431,
    };
    for (uint16_t id : Listed) AddPropertyToList(List, id);
}

void TXQObjBase::SetPathMoving(bool Value)
{
    if (Value != FPathMoving) {
        FPathMoving = Value;
        if (!Value) FPathObj->Clear();
        return;
    }
    const int count = FPathObj->MaxPoint();
    if (count == 0)
        FPathMoving = false;
    else
        FPathObj->SetIndex(std::clamp(FPathObj->Index(), 0, count - 1));
}

void TXQObjBase::SetCollideObjName(const QString& Name)
{
    if (MacroSameText(Name, FWillCollideObjName)) return;
    FWillCollideObjName = Name;
    if (!Name.isEmpty() && FParent && !FParent->Designing) FWillCollideObj = FParent->GetObjectName(Name);
}

// ---------------------------------------------------------------------------------------------
// Geometry

QRectF TXQObjBase::ObjRect() const { return QRectF(Fx, Fy, FWidth, FHeight); }

void TXQObjBase::UpdateLocalRect() { FLocalRect = ObjRect(); }

void TXQObjBase::SetXPos(float Value)
{
    if (Value == Fx) return; // a not-a-number always differs
    const float old = Fx;
    Fx = Value;
    Moved(old, Fy, Value, Fy);
}

void TXQObjBase::SetYPos(float Value)
{
    if (Value == Fy) return;
    const float old = Fy;
    Fy = Value;
    Moved(Fx, old, Fx, Value);
}

void TXQObjBase::SetPosition(float X, float Y)
{
    if (X == Fx && Y == Fy) return;
    const float oldX = Fx, oldY = Fy;
    Fx = X;
    Fy = Y;
    Moved(oldX, oldY, X, Y);
}

void TXQObjBase::Moved(float OldX, float OldY, float NewX, float NewY)
{
    const float dx = NewX - OldX, dy = NewY - OldY;
    if (dx == 0 && dy == 0) return;
    if (FChildren) {
        const std::vector<TXQObjBase*> children = *FChildren;
        for (TXQObjBase* child : children) {
            child->SetXPos(child->Fx + dx);
            child->SetYPos(child->Fy + dy);
            child->UpdateLocalRect();
            child->FParentSetPos = true;
        }
    }
    DoMove(dx, dy, false);
    if (FCollide && FParent && !FHasCollided && !FParent->Designing) {
        TCollideEdges edges;
        TXQObjBase* partner = nullptr;
        if (FNegCollide) {
            if (FWillCollideObj && FEnabled) {
                edges = CheckCollideWith(FWillCollideObj, dx, dy);
                if (!edges.Empty()) partner = FWillCollideObj;
            }
        } else {
            edges = Collide(dx, dy, partner);
        }
        if (!edges.Empty()) CollideAction(partner, edges);
    } else {
        FHasCollided = false;
    }
    if (KeyNeeded() && HasFocus()) FParent->NotifyFocusedObjMoved();
    UpdateLocalRect();
    if (FParent) FParent->NeedDrawNow = true;
    if (FOnMoved) FOnMoved(this);
}

void TXQObjBase::ChangePosition(QPointF Pt)
{
    if (FLocked) return;
    Fx += float(Pt.x());
    Fy += float(Pt.y());
    FLocalRect.translate(Pt);
    FDragRegion.translate(Pt);
}

void TXQObjBase::UpdateParentDistance()
{
    if (!FChildren) return;
    for (TXQObjBase* child : *FChildren) {
        if (child->FOwnTransform)
            UpdateParentDistanceForOwnTransform(child);
        else
            child->FParentDistance = QPointF(child->Fx - Fx, child->Fy - Fy);
    }
}

void TXQObjBase::UpdateParentDistanceForOwnTransform(TXQObjBase* obj)
{
    if (!obj) return;
    const QPointF c = GetCenterPos(), cc = obj->GetCenterPos();
    const QSizeF s = GetScale();
    const double a = -double(GetAngle()) * std::numbers::pi / 180.0;
    const QPointF p(Fx + FWidth * c.x(), Fy + FHeight * c.y());
    const QPointF q(obj->Fx + obj->FWidth * cc.x(), obj->Fy + obj->FHeight * cc.y());
    const double vx = (q.x() - p.x()) / s.width(), vy = (q.y() - p.y()) / s.height();
    const double rx = vx * std::cos(a) - vy * std::sin(a);
    const double ry = vx * std::sin(a) + vy * std::cos(a);
    obj->FParentDistance = QPointF(float(p.x() + rx - cc.x() - Fx), float(p.y() + ry - cc.y() - Fy));
}

void TXQObjBase::UpdateChildCenters()
{
    if (!FChildren || FChildren->empty()) return;
    const QPointF c = GetCenterPos();
    const QPointF p(Fx + FWidth * c.x(), Fy + FHeight * c.y());
    const std::vector<TXQObjBase*> children = *FChildren;
    for (TXQObjBase* child : children) {
        if (child->FOwnTransform) {
            UpdateParentDistanceForOwnTransform(child);
            continue;
        }
        // The centre is a fraction of the child's size: a child without width or height keeps
        // the centre it has.
        if (child->FWidth == 0 || child->FHeight == 0) continue;
        child->SetValue(pnCenterX, (p.x() - child->Fx) / child->FWidth, QString(), nullptr);
        child->SetValue(pnCenterY, (p.y() - child->Fy) / child->FHeight, QString(), nullptr);
    }
}

void TXQObjBase::TransformChildren()
{
    if (!FChildren) return;
    const QSizeF s = GetScale();
    const std::vector<TXQObjBase*> children = *FChildren;
    for (TXQObjBase* child : children) {
        child->SetFlipX(FFlipX);
        child->SetFlipY(FFlipY);
        if (child->FOwnTransform) {
            const QPointF r = ScaledRotatedPoint(float(child->FParentDistance.x()), float(child->FParentDistance.y()),
                                                 *this, GetCenterPos(), GetAngle(), float(s.width()),
                                                 float(s.height()));
            const QPointF cc = child->GetCenterPos();
            child->SetPosition(float(Fx + r.x() - cc.x() * child->FWidth), float(Fy + r.y() - cc.y() * child->FHeight));
        } else {
            child->SetValue(pnAngle, GetAngle(), QString(), nullptr);
            child->SetValue(pnScaleX, s.width(), QString(), nullptr);
            child->SetValue(pnScaleY, s.height(), QString(), nullptr);
        }
    }
}

void TXQObjBase::ChangeFlipChildren()
{
    if (!FChildren) return;
    const std::vector<TXQObjBase*> children = *FChildren;
    for (TXQObjBase* child : children) {
        child->SetFlipX(FFlipX);
        child->SetFlipY(FFlipY);
    }
}

// ---------------------------------------------------------------------------------------------
// Hit tests and collisions

bool TXQObjBase::PtInObject(float X, float Y)
{
    if (FStyle != HostObjectStyle && !FDib) return false;
    const int x = RoundInt(double(X) - Fx), y = RoundInt(double(Y) - Fy);
    if (FStyle == HostObjectStyle) return x >= 0 && y >= 0 && x < FWidth && y < FHeight;
    QPoint des;
    if (!FDib->PosInFrame(QPoint(x, y), -1, 0, false, FFlipX, FFlipY, des)) return false;
    return FDib->AlphaAt(des.x(), des.y()) != 0;
}

bool TXQObjBase::IsSolidAt(float X, float Y)
{
    if (FStyle != HostObjectStyle && !FDib) return false;
    if (!(X >= 0 && X < FWidth && Y >= 0 && Y < FHeight)) return false;
    if (FStyle == HostObjectStyle) return true;
    const int col = FFlipX < 0 ? FWidth - RoundInt(X) : RoundInt(X);
    const int row = FFlipY < 0 ? FHeight - RoundInt(Y) : RoundInt(Y);
    return FDib->AlphaAt(col, row) != 0;
}

uint8_t TXQObjBase::AlphaAt(float X, float Y) const
{
    if (!FDib) return 0;
    QPoint des;
    if (!FDib->PosInFrame(QPoint(RoundInt(X), RoundInt(Y)), -1, 0, false, FFlipX, FFlipY, des)) return 0;
    return uint8_t(FDib->AlphaAt(des.x(), des.y()));
}

bool TXQObjBase::IsCollidedWith(TXQObjBase* Obj2)
{
    if (!Obj2) return false;
    QRectF overlap;
    if (!Overlap(LocalRect(), Obj2->LocalRect(), overlap)) return false;
    const TIntRect r = RoundRect(overlap);
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (int x = r.Left; x <= r.Right; ++x)
            if (IsSolidAt(float(x - double(Fx)), float(y - double(Fy)))
                && Obj2->IsSolidAt(float(x - double(Obj2->Fx)), float(y - double(Obj2->Fy))))
                return true;
    return false;
}

TCollideEdges TXQObjBase::CheckCollideWith(TXQObjBase* Obj2, double Dx, double Dy)
{
    if (!Obj2 || !FEnabled || !Obj2->FEnabled) return {};
    const QRectF r1 = LocalRect().translated(Dx, Dy);
    const QPointF p1(Fx + Dx, Fy + Dy);
    const QRectF r2 = Obj2->LocalRect();
    const QPointF p2(Obj2->Fx, Obj2->Fy);
    QRectF overlap;
    if (!Overlap(r1, r2, overlap)) return {};
    const TIntRect r = RoundRect(overlap);
    bool hit = false;
    QPointF h;
    for (int y = r.Top; y <= r.Bottom && !hit; ++y)
        for (int x = r.Left; x <= r.Right; ++x)
            if (IsSolidAt(float(x - p1.x()), float(y - p1.y()))
                && Obj2->IsSolidAt(float(x - p2.x()), float(y - p2.y()))) {
                hit = true;
                h = QPointF(x, y);
                break;
            }
    if (!hit) return {};

    TCollideEdges mine, theirs;
    if (Dx == 0 && Dy == 0) {
        mine.Include(EdgeAtPixel(h - p1, r1));
        theirs.Include(EdgeAtPixel(h - p2, r2));
    } else {
        if (Dx > 0) { mine.Include(TCollideEdge::ceRight); theirs.Include(TCollideEdge::ceLeft); }
        if (Dx < 0) { mine.Include(TCollideEdge::ceLeft); theirs.Include(TCollideEdge::ceRight); }
        if (Dy > 0) { mine.Include(TCollideEdge::ceBottom); theirs.Include(TCollideEdge::ceTop); }
        if (Dy < 0) { mine.Include(TCollideEdge::ceTop); theirs.Include(TCollideEdge::ceBottom); }
    }
    if (Obj2->FParent) Obj2->FParent->EventObject = this;
    Obj2->CollideAction(this, theirs);
    return mine;
}

bool TXQObjBase::SameLevel(const TXQObjBase* Obj) const
{
    return FLevel == Obj->FLevel || FLevel == 0 || Obj->FLevel == 0;
}

TCollideEdges TXQObjBase::Collide(double Dx, double Dy, TXQObjBase*& CObj)
{
    if (FParent && FParent->Designing) return {};
    CObj = nullptr;
    if (FHasCollided) {
        FHasCollided = false;
        return {};
    }
    if (!FEnabled || !FParent) return {};
    return CollideInList(FParent->ObjectList(), Dx, Dy, CObj);
}

TCollideEdges TXQObjBase::CollideInList(const TXQObjList* List, double Dx, double Dy, TXQObjBase*& CObj)
{
    if (!List) return {};
    // By position: a collision macro may insert copies into the list while it is walked.
    for (int i = 0; i < List->Count(); ++i) {
        TXQObjBase* obj = List->Items(i);
        if (!obj || obj == this || !obj->FEnabled) continue;
        if (IsGroupObject(obj)) {
            const TCollideEdges edges = CollideInList(obj->ObjectList(), Dx, Dy, CObj);
            if (!edges.Empty()) return edges;
            continue;
        }
        if (!obj->FCollide || !SameLevel(obj)) continue;
        const TCollideEdges edges = CheckCollideWith(obj, Dx, Dy);
        if (!edges.Empty()) {
            CObj = obj;
            return edges;
        }
    }
    return {};
}

void TXQObjBase::CollideAction(TXQObjBase* CObj, TCollideEdges c) { DoCollide(CObj, c); }

// ---------------------------------------------------------------------------------------------
// Pointer input, dragging and hot tracking

bool TXQObjBase::MouseMove(float X, float Y)
{
    if (FIgnoreClick) return false;
    bool result = false;
    if (!FEnabled) {
        result = false;
    } else if (FFloatWhenClick && FLeftDown) {
        DragTo(X - FOx, Y - FOy);
        if (FParent) {
            FParent->SetHotContainer(nullptr);
            if (TXQObjBase* below = FParent->SearchObjBelow(this)) FParent->SetHotContainer(below);
        }
        result = true;
    } else {
        result = PtInObject(X, Y);
    }
    SetMouseIn(result);
    return result;
}

void TXQObjBase::DragTo(float X, float Y)
{
    if (!FDragRegion.isEmpty()) {
        X = std::max(X, float(FDragRegion.left()));
        Y = std::max(Y, float(FDragRegion.top()));
        if (X + FWidth > FDragRegion.right()) X = float(FDragRegion.right() - FWidth);
        if (Y + FHeight > FDragRegion.bottom()) Y = float(FDragRegion.bottom() - FHeight);
    }
    SetPosition(X, Y);
}

bool TXQObjBase::MouseDown(float X, float Y)
{
    if (FIgnoreClick) return false;
    FLeftDown = PtInObject(X, Y);
    if (FLeftDown && FFloatWhenClick) {
        FOx = X - Fx;
        FOy = Y - Fy;
        if (FParent) {
            FParent->SetCaptureMouseObj(this);
            if (FAutoToFront) FParent->BringToFront(this);
        }
    }
    if (FLeftDown && macroOnMouseDown) DoMouseDown(X - Fx, Y - Fy);
    return FLeftDown;
}

void TXQObjBase::Float()
{
    if (!FFloatWhenClick) return;
    FOx = float(FWidth / 2);
    FOy = float(FHeight / 2);
    FLeftDown = true;
    if (FParent) FParent->SetCaptureMouseObj(this);
}

bool TXQObjBase::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    if (FIgnoreClick) return false;
    if (FParent) FParent->SetHotContainer(nullptr);
    bool result = false;
    if (FLeftDown) {
        if (EnableClickEvent && macroOnClick && PtInObject(X, Y)) {
            DoClick();
            result = true;
        }
        DoMouseUp(X - Fx, Y - Fy);
        if (FFloatWhenClick) DropOnTarget();
        if (info && (info->SwipingX || info->SwipingY)) DoSwipe(X, Y, info);
    }
    FLeftDown = false;
    return result;
}

static void GoBackToStart(TXQObjBase* Obj)
{
    QPointF p = Obj->OrgPos();
    if (!Obj->Locked() && Obj->Parent()) p += QPointF(Obj->Parent()->PositionX(), Obj->Parent()->PositionY());
    Obj->SetPosition(float(p.x()), float(p.y()));
}

void TXQObjBase::DropOnTarget()
{
    if (FParent && FParent->OnDrop) FParent->OnDrop(FParent, this);
    TXQObjBase* target = FParent ? FParent->SearchObjBelow(this) : nullptr;
    if (target) {
        if (target->FAutoDragDrop) target->SetDropName(FName);
    } else {
        SetContainerName(QString());
        if (FAutoDragDrop) GoBackToStart(this);
    }
    DoDrop(target);
}

void TXQObjBase::SetDropName(const QString& Name)
{
    if (Name.isEmpty()) {
        ReleaseDropped();
        return;
    }
    TXQObjBase* obj = FParent ? FParent->GetObjectName(Name) : nullptr;
    if (!obj) return;
    if (FFloatID == 0 || FFloatID == obj->FFloatID) {
        ReleaseDropped();
        FDragDropName = Name;
        obj->SetContainerName(FName);
        obj->SetPosition(Fx + (FWidth - obj->FWidth) / 2.0f, Fy + (FHeight - obj->FHeight) / 2.0f);
    } else {
        obj->SetContainerName(QString());
        GoBackToStart(obj);
    }
}

void TXQObjBase::SetContainerName(const QString& Name)
{
    if (FParent && !FDragDropName.isEmpty())
        if (TXQObjBase* old = FParent->GetObjectName(FDragDropName)) old->FDragDropName.clear();
    FDragDropName = Name;
}

void TXQObjBase::ReleaseDropped()
{
    if (FParent && !FDragDropName.isEmpty())
        if (TXQObjBase* held = FParent->GetObjectName(FDragDropName)) {
            GoBackToStart(held);
            held->FDragDropName.clear();
        }
    FDragDropName.clear();
}

TXQObjBase* TXQObjBase::IntersectWith(TXQObjBase* Obj, const QRect& Rt1)
{
    if (!Obj || !FContainer || !FEnabled) return nullptr;
    const TIntRect probe{Rt1.x(), Rt1.y(), Rt1.x() + Rt1.width(), Rt1.y() + Rt1.height()};
    const TIntRect i = Intersect(probe, RoundRect(ObjRect()));
    if (i.Empty()) return nullptr;
    if (i.Right - i.Left < Obj->FWidth / 2 && i.Bottom - i.Top < Obj->FHeight / 2) return nullptr;
    for (int y = i.Top; y <= i.Bottom; ++y)
        for (int x = i.Left; x <= i.Right; ++x)
            if (Obj->IsSolidAt(float(x - double(Obj->Fx)), float(y - double(Obj->Fy)))
                && IsSolidAt(float(x - double(Fx)), float(y - double(Fy))))
                return this;
    return nullptr;
}

// Left and top edges inside, right and bottom outside.
static bool PointInRect(const QRectF& R, float X, float Y)
{
    return X >= R.left() && X < R.right() && Y >= R.top() && Y < R.bottom();
}

bool TXQObjBase::MouseWheel(int Delta, float X, float Y)
{
    if (!PointInRect(ObjRect(), X, Y) || !macroOnMouseWheel) return false;
    DoMouseWheel(X - Fx, Y - Fy, Delta);
    return true;
}

bool TXQObjBase::DoubleClick(float X, float Y)
{
    if (!PointInRect(ObjRect(), X, Y) || !macroOnDblClk) return false;
    DoDblClick(X - Fx, Y - Fy);
    return true;
}

void TXQObjBase::SetMouseIn(bool Value)
{
    if (Value == FMouseIn) return;
    FMouseIn = Value;
    if (Value)
        DoMouseOver();
    else
        DoMouseLeave();
}

void TXQObjBase::DrawHottrack(TXQDibContext* ADib)
{
    if (ADib) ADib->Rectangle(QPointF(Fx, Fy), float(FWidth), float(FHeight), 1, FHottrackColor, FHotOpacity);
    FHotOpacity = uint16_t(FHotOpacity + FHotDelta);
    if (FHotOpacity < 10 || FHotOpacity > 80) FHotDelta = -FHotDelta;
}

// ---------------------------------------------------------------------------------------------
// Play cycle, animations and path

QPointF TXQObjBase::ScrollOffset() const
{
    if (FLocked || !FParent) return QPointF(0, 0);
    return QPointF(FParent->PositionX(), FParent->PositionY());
}

void TXQObjBase::ResolveCollideObj()
{
    if (!FWillCollideObjName.isEmpty() && FParent && !FParent->Designing)
        FWillCollideObj = FParent->GetObjectName(FWillCollideObjName);
}

void TXQObjBase::BeforePlay()
{
    AnalyzeMacros();
    ResolveCollideObj();
    for (size_t i = 0; i < FAnimations.size(); ++i) FAnimations[i]->BeforePlay();
    FOrgPos = QPointF(Fx, Fy);
}

void TXQObjBase::Draw(TXQDibContext* ADib)
{
    if (FDib && FWidth > 0 && FHeight > 0) DrawImage(ADib);
}

void TXQObjBase::DrawImage(TXQDibContext* ADib)
{
    if (!ADib || !FDib || FDib->IsEmpty()) return;
    ADib->DrawDib(FDib, QPointF(Fx, Fy), QPointF(FOriginX, FOriginY), QSizeF(FWidth, FHeight),
                  QPointF(FFlipX, FFlipY), uint16_t(std::max<int16_t>(FTrans, 0)));
}

void TXQObjBase::AutoAnimations()
{
    for (size_t i = 0; i < FAnimations.size(); ++i) FAnimations[i]->Action();
}

TXQAnimator* TXQObjBase::AnimationOfName(const QString& AName) const
{
    for (const auto& animator : FAnimations)
        if (MacroSameText(animator->FAniName, AName)) return animator.get();
    return nullptr;
}

TXQAnimator* TXQObjBase::AddAnimation()
{
    FAnimations.push_back(std::make_unique<TXQAnimator>(this));
    return FAnimations.back().get();
}

bool TXQObjBase::AddAnimationFromText(const QString& AText)
{
    FAnimations.push_back(TXQAnimator::CreateFromDataText(this, AText));
    return true;
}

bool TXQObjBase::ResetAnimationFromText(const QString& AniName, const QString& AText)
{
    TXQAnimator* animator = AnimationOfName(AniName);
    if (!animator) return false;
    animator->SetDataString(AText);
    return true;
}

TXQAnimator* TXQObjBase::GetAnimations(int AIndex) const
{
    if (AIndex < 0 || AIndex >= AnimationsCount()) return nullptr;
    return FAnimations[size_t(AIndex)].get();
}

void TXQObjBase::RemoveAnimation(int Idx)
{
    if (Idx < 0 || Idx >= AnimationsCount()) return;
    FAnimations.erase(FAnimations.begin() + Idx);
}

void TXQObjBase::ClearAnimations() { FAnimations.clear(); }

void TXQObjBase::TurnAnimation(const QString& AName, bool OnOff)
{
    if (AName.isEmpty()) {
        for (size_t i = 0; i < FAnimations.size(); ++i) FAnimations[i]->SetActive(OnOff);
    } else if (TXQAnimator* animator = AnimationOfName(AName)) {
        animator->SetActive(OnOff);
    }
}

bool TXQObjBase::SetAnimationValue(const QString& AName, const QString& valueName, float Value)
{
    if (FAnimations.empty()) return false;
    if (AName.isEmpty()) {
        bool result = false;
        for (const auto& animator : FAnimations) result = animator->SetValueString(valueName, Value);
        return result;
    }
    TXQAnimator* animator = AnimationOfName(AName);
    return animator && animator->SetValueString(valueName, Value);
}

float TXQObjBase::GetAnimationValue(const QString& AName, const QString& valueName) const
{
    if (FAnimations.empty() || AName.isEmpty()) return -1;
    const TXQAnimator* animator = AnimationOfName(AName);
    return animator ? animator->GetValueString(valueName) : -1;
}

void TXQObjBase::CopyAnimationsFrom(const TXQObjBase* AObj)
{
    if (!AObj || AObj->FAnimations.empty()) return;
    const size_t first = FAnimations.size();
    for (const auto& animator : AObj->FAnimations) AddAnimationFromText(animator->GetDataString());
    if (FParent && FParent->Designing) return;
    for (size_t i = first; i < FAnimations.size(); ++i) FAnimations[i]->BeforePlay();
}

void TXQObjBase::StartPathMoving()
{
    if (FPathObj->MaxPoint() < 1) return;
    FPathObj->SetIndex(0);
    const QPointF p = FPathObj->GetPoint(0) + ScrollOffset();
    SetPosition(float(p.x()), float(p.y()));
    FPathMoving = true;
}

void TXQObjBase::StopPathMoving()
{
    FPathMoving = false;
    FPathObj->Clear();
}

void TXQObjBase::PathStep()
{
    const QPointF offset = ScrollOffset();
    TXQPathObject& path = *FPathObj;
    auto turn = [this, &path](int index) {
        if (path.EnableRotating) SetValue(pnAngle, path.GetAngle(index), QString(), nullptr);
    };
    if (path.Index() < path.MaxPoint() - 1) {
        path.SetIndex(path.Index() + 1);
        const QPointF p = path.CurrentPoint() + offset;
        Fx = float(p.x());
        Fy = float(p.y());
        turn(path.Index());
        if (KeyNeeded() && HasFocus()) FParent->NotifyFocusedObjMoved();
    } else {
        FPathMoving = false;
        // An empty path has no last point: the object stays where it is.
        if (path.MaxPoint() > 0) {
            const int last = path.MaxPoint() - 1;
            const QPointF p = path.GetPoint(last) + offset;
            Fx = float(p.x());
            Fy = float(p.y());
            turn(last);
        }
        path.Clear();
        if (KeyNeeded() && HasFocus()) FParent->NotifyFocusedObjMoved();
        DoMove(0, 0, true);
    }
    UpdateLocalRect();
}

// Only an object that owns an editable path (the path mover) can hand one over.
void TXQObjBase::PathFrom(TObject* obj, bool AAutoRotate)
{
    if (const auto* source = dynamic_cast<const IPathItemsSource*>(obj)) PathFromList(source->PathItems(), AAutoRotate);
}

void TXQObjBase::PathFromList(const TPathItemList* AList, bool AAutoRotate)
{
    StopPathMoving();
    FPathObj->EnableRotating = AAutoRotate;
    FPathObj->CreateFromPathMover(AList, QPointF(Fx, Fy) - ScrollOffset());
    FPathObj->SetIndex(0);
}

void TXQObjBase::SetPathIndex(int Value)
{
    TXQPathObject& path = *FPathObj;
    Value = std::min(std::max(Value, 0), path.MaxPoint() - 1);
    if (Value == path.Index()) return;
    path.SetIndex(Value);
    if (Value < 0) return; // an empty path has no point to jump to
    const float oldX = Fx, oldY = Fy;
    const QPointF p = path.GetPoint(Value) + ScrollOffset();
    Fx = float(p.x());
    Fy = float(p.y());
    if (path.EnableRotating) SetValue(pnAngle, path.GetAngle(Value), QString(), nullptr);
    Moved(oldX, oldY, Fx, Fy);
}

} // namespace pimoli
