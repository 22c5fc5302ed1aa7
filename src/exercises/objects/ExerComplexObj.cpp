// The complex-family scene object base and the complex page object.
#include "exercises/objects/ExerComplexObj.h"

#include "core/XQDibObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/DrawObj.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

#include <cmath>

namespace pimoli {

namespace {
// Links a page model to the scene in both directions. Pointer, wheel, property and script calls
// are passed down to the model, and the model's callbacks come back as live text fields, a
// draggable picture and a tracking macro. BindModel installs those callbacks, so it runs after
// construction and again after a copy. MouseDown records in FModelPress whether the model took the
// press; until MouseUp clears it, moves feed the model and skip the base class. The page object at
// the end extends the same chain of property methods with check mode, highlight, connection and
// page data, handing what it does not know to the family base.
enum : uint16_t {
    pnPosition = 102, pnData = 115, pnCount = 169, pnSelData = 202, pnEnableTracking = 211, pnHighlightColor = 242,
    pnNormalColor = 280, pnAnswerColor = 281, pnWrongColor = 282, pnConnectColor = 283, pnDrawDots = 284,
    pnDotColor = 285, pnCheckMode = 286, pnAutoShuffle = 287,
};
constexpr uint8_t EventHottrack = 15;
constexpr char16_t KeyEnter = 13;

// Script numbers arrive as doubles, so a colour is rounded to an integer before the conversion
// rather than cut off.
TColor ColorValue(double V) { return TColor(RoundInt(V)); }
} // namespace

// ---------------------------------------------------------------------------------------------
// The family base

TXQObjCustomComplex::TXQObjCustomComplex()
{
    // The model has to exist before BindModel, which installs no callbacks without one. A
    // CreateModel call made during this constructor resolves to the version of this class, even
    // when a derived object is being built.
    InitModel();
    BindModel();
}

// FModel belongs to a base class and so outlives this class's own members. Without the reset, a
// cell dropped during its destruction would call DeleteControl on an object that is already partly
// gone.
TXQObjCustomComplex::~TXQObjCustomComplex()
{
    // The model's cells drop their controls while it goes; the scene may be gone by then.
    if (FModel) FModel->Children().OnDeleteControl = nullptr;
}

std::unique_ptr<TExerciseModel> TXQObjCustomComplex::CreateModel()
{
    return std::make_unique<TExerComplexModel>(QRectF(0, 0, FWidth, FHeight));
}

// Installs the model callbacks and resets the style, ID and picture. The lambdas capture this, so
// each object needs its own set: callbacks carried over from another object would create fields
// for that one. The resets come before the model test and therefore happen without a model too.
void TXQObjCustomComplex::BindModel()
{
    FStyle = ComplexStyle;
    FID = -1;
    FDib = nullptr;
    macroUserName = QStringLiteral("OnHotrack");
    TExerComplexModel* m = ComplexModel();
    if (!m) return;
    m->OnHottrack = [this](TObject*, const TComplexRect& R, const QString& ID) { ModelHottrack(R, ID); };
    m->OnCreateDragger = [this](TObject*, float DX, float DY, std::unique_ptr<QImage> Bm) {
        // A request without a picture is ignored and leaves a dragger that is already shown as it
        // was.
        if (Bm) CreateDragger(DX, DY, *Bm);
    };
    m->OnHideDragger = [this](TObject*) { HideDragger(); };
    m->Children().OnCreateControl = [this](TObject*, TExerciseCommonEdit* Cell) { CreateControl(Cell); };
    m->Children().OnDeleteControl = [this](TObject*, TExerciseCommonEdit* Cell) { DeleteControl(Cell); };
}

// The base copy comes first because BindModel must have the last word on the style, ID and
// callbacks. The pictures are then taken from this object's own scene; if it has none yet,
// BeforePlay takes them later.
void TXQObjCustomComplex::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjExercise::CopyFrom(AObj);
    BindModel();
    TakeSceneImages();
}

void TXQObjCustomComplex::TakeSceneImages()
{
    if (!FParent || !ComplexModel()) return;
    ComplexModel()->BitmapCheck = FParent->BitmapCheck;
    ComplexModel()->BitmapQA = FParent->BitmapQA;
    ComplexModel()->BitmapConnect = FParent->BitmapConnect;
}

