// The document object: its hidden view, loading from a record, a file, a data buffer or a
// template, rendering and drawing, pointer input, scrolling, property text and script properties.
#include "document/scene/Document.h"

#include "core/PictureLimit.h"
#include "core/XQContext.h"
#include "core/XQDibObj.h"
#include "database/ODFComps.h"
#include "database/ODFFile.h"
#include "document/model/FELinks.h"
#include "document/model/FEObjSound.h"
#include "document/model/FEObjects.h"
#include "objects/widgets/ODFObj.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/GesRecognizer.h"
#include "scene/ObjManager.h"
#include "scene/Scene.h"
#include "scene/SceneKinds.h"
#include "scene/Transforms.h"
#include "scene/Types.h"
#include "scripting/Macros.h"
#include "scripting/PropNames.h"
#include "scripting/ScriptPaths.h"
#include "scripting/Variables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

// Puts a formatted document on the scene by driving a hidden view and painting what it lays out
// into an off-screen picture, which Draw copies to the scene rotated and skewed. BeforePlay links
// the scrollbar and database by name, creates the view, hands it the stored settings, sizes the
// picture and loads the record, in that order. From then on the view calls back: a repaint refills
// the picture, and page, font and link events run macros. Pointer input goes the other way, mapped
// back through rotation and skew before the view sees it.
enum : uint16_t {
    pnUseDibFont = 98, pnData = 115, pnAngle = 125, pnText = 131, pnRecno = 150, pnOrientation = 213,
    pnScrollbar = 240, pnHighlightColor = 242, pnShowLines = 246, pnColWidth = 259, pnColSpacing = 260,
    pnLineColor = 263, pnViewMode = 268, pnUseTemplate = 269, pnTemplateFile = 270, pnSkew = 271,
    pnSkewDistance = 272, pnODF = 273, pnFieldname = 274, pnPageCount = 275, pnPageIndex = 276,
    pnSelectionColor = 277, pnHighlightStart = 278, pnHighlightEnd = 279, pnDocumentHeight = 391,
    pnScaleParagraph = 406,
};

constexpr uint8_t ODFStyle = 38;
constexpr int MinColumnWidth = 200;

// Custom macros are numbered from 1, so macro idx has its name at idx - 1. The order must match
// the cases in GetCustomMacroIndex and SetCustomMacro, or a script would be stored under another
// event's name.
const QString MacroNames[4] = {QStringLiteral("OnPageCountChanged"), QStringLiteral("OnPageChanged"),
                               QStringLiteral("OnCreateFont"), QStringLiteral("OnHyperlink")};
const QString MacroPrototypes[4] = {QStringLiteral("OnPageCountChanged"), QStringLiteral("OnPageChanged"),
                                    QStringLiteral("OnCreateFont($Name, $Size, $Color)"),
                                    QStringLiteral("OnHyperlink($Data, $Text)")};

// The scene's shared recogniser as the view reads it.
class TSceneGestures : public TDocGestureSource {
public:
    void MouseDown(float X, float Y, TNotifyEvent ALongPressed) override
    {
        GestureRecognizer().MouseDown(X, Y, std::move(ALongPressed));
    }
    void MouseMove(float X, float Y) override { GestureRecognizer().MouseMove(X, Y); }
    void MouseUp(float X, float Y) override { GestureRecognizer().MouseUp(X, Y); }
    bool LongPressed() const override { return GestureRecognizer().LongPressed(); }
    void DiscardLongPress() override { GestureRecognizer().DiscardLongPress(); }
    bool JustTapped() const override { return GestureRecognizer().JustTapped(); }
    bool SwipedX() const override { return GestureRecognizer().SwipedX(); }
    bool SwipedY() const override { return GestureRecognizer().SwipedY(); }
    double VelocityX() const override { return GestureRecognizer().VelocityX(); }
    double VelocityY() const override { return GestureRecognizer().VelocityY(); }
};

} // namespace

// The view is not made here, since it needs the parent scene; CreateView does that when play
// begins. FDib is the picture Draw reads and only points at what FDocDib owns, so the two are
// always changed together.
TXQObjDocument::TXQObjDocument()
{
    FStyle = DocumentStyle;
    FWidth = 250;
    FHeight = 300;
    FID = -1;
    FDib = nullptr;
    SetSensitive(true);
}

TXQObjDocument::~TXQObjDocument()
{
    FDib = nullptr;
    // The view goes first, while the gesture source it holds by plain pointer and the macros its
    // callbacks run are still alive as members.
    FDoc.reset();
    FDocDib.reset();
}

std::unique_ptr<TXQObjBase> TXQObjDocument::NewInstance() const { return std::make_unique<TXQObjDocument>(); }

// Links by name are made only in a scene being played. While designing, a changed name is just
// stored, and BeforePlay resolves it later.
bool TXQObjDocument::InPlayedScene() const { return FParent && !FParent->Designing; }

// ---------------------------------------------------------------------------------------------
// The view

