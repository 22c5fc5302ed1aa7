// The tracker scene object.
#include "exercises/objects/TrackerObj.h"

#include "exercises/models/ExerQAs.h"
#include "exercises/objects/Textfield.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

#include <cmath>

namespace pimoli {

namespace {
// Connects a tracker model to the scene: pointer input, scrolling, script properties and the scene
// record come in here and end as calls on the model, which holds the picture, the items, the
// origin and the selection. The model calls back to create or remove answer boxes, and an origin
// change moves the scrollbar and those boxes. Each answer box keeps a raw pointer to its model
// item, so the boxes are removed before new data is loaded. Pictures that came from the scene
// record can be dropped while the object is hidden and read again when it is shown.
enum : uint16_t {
    pnPosition = 102, pnData = 115, pnColor = 136, pnCount = 169, pnShowHighlight = 175, pnSelData = 202,
    pnEnableTracking = 211, pnFrameRegion = 266, pnSoundPos = 321,
};
constexpr uint8_t EventHottrack = 15;
constexpr int WheelStep = 12;
} // namespace

TXQObjTracker::TXQObjTracker()
{
    // The model must exist before Init and the two setters below, which all write through
    // TrackerModel().
    InitModel();
    FID = -1;
    FDib = nullptr;
    FStyle = TrackerStyle;
    FUseExternalDibFont = false;
    Init();
    TrackerModel()->SetShowHotRegion(true);
    TrackerModel()->SetHotType(TTrackerRegionType::hrBar);
}

TXQObjTracker::~TXQObjTracker()
{
    // The answer boxes belong to the scene, which may already be going.
    FEditFields.clear();
    // The hook captures this, and the model belongs to the base part, which outlives this class's
    // members. Unhooking it keeps a late call from reaching the destroyed box list.
    if (TTrackerModel* m = TrackerModel()) m->OnDestroyEdit = nullptr;
}

void TXQObjTracker::Init()
{
    macroUserName = QStringLiteral("OnHotrack");
    TTrackerModel* m = TrackerModel();
    // SetEditMode only forwards to the model; boxes are created solely through this hook.
    m->OnCreateEdit = [this](TObject*) { CreateEditFields(); };
    m->OnDestroyEdit = [this](TObject*) { RemoveEditFields(); };
}

std::unique_ptr<TExerciseModel> TXQObjTracker::CreateModel()
{
    return std::make_unique<TTrackerModel>(QRectF(0, 0, FWidth, FHeight));
}

// The data is copied by encoding the source's buffer and loading it here, so the copy gets its own
// items. Runtime state such as the current sentence starts afresh, and AutoReleaseImage returns to
// true whatever the source had. A source of another class gets the base copy and the resets only.
void TXQObjTracker::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjExercise::CopyFrom(AObj);
    FStyle = TrackerStyle;
    FID = -1;
    FDib = nullptr;
    FUseExternalDibFont = false;
    FSents.reset();
    FCurrSent = nullptr;
    macroUserName = QStringLiteral("OnHotrack");
    const auto* src = dynamic_cast<const TXQObjTracker*>(AObj);
    if (src && src != this) {
        TrackerModel()->SetShowHotRegion(src->TrackerModel()->ShowHotRegion());
        TrackerModel()->SetHotType(src->TrackerModel()->HotType());
        // The flag is set directly because the matching highlight type was copied just above; the
        // two have to agree.
        FFrameRegion = src->FFrameRegion;
        FStartEditMode = src->FStartEditMode;
        SetDataBuffer(src->GetDataBuffer(nullptr));
    }
    AutoReleaseImage = true;
    SizeChanged();
}

// ---------------------------------------------------------------------------------------------
// Data

QByteArray TXQObjTracker::GetDataBuffer(uint32_t* ADataSize) const
{
    return TrackerModel()->GetDataBuffer(ADataSize, 100);
}