void TXQObjCustomComplex::BeforePlay()
{
    TXQObjExercise::BeforePlay();
    TakeSceneImages();
}

// Takes down what the object placed in the scene, before the base class does its own cleanup. The
// current editor is closed first, while the callbacks are still installed and DeleteControl can
// work.
void TXQObjCustomComplex::BeforeFree()
{
    if (FModel) FModel->Children().SetCurrent(nullptr);
    if (TXQObjBase* dragger = Dragger()) {
        // The move handler captures this object, so it is removed before the dragger is handed
        // over for deletion.
        dragger->SetOnMoved(nullptr);
        FParent->DeleteThis(dragger);
    }
    FDragger.Reset();
    TXQObjExercise::BeforeFree();
}

// ---- the page ----

TExerComplexItem* TXQObjCustomComplex::AddItem(const TComplexRect& ARegion, const QString& AText,
                                               TExerComplexItemType AStyle, int AData)
{
    return ComplexModel() ? ComplexModel()->AddItem(ARegion, AText, AStyle, AData) : nullptr;
}

// Takes ownership of the item. Without a model the item is destroyed on return and the result is
// null, so a raw pointer the caller kept is then no longer valid.
TExerComplexItem* TXQObjCustomComplex::AddItem(std::unique_ptr<TExerComplexItem> Item)
{
    return ComplexModel() ? ComplexModel()->AddItem(std::move(Item)) : nullptr;
}

TExerComplexItem* TXQObjCustomComplex::GetItem(int Index) const
{
    return ComplexModel() ? ComplexModel()->GetItem(Index) : nullptr;
}

void TXQObjCustomComplex::SetTextColors(TColor Normal, TColor Answer, TColor Wrong)
{
    if (ComplexModel()) ComplexModel()->SetTextColors(Normal, Answer, Wrong);
}

int TXQObjCustomComplex::ItemCount() const { return ComplexModel() ? ComplexModel()->ItemCount() : 0; }
QString TXQObjCustomComplex::SelText() const { return ComplexModel() ? ComplexModel()->SelText() : QString(); }

void TXQObjCustomComplex::SetSelText(const QString& Value)
{
    if (ComplexModel()) ComplexModel()->SetSelText(Value);
}

// Stores the mode and translates it into model options: 1 gives option check, 2 gives three
// states, and other values give the normal check. The value is stored as passed, so 7 behaves like
// 0 but is still saved as 7. Passing the current mode returns early and leaves Options alone.
void TXQObjCustomComplex::SetCheckMode(uint8_t Value)
{
    if (Value == FCheckMode) return;
    FCheckMode = Value;
    if (!ComplexModel()) return;
    ComplexModel()->Options = Value == 1   ? TExerComplexOptions(dmOptionCheck | dmHighlight)
                              : Value == 2 ? TExerComplexOptions(dmThreeState | dmHighlight)
                                           : TExerComplexOptions(dmNormalCheck | dmHighlight);
}

void TXQObjCustomComplex::SetConnectBitmap(TDEXImage* Value)
{
    if (ComplexModel()) ComplexModel()->BitmapConnect = Value;
}

// Only sets FModelPress and never clears it; MouseDown does that before each press and MouseUp
// after it.
bool TXQObjCustomComplex::ModelMouseDown(float X, float Y)
{
    if (!ComplexModel()) return false;
    const bool taken = ComplexModel()->MouseDown({}, X, Y);
    if (taken) FModelPress = true;
    return taken;
}

bool TXQObjCustomComplex::ModelMouseMove(float X, float Y)
{
    if (!ComplexModel()) return false;
    const uint8_t kind = ComplexModel()->MouseMove({}, X, Y);
    // Only results 1 to 3 count as handled; 0 or anything above 3 is reported as false.
    return kind >= 1 && kind <= 3;
}

void TXQObjCustomComplex::ModelMouseUp(float X, float Y)
{
    if (ComplexModel()) ComplexModel()->MouseUp({}, X, Y);
}