void TXQObjDocument::CreateView()
{
    // An existing view is kept, so a second call does not lose the loaded document.
    if (FDoc || !FParent) return;
    QWidget* host = FParent->Player() ? FParent->Player()->Viewer() : nullptr;
    FDoc = std::make_unique<TDocumentView>(host);
    PlaceView();
    // The widget itself is never shown: it lays out and tracks input, while the scene sees only
    // the picture that RenderDocument paints.
    FDoc->hide();
    FDoc->SetOptions({});
    FDoc->SetScaleFactor(1);
    FGestureSource = std::make_unique<TSceneGestures>();
    // The view gets a plain pointer; this object keeps ownership and must hold the source for as
    // long as the view may use it.
    FDoc->SetGestureSource(FGestureSource.get());
    // The callbacks are set after the first setup calls, so those cannot start a render or a
    // macro. They capture this object, which owns the view and so outlives it.
    FDoc->OnDocRepaint = [this](TObject*) { RenderDocument(); };
    FDoc->OnUpdateScrollbar = [this](TObject*, int aMax, int aPos, bool aVisible) {
        DocUpdateScrollbar(aMax, aPos, aVisible);
    };
    FDoc->SetOnCreateFont([this](QObject*, TCharFormatHelper& AFormat) { DocCreateFont(AFormat); });
    FDoc->OnPageCountChanged = [this](TObject*) { RunMacro(1); };
    FDoc->OnPageChanged = [this](TObject*) { RunMacro(2); };
    FDoc->OnHyperLink = [this](TObject*, const THyperTextInfo* Info) { DocHyperlink(Info); };
}

void TXQObjDocument::PlaceView()
{
    // At 100 wide or less, or 50 high or less, the view keeps its former bounds. A size of 100 x
    // 300 is passed over, 101 x 51 is applied.
    if (!FDoc || FWidth <= 100 || FHeight <= 50) return;
    // Position and size come from records and scripts: both are held before they reach the widget.
    const QPoint at = BoundedRect(QRectF(Fx, Fy, 0, 0)).topLeft();
    FDoc->SetBounds(QRect(at, BoundPictureSize(FWidth, FHeight)));
}

// Replays the stored settings into a new view, because setters called before it existed could only
// change the fields. The view mode comes last, as it may be corrected by the view's answer.
void TXQObjDocument::ApplyViewSettings()
{
    if (!FDoc) return;
    FDoc->SetUseDibFont(FUseDibFont);
    FDoc->SetDocumentType(FUseTemplate ? TEditorDocumentType::dtUseTemplate : TEditorDocumentType::dtNormal);
    // The document type is set before the template is loaded, and the font kind before both.
    if (FUseTemplate && !FTemplateFile.isEmpty()) LoadTemplateFile();
    FDoc->SetLineBetween(FShowLines);
    FDoc->SetLineBetweenColor(ColorToAlphaColor(FLineColor));
    // Property text stores the spacing unchecked, so it is limited here: a stored 80 reaches the
    // view as 50, and a negative value as 0.
    FDoc->SetSpacing(uint16_t(std::clamp(FColSpacing, 0, 50)));
    FDoc->SetSelectionColor(ColorToAlphaColor(FSelectColor));
    FDoc->SetHighlightColor(FHighlightColor);
    ApplyViewMode();
}

// Modes 0 and 1 are scrolling and page view, and both first switch fixed columns off with a width
// of 0. Mode 2 asks for columns of FFixColWidth. Any other value leaves the view as it is.
void TXQObjDocument::ApplyViewMode()
{
    if (!FDoc) return;
    switch (FViewMode) {
    case 0:
    case 1:
        FDoc->SetFixColumnWidth(0);
        FDoc->SetViewByPage(FViewMode == 1);
        break;
    case 2:
        FDoc->SetFixColumnWidth(FFixColWidth);
        // The view may not take up columns. The field is then set back to the mode the view is
        // really in, so scripts reading it do not see a 2 that has no effect.
        if (!FDoc->UsingFixColumnWidth()) FViewMode = FDoc->ViewByPage() ? 1 : 0;
        break;
    default: break;
    }
}

// Tries the name under the scene's data folder first, then its bare file name in the scene's own
// folder. For "sub\page.dat" the second attempt looks for just "page.dat". An empty result means
// that neither place gave a usable path.
QString ResolveTemplatePath(const TXQScene* Scene, const QString& Name)
{
    if (Name.isEmpty()) return {};
    const QString base = Scene ? Scene->DataPath : QString();
    // A name from the scene or a script reaches only the folders scripts may reach.
    if (const QString inside = ResolveScriptFile(Name, base); !inside.isEmpty()) return inside;
    if (!Scene || Scene->ScenePath.isEmpty()) return {};
    QString name = Name;
    // Backslashes become slashes first, because QFileInfo splits only at slashes on some platforms
    // and would otherwise take the whole path for the file name.
    name.replace(u'\\', u'/');
    return ResolveScriptFile(QFileInfo(name).fileName(), Scene->ScenePath);
}

QString TXQObjDocument::TemplatePath() const { return ResolveTemplatePath(FParent, FTemplateFile); }

// Does nothing unless template use is on. A script therefore has to turn UseTemplate on before it
// names the file; otherwise the name is only stored until ApplyViewSettings runs.
void TXQObjDocument::LoadTemplateFile()
{
    if (!FDoc || !FUseTemplate) return;
    const QString path = TemplatePath();
    if (path.isEmpty()) return;
    FDoc->LoadTemplate(path);
    BindSounds();
}

// Fetches the memo field of record FRecNo and shows it. The result is true only when the document
// was replaced or cleared; with a missing link, a missing field name or a record out of range, the
// shown document stays.
bool TXQObjDocument::LoadRecordDocument()
{
    TXQObjODF* odf = Database();
    if (!FDoc || FRecNo <= 0 || !odf || FFieldname.isEmpty()) return false;
    odf->SetActive(true);
    if (!odf->DatabaseActive() || !odf->DatabaseFile()) return false;
    // Record numbers start at 1. In a table of 5 records, 5 passes and 6 is refused. The cast is
    // sound because zero and negative numbers were turned away above.
    if (uint32_t(FRecNo) > odf->DatabaseFile()->Reccount()) return false;
    QByteArray data;
    switch (ReadMemoDocument(odf->ODF(), FRecNo, FFieldname, data)) {
    case TMemoDocument::mdShow:
        // A refused block leaves the shown document, already scaled, as it was.
        if (!FDoc->SetData(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()))) return false;
        break;
    case TMemoDocument::mdClear: FDoc->Clear(); break;
    // Leaving here also skips the scaling below, which would otherwise be applied a second time to
    // paragraphs already scaled.
    case TMemoDocument::mdUnchanged: return false;
    }
    if (FScalePara != 1) FDoc->ScaleParagraphs(FScalePara);
    BindSounds();
    return true;
}