void TXQObjTracker::SetDataBuffer(const uint8_t* Buf, size_t Size)
{
    TTrackerModel* m = TrackerModel();
    // Must come before the model takes the new buffer, since the boxes point at the items about to
    // be replaced.
    RemoveEditFields();
    // A buffer counts as coming from memory unless ReadFromStream sets the flag again after this
    // call.
    FRecordBuffer = false;
    m->SetDataBuffer(Buf, Size);
    PlaceScrollbar();
    FSents = GetSentences();
    FCurrSent = nullptr;
    if (m->HasPicture()) {
        // The picture fixes only the size across the scroll direction. A horizontal tracker takes
        // the picture's height and keeps its own width as the window that scrolls.
        if (m->ScrollOrient() == TTrackerOrientation::dtoHorizontal) SetHeight(m->DataHeight());
        else SetWidth(m->DataWidth());
    }
    SizeChanged();
    RefreshContent();
}

void TXQObjTracker::Clear()
{
    RemoveEditFields();
    TrackerModel()->Clear();
}

bool TXQObjTracker::SaveToFile(const QString& AFile) const { return TrackerModel()->SaveToFile(AFile); }

bool TXQObjTracker::LoadFromFile(const QString& AFile)
{
    RemoveEditFields();
    const bool ok = TrackerModel()->LoadFromFile(AFile);
    // Cleared only on success, so a failed load leaves the rule for releasing pictures as it was.
    // The answer boxes are gone in either case.
    if (ok) FRecordBuffer = false;
    PlaceScrollbar();
    return ok;
}

bool TXQObjTracker::LoadFromODFMemo(TODFObj* odf, const QString& AFieldname, int32_t ARecNo)
{
    RemoveEditFields();
    const bool ok = TrackerModel()->LoadFromODFMemo(odf, AFieldname, ARecNo);
    if (ok) FRecordBuffer = false;
    PlaceScrollbar();
    return ok;
}

void TXQObjTracker::SetImage(const TDibObject* ADib)
{
    TrackerModel()->SetImage(ADib);
    // With a new picture in place, reading the scene record again would bring back the old one, so
    // releasing while hidden is switched off.
    if (ADib) FRecordBuffer = false;
    PlaceScrollbar();
    RefreshContent();
}

void TXQObjTracker::EnableItem(const QString& AName, bool AEnabled) { TrackerModel()->EnableItem(AName, AEnabled); }

TTrackerItem* TXQObjTracker::GetItem(int Index) const { return TrackerModel()->GetItem(Index); }

void TXQObjTracker::ScrollInView(TTrackerItem* pSel, const TTrackerRect& uRt) { TrackerModel()->ScrollInView(pSel, uRt); }

void TXQObjTracker::PlaceScrollbar()
{
    TXQObjScrollbar* bar = Scrollbar();
    // A bar with its own picture keeps its size and place.
    if (!bar || bar->DibObject()) return;
    // Read before the orientation changes, because thickness is the width of a vertical bar and
    // the height of a horizontal one. For a horizontal tracker of 300 by 120 at (10, 20), a
    // vertical bar 16 wide becomes 300 by 16 at (10, 140).
    const int thickness = bar->Orientation() == 1 ? bar->Width() : bar->Height();
    if (TrackerModel()->ScrollOrient() == TTrackerOrientation::dtoHorizontal) {
        bar->SetSize(FWidth, thickness);
        bar->SetPosition(Fx, Fy + FHeight);
        bar->SetOrientation(0);
    } else {
        bar->SetSize(thickness, FHeight);
        bar->SetPosition(Fx + FWidth, Fy);
        bar->SetOrientation(1);
    }
}

// ---------------------------------------------------------------------------------------------
// Scene record and visibility

bool TXQObjTracker::Write(QIODevice& f)
{
    if (!TXQObjExercise::Write(f)) return false;
    uint32_t n = 0;
    const QByteArray buf = GetDataBuffer(&n);
    // The zero count is still written, because ReadFromStream expects four bytes here even without
    // data.
    if (buf.isEmpty()) return WriteLE<uint32_t>(f, 0);
    return WriteLE<uint32_t>(f, uint32_t(buf.size())) && WriteBytes(f, buf.constData(), buf.size());
}