void TXQObjCustomComplex::SaveToFile(const QString& FileName)
{
    if (ComplexModel()) ComplexModel()->SaveToFile(FileName);
}

void TXQObjCustomComplex::LoadFromFile(const QString& FileName)
{
    if (ComplexModel()) ComplexModel()->LoadFromFile(FileName);
}

void TXQObjCustomComplex::ClearAll()
{
    if (ComplexModel()) ComplexModel()->ClearAll();
}

QByteArray TXQObjCustomComplex::GetDataBuffer(uint32_t& DataSize)
{
    // Set first so that the caller reads a size of 0 when there is no model to fill it.
    DataSize = 0;
    return ComplexModel() ? ComplexModel()->GetDataBuffer(100, &DataSize) : QByteArray();
}

bool TXQObjCustomComplex::SetDataBuffer(const uint8_t* Buf, size_t Size)
{
    return ComplexModel() && ComplexModel()->SetDataBuffer(Buf, Size);
}

// ---- pointer input ----

bool TXQObjCustomComplex::MouseDown(float X, float Y)
{
    // Cleared before the base class can refuse the press, so a flag left from an earlier press
    // cannot block panning.
    FModelPress = false;
    if (!TXQObjExercise::MouseDown(X, Y)) return false;
    const QPointF p = AbsolutePoint(X, Y);
    // The model's answer only affects FModelPress. The press counts as handled once the base class
    // accepted it, even where the model has nothing under the pointer.
    ModelMouseDown(float(p.x()), float(p.y()));
    return true;
}

bool TXQObjCustomComplex::MouseMove(float X, float Y)
{
    // While the model holds the press the base class does not see the move, so dragging a
    // connection does not also pan the page.
    const bool result = FModelPress ? false : TXQObjExercise::MouseMove(X, Y);
    const QPointF p = AbsolutePoint(X, Y);
    // Inside the bounds the model's answer replaces that of the base class, although the base may
    // have handled the move as well.
    if (FActive && BoundsRect().contains(p)) return ModelMouseMove(float(p.x()), float(p.y()));
    // A connection line follows the pointer out of the object too.
    if (FActive && FModelPress) ModelMouseMove(float(p.x()), float(p.y()));
    return result;
}

bool TXQObjCustomComplex::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    const bool result = TXQObjExercise::MouseUp(X, Y, info);
    const QPointF p = AbsolutePoint(X, Y);
    // The model gets the release whether or not it took the press, and before the flag is cleared.
    ModelMouseUp(float(p.x()), float(p.y()));
    FModelPress = false;
    return result;
}

// The point goes to the model as it comes, without the AbsolutePoint step of the mouse methods.
void TXQObjCustomComplex::TapAt(float X, float Y)
{
    if (ComplexModel()) ComplexModel()->DoTapped({}, X, Y);
}

bool TXQObjCustomComplex::MouseWheel(int Delta, float X, float Y)
{
    if (!PtInObject(X, Y) || !ComplexModel()) return false;
    // Only the sign of Delta matters: 120 and 240 both move the origin by -12, while 0 and
    // negative values move it by 12.
    ComplexModel()->ChangeOrigin(Delta < 1 ? 12 : -12);
    return true;
}

void TXQObjCustomComplex::VScroll(int Dy)
{
    if (ComplexModel()) ComplexModel()->ChangeOrigin(Dy);
}

// Keeps the scroll bar in step when the model scrolls by itself, for example through ScrollInView.
// An object without a scroll bar is fine, as the helper tests for null.
void TXQObjCustomComplex::ModelOriginChanged() { SyncScrollbarPosition(Scrollbar(), FModel.get()); }

// Reports a tracked area to the macro first and then to the OnHottrack handler, which runs even
// without a macro or scene. Only the handler receives the rectangle.
void TXQObjCustomComplex::ModelHottrack(const TComplexRect& ARect, const QString& ID)
{
    if (macroOnUser && FParent) {
        bool ok = false;
        // The macro gets the ID as text and, if it is a decimal number, as a value: "12" gives 12,
        // while "a12" gives 0. These are stored in the scene before the macro starts, so that it
        // can read them.
        const int v = ID.toInt(&ok, 10);
        FParent->SetEventString(ID);
        FParent->SetEventValue1(ok ? v : 0);
        FParent->SetEventValue2(0);
        RunEventMacro(macroOnUser.get(), EventHottrack);
    }
    if (OnHottrack) OnHottrack(this, ARect, ID);
}