// Shows the block held by the scene's object manager under this handle. An unknown handle, or one
// without a buffer, leaves the document unchanged.
bool TXQObjDocument::LoadDataBuffer(int Handle)
{
    if (!FDoc || !FParent || !FParent->ObjectManager()) return false;
    const TXQData* data = FParent->ObjectManager()->GetData(Handle);
    if (!data || !data->Buffer()) return false;
    // Reading runs the font macro, whose script may free or refill the buffer behind the handle:
    // the document is read from a (shared) copy (see core/ScriptPin.h).
    const QByteArray block = data->Bytes();
    if (!FDoc->SetData(reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size()))) return false;
    BindSounds();
    return true;
}

bool TXQObjDocument::LoadDocumentFile(const QString& FileName)
{
    if (!FDoc) return false;
    const bool ok = FDoc->LoadDocument(FileName);
    if (ok) BindSounds();
    return ok;
}

// Play handlers sit on the sound objects themselves, so each load path here calls this again once
// the document's objects are in place. Objects of other kinds fail the cast and are passed over.
void TXQObjDocument::BindSounds()
{
    if (!FDoc) return;
    const TEditorObjects& objs = *FDoc->Engine()->Objects();
    for (int i = 0; i < objs.Count(); ++i)
        if (auto* sound = dynamic_cast<TSoundObject*>(objs.GetObject(i)))
            sound->OnPlay = [this](TSoundObject* Sender, const std::vector<uint8_t>& Data) {
                if (!FParent || Data.empty()) return;
                // This constructor copies the bytes, so playback does not depend on the vector
                // inside the sound object.
                const QByteArray bytes(reinterpret_cast<const char*>(Data.data()), qsizetype(Data.size()));
                FParent->PlaySoundData(bytes, this, Sender->ObjectInfo().oiID);
            };
}

// ---------------------------------------------------------------------------------------------
// Picture, rendering and drawing

void TXQObjDocument::RecreateDocDib()
{
    FDib = nullptr;
    FDocDib.reset();
    if (FWidth > 0 && FHeight > 0) {
        // Drawn cut at the picture limit: the size comes from records and scripts.
        const QSize size = BoundPictureSize(FWidth, FHeight);
        FDocDib = std::make_unique<TDibObject>(false);
        FDocDib->SetSize(size.width(), size.height());
        FDib = FDocDib.get();
    }
}

