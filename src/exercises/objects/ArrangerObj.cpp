// The arranger scene object.
#include "exercises/objects/ArrangerObj.h"

#include "core/XQDibObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"

#include <cmath>

namespace pimoli {

namespace {
// Puts the put-in-order exercise into the scene as a kind of list box and shows the row being
// moved as a separate picture object, the dragger. The model asks for the dragger through
// callbacks set in BindArrangerModel; CreateDragger then builds or reuses it, HideDragger hides it
// and DraggerMoved keeps it on its track. The scene owns the dragger while this object owns its
// picture, so the picture must be detached before it is freed. Loading and saving use one data
// text for items and targets.
enum : uint16_t { pnCanFloat = 15, pnAutoNumber = 264, pnDataText = 267, pnAutoShuffle = 287, pnStartNumber = 292 };

// Replaces the value of the last line of Key in a property text (lines end with CR).
void ReplaceLastPropLine(QString& Text, const QString& Key, const QString& Value)
{
    const QString head = u'\r' + Key + u':';
    qsizetype at = Text.lastIndexOf(head);
    if (at < 0) {
        if (!Text.startsWith(Key + u':')) return;
        at = -1; // the first line
    }
    // With at = -1 the missing CR is already accounted for: for the key Text the head is 6 long,
    // so from is 5, the first character after the colon.
    const qsizetype from = at + head.size();
    qsizetype to = Text.indexOf(u'\r', from);
    if (to < 0) to = Text.size();
    Text.replace(from, to - from, Value);
}

} // namespace

// While the list box's constructor runs, a virtual call cannot reach this class's CreateModel, so
// the arranger model can only be made here.
TXQObjArranger::TXQObjArranger()
{
    // The list box made a plain list model; this kind's own replaces it.
    InitModel();
    BindArrangerModel();
    FStyle = ArrangerStyle;
    FUseExternalDibFont = true;
}

TXQObjArranger::~TXQObjArranger()
{
    if (TXQObjBase* dragger = Dragger()) {
        // Both callbacks capture this object and the picture belongs to FDragBm, so they are
        // detached first in case the dragger outlives them.
        dragger->SetOnDeleted(nullptr);
        dragger->SetOnMoved(nullptr);
        dragger->SetExternalDib(nullptr);
        // While the scene frees all its objects the dragger goes with them.
        if (FParent->ControlState() != TAnimatorState::anisFreeObjs) FParent->DeleteThis(dragger);
    }
}

TXQObjBase* TXQObjArranger::Dragger() const { return Resolve(FDragger); }

std::unique_ptr<TExerciseModel> TXQObjArranger::CreateModel()
{
    return std::make_unique<TExerciseArrangerModel>(QRectF(0, 0, FWidth, FHeight));
}

// What the list box binds in its constructor, for the model made after it.
void TXQObjArranger::BindArrangerModel()
{
    TExerciseArrangerModel* m = ArrangerModel();
    m->SetParent(this);
    m->OnChanged = [this](TObject*) { ListChanged(); };
    m->OnCreateDragger = [this](TObject*, float dx, float dy, std::unique_ptr<QImage> bm) {
        CreateDragger(dx, dy, std::move(bm));
    };
    m->OnHideDragger = [this](TObject*) { HideDragger(); };
}

void TXQObjArranger::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjListBox::CopyFrom(AObj);
    BindArrangerModel();
    FStyle = ArrangerStyle;
    FUseExternalDibFont = true;
    // A dragger belongs to the arranger that created it, since its callbacks capture that object,
    // so a copy starts with none.
    FDragger = nullptr;
    FDragBm.reset();
    if (const auto* src = dynamic_cast<const TXQObjArranger*>(AObj); src && src != this) {
        SetAutoShuffle(src->AutoShuffle());
        SetStartNumber(src->StartNumber());
    }
}

// ---- data ----

void TXQObjArranger::SetText(const QString& Value)
{
    ArrangerModel()->SetDataBuffer(Value);
    ForgetWorkingItem();
}

void TXQObjArranger::SetDataText(const QString& AText) { ArrangerModel()->SetDataBuffer(AText); }

QString TXQObjArranger::DataText() const
{
    const TExerciseArrangerModel* m = ArrangerModel();
    QStringList targets;
    bool inOrder = true;
    for (int k = 0; k < m->Count(); ++k) {
        const int32_t t = m->GetItemData(k);
        inOrder = inOrder && t == k + 1;
        targets << QString::number(t);
    }
    // Targets 1,2,3 give the bare text; targets 2,1,3 append \2,1,3 so that the answer is kept
    // along with the present order. An empty list counts as in order and appends nothing.
    return inOrder ? m->Text() : m->Text() + u'\\' + targets.join(u',');
}

void TXQObjArranger::SetTextColors(TColor Normal, TColor Answer, TColor Wrong)
{
    ArrangerModel()->SetTextColors(Normal, Answer, Wrong);
}

void TXQObjArranger::Shuffle() { ArrangerModel()->Shuffle(); }