// ---- live text fields ----

void TXQObjCustomComplex::CreateControl(TExerciseCommonEdit* Cell)
{
    // Cells of other styles get no field, and neither does a cell whose object is not in a scene
    // yet.
    if (!Cell || !FParent || (Cell->Style() != 1 && Cell->Style() != 2)) return;
    TExerComplexModel* m = ComplexModel();
    auto* tf = new TXQObjTextfield;
    tf->SetParent(FParent);
    tf->SetUseDibFont(FUseDibFont);
    tf->SetUseExternalDibFonts(true);
    const QFont& f = m->Font();
    tf->SetFontName(f.family());
    tf->SetFontSize(RoundInt(f.pointSizeF()));
    tf->SetFontBold(f.bold());
    tf->SetFontItalic(f.italic());
    // Alignments other than centre and trailing fall back to 0.
    tf->SetAlignment(Cell->Alignment() == TTextAlign::Center     ? 1
                     : Cell->Alignment() == TTextAlign::Trailing ? 2
                                                                 : 0);
    const QRectF r = Cell->Region();
    const int w = RoundInt(r.width()), h = RoundInt(r.height());
    // The cell centre in view coordinates, one pixel lower, placed as the object's rotation and
    // skew show it.
    const QPointF c(r.center().x() - m->Origin().x(), r.center().y() - m->Origin().y() - m->RaiseEdit() + 1);
    const QPointF at = LocalPoint(float(Fx + c.x()), float(Fy + c.y()));
    tf->SetSize(w, h);
    // SetPosition takes the top left corner, so half the size comes off the centre. A region from
    // (100, 50) to (200, 70) with the origin at (0, 20) and no raise has its view centre at (150,
    // 41). If LocalPoint leaves that unchanged, the field goes to Fx + 100, Fy + 31.
    tf->SetPosition(float(Fx + at.x() - w / 2.0), float(Fy + at.y() - h / 2.0));
    tf->SetAngle(FAngle);
    tf->SetSkew(FSkew);
    tf->SetSkewOrientation(FSkewOrient);
    tf->SetSkewDistance(FSkewDistance);
    tf->SetFill(false);
    tf->SetBorderSize(0);
    // Clears the top byte and keeps the 24 colour bits, so 0xFF112233 becomes 0x112233.
    tf->SetFontColor(Cell->Color() & 0x00FFFFFF);
    tf->SetDrawDots(m->DrawDots);
    tf->SetDotsColor(m->DotColor);
    // ControlKeyPressed reads this tag back as the item index from which to look for the next
    // editor.
    tf->SetTag(Cell->Tag());
    if (auto* e = dynamic_cast<TExerciseEdit*>(Cell)) tf->SetOneChar(e->OneChar());
    if (auto* e = dynamic_cast<TExerciseMultilineEdit*>(Cell)) {
        tf->SetEnableEnterKey(false);
        tf->SetLineHeightPts(e->LineHeightPts());
    }
    tf->SetOnKeyPressed([this](TObject* Sender, QChar& Ch) { ControlKeyPressed(Sender, Ch); });
    tf->BeforePlay();
    // The scene receives the field before the cell does. Once SetControl has linked them,
    // DeleteControl can find the field through the cell and have the scene delete it.
    FParent->InsertObjectAbove(this, tf);
    FParent->SetFocus(tf);
    Cell->SetControl(tf);
    RefreshContent();
}

// Undoes CreateControl: the scene deletes the field, then the cell's link is cleared so that no
// dangling pointer stays behind. A second call for the same cell stops at the first test.
void TXQObjCustomComplex::DeleteControl(TExerciseCommonEdit* Cell)
{
    if (!Cell || !Cell->Control()) return;
    if (auto* obj = dynamic_cast<TXQObjBase*>(Cell->Control())) {
        if (FParent) FParent->DeleteThis(obj);
    }
    Cell->SetControl(nullptr);
    RefreshContent();
}