bool TXQObjTracker::ReadFromStream(QIODevice& f, uint32_t Version)
{
    bool ok = TXQObjExercise::ReadFromStream(f, Version);
    FStyle = TrackerStyle;
    if (!ok) return false;
    uint32_t n = 0;
    if (!ReadLE(f, n)) return false;
    FDataSize = n;
    // Points at the first data byte, just past the count. It is relative to the stream being read
    // until BeforePlay shifts it.
    FDataPosition = f.pos();
    if (n > 0) {
        // The record's own count bounds the read: a record cut short loads nothing.
        const qint64 left = f.isSequential() ? f.bytesAvailable() : f.size() - f.pos();
        if (qint64(n) > left) {
            // Takes what remains and fails. With a count of 500 and 200 bytes left, 200 are
            // consumed, and the zero size keeps SetVisible from trying a reload.
            f.read(left);
            FDataSize = 0;
            return false;
        }
        const QByteArray block = f.read(qint64(n));
        if (block.size() != qint64(n)) return false;
        SetDataBuffer(block);
        // Has to follow SetDataBuffer, which clears the flag.
        FRecordBuffer = true;
        AutoReleaseImage = true;
        // An object that starts hidden gives up its pictures at once; SetVisible reads them back
        // when it is first shown.
        if (InPlayedScene() && !Visible()) TrackerModel()->ReleaseImages();
    }
    return true;
}

void TXQObjTracker::BeforePlay()
{
    TXQObjExercise::BeforePlay();
    // Turns the offset within the object's record into one within the scene file: 40 in an object
    // starting at 1000 becomes 1040. Every call adds the start again, so this relies on one call
    // per load. A negative position means no record was read.
    if (FParent && FDataPosition >= 0) FDataPosition += FParent->ObjectPositionInFile();
    // Edit mode waits until now because CreateEditFields makes no boxes without a parent scene.
    if (FStartEditMode) SetEditMode(true);
}

void TXQObjTracker::SetVisible(bool Value)
{
    if (Value == Visible()) return;
    TXQObjExercise::SetVisible(Value);
    TTrackerModel* m = TrackerModel();
    if (!InPlayedScene()) return;
    if (!Value) {
        // Only pictures from the scene record are released, since any others could not be read
        // back.
        if (AutoReleaseImage && FRecordBuffer) m->ReleaseImages();
        return;
    }
    SizeChanged();
    // Reloads only if the pictures were really dropped and the record held data; without a file
    // handle the object stays without a picture.
    if (!m->HasPicture() && FRecordBuffer && FDataSize > 0)
        if (QIODevice* f = FParent->FileHandle()) m->ReloadImagesFrom(*f, FDataPosition);
    m->Refresh();
}

// ---------------------------------------------------------------------------------------------
// Pointer input

TTrackerItem* TXQObjTracker::ItemAtObjectPoint(const QPointF& p) const
{
    const TTrackerModel* m = TrackerModel();
    if (!m->EnableTracking || m->ItemCount() == 0) return nullptr;
    const QPoint o = m->LocalOrigin();
    // Adding the origin turns a point in the object into one in the picture. With the origin at
    // (0, 150), a point at (20, 30) looks up (20, 180).
    return m->FindItemAt(float(p.x() + o.x()), float(p.y() + o.y()));
}

bool TXQObjTracker::MouseDown(float X, float Y)
{
    const bool r = TXQObjExercise::MouseDown(X, Y);
    TTrackerModel* m = TrackerModel();
    const QPointF p = AbsolutePoint(X, Y);
    if (!m->HasPicture() || !InObject(p)) return r;
    TTrackerItem* item = ItemAtObjectPoint(p);
    // May be null when the press lands between items. That clears the selection, and MouseUp then
    // reports no tap, but the press still captures the mouse and counts as handled.
    m->SetMouseDownItem(item);
    m->SetSelItem(item);
    if (FParent) FParent->SetCaptureMouseObj(this);
    return true;
}

bool TXQObjTracker::MouseMove(float X, float Y)
{
    TXQObjExercise::MouseMove(X, Y);
    TTrackerModel* m = TrackerModel();
    // While the button is down or a swipe runs, the selection made by the press stays as it is.
    if (FSwiping || FLeftDown || !m->EnableTracking) return false;
    const QPointF p = AbsolutePoint(X, Y);
    if (!InObject(p)) {
        m->SetSelItem(nullptr);
        return false;
    }
    if (!m->HasPicture() || m->ItemCount() == 0) return false;
    TTrackerItem* item = ItemAtObjectPoint(p);
    m->SetSelItem(item);
    return item != nullptr;
}