// Shows a faint framed page with grey bars for text while the scene is being designed, when no
// document is rendered.
void TXQObjDocument::DrawPlaceholder()
{
    if (!FDocDib || !FDocDib->Image()) return;
    QImage* img = FDocDib->Image();
    const int w = img->width(), h = img->height();
    img->fill(Qt::transparent);
    QPainter p(img);
    p.setOpacity(0.2);
    p.fillRect(QRectF(0, 0, w, h), Qt::white);
    p.setOpacity(0.75);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // Moving the edges in by half a pixel puts the one-pixel pen on pixel centres, so the frame is
    // sharp and lies wholly inside the picture.
    p.drawRect(QRectF(0, 0, w, h).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setOpacity(1);
    const QColor bar = QColor::fromRgba(0x80000000);
    int y = 20;
    // Bars are 15 pixels apart and stop 20 short of the bottom: a height of 80 gives bars at 20,
    // 35 and 50. The test comes last, so even a very low picture gets one.
    do {
        p.fillRect(QRectF(20, y, w - 40, 5), bar);
        y += 15;
    } while (y < h - 20);
}

// Repaints the whole picture from the view's present state. It runs on each repaint request from
// the view and makes the picture itself when there is none, as after the object was hidden.
void TXQObjDocument::RenderDocument()
{
    if (!FDoc) return;
    if (!FDocDib) RecreateDocDib();
    if (!FDocDib || !FDocDib->Image() || !FParent) return;
    QImage* img = FDocDib->Image();
    img->fill(Qt::transparent);
    QPainter p(img);
    // Keeps a one-pixel transparent border: at 250 x 300 the document may paint columns 1 to 248
    // and rows 1 to 298.
    p.setClipRect(QRect(1, 1, FWidth - 2, FHeight - 2));
    // Columns are tested first because ApplyViewMode does not reset the view's page setting when
    // it switches to them, so both can be on.
    if (FDoc->UsingFixColumnWidth())
        FDoc->PaintColumns(p);
    else if (FDoc->ViewByPage())
        FDoc->PaintScroll(p);
    else
        FDoc->PaintNormal(p);
    // Selection and highlight go on after the text so that they lie over it.
    FDoc->PaintSelection(p);
    FDoc->PaintHighlighting(p);
}

void TXQObjDocument::Draw(TXQDibContext* ADib)
{
    if (!FEnabled || !FDib || !ADib) return;
    const QImage* img = FDib->Image();
    if (!img || img->isNull()) return;
    ADib->BeginScene();
    const double cx = FWidth / 2.0, cy = FHeight / 2.0;
    // Qt applies the last step to a point first: the picture is centred on the origin, rotated,
    // then moved to the object's centre. For a 200 x 100 object at (100, 50), the centre stays at
    // (200, 100) at every angle, and at 90 degrees the top left corner lands on (250, 0).
    QTransform t;
    t.translate(Fx + cx, Fy + cy);
    t.rotate(FAngle);
    t.translate(-cx, -cy);
    ADib->DrawTransformedPicture(img, t, FWidth, FHeight, FSkew, FSkewOrient != 0, FSkewDistance,
                                 uint16_t(std::clamp<int>(FTrans, 0, 100)));
    ADib->EndScene();
}

void TXQObjDocument::Action(TXQDibContext*)
{
    const float oldX = Fx, oldY = Fy;
    if (FPathMoving) PathStep();
    // The move is reported only when the path step really changed the position.
    if (Fx != oldX || Fy != oldY) Moved(oldX, oldY, Fx, Fy);
    if (FSwiping) SwipeStep();
}

// ---------------------------------------------------------------------------------------------
// Geometry

void TXQObjDocument::SizeChanged()
{
    TXQObjBase::SizeChanged();
    RecreateDocDib();
    if (!FParent || FParent->Designing)
        DrawPlaceholder();
    else
        PlaceView();
    UpdateLocalRect();
}

void TXQObjDocument::UpdateLocalRect()
{
    FLocalRect = RotatedSkewedBounds(*this, FAngle, FSkew, FSkewOrient != 0, FSkewDistance);
}

// Undoes rotation and skew, so that a plain test against the upright bounds tells whether a point
// hits the turned object. The geometry must be the same as in UpdateLocalRect and Draw, or clicks
// would miss what is seen.
QPointF TXQObjDocument::SceneToLocal(float X, float Y) const
{
    return SceneToLocalRotatedSkewed(X, Y, *this, FAngle, FSkew, FSkewOrient != 0, FSkewDistance);
}

bool TXQObjDocument::PtInObject(float X, float Y) { return BoundsRect().contains(SceneToLocal(X, Y)); }

// The point is relative to the object here, while PtInObject wants scene coordinates, hence the
// added position.
bool TXQObjDocument::IsSolidAt(float X, float Y) { return PtInObject(X + Fx, Y + Fy); }

void TXQObjDocument::SetVisible(bool Value)
{
    TXQObjBase::SetVisible(Value);
    // The show or hide macro may have shown or hidden the object again: what follows goes by
    // the state it left (see core/ScriptPin.h).
    const bool shown = Visible();
    if (TXQObjScrollbar* bar = Scrollbar()) bar->SetVisible(shown);
    // A hidden object gives up its picture to save memory; the view and its document stay, and the
    // next render makes a new picture.
    if (!shown) {
        FDib = nullptr;
        FDocDib.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Pointer input and scrolling

bool TXQObjDocument::MouseDown(float X, float Y)
{
    if (!FActive || !FEnabled) return false;
    const QPointF p = SceneToLocal(X, Y);
    if (!BoundsRect().contains(p)) return false;
    // A press stops a swipe still running, so the text does not slide away under the pointer.
    StopSwipe();
    if (FDoc) FDoc->ExternalMouseDown(float(p.x()), float(p.y()));
    // Capture sends later moves here even when the pointer leaves the object, which lets a
    // selection be dragged past the edge.
    if (FParent) FParent->SetCaptureMouseObj(this);
    FLeftDown = true;
    // The macro gets the offset from the object's position without rotation undone, whereas the
    // view gets the mapped point.
    if (macroOnMouseDown) DoMouseDown(X - Fx, Y - Fy);
    return true;
}

bool TXQObjDocument::MouseMove(float X, float Y)
{
    if (!FActive || !FEnabled) return false;
    const QPointF p = SceneToLocal(X, Y);
    // While captured, moves go to the view without a bounds test and the hover state is left
    // alone.
    if (FParent && FParent->CaptureMouseObj() == this) {
        if (FDoc) FDoc->ExternalMouseMove(float(p.x()), float(p.y()));
        return true;
    }
    const bool inside = BoundsRect().contains(p);
    SetMouseIn(inside);
    return inside;
}

bool TXQObjDocument::MouseUp(float X, float Y, TMouseGestureInfo* info)
{
    // Unlike a press, a release is not refused when the object is disabled, so a drag begun
    // earlier can still end and give up its capture.
    if (!FActive) return false;
    const QPointF p = SceneToLocal(X, Y);
    if (FDoc) {
        FDoc->ExternalMouseUp(float(p.x()), float(p.y()));
        // A tap clears the selection. A vertical swipe starts the glide in scrolling view, while a
        // horizontal one counts only with fixed columns, which lie side by side.
        if (info && info->JustTapped)
            FDoc->Deselect();
        else if (info && (info->SwipingY || (FDoc->UsingFixColumnWidth() && info->SwipingX)))
            StartSwipe(info->VelocityX, info->VelocityY);
    }
    if (FParent && FParent->CaptureMouseObj() == this) FParent->SetCaptureMouseObj(nullptr);
    return TXQObjBase::MouseUp(X, Y, info);
}

bool TXQObjDocument::MouseWheel(int Delta, float X, float Y)
{
    if (!FActive) return false;
    // This comes before the hit test, so turning the wheel elsewhere also ends a swipe, provided
    // the event reaches this object.
    StopSwipe();
    if (!PtInObject(X, Y)) return false;
    if (FDoc) FDoc->ExternalMouseWheel(Delta);
    if (macroOnMouseWheel) DoMouseWheel(X - Fx, Y - Fy, Delta);
    return true;
}

bool TXQObjDocument::DoubleClick(float X, float Y)
{
    if (!FActive) return false;
    const QPointF p = SceneToLocal(X, Y);
    if (!BoundsRect().contains(p)) return false;
    if (FDoc) FDoc->ExternalDblClick(float(p.x()), float(p.y()));
    // The view has had the double click by now; the result only tells whether a macro handled it.
    if (!macroOnDblClk) return false;
    DoDblClick(float(p.x()), float(p.y()));
    return true;
}

void TXQObjDocument::VScroll(int Dy)
{
    if (FDoc && !FDoc->UsingFixColumnWidth()) FDoc->SetOriginY(FDoc->Viewport().y() + Dy);
}

void TXQObjDocument::HScroll(int Dx)
{
    // Columns scroll sideways from the magnitude of the viewport's x, whatever its sign. Nothing
    // moves until the view has reported a scroll range above 0.
    if (FDoc && FMaxScroll > 0) FDoc->FixColumnWidthScrollTo(std::abs(FDoc->Viewport().x()) + Dx);
}

void TXQObjDocument::DocUpdateScrollbar(int aMax, int aPos, bool)
{
    // Stored first: the bar's show or hide macro may reload the document, whose own report then
    // stands (see core/ScriptPin.h).
    FMaxScroll = aMax;
    if (TXQObjScrollbar* bar = Scrollbar()) {
        bar->SetMax(aMax);
        bar->SetPosition(float(aPos));
        bar->SetVisible(aMax > 0);
    }
}

// Turns the release velocity into a distance per step and a direction. The sign is reversed
// because dragging the text up must move the viewport down. At a velocity of -300 the direction is
// 1 and the first step is 3 pixels. Page view does not glide.
void TXQObjDocument::StartSwipe(double VX, double VY)
{
    if (!FDoc || FDoc->ViewByPage()) return;
    const double v = FDoc->UsingFixColumnWidth() ? VX : VY;
    FSwipeDirection = v < 0 ? 1 : -1;
    FSwipeDistance = std::fabs(v) / 100;
    FSwiping = true;
}

// Called once for each Action while swiping. The distance shrinks by 0.2 each time, so a start of
// 3 lasts about 15 steps; near the end the rounded step is 0 and the text rests before the swipe
// is over.
void TXQObjDocument::SwipeStep()
{
    if (!FDoc) {
        StopSwipe();
        return;
    }
    const int step = RoundInt(FSwipeDistance * FSwipeDirection);
    if (FDoc->UsingFixColumnWidth())
        FDoc->FixColumnWidthScrollTo(std::abs(FDoc->Viewport().x()) + step);
    else
        FDoc->SetOriginY(FDoc->Viewport().y() + step);
    FSwipeDistance -= 0.2;
    if (FSwipeDistance <= 0) StopSwipe();
}

// ---------------------------------------------------------------------------------------------
// Linked objects

void TXQObjDocument::LinkScrollbar()
{
    if (!FParent || FScrollbarName.isEmpty()) return;
    TXQObjBase* obj = FParent->GetObjectName(FScrollbarName);
    if (!obj || obj->Style() != ObjStyle::Scrollbar) return;
    if (auto* bar = dynamic_cast<TXQObjScrollbar*>(obj)) {
        FScrollbar = bar;
        bar->SetRelObject(this);
    }
}

TXQObjScrollbar* TXQObjDocument::Scrollbar() const { return Resolve(FScrollbar); }

TXQObjODF* TXQObjDocument::Database() const { return Resolve(FODF); }

void TXQObjDocument::UnlinkScrollbar()
{
    // The bar may have been linked to another object since, whose link must not be cut.
    if (TXQObjScrollbar* bar = Scrollbar(); bar && bar->RelObject() == this) bar->SetRelObject(nullptr);
    FScrollbar.Reset();
}

void TXQObjDocument::LinkDatabase()
{
    // The old link is dropped first, so a name that finds nothing leaves no database rather than
    // the former one.
    FODF = nullptr;
    if (!FParent || FDatabaseName.isEmpty()) return;
    TXQObjBase* obj = FParent->GetObjectName(FDatabaseName);
    if (obj && obj->Style() == ODFStyle) FODF = dynamic_cast<TXQObjODF*>(obj);
}

// Links are undone before the base class frees its part, so the scrollbar does not keep a pointer
// to an object that is going away.
void TXQObjDocument::BeforeFree()
{
    UnlinkScrollbar();
    FODF = nullptr;
    TXQObjBase::BeforeFree();
}

// ---------------------------------------------------------------------------------------------
// Play cycle, copies and reading

void TXQObjDocument::BeforePlay()
{
    TXQObjBase::BeforePlay();
    if (FParent) {
        LinkScrollbar();
        LinkDatabase();
    }
    CreateView();
    ApplyViewSettings();
    SizeChanged();
    LoadRecordDocument();
}

// Copies settings but nothing live: view, picture, links, highlight and swipe start empty, and
// BeforePlay builds them for the copy. The database name is taken over, so the copy can link to
// the same table, but the scrollbar name is cleared, since a bar serves one object.
void TXQObjDocument::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjBase::CopyFrom(AObj);
    const auto* src = dynamic_cast<const TXQObjDocument*>(AObj);
    if (src && src != this) {
        FUseDibFont = src->FUseDibFont;
        FUseTemplate = src->FUseTemplate;
        FTemplateFile = src->FTemplateFile;
        FViewMode = src->FViewMode;
        FFixColWidth = src->FFixColWidth;
        FColSpacing = src->FColSpacing;
        FShowLines = src->FShowLines;
        FLineColor = src->FLineColor;
        FAngle = src->FAngle;
        FSkew = src->FSkew;
        FSkewOrient = src->FSkewOrient;
        FSkewDistance = src->FSkewDistance;
        FDatabaseName = src->FDatabaseName;
        FFieldname = src->FFieldname;
        FRecNo = src->FRecNo;
        FSelectColor = src->FSelectColor;
        FHighlightColor = src->FHighlightColor;
        FScalePara = src->FScalePara;
    }
    FScrollbarName.clear();
    FScrollbar = nullptr;
    FODF = nullptr;
    FDoc.reset();
    FDib = nullptr;
    FDocDib.reset();
    FHighStart = FHighEnd = 0;
    FSwiping = false;
    FMaxScroll = 0;
    UpdateLocalRect();
}

bool TXQObjDocument::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjBase::ReadFromStream(f, Version);
    // Run even after a failed read, so that picture and bounds match whatever size the fields now
    // hold.
    SizeChanged();
    return ok;
}

// The keys written here are those SetPropText reads back, so the two lists must change together.
// The base class writes its own lines first.
QString TXQObjDocument::GetPropText()
{
    QString out = TXQObjBase::GetPropText();
    auto line = [&out](const char* key, const QString& value) { AddPropLine(out, key, value); };
    line("Scrollbar", FScrollbarName);
    line("UseDibFont", PropBoolToText(FUseDibFont));
    line("UseTemplate", PropBoolToText(FUseTemplate));
    line("TemplateFile", FTemplateFile);
    line("ViewMode", QString::number(FViewMode));
    line("ColWidth", QString::number(FFixColWidth));
    line("ShowLines", PropBoolToText(FShowLines));
    line("LineColor", ColorToPropText(FLineColor));
    line("ColSpacing", QString::number(FColSpacing));
    line("Angle", PropFloatToText(FAngle));
    line("Skew", PropBoolToText(FSkew));
    line("Orient", QString::number(FSkewOrient));
    line("SkewDis", PropFloatToText(FSkewDistance));
    line("ODF", FDatabaseName);
    line("ODFField", FFieldname);
    line("RecNo", QString::number(FRecNo));
    line("SelColor", ColorToPropText(FSelectColor));
    line("HighColor", ColorToPropText(FHighlightColor));
    return out;
}

// Values go straight into the fields without the setters' limits or effects; the view takes them
// when ApplyViewSettings next runs. Keys not known here are left to the base class.
void TXQObjDocument::SetPropText(const QString& Key, const QString& Value)
{
    if (Key == u"Scrollbar") FScrollbarName = Value;
    else if (Key == u"UseDibFont") FUseDibFont = PropTextToBool(Value);
    else if (Key == u"UseTemplate") FUseTemplate = PropTextToBool(Value);
    else if (Key == u"TemplateFile") FTemplateFile = Value;
    else if (Key == u"ViewMode") FViewMode = uint8_t(PropTextToInt(Value, 0));
    else if (Key == u"ColWidth") FFixColWidth = PropTextToInt(Value, 200);
    else if (Key == u"ShowLines") FShowLines = PropTextToBool(Value);
    else if (Key == u"LineColor") FLineColor = PropTextToColor(Value);
    else if (Key == u"ColSpacing") FColSpacing = PropTextToInt(Value, 2);
    else if (Key == u"Angle") FAngle = float(PropTextToFloat(Value, 0));
    else if (Key == u"Skew") FSkew = PropTextToBool(Value);
    else if (Key == u"Orient") FSkewOrient = uint8_t(PropTextToInt(Value, 0));
    else if (Key == u"SkewDis") FSkewDistance = float(PropTextToFloat(Value, 0));
    else if (Key == u"ODF") FDatabaseName = Value;
    else if (Key == u"ODFField") FFieldname = Value;
    else if (Key == u"RecNo") FRecNo = PropTextToInt(Value, 0);
    else if (Key == u"SelColor") FSelectColor = PropTextToColor(Value);
    else if (Key == u"HighColor") FHighlightColor = PropTextToColor(Value);
    else TXQObjBase::SetPropText(Key, Value);
}

// ---------------------------------------------------------------------------------------------
// Setters

void TXQObjDocument::SetViewMode(uint8_t Value)
{
    if (Value == FViewMode) return;
    FViewMode = Value;
    ApplyViewMode();
}

void TXQObjDocument::SetScrollbarName(const QString& Value)
{
    if (Value == FScrollbarName) return;
    FScrollbarName = Value;
    // The old bar is released before the new one is looked up, as linking would overwrite the only
    // reference to it.
    UnlinkScrollbar();
    if (InPlayedScene()) LinkScrollbar();
}

void TXQObjDocument::SetUseDibFont(bool Value)
{
    if (Value == FUseDibFont) return;
    FUseDibFont = Value;
    if (FDoc) FDoc->SetUseDibFont(Value);
}

// Changes only the document type; a template named earlier is not loaded by this call.
void TXQObjDocument::SetUseTemplate(bool Value)
{
    if (Value == FUseTemplate) return;
    FUseTemplate = Value;
    if (FDoc) FDoc->SetDocumentType(Value ? TEditorDocumentType::dtUseTemplate : TEditorDocumentType::dtNormal);
}

void TXQObjDocument::SetTemplateFile(const QString& Value)
{
    if (Value == FTemplateFile) return;
    FTemplateFile = Value;
    LoadTemplateFile();
}

void TXQObjDocument::SetColumnWidth(int Value)
{
    // Limited before the comparison, so asking for 150 when the width is already 200 counts as no
    // change and causes no new layout.
    Value = std::max(Value, MinColumnWidth);
    if (Value == FFixColWidth) return;
    FFixColWidth = Value;
    // Outside mode 2 the width is only kept, because passing it on would switch the view to
    // columns.
    if (FDoc && FViewMode == 2) FDoc->SetFixColumnWidth(Value);
}

void TXQObjDocument::SetColSpacing(int Value)
{
    Value = std::clamp(Value, 0, 50);
    if (Value == FColSpacing) return;
    FColSpacing = Value;
    if (FDoc) FDoc->SetSpacing(uint16_t(Value));
}

void TXQObjDocument::SetShowLines(bool Value)
{
    if (Value == FShowLines) return;
    FShowLines = Value;
    if (FDoc) FDoc->SetLineBetween(Value);
}

void TXQObjDocument::SetLineColor(TColor Value)
{
    if (Value == FLineColor) return;
    FLineColor = Value;
    if (FDoc) FDoc->SetLineBetweenColor(ColorToAlphaColor(Value));
}

void TXQObjDocument::SetAngle(float Value)
{
    if (Value == FAngle) return;
    FAngle = Value;
    UpdateLocalRect();
}

void TXQObjDocument::SetSkew(bool Value)
{
    if (Value == FSkew) return;
    FSkew = Value;
    UpdateLocalRect();
}

void TXQObjDocument::SetSkewOrientation(uint8_t Value)
{
    if (Value == FSkewOrient) return;
    FSkewOrient = Value;
    UpdateLocalRect();
}

void TXQObjDocument::SetSkewDistance(float Value)
{
    // Stops short of 90 degrees, where a skew's tangent grows without bound.
    Value = std::clamp(Value, -89.0f, 89.0f);
    if (Value == FSkewDistance) return;
    FSkewDistance = Value;
    UpdateLocalRect();
}

void TXQObjDocument::SetDatabaseName(const QString& Value)
{
    if (Value == FDatabaseName) return;
    FDatabaseName = Value;
    FODF = nullptr;
    if (InPlayedScene()) LinkDatabase();
}

// Setting the number already held does not read the record again. The field name has to be set
// before the number, since changing the name alone loads nothing.
void TXQObjDocument::SetRecNo(int Value)
{
    if (Value == FRecNo) return;
    FRecNo = Value;
    LoadRecordDocument();
}

void TXQObjDocument::SetHighlightColor(TColor Value)
{
    if (Value == FHighlightColor) return;
    FHighlightColor = Value;
    if (FDoc) FDoc->SetHighlightColor(Value);
}

void TXQObjDocument::SetSelectionColor(TColor Value)
{
    if (Value == FSelectColor) return;
    FSelectColor = Value;
    if (FDoc) FDoc->SetSelectionColor(ColorToAlphaColor(Value));
}

// The end is what applies a highlight; the start is only stored, so scripts set the start first.
// With start 10, an end of 20 marks 10 to 20, while an end of 5 clears the highlight, as an empty
// or reversed span does.
void TXQObjDocument::SetHighlightEnd(uint32_t Value)
{
    if (Value == FHighEnd) return;
    FHighEnd = Value;
    if (!FDoc) return;
    if (FHighStart < Value) FDoc->SetHighlight(FHighStart, Value, true);
    else FDoc->SetHighlight(0, 0, true);
}

// ---------------------------------------------------------------------------------------------
// Script properties

void TXQObjDocument::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    // Whole-number properties share this rounded value; flags and fractional ones read IValue
    // itself.
    const int n = RoundInt(IValue);
    switch (pn) {
    case pnUseDibFont: SetUseDibFont(IValue != 0); break;
    case pnData: LoadDataBuffer(n); break;
    case pnAngle: FAngle = float(IValue); break;
    case pnRecno: SetRecNo(n); break;
    case pnOrientation: FSkewOrient = uint8_t(n); break;
    case pnScrollbar: SetScrollbarName(SValue); break;
    case pnHighlightColor: SetHighlightColor(TColor(n)); break;
    case pnShowLines: SetShowLines(IValue != 0); break;
    case pnColWidth: SetColumnWidth(n); break;
    case pnColSpacing: SetColSpacing(n); break;
    case pnLineColor: SetLineColor(TColor(n)); break;
    case pnViewMode: SetViewMode(uint8_t(n)); break;
    case pnUseTemplate: SetUseTemplate(IValue != 0); break;
    case pnTemplateFile: SetTemplateFile(SValue); break;
    case pnSkew: FSkew = IValue != 0; break;
    case pnSkewDistance: SetSkewDistance(float(IValue)); break;
    case pnODF: SetDatabaseName(SValue); break;
    case pnFieldname: FFieldname = SValue; break;
    case pnPageIndex:
        if (FDoc) FDoc->SetPageIndex(n);
        break;
    case pnSelectionColor: SetSelectionColor(TColor(n)); break;
    // Negative positions become 0 before the cast, which would otherwise turn -1 into a huge
    // unsigned number.
    case pnHighlightStart: FHighStart = uint32_t(std::max(n, 0)); break;
    case pnHighlightEnd: SetHighlightEnd(uint32_t(std::max(n, 0))); break;
    // A factor below 1 is raised to 1. It takes effect with the next record loaded, not on the
    // document now shown.
    case pnScaleParagraph: FScalePara = std::max(float(IValue), 1.0f); break;
    default: TXQObjBase::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// Returns the kind of the result and fills the matching output, clearing the other one. What
// depends on the view reads as 0 or empty text before the view exists.
uint8_t TXQObjDocument::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    auto text = [&](const QString& s) {
        Value = 0;
        SValue = s;
        return vkString;
    };
    double v = 0;
    switch (pn) {
    case pnText: return text(FDoc ? FDoc->SelText() : QString());
    case pnScrollbar: return text(FScrollbarName);
    case pnTemplateFile: return text(FTemplateFile);
    case pnODF: return text(FDatabaseName);
    case pnFieldname: return text(FFieldname);
    case pnUseDibFont: v = FUseDibFont; break;
    case pnAngle: v = FAngle; break;
    case pnRecno: v = FRecNo; break;
    case pnOrientation: v = FSkewOrient; break;
    case pnHighlightColor: v = FHighlightColor; break;
    case pnShowLines: v = FShowLines; break;
    case pnColWidth: v = FFixColWidth; break;
    case pnColSpacing: v = FColSpacing; break;
    case pnLineColor: v = FLineColor; break;
    case pnViewMode: v = FViewMode; break;
    case pnUseTemplate: v = FUseTemplate; break;
    case pnSkew: v = FSkew; break;
    case pnSkewDistance: v = FSkewDistance; break;
    case pnPageCount: v = FDoc ? FDoc->PageCount() : 0; break;
    case pnPageIndex: v = FDoc ? FDoc->PageIndex() : 0; break;
    case pnSelectionColor: v = FSelectColor; break;
    case pnHighlightStart: v = FHighStart; break;
    case pnHighlightEnd: v = FHighEnd; break;
    case pnDocumentHeight: v = FDoc ? FDoc->DocumentHeight() : 0; break;
    case pnScaleParagraph: v = FScalePara; break;
    default: return TXQObjBase::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjDocument::GetPropsToList(TPropertyList& List)
{
    TXQObjBase::GetPropsToList(List);
    // These numbers are the same property ids as the pn constants above; a script property added
    // there has to be entered here as well to be listed.
    for (uint16_t id : {98, 259, 268, 269, 270, 246, 263, 260, 125, 271, 272, 213, 273, 274, 150, 131, 275, 276, 242,
                        277, 278, 279, 115, 391, 406})
        AddPropertyToList(List, id);
}

// ---------------------------------------------------------------------------------------------
// Custom macros

void TXQObjDocument::RunMacro(int idx)
{
    // An event without a macro is simply passed over.
    if (TMacroList* m = GetCustomMacroIndex(idx)) m->Execute(this, 100);
}

// Lets a script replace the face, size or colour of a font the view is about to create. The three
// values go in as variables and are read back after the run, so whatever the macro leaves
// unchanged keeps its value.
void TXQObjDocument::DocCreateFont(TCharFormatHelper& AFormat)
{
    if (!macroCreateFont) return;
    TVariableList vars;
    vars.AddVar(QStringLiteral("$Name"), vkString, 0, AFormat.ftFaceName, nullptr);
    vars.AddVar(QStringLiteral("$Size"), vkNumber, AFormat.ftHeight, QString(), nullptr);
    vars.AddVar(QStringLiteral("$Color"), vkNumber, AFormat.ftColor, QString(), nullptr);
    macroCreateFont->ExecuteCustom(this, &vars);
    if (TVariableItem* v = vars.GetVar(u"$Name")) AFormat.ftFaceName = v->StValue;
    // The height field holds 16 bits, so the script's number is rounded and then narrowed.
    if (TVariableItem* v = vars.GetVar(u"$Size")) AFormat.ftHeight = int16_t(RoundInt(v->Value));
    if (TVariableItem* v = vars.GetVar(u"$Color")) AFormat.ftColor = TColor(RoundInt(v->Value));
}

void TXQObjDocument::DocHyperlink(const THyperTextInfo* Info)
{
    if (!macroHyperlink || !Info) return;
    TVariableList vars;
    vars.AddVar(QStringLiteral("$Data"), vkNumber, Info->ikData, QString(), nullptr);
    // The text sits in a fixed array that may be full and have no closing NUL, so the length
    // search is held to the array's size.
    const QString text = QString::fromLatin1(Info->ikText, qsizetype(qstrnlen(Info->ikText, sizeof Info->ikText)));
    vars.AddVar(QStringLiteral("$Text"), vkString, 0, text, nullptr);
    macroHyperlink->ExecuteCustom(this, &vars);
}

void TXQObjDocument::ClearMacros()
{
    TXQObjBase::ClearMacros();
    macroPageCountChange.reset();
    macroPageChange.reset();
    macroCreateFont.reset();
    macroHyperlink.reset();
}

TMacroList* TXQObjDocument::GetCustomMacroIndex(int idx) const
{
    switch (idx) {
    case 1: return macroPageCountChange.get();
    case 2: return macroPageChange.get();
    case 3: return macroCreateFont.get();
    case 4: return macroHyperlink.get();
    default: return nullptr;
    }
}

QString TXQObjDocument::GetCustomMacroName(int idx) const
{
    return idx >= 1 && idx <= 4 ? MacroNames[idx - 1] : QString();
}

QString TXQObjDocument::GetCustomMacroPrototype(int idx) const
{
    return idx >= 1 && idx <= 4 ? MacroPrototypes[idx - 1] : QString();
}

// Takes the macro over from the caller and frees the one it replaces. With an unknown index the
// result is false and the caller still owns the macro.
bool TXQObjDocument::SetCustomMacro(int idx, std::unique_ptr<TMacroList>& macro)
{
    switch (idx) {
    case 1: macroPageCountChange = std::move(macro); return true;
    case 2: macroPageChange = std::move(macro); return true;
    case 3: macroCreateFont = std::move(macro); return true;
    case 4: macroHyperlink = std::move(macro); return true;
    default: return false;
    }
}

// Enters this class under its style number, which is what the scene's object registry uses to tell
// kinds apart.
void RegisterDocumentObject()
{
    RegisterSceneObjectKind(TXQObjDocument::DocumentStyle, SceneObjectKindOf<TXQObjDocument>("TXQObjDocument", false));
}

} // namespace pimoli