// Makes Enter move to the next item that has an editor, wrapping at the end of the page. With 5
// items and tag 3 the order is 4, 0, 1, 2, 3, so a lone editor finds itself again on the last
// step. If no item has an editor, the key is passed on unchanged.
void TXQObjCustomComplex::ControlKeyPressed(TObject* Sender, QChar& Ch)
{
    TExerComplexModel* m = ComplexModel();
    auto* tf = dynamic_cast<TXQObjBase*>(Sender);
    if (Ch.unicode() != KeyEnter || !m || !tf || m->ItemCount() == 0) return;
    const int n = m->ItemCount();
    const int from = tf->Tag();
    for (int step = 1; step <= n; ++step) {
        // The second remainder keeps the index in range for negative tags: with 5 items and tag -3
        // the first step gives -2, which becomes 3.
        TExerComplexItem* item = m->GetItem(((from + step) % n + n) % n);
        if (!item || !item->frEditor) continue;
        // Ch is a reference, so the caller sees a null character in place of Enter.
        Ch = QChar();
        // Scrolling comes before the change of editor because CreateControl places a field by the
        // model's current origin; the other order would put it where the cell used to be.
        m->ScrollInView(item->frRegion);
        m->Children().SetCurrent(item->frEditor);
        return;
    }
}

// ---- the dragger ----

void TXQObjCustomComplex::CreateDragger(float DX, float DY, const QImage& Bitmap)
{
    if (!FParent) return;
    TXQObjBase* shown = Dragger();
    if (!shown) {
        auto* d = new TXQObjDraw;
        d->SetParent(FParent);
        d->SetPosition(Fx + DX, Fy + DY);
        // The tag keeps the rounded vertical position, to which DraggerMoved returns the object
        // after each move.
        d->SetTag(RoundInt(Fy + DY));
        d->SetFloatWhenClick(true);
        d->SetOnMoved([this](TObject*) { DraggerMoved(); });
        FParent->InsertObjectAbove(this, d);
        FDragger = shown = d;
    }
    // The shown object still points at the old picture, which is destroyed when FDragBm is
    // replaced below, so it has to let go of it first.
    shown->SetExternalDib(nullptr);
    const double scale = Bitmap.devicePixelRatio() > 0 ? Bitmap.devicePixelRatio() : 1;
    // Converts device pixels to logical size: a 200 by 80 bitmap with ratio 2 becomes 100 by 40. A
    // ratio of 0 or less is taken as 1.
    const int w = RoundInt(Bitmap.width() / scale), h = RoundInt(Bitmap.height() / scale);
    auto dib = std::make_unique<TDibObject>(true);
    if (w > 0 && h > 0) {
        QImage img = Bitmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // After scaling, one image pixel equals one scene unit, so the ratio must not shrink the
        // picture a second time.
        img.setDevicePixelRatio(1);
        dib->AssignBitmap(new QImage(img), true);
    }
    FDragBm = std::move(dib);
    shown->SetExternalDib(FDragBm.get());
    shown->SetVisible(true);
}

TXQObjBase* TXQObjCustomComplex::Dragger() const { return Resolve(FDragger); }

// Only hides the object. It stays in the scene for the next CreateDragger call and is deleted in
// BeforeFree.
void TXQObjCustomComplex::HideDragger()
{
    if (TXQObjBase* dragger = Dragger()) dragger->SetVisible(false);
}

// Limits dragging to a horizontal track. With Fx 50 and a width of 400, x stays between 50 and
// 350, and y returns to the stored tag.
void TXQObjCustomComplex::DraggerMoved()
{
    TXQObjBase* dragger = Dragger();
    if (!dragger) return;
    // The inner maximum keeps the upper limit from dropping below the lower one, which std::clamp
    // does not allow. With a width of 60 both limits are Fx and the dragger cannot move sideways.
    const float x = std::clamp(dragger->XPos(), Fx, std::max(Fx, Fx + FWidth - 100));
    dragger->SetPosition(x, float(dragger->Tag()));
}

// ---- property text and script properties ----