bool TXQObjTracker::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    TTrackerModel* m = TrackerModel();
    if (!m->HasPicture()) return false;
    const QPointF p = AbsolutePoint(X, Y);
    if (!InObject(p)) {
        m->SetSelItem(nullptr);
        // This path skips the base MouseUp, so the button state is reset here; otherwise MouseMove
        // would go on ignoring moves.
        FLeftDown = false;
        return false;
    }
    if (m->EnableTracking && m->ItemCount() > 0 && m->MouseDownItem()) {
        bool ran = false;
        // A tap counts only when press and release hit the same item; pressing one and releasing
        // over another reports nothing.
        if (ItemAtObjectPoint(p) == m->MouseDownItem()) ran = ReportTap(m->MouseDownItem());
        TXQObjExercise::MouseUp(X, Y, info);
        return ran;
    }
    m->SetSelItem(nullptr);
    TXQObjExercise::MouseUp(X, Y, info);
    return false;
}

bool TXQObjTracker::ReportTap(TTrackerItem* AItem)
{
    bool ran = false;
    // Text and region are copied first, because the macro may change or replace the items before
    // OnHottrack gets them.
    const QString text = AItem->Text();
    const TTrackerRect region = AItem->Region;
    if (macroOnUser && FParent) {
        int v = 0;
        FParent->SetEventString(text);
        // A label that reads as a whole number is passed as that number: "12" gives 12, while
        // "cat" gives 0.
        FParent->SetEventValue1(ReadWholeInt(text, v) ? v : 0);
        FParent->SetEventValue2(0);
        RunEventMacro(macroOnUser.get(), EventHottrack);
        ran = true;
    }
    // The callback does not affect the result, which says only whether a macro ran.
    if (OnHottrack) OnHottrack(this, region, text);
    return ran;
}

bool TXQObjTracker::MouseWheel(int Delta, float X, float Y)
{
    if (!InObject(AbsolutePoint(X, Y))) return false;
    // Each event moves one fixed step whatever the size of Delta: 120 moves the origin by -12, and
    // zero or less by 12.
    TrackerModel()->ChangeOrigin(Delta <= 0 ? WheelStep : -WheelStep);
    return true;
}

void TXQObjTracker::VScroll(int Dy) { TrackerModel()->ChangeOrigin(Dy); }

void TXQObjTracker::HScroll(int Dx) { TrackerModel()->ChangeOrigin(Dx); }

// Brings the scrollbar and the answer boxes into line with the model's origin, using only the
// coordinate along the scroll direction for the bar.
void TXQObjTracker::ModelOriginChanged()
{
    const TTrackerModel* m = TrackerModel();
    if (TXQObjScrollbar* bar = Scrollbar()) {
        const QPoint o = m->LocalOrigin();
        bar->SetPosition(float(m->ScrollOrient() == TTrackerOrientation::dtoHorizontal ? o.x() : o.y()));
    }
    PlaceEditFields();
}

// ---------------------------------------------------------------------------------------------
// Narration

void TXQObjTracker::SetSoundPos(double t)
{
    const int64_t pos = RoundBounded<int64_t>(t);
    if (pos < 0) {
        FCurrSent = nullptr;
        TrackerModel()->SetSelText(QString());
        return;
    }
    // ItemInTime takes 32 bits, so a larger position would wrap round to an early sentence.
    if (!FSents || pos > int64_t(UINT32_MAX)) return;
    TWaveSentence* s = FSents->ItemInTime(uint32_t(pos));
    // In a gap between sentences the last highlight stays. Further positions within the same
    // sentence do nothing, so the selection is not set again on each update.
    if (!s || s == FCurrSent) return;
    FCurrSent = s;
    TrackerModel()->SetSelText(s->Content);
}

void TXQObjTracker::SetUseFrameRegion(bool Value)
{
    if (Value == FFrameRegion) return;
    FFrameRegion = Value;
    TrackerModel()->SetHotType(Value ? TTrackerRegionType::hrFrame : TTrackerRegionType::hrBar);
}

// ---------------------------------------------------------------------------------------------
// Answer boxes of fill-in labels