// ---- the dragger ----

void TXQObjArranger::CreateDragger(float dx, float dy, std::unique_ptr<QImage> Bitmap)
{
    if (!Bitmap || Bitmap->isNull()) return;
    // Bitmap sizes are in device pixels; dividing by the ratio gives scene units, so 300 x 60
    // pixels at ratio 1.5 become 200 x 40.
    const double s = Bitmap->devicePixelRatio() > 0 ? Bitmap->devicePixelRatio() : 1.0;
    TXQObjBase* shown = Dragger();
    if (!shown) {
        if (!FParent) return;
        auto dragger = std::make_unique<TXQObjDraw>();
        dragger->SetParent(FParent);
        const float y = Fy + dy - float(Bitmap->height() / s) / 2;
        // The tag keeps the height as a whole number because DraggerMoved restores it from there
        // after each move.
        dragger->SetTag(RoundInt(y));
        dragger->SetPosition(Fx + dx, y);
        dragger->SetOnMoved([this](TObject*) { DraggerMoved(); });
        dragger->SetOnDeleted([this](TObject*) { FDragger.Reset(); });
        dragger->SetValue(pnCanFloat, 1, QString(), nullptr);
        shown = dragger.get();
        FDragger = shown;
        FParent->AddObject(std::move(dragger));
        FParent->BringToFront(shown);
    }
    const int w = RoundInt(Bitmap->width() / s), h = RoundInt(Bitmap->height() / s);
    auto image = std::make_unique<QImage>(
        Bitmap->scaled(std::max(w, 1), std::max(h, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The pixels now match scene units one to one, so a ratio carried over from the source would
    // shrink the picture a second time.
    image->setDevicePixelRatio(1);
    auto dib = std::make_unique<TDibObject>(false);
    dib->AssignBitmap(image.release(), true);
    // The dragger must point to the new picture before FDragBm takes it over, because that
    // assignment frees the picture held until then.
    shown->SetExternalDib(dib.get());
    FDragBm = std::move(dib);
    shown->UpdateLocalRect(); // the scene draws what its rectangle says
    shown->SetVisible(true);
}

void TXQObjArranger::HideDragger()
{
    if (TXQObjBase* dragger = Dragger()) dragger->SetVisible(false);
}

// The dragger slides along the list only: between its left edge and 100 before its right edge,
// at the height it was shown at.
void TXQObjArranger::DraggerMoved()
{
    TXQObjBase* dragger = Dragger();
    if (!dragger) return;
    float x = dragger->XPos();
    if (x < Fx) x = Fx;
    if (x > Fx + FWidth - 100) x = Fx + FWidth - 100;
    // Skipped when nothing changed; should SetXPos report a move itself, the second pass finds x
    // in range and ends there.
    if (x != dragger->XPos()) dragger->SetXPos(x);
    // Resolved again because code run by SetXPos may have removed the dragger.
    if (!(dragger = Dragger())) return;
    dragger->Fy = float(dragger->Tag());
    dragger->UpdateLocalRect();
}

// ---- property text and script properties ----

QString TXQObjArranger::GetPropText()
{
    QString out = TXQObjListBox::GetPropText();
    // The list box has already written a Text line, so its value is swapped where it stands
    // instead of adding a second line.
    ReplaceLastPropLine(out, QStringLiteral("Text"), ExerTextToProp(DataText()));
    AddPropLine(out, "AutoShuffle", PropBoolToText(AutoShuffle()));
    AddPropLine(out, "StartNum", QString::number(StartNumber()));
    return out;
}

void TXQObjArranger::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"AutoShuffle")
        SetAutoShuffle(PropTextToBool(Value));
    else if (Key == u"StartNum")
        SetStartNumber(PropTextToInt(Value, 0));
    else
        TXQObjListBox::SetPropText(Key, Value);
}

void TXQObjArranger::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    switch (pn) {
    case pnAutoNumber: ArrangerModel()->SetAutoNumbering(true); break;
    case pnDataText: SetDataText(SValue); break;
    case pnAutoShuffle: SetAutoShuffle(IValue != 0); break;
    case pnStartNumber: SetStartNumber(RoundInt(IValue)); break;
    default: TXQObjListBox::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjArranger::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    switch (pn) {
    case pnAutoShuffle: Value = AutoShuffle() ? 1 : 0; break;
    case pnStartNumber: Value = StartNumber(); break;
    default: return TXQObjListBox::GetValue(pn, Value, SValue, retObj);
    }
    SValue.clear();
    return vkNumber;
}

void TXQObjArranger::GetPropsToList(TPropertyList& List)
{
    TXQObjListBox::GetPropsToList(List);
    AddPropertyToList(List, pnAutoShuffle);
    AddPropertyToList(List, pnStartNumber);
}

void RegisterArrangerObject()
{
    RegisterSceneObjectKind(TXQObjArranger::ArrangerStyle, SceneObjectKindOf<TXQObjArranger>("TXQObjArranger", false));
}

} // namespace pimoli