QString TXQObjCustomComplex::GetPropText()
{
    QString out = TXQObjExercise::GetPropText();
    const TExerComplexModel* m = ComplexModel();
    AddPropLine(out, "NormalColor", ColorToPropText(m->NormalColor));
    AddPropLine(out, "AnswerColor", ColorToPropText(m->AnswerColor));
    AddPropLine(out, "WrongColor", ColorToPropText(m->WrongColor));
    AddPropLine(out, "DrawDots", PropBoolToText(m->DrawDots));
    AddPropLine(out, "DotColor", ColorToPropText(m->DotColor));
    return out;
}

void TXQObjCustomComplex::SetPropText(const QString& Key, const QString& Value)
{
    TExerComplexModel* m = ComplexModel();
    if (Key == u"NormalColor")
        m->NormalColor = PropTextToColor(Value);
    else if (Key == u"AnswerColor")
        m->AnswerColor = PropTextToColor(Value);
    else if (Key == u"WrongColor")
        m->WrongColor = PropTextToColor(Value);
    else if (Key == u"DrawDots")
        m->DrawDots = PropTextToBool(Value);
    else if (Key == u"DotColor")
        m->DotColor = PropTextToColor(Value);
    else
        TXQObjExercise::SetPropText(Key, Value);
}

void TXQObjCustomComplex::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TExerComplexModel* m = ComplexModel();
    switch (pn) {
    // Scripts scroll vertically only; the horizontal origin is set to 0.
    case pnPosition: SetOrigin(QPointF(0, IValue)); break;
    case pnNormalColor: m->NormalColor = ColorValue(IValue); break;
    case pnAnswerColor: m->AnswerColor = ColorValue(IValue); break;
    case pnWrongColor: m->WrongColor = ColorValue(IValue); break;
    case pnDrawDots: m->DrawDots = IValue != 0; break;
    case pnDotColor: m->DotColor = ColorValue(IValue); break;
    // The count follows from the items, so a write is dropped here and does not reach the base
    // class.
    case pnCount: break;
    default: TXQObjExercise::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjCustomComplex::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TExerComplexModel* m = ComplexModel();
    double v = 0;
    switch (pn) {
    case pnPosition: v = m->Origin().y(); break;
    case pnCount: v = m->ItemCount(); break;
    case pnNormalColor: v = m->NormalColor; break;
    case pnAnswerColor: v = m->AnswerColor; break;
    case pnWrongColor: v = m->WrongColor; break;
    case pnDrawDots: v = m->DrawDots ? 1 : 0; break;
    case pnDotColor: v = m->DotColor; break;
    // Properties unknown here leave before the shared ending below, so the base class decides on
    // the value, text and type it returns.
    default: return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

// Position and count are handled by GetValue but are not listed here.
void TXQObjCustomComplex::GetPropsToList(TPropertyList& List)
{
    TXQObjExercise::GetPropsToList(List);
    for (uint16_t id : {pnNormalColor, pnAnswerColor, pnWrongColor, pnDrawDots, pnDotColor}) AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// The complex page object

TXQObjComplex::TXQObjComplex() = default;

// Adds the page object's settings to the family copy. A source of another kind, or the object
// itself, stops after the common part.
void TXQObjComplex::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjCustomComplex::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjComplex*>(AObj);
    TExerComplexModel* m = ComplexModel();
    if (!src || src == this || !m) return;
    const TExerComplexModel* s = src->ComplexModel();
    // Updates are held back while the settings change one by one, and must be switched on again at
    // the end or the model stays frozen.
    m->SetEnableUpdate(false);
    // Goes through the setter so that the model's options follow the mode.
    SetCheckMode(src->FCheckMode);
    m->SetTextColors(s->NormalColor, s->AnswerColor, s->WrongColor);
    m->DrawDots = s->DrawDots;
    m->DotColor = s->DotColor;
    m->HighlightColor = s->HighlightColor;
    m->ConnectLineColor = s->ConnectLineColor;
    m->AutoShuffle = s->AutoShuffle;
    m->SetEnableUpdate(true);
}

void TXQObjComplex::RefreshContent()
{
    TXQObjCustomComplex::RefreshContent();
    // Drawn after the base refresh, so that the placeholder lands on top of the content. It
    // appears in the designer and for an object without a scene.
    if (!FParent || FParent->Designing) DrawDesignPlaceholder(QStringLiteral("Complex Exercise"));
}

QString TXQObjComplex::GetPropText()
{
    QString out = TXQObjCustomComplex::GetPropText();
    const TExerComplexModel* m = ComplexModel();
    AddPropLine(out, "CheckMode", QString::number(FCheckMode));
    AddPropLine(out, "HighColor", ColorToPropText(m->HighlightColor));
    AddPropLine(out, "ConnectColor", ColorToPropText(m->ConnectLineColor));
    AddPropLine(out, "AutoShuffle", PropBoolToText(m->AutoShuffle));
    return out;
}

void TXQObjComplex::SetPropText(const QString& Key, const QString& Value)
{
    TExerComplexModel* m = ComplexModel();
    if (Key == u"CheckMode")
        SetCheckMode(uint8_t(PropTextToInt(Value, 0)));
    else if (Key == u"HighColor")
        m->HighlightColor = PropTextToColor(Value);
    else if (Key == u"ConnectColor")
        m->ConnectLineColor = PropTextToColor(Value);
    else if (Key == u"AutoShuffle")
        m->AutoShuffle = PropTextToBool(Value);
    else
        TXQObjCustomComplex::SetPropText(Key, Value);
}

void TXQObjComplex::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TExerComplexModel* m = ComplexModel();
    switch (pn) {
    case pnData:
        // The number is a handle to data held by the scene's object manager. If the scene, the
        // manager, the data or its buffer is absent, the page stays as it is.
        if (FParent && FParent->ObjectManager())
            if (const TXQData* d = FParent->ObjectManager()->GetData(RoundInt(IValue)); d && d->Buffer())
                SetDataBuffer(d->Buffer(), d->Size());
        break;
    case pnSelData: SetSelText(SValue); break;
    case pnEnableTracking: m->EnableTracking = IValue != 0; break;
    case pnHighlightColor: m->HighlightColor = ColorValue(IValue); break;
    case pnConnectColor: m->ConnectLineColor = ColorValue(IValue); break;
    case pnCheckMode: SetCheckMode(uint8_t(RoundInt(IValue))); break;
    case pnAutoShuffle: m->AutoShuffle = IValue != 0; break;
    default: TXQObjCustomComplex::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjComplex::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TExerComplexModel* m = ComplexModel();
    double v = 0;
    switch (pn) {
    // Text is returned directly, because the shared ending below clears SValue and reports a
    // number.
    case pnSelData:
        Value = 0;
        SValue = m->SelText();
        return vkString;
    // Reading this property has a side effect: the page is written to a buffer and passed to the
    // object manager, whose result becomes the value. Without a manager the value is 0 and the
    // buffer is discarded.
    case pnData: {
        uint32_t size = 0;
        QByteArray buf = GetDataBuffer(size);
        v = FParent && FParent->ObjectManager() ? FParent->ObjectManager()->AddDataFromBuffer(std::move(buf)) : 0;
        break;
    }
    case pnEnableTracking: v = m->EnableTracking ? 1 : 0; break;
    case pnHighlightColor: v = m->HighlightColor; break;
    case pnConnectColor: v = m->ConnectLineColor; break;
    case pnCheckMode: v = FCheckMode; break;
    case pnAutoShuffle: v = m->AutoShuffle ? 1 : 0; break;
    default: return TXQObjCustomComplex::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjComplex::GetPropsToList(TPropertyList& List)
{
    TXQObjCustomComplex::GetPropsToList(List);
    for (uint16_t id : {pnCheckMode, pnHighlightColor, pnConnectColor, pnAutoShuffle, pnData})
        AddPropertyToList(List, id);
}

// Registers the page object under the same style number that BindModel writes to FStyle, so the
// two have to stay equal.
void RegisterComplexObject()
{
    RegisterSceneObjectKind(TXQObjCustomComplex::ComplexStyle,
                            SceneObjectKindOf<TXQObjComplex>("TXQObjComplex", false));
}

} // namespace pimoli