void TXQObjTracker::SetEditMode(bool Value) { TrackerModel()->SetEditMode(Value); }

TXQObjTextfield* TXQObjTracker::EditField(int Index) const
{
    // Null for an index out of range and also for a box that no longer exists.
    return Index >= 0 && Index < EditFieldCount() ? Resolve(FEditFields[size_t(Index)].Field) : nullptr;
}

void TXQObjTracker::CreateEditFields()
{
    // Starting from an empty list means a repeated call cannot leave two boxes on one label.
    RemoveEditFields();
    TTrackerModel* m = TrackerModel();
    if (!FParent || !m->DibCanvas()) return;
    for (const auto& it : m->ItemList()) {
        // A label that already shows its text needs no box.
        if (!it->Editable() || it->ShowText()) continue;
        auto field = std::make_unique<TXQObjTextfield>();
        // Numbered by boxes made, not by items, so skipped labels leave no gaps: an object named
        // "Map" gets "Map_1", "Map_2" and so on.
        field->SetObjName(ObjName() + QStringLiteral("_") + QString::number(FEditFields.size() + 1));
        field->SetFontName(FFontname);
        field->SetFontSize(FFontSize);
        field->SetFontBold(FFontBold);
        field->SetFontItalic(FFontItalic);
        field->SetFontColor(FTextColor);
        field->SetBorderSize(0);
        field->SetFill(false);
        field->SetUseExternalDibFonts(true);
        // Ownership passes to the scene on insertion; the list keeps only a reference that Resolve
        // checks before each use.
        TXQObjTextfield* f = field.release();
        FParent->InsertObjectAbove(this, f);
        FEditFields.push_back({it.get(), f, QString()});
    }
    PlaceEditFields();
}

void TXQObjTracker::PlaceEditFields()
{
    TTrackerModel* m = TrackerModel();
    if (FEditFields.empty() || !m->DibCanvas()) return;
    const QPoint o = m->LocalOrigin();
    for (const TEditField& e : FEditFields) {
        TXQObjTextfield* field = Resolve(e.Field);
        if (!field) continue;
        const QRectF b = e.Item->GetEditingBounds(*m->DibCanvas(), o.x(), o.y());
        // Rounded up so that the box is never smaller than the label's bounds: 40.2 becomes 41.
        field->SetSize(int(std::ceil(b.width())), int(std::ceil(b.height())));
        field->SetPosition(float(Fx + b.left()), float(Fy + b.top()));
    }
}

void TXQObjTracker::RemoveEditFields()
{
    // Boxes that are already gone are skipped. FParent needs no test, because boxes are made only
    // when there is a parent.
    for (const TEditField& e : FEditFields)
        if (TXQObjTextfield* field = Resolve(e.Field)) FParent->DeleteThis(field);
    FEditFields.clear();
}

// A box answered right goes, and the label shows its text in its place.
void TXQObjTracker::CheckEditFields()
{
    if (!FParent) return;
    bool answered = false;
    for (auto it = FEditFields.begin(); it != FEditFields.end();) {
        TXQObjTextfield* field = Resolve(it->Field);
        if (!field) {
            it = FEditFields.erase(it);
            continue;
        }
        const QString& text = field->Text();
        // Each new text is checked once, not on every Action. Checked starts empty, so an
        // untouched box is never marked.
        if (text != it->Checked) {
            it->Checked = text;
            if (it->Item->Check(text)) {
                // The variable text refers into the field, so it must not be used after this line.
                FParent->DeleteThis(field);
                // Erasing yields the next entry, and the continue skips the increment that would
                // otherwise pass over it.
                it = FEditFields.erase(it);
                answered = true;
                continue;
            }
        }
        ++it;
    }
    // One refresh after the loop covers all the boxes answered in this pass.
    if (answered) RefreshContent();
}

void TXQObjTracker::Action(TXQDibContext* ADib)
{
    TXQObjExercise::Action(ADib);
    // Answers are found by polling here, after the base has acted, not through a change event from
    // the text field.
    if (!FEditFields.empty()) CheckEditFields();
}

void TXQObjTracker::BeforeFree()
{
    // Done before the base cleanup, while the parent can still delete the boxes; the destructor
    // merely forgets them.
    RemoveEditFields();
    TXQObjExercise::BeforeFree();
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjTracker::GetPropText()
{
    QString out = TXQObjExercise::GetPropText();
    AddPropLine(out, "Color", ColorToPropText(TrackerModel()->HotColor()));
    AddPropLine(out, "FrameRegion", PropBoolToText(FFrameRegion));
    // Writes the starting mode, not the current one, so turning edit mode on by script does not
    // alter the property text.
    if (FStartEditMode) AddPropLine(out, "EditMode", PropBoolToText(true));
    return out;
}

// EditMode is only stored here and takes effect in BeforePlay, while colour and frame highlight
// reach the model at once. Unknown keys go to the base class.
void TXQObjTracker::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Color")
        TrackerModel()->SetHotColor(PropTextToColor(Value));
    else if (Key == u"FrameRegion")
        SetUseFrameRegion(PropTextToBool(Value));
    else if (Key == u"EditMode")
        FStartEditMode = PropTextToBool(Value);
    else
        TXQObjExercise::SetPropText(Key, Value);
}

void TXQObjTracker::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TTrackerModel* m = TrackerModel();
    switch (pn) {
    case pnPosition:
        // Only the coordinate along the scroll direction is taken; the other becomes 0.
        m->SetOrigin(m->ScrollOrient() == TTrackerOrientation::dtoHorizontal ? QPointF(IValue, 0) : QPointF(0, IValue));
        break;
    case pnData:
        if (FParent)
            if (const TXQData* d = FParent->ObjectManager()->GetData(RoundBounded<int>(std::trunc(IValue)));
                d && d->Buffer())
                SetDataBuffer(d->Bytes());
        break;
    case pnColor: m->SetHotColor(TColor(RoundInt(IValue))); break;
    // The count follows from the items, so an assignment is accepted and ignored without reaching
    // the base class.
    case pnCount: break;
    case pnShowHighlight: m->SetShowHotRegion(IValue != 0); break;
    case pnSelData:
        m->SetSelText(SValue);
        if (FParent) FParent->NeedDrawNow = true;
        break;
    case pnEnableTracking: m->EnableTracking = IValue != 0; break;
    case pnFrameRegion: SetUseFrameRegion(IValue != 0); break;
    case pnSoundPos: SetSoundPos(IValue); break;
    default: TXQObjExercise::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

uint8_t TXQObjTracker::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TTrackerModel* m = TrackerModel();
    double v = 0;
    switch (pn) {
    case pnPosition: {
        const QPoint o = m->LocalOrigin();
        v = m->ScrollOrient() == TTrackerOrientation::dtoHorizontal ? o.x() : o.y();
        break;
    }
    case pnData:
        if (!FParent) return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
        // Each read encodes the buffer afresh and adds another data object to the manager, so
        // scripts should not read this in a loop.
        v = FParent->ObjectManager()->Add(std::make_unique<TXQData>(GetDataBuffer(nullptr)));
        break;
    case pnColor: v = m->HotColor(); break;
    case pnCount: v = m->ItemCount(); break;
    case pnShowHighlight: v = m->ShowHotRegion() ? 1 : 0; break;
    case pnSelData:
        // The only string result handled here: it leaves early with the number zeroed, whereas the
        // numeric cases end below with the string cleared.
        Value = 0;
        SValue = m->SelText();
        return vkString;
    case pnEnableTracking: v = m->EnableTracking ? 1 : 0; break;
    case pnFrameRegion: v = FFrameRegion ? 1 : 0; break;
    default: return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjTracker::GetPropsToList(TPropertyList& List)
{
    TXQObjExercise::GetPropsToList(List);
    for (uint16_t id : {pnPosition, pnShowHighlight, pnColor, pnData, pnSelData, pnSoundPos, pnEnableTracking,
                        pnFrameRegion, pnCount})
        AddPropertyToList(List, id);
}

void RegisterTrackerObject()
{
    // Ties the type byte to this class, so the byte must stay the same for existing scene records
    // to be read as trackers.
    RegisterSceneObjectKind(TXQObjTracker::TrackerStyle, SceneObjectKindOf<TXQObjTracker>("TXQObjTracker", false));
}

} // namespace pimoli
