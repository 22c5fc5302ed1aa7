// The list box scene object.
#include "exercises/objects/Listbox.h"

#include "core/XQDibObj.h"
#include "exercises/objects/ExerQAObj.h"
#include "objects/widgets/Scrollbar.h"
#include "scene/Scene.h"
#include "scene/Types.h"
#include "scripting/PropNames.h"

#include <QPainter>
#include <cmath>

namespace pimoli {

namespace {
// Numbers by which SetValue and GetValue tell the list box's own script properties apart. They are
// case labels in one switch, so each must stay unique. A number without a case there goes to
// TXQObjExercise: pnHideScrollbar in both directions, pnCount and pnColCount when set, pnNewItem
// when read.
enum : uint16_t {
    pnText = 131, pnAlignment = 142, pnNewItem = 164, pnItemIndex = 165, pnItemData = 168, pnCount = 169,
    pnColCount = 220, pnSelFontColor = 241, pnHighlightColor = 242, pnIndent = 243, pnShowNumber = 244,
    pnNumberColor = 245, pnShowLines = 246, pnAutoHeight = 248, pnMinimumHeight = 258, pnColWidth = 259,
    pnColSpacing = 260, pnColLines = 261, pnHighNumColor = 262, pnLineColor = 263, pnAutoNumber = 264,
    pnHideScrollbar = 265, pnDataText = 267, pnUseFormatText = 293, pnIndex = 313, pnUseImages = 331,
    pnImageList = 332, pnMColor = 382, pnNColor = 383, pnMSelColor = 384, pnNSelColor = 385, pnItemIndent = 390,
    pnIconID = 394, pnTrailIconID = 395, pnItemIcon = 396, pnItemTrailIcon = 397, pnItemEnable = 410,
    pnBottomSpace = 434, pnTopSpace = 435,
};

// Windows virtual key codes. KeyDown compares its Key with these numbers, not with Qt::Key values.
enum : uint16_t { VK_RETURN = 13, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_UP = 38, VK_DOWN = 40 };

// 1 centres, 2 trails, and every other value leads. SetAlignment passes on 0 to 2 only.
TTextAlign AlignOf(int Value)
{
    return Value == 1 ? TTextAlign::Center : Value == 2 ? TTextAlign::Trailing : TTextAlign::Leading;
}

} // namespace

TXQObjListBox::TXQObjListBox()
{
    // The model has to exist before the lines below, since ListModel() is used to set its parent,
    // its change handler and its opacity.
    InitModel();
    FStyle = ListBoxStyle;
    FID = -1;
    FDib = nullptr;
    FKeysNeeded = false;
    FUseExternalDibFont = false;
    TKQZListModel* m = ListModel();
    m->SetParent(this);
    m->OnChanged = [this](TObject*) { ListChanged(); };
    // Replaces the 0.3 that CreateModel gives, so a newly constructed list box does not fade its
    // disabled rows.
    m->SetDisableOpacity(1.0f);
}

TXQObjListBox::~TXQObjListBox()
{
    // The model borrows the icon images; it goes first.
    FModel.reset();
}

// Builds the model at the object's present size. The 0.3 set here stays in force for a copy,
// because CopyFrom does not raise it as the constructor does.
std::unique_ptr<TExerciseModel> TXQObjListBox::CreateModel()
{
    auto m = std::make_unique<TKQZListModel>(QRectF(0, 0, FWidth, FHeight));
    m->SetDisableOpacity(0.3f);
    return m;
}

// Copies the base part, then the look of the list from the source's model. A source of another
// kind, or the object itself, fails the test on src and leaves the fresh model at its defaults.
// Rows, the image list and the image mode are not copied here.
void TXQObjListBox::CopyFrom(const TXQObjBase* AObj)
{
    TXQObjExercise::CopyFrom(AObj);
    // A fresh model: the copy starts without items and paints disabled rows at the model's own
    // opacity; the old model's borrowed icons go with it.
    InitModel();
    TKQZListModel* m = ListModel();
    m->SetParent(this);
    const auto* src = dynamic_cast<const TXQObjListBox*>(AObj);
    if (src && src != this) {
        const TKQZListModel* s = src->ListModel();
        m->SetEnableUpdate(false);
        m->SetAutoLineHeight(s->AutoLineHeight());
        m->SetAutoNumbering(s->AutoNumbering());
        m->SetNumberColor(s->NumberColor());
        m->SetHighNumberColor(s->HighNumberColor());
        m->SetHighTextColor(s->HighTextColor());
        m->SetHighlightBarColor(s->HighlightBarColor());
        m->SetShowLines(s->ShowLines());
        m->SetShowNumber(s->ShowNumber());
        m->SetLineColor(s->LineColor());
        m->SetMinimumHeight(s->MinimumHeight());
        m->SetIndent(s->Indent());
        m->SetColumnWidth(s->ColumnWidth());
        m->SetColumnSpacing(s->ColumnSpacing());
        m->SetColumnLines(s->ColumnLines());
        // Only the picture IDs are taken over. The icon images belong to each object and are made
        // from these IDs in BeforePlay.
        FIconID = src->FIconID;
        FTrailIconID = src->FTrailIconID;
        m->SetEnableUpdate(true);
    }
    FStyle = ListBoxStyle;
    FID = -1;
    FDib = nullptr;
    FKeysNeeded = false;
    // Attached after the settings are copied, so that none of those setters can reach ListChanged
    // and raise a click on the half-built copy.
    m->OnChanged = [this](TObject*) { ListChanged(); };
    ForgetWorkingItem();
}

// SetPropText merely stores the text, the image list and the image mode. This method puts them
// into effect once the base has read the record, when the order of the keys no longer matters.
// Image mode takes precedence: with it on, FInitText is not shown. The steps run even when the
// base read fails, and its result is returned unchanged.
bool TXQObjListBox::ReadFromStream(QIODevice& f, uint32_t Version)
{
    const bool ok = TXQObjExercise::ReadFromStream(f, Version);
    FStyle = ListBoxStyle;
    if (FUseImages) {
        if (!FImageList.isEmpty()) RebuildImageItems();
    } else if (!FInitText.isEmpty()) {
        SizeChanged();
        SetText(FInitText);
    }
    ListModel()->SetVisible(FEnabled);
    return ok;
}

// Icons are looked up here because the property text sets only their IDs, and the scene must be
// able to supply the pictures by then.
void TXQObjListBox::BeforePlay()
{
    TXQObjExercise::BeforePlay();
    LoadIcons();
    LoadTrailIcons();
}

// ---------------------------------------------------------------------------------------------
// Icons

namespace {

// The scene picture ID as a one-scale icon image kept in Slot; none when the scene lacks it.
const TDEXImage* LoadIconImage(TXQScene* Scene, int ID, std::unique_ptr<TDEXImage>& Slot)
{
    // A negative ID or an absent scene skips the lookup and gives no icon. With an ID of -1 the
    // model is thus handed null, which takes its icons away.
    TDibObject* dib = ID >= 0 && Scene ? Scene->GetDib(ID) : nullptr;
    if (!dib) return nullptr;
    // The slot is made once and refilled afterwards. The model holds only a pointer to it, so the
    // image must outlive the model; the destructor's order depends on this too.
    if (!Slot) {
        Slot = std::make_unique<TDEXImage>();
        Slot->SetScale(1);
    }
    Slot->AssignDib(dib);
    return Slot.get();
}

} // namespace

void TXQObjListBox::LoadIcons() { ListModel()->SetIcons(LoadIconImage(FParent, FIconID, FDexIcons)); }

void TXQObjListBox::LoadTrailIcons()
{
    ListModel()->SetTrailIcons(LoadIconImage(FParent, FTrailIconID, FDexTrailIcons));
}

// While the scene is being designed only the ID changes. Without a scene the load does run, but it
// finds no picture and so hands the model null.
void TXQObjListBox::SetIconID(int Value)
{
    if (Value == FIconID) return;
    FIconID = Value;
    if (!FParent || !FParent->Designing) LoadIcons();
}

void TXQObjListBox::SetTrailIconID(int Value)
{
    if (Value == FTrailIconID) return;
    FTrailIconID = Value;
    if (!FParent || !FParent->Designing) LoadTrailIcons();
}

// ---------------------------------------------------------------------------------------------
// Items and the working item

void TXQObjListBox::TakeWorkingItem(TKQZListItem* p)
{
    FSelItem = p;
    if (p) FSelIndex = p->Index;
}

// FSelItem is a plain pointer to a row owned by the model. Each operation here that removes rows
// must call this, or a later item property would write through a dangling pointer.
void TXQObjListBox::ForgetWorkingItem()
{
    FSelItem = nullptr;
    FSelIndex = -1;
}

// The model's change handler. The working item follows the selection, so item properties set from
// a click macro act on the clicked row. A change that leaves nothing selected has an index of -1
// and raises no click.
void TXQObjListBox::ListChanged()
{
    TKQZListModel* m = ListModel();
    FSelItem = m->GetListItem(m->ItemIndex());
    if (m->ItemIndex() >= 0) DoClick();
}

TKQZListItem* TXQObjListBox::AddItem(const QString& st)
{
    TKQZListItem* p = ListModel()->AddItem(st, true);
    TakeWorkingItem(p);
    return p;
}

// The model can refuse the insertion and return null. The previous working item then stays in
// place, as it does in the other two insert methods.
TKQZListItem* TXQObjListBox::InsertItem(const QString& st, int AtIndex)
{
    TKQZListItem* p = ListModel()->InsertItem(st, AtIndex, true);
    if (p) TakeWorkingItem(p);
    return p;
}

void TXQObjListBox::AddItemData(const QString& AText, int AData) { TakeWorkingItem(ListModel()->AddItemData(AText, AData)); }

TKQZListItem* TXQObjListBox::AddItemObject(const QString& st, TObject* AObj)
{
    TKQZListItem* p = ListModel()->AddItemObject(st, AObj);
    TakeWorkingItem(p);
    return p;
}

TKQZListItem* TXQObjListBox::InsertItemData(const QString& st, int AData, int AtIndex)
{
    TKQZListItem* p = ListModel()->InsertItemData(st, AData, AtIndex);
    if (p) TakeWorkingItem(p);
    return p;
}

TKQZListItem* TXQObjListBox::InsertItemObject(const QString& st, TObject* AObject, int AtIndex)
{
    TKQZListItem* p = ListModel()->InsertItemObject(st, AObject, AtIndex);
    if (p) TakeWorkingItem(p);
    return p;
}

void TXQObjListBox::DeleteItem(int Index)
{
    // An index outside the list deletes nothing, so the working item still exists.
    if (Index < 0 || Index >= Count()) return;
    // The working item is dropped whichever row was deleted: it may be the one just freed, and
    // rows after the deleted one have moved up, so FSelIndex could be stale.
    ListModel()->DeleteItem(Index);
    ForgetWorkingItem();
}

void TXQObjListBox::Clear()
{
    ListModel()->Clear();
    ForgetWorkingItem();
}

void TXQObjListBox::Sort() { ListModel()->AutoSort(); }

QString TXQObjListBox::GetItemText(int Index) const { return ListModel()->GetItem(Index); }

int TXQObjListBox::GetItemDataIndex(int Index) const { return ListModel()->GetItemData(Index); }

// A row's icon index is kept in its Number field, the same field that pnItemIcon writes. A row
// that does not exist gives -1.
int TXQObjListBox::GetItemIconIndex(int Index) const
{
    const TKQZListItem* p = ListModel()->GetListItem(Index);
    return p ? p->Number : -1;
}

int TXQObjListBox::GetItemTrailIconIndex(int Index) const
{
    const TKQZListItem* p = ListModel()->GetListItem(Index);
    return p ? p->TrailIconIndex : -1;
}

// Replaces every row, so the working item cannot be kept.
void TXQObjListBox::SetText(const QString& Value)
{
    ListModel()->SetText(Value);
    ForgetWorkingItem();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TXQObjListBox::SetAlignment(int Value)
{
    // FAlign keeps whatever was given, since it is what GetPropText writes and GetValue returns. A
    // value such as 5 is remembered there while the model keeps its last valid alignment.
    FAlign = Value;
    if (Value >= 0 && Value <= 2) ListModel()->SetTextAlignment(AlignOf(Value));
}

// Sets the column width and lays the linked scroll bar along the matching edge: on the right for a
// single column, below for several. A bar that has a picture of its own is left as it is. For a
// 300 by 200 list at (10, 20) with an upright bar 16 wide, a width of 100 turns the bar flat, 300
// by 16, at (10, 220).
void TXQObjListBox::SetColumnWidth(int Value)
{
    ListModel()->SetColumnWidth(Value);
    TXQObjScrollbar* bar = Scrollbar();
    if (!bar || bar->DibObject()) return;
    // The thickness must be read before the orientation changes, because it is the width of an
    // upright bar but the height of a flat one.
    const int thickness = bar->Orientation() == 1 ? bar->Width() : bar->Height();
    if (ListModel()->ColumnWidth() <= 0) {
        bar->SetOrientation(1);
        bar->SetWidth(thickness);
        bar->SetHeight(FHeight);
        bar->SetPosition(Fx + FWidth, Fy);
    } else {
        bar->SetOrientation(0);
        bar->SetWidth(FWidth);
        bar->SetHeight(thickness);
        bar->SetPosition(Fx, Fy + FHeight);
    }
}

// A picture font is drawn at scale 1, other fonts at the default scale factor. SizeChanged comes
// last so that it works with the new scale. Without a canvas only the model's flag changes.
void TXQObjListBox::SetUseDibFont(bool Value)
{
    FModel->SetUseDibFont(Value);
    if (TDibCanvas* c = DibCanvas()) {
        if (Value)
            c->SetScaleFactor(1);
        else
            c->SetScaleFactor(DefaultScaleFactor);
    }
    SizeChanged();
}

// ---------------------------------------------------------------------------------------------
// Image mode

void TXQObjListBox::InstallImageEvents()
{
    TKQZListModel* m = ListModel();
    m->OnMeasureItem = [this](TObject*, int32_t, TKQZListItem& p, int32_t& h) { MeasureImageItem(p, h); };
    m->OnDrawItem = [this](TObject*, TDibCanvas& c, int32_t, TKQZListItem& p, bool sel) { DrawImageItem(c, p, sel); };
}

void TXQObjListBox::SetUseImageList(bool Value)
{
    if (Value == FUseImages) return;
    FUseImages = Value;
    TKQZListModel* m = ListModel();
    if (Value) {
        // The rebuild below clears the text rows, so their text is saved first. Switching the mode
        // off puts it back through SetText.
        FInitText = m->Text();
        m->SetAutoLineHeight(false);
        InstallImageEvents();
        RebuildImageItems();
        return;
    }
    // The handlers go before the text returns, otherwise the text rows would be measured and
    // painted as pictures, with their Data taken for picture IDs.
    m->OnMeasureItem = nullptr;
    m->OnDrawItem = nullptr;
    m->SetAutoLineHeight(true);
    if (!FInitText.isEmpty()) SetText(FInitText);
}

void TXQObjListBox::SetImageList(const QString& Value)
{
    if (Value == FImageList) return;
    FImageList = Value;
    if (FUseImages) RebuildImageItems();
}

// Turns FImageList into one row per picture, with the picture ID as the row's Data. IDs are
// separated by commas or line breaks. In a scene with 3 pictures, "2,5,x,0" gives two rows, for 2
// and 0: 5 is out of range and x is no number. Without a scene the count is 0 and the list stays
// empty.
void TXQObjListBox::RebuildImageItems()
{
    TKQZListModel* m = ListModel();
    m->SetEnableUpdate(false);
    // Set again along with the handlers because ReadFromStream comes straight here, without
    // passing through SetUseImageList.
    m->SetAutoLineHeight(false);
    InstallImageEvents();
    m->Clear();
    ForgetWorkingItem();
    if (!FImageList.isEmpty()) {
        const int pictures = FParent ? FParent->DibCount() : 0;
        QString lines = FImageList;
        lines.replace(u',', u'\n');
        for (const QString& line : lines.split(u'\n')) {
            int v = -1;
            // A failed read may have changed v, so it is put back to a value that the range test
            // rejects.
            if (!ReadWholeInt(line, v)) v = -1;
            if (v >= 0 && v < pictures) m->AddItemData(line, v);
        }
    }
    m->SetEnableUpdate(true);
}

// The row is as tall as its picture, but no lower than the minimum height and no higher than the
// list. With a minimum of 40 and a list 300 high, a picture of 500 gives 300, and DrawImageItem
// shrinks it to fit. No picture and a minimum of 0 give 20.
void TXQObjListBox::MeasureImageItem(TKQZListItem& p, int32_t& h)
{
    if (!FParent) return;
    TKQZListModel* m = ListModel();
    const TDibObject* dib = FParent->GetDib(p.Data);
    h = dib ? std::max(m->MinimumHeight(), dib->Height()) : m->MinimumHeight();
    if (h <= 0) h = 20;
    h = std::min(h, FHeight);
}

void TXQObjListBox::DrawImageItem(TDibCanvas& ACanvas, TKQZListItem& p, bool ASelected)
{
    if (!FParent) return;
    TKQZListModel* m = ListModel();
    const float W = m->ItemWidth();
    // The bar is painted first so that it lies beneath the picture and the number.
    if (ASelected)
        ACanvas.FillRect(QRectF(p.x, p.y, W, p.Height), 12, 12, AllCorners, ColorToAlphaColor(m->HighlightBarColor()),
                         0.8f);
    const TDibObject* dib = FParent->GetDib(p.Data);
    if (dib && dib->Image() && dib->Width() > 0 && dib->Height() > 0) {
        // Four units at the row's lower edge stay free of the picture. In a row 200 wide and 104
        // high the box is 200 by 100, so a 400 by 100 picture gets k = 0.5, becomes 200 by 50 and
        // starts 25 below the row's top. Smaller pictures keep their size, since k is applied only
        // when one side is too large.
        const QRectF box(p.x, p.y, W, p.Height - 4);
        double w = dib->Width(), h = dib->Height();
        if (w > box.width() || h > box.height()) {
            const double k = std::min(box.width() / w, box.height() / h);
            w *= k;
            h *= k;
        }
        // DrawBitmap scales its destination but leaves out the view port.
        const QRectF dest(box.left() + (box.width() - w) / 2 + ACanvas.OriginX(),
                          box.top() + (box.height() - h) / 2 + ACanvas.OriginY(), w, h);
        ACanvas.DrawBitmap(dib->Image(), dest, 1);
    }
    if (m->ShowNumber() && p.Number > 0) m->DrawNumber(ACanvas, p);
    // The line separates a row from the next, so the last row has none. A selected row has none
    // either, as its bar already sets it off.
    if (!ASelected && p.Index != m->Count() - 1 && m->ShowLines()) {
        const float bottom = p.y + p.Height - 0.5f;
        ACanvas.Line(p.x + 2, bottom, p.x + W - 2, bottom, m->LineColor(), 1, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Input

void TXQObjListBox::TapAt(float X, float Y) { ListModel()->DoTapped({}, X, Y); }

// Each event moves the list by a fixed 16, whatever the size of Delta: 120 and 240 both give -16.
// False means the event was not used, because the list is disabled or the point lies outside it.
bool TXQObjListBox::MouseWheel(int Delta, float X, float Y)
{
    if (!FEnabled || !PtInObject(X, Y)) return false;
    ListModel()->ChangeOrigin(Delta > 0 ? -16 : 16);
    return true;
}

// The model scrolls along a single axis, so this and HScroll both end in the same ChangeOrigin.
void TXQObjListBox::VScroll(int Dy) { ListModel()->ChangeOrigin(Dy); }

void TXQObjListBox::HScroll(int Dx) { ListModel()->ChangeOrigin(Dx); }

// Page keys scroll by the list's height without choosing a row, while the arrows, Home and End go
// through the model's item moves. The base gets every key afterwards, including those used here.
void TXQObjListBox::KeyDown(uint16_t Key, Qt::KeyboardModifiers Shift)
{
    TKQZListModel* m = ListModel();
    switch (Key) {
    case VK_RETURN: DoClick(); break;
    case VK_PRIOR: m->ChangeOrigin(-FHeight); break;
    case VK_NEXT: m->ChangeOrigin(FHeight); break;
    case VK_END: m->MoveEndItem(); break;
    case VK_HOME: m->MoveHomeItem(); break;
    case VK_UP: m->MoveUpItem(); break;
    case VK_DOWN: m->MoveDownItem(); break;
    default: break;
    }
    TXQObjExercise::KeyDown(Key, Shift);
}

// Carries the model's scroll position back to the linked bar. Lists with a column width scroll
// sideways, so x is taken there and y otherwise. The position is rounded to a whole number.
void TXQObjListBox::ModelOriginChanged()
{
    TXQObjScrollbar* bar = Scrollbar();
    if (!bar) return;
    const QPointF o = ListModel()->Origin();
    bar->SetPosition(float(std::nearbyint(ListModel()->ColumnWidth() != 0 ? o.x() : o.y())));
}

// Repaints the rows into the content image, which is created on first use. That creation can fail,
// hence the second test.
void TXQObjListBox::RefreshContent()
{
    TKQZListModel* m = ListModel();
    if (!m || !m->DibCanvas()) return;
    if (!FContentDib) CreateContentDib();
    if (!FContentDib || !FContentDib->Image()) return;
    ApplyFont();
    QImage* target = FContentDib->Image();
    // The painter blends over what is already there, so without this fill the rows of the previous
    // pass would show through.
    target->fill(Qt::transparent);
    QPainter p(target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    m->PaintContent(p, QPointF(0, 0), 1.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Property text and script properties

QString TXQObjListBox::GetPropText()
{
    QString out = TXQObjExercise::GetPropText();
    const TKQZListModel* m = ListModel();
    AddPropLine(out, "SelFontColor", ColorToPropText(m->HighTextColor()));
    AddPropLine(out, "Highlight", ColorToPropText(m->HighlightBarColor()));
    AddPropLine(out, "Indent", QString::number(m->Indent()));
    AddPropLine(out, "ShowNum", PropBoolToText(m->ShowNumber()));
    AddPropLine(out, "NumColor", ColorToPropText(m->NumberColor()));
    AddPropLine(out, "ShowLines", PropBoolToText(m->ShowLines()));
    AddPropLine(out, "AutoHeight", PropBoolToText(m->AutoLineHeight()));
    AddPropLine(out, "MinHeight", QString::number(m->MinimumHeight()));
    AddPropLine(out, "ColWidth", QString::number(m->ColumnWidth()));
    AddPropLine(out, "ColSpacing", QString::number(m->ColumnSpacing()));
    AddPropLine(out, "BottomSpacing", QString::number(m->BottomSpacing()));
    AddPropLine(out, "TopSpacing", QString::number(m->TopSpacing()));
    AddPropLine(out, "ColLines", PropBoolToText(m->ColumnLines()));
    AddPropLine(out, "HighNumColor", ColorToPropText(m->HighNumberColor()));
    AddPropLine(out, "LineColor", ColorToPropText(m->LineColor()));
    AddPropLine(out, "AutoNumber", PropBoolToText(m->AutoNumbering()));
    AddPropLine(out, "Text", ExerTextToProp(m->Text()));
    AddPropLine(out, "UseImages", PropBoolToText(FUseImages));
    AddPropLine(out, "Images", FImageList);
    AddPropLine(out, "UseFmtText", PropBoolToText(m->UseSpecText()));
    AddPropLine(out, "MColor", ColorToPropText(m->SpecialMColor()));
    AddPropLine(out, "NColor", ColorToPropText(m->SpecialNColor()));
    AddPropLine(out, "MSelColor", ColorToPropText(m->SpecialMHighColor()));
    AddPropLine(out, "NSelColor", ColorToPropText(m->SpecialNHighColor()));
    AddPropLine(out, "Align", QString::number(FAlign));
    AddPropLine(out, "IconID", QString::number(FIconID));
    AddPropLine(out, "TrailIconID", QString::number(FTrailIconID));
    return out;
}

// Takes one key of the property text. Text, UseImages, Images and the two icon IDs go directly
// into fields rather than through their setters, because those would rebuild rows or load pictures
// before the rest of the record is read. ReadFromStream and BeforePlay do that work later. A
// number that cannot be read becomes 0, except ColSpacing, which becomes 8.
void TXQObjListBox::SetPropText(const QString& Key, const QString& Value)
{
    TKQZListModel* m = ListModel();
    if (Key == u"SelFontColor")
        m->SetHighTextColor(PropTextToColor(Value));
    else if (Key == u"Highlight")
        m->SetHighlightBarColor(PropTextToColor(Value));
    else if (Key == u"Indent")
        m->SetIndent(PropTextToInt(Value, 0));
    else if (Key == u"ShowNum")
        m->SetShowNumber(PropTextToBool(Value));
    else if (Key == u"NumColor")
        m->SetNumberColor(PropTextToColor(Value));
    else if (Key == u"ShowLines")
        m->SetShowLines(PropTextToBool(Value));
    else if (Key == u"AutoHeight")
        m->SetAutoLineHeight(PropTextToBool(Value));
    else if (Key == u"MinHeight")
        m->SetMinimumHeight(PropTextToInt(Value, 0));
    else if (Key == u"ColWidth")
        SetColumnWidth(PropTextToInt(Value, 0));
    else if (Key == u"ColSpacing")
        m->SetColumnSpacing(PropTextToInt(Value, 8));
    else if (Key == u"BottomSpacing")
        m->SetBottomSpacing(PropTextToInt(Value, 0));
    else if (Key == u"TopSpacing")
        m->SetTopSpacing(PropTextToInt(Value, 0));
    else if (Key == u"ColLines")
        m->SetColumnLines(PropTextToBool(Value));
    else if (Key == u"HighNumColor")
        m->SetHighNumberColor(PropTextToColor(Value));
    else if (Key == u"LineColor")
        m->SetLineColor(PropTextToColor(Value));
    else if (Key == u"AutoNumber")
        m->SetAutoNumbering(PropTextToBool(Value));
    else if (Key == u"Text")
        FInitText = PropToExerText(Value);
    else if (Key == u"UseImages")
        FUseImages = PropTextToBool(Value);
    else if (Key == u"Images")
        FImageList = Value;
    else if (Key == u"UseFmtText")
        m->SetUseSpecText(PropTextToBool(Value));
    else if (Key == u"MColor")
        m->SetSpecialMColor(PropTextToColor(Value));
    else if (Key == u"NColor")
        m->SetSpecialNColor(PropTextToColor(Value));
    else if (Key == u"MSelColor")
        m->SetSpecialMHighColor(PropTextToColor(Value));
    else if (Key == u"NSelColor")
        m->SetSpecialNHighColor(PropTextToColor(Value));
    else if (Key == u"Align")
        SetAlignment(PropTextToInt(Value, 0));
    else if (Key == u"IconID")
        FIconID = PropTextToInt(Value, 0);
    else if (Key == u"TrailIconID")
        FTrailIconID = PropTextToInt(Value, 0);
    else
        TXQObjExercise::SetPropText(Key, Value);
}

// Two different rows can be addressed here. pnText and pnItemData act on the row selected in the
// model, while the indent, icon, trail icon and enable properties act on the working item
// FSelItem. Both groups do nothing when their row does not exist. Flags count as true for any
// value other than 0.
void TXQObjListBox::SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue)
{
    TKQZListModel* m = ListModel();
    const int n = RoundInt(IValue);
    const bool b = IValue != 0;
    TKQZListItem* current = m->GetListItem(m->ItemIndex());
    switch (pn) {
    case pnText:
        if (current) m->SetItem(m->ItemIndex(), SValue);
        break;
    case pnAlignment: SetAlignment(n); break;
    case pnNewItem: AddItem(SValue); break;
    case pnItemIndex: m->SetItemIndex(n); break;
    case pnItemData:
        if (current) current->Data = n;
        break;
    case pnSelFontColor: m->SetHighTextColor(TColor(n)); break;
    case pnHighlightColor: m->SetHighlightBarColor(TColor(n)); break;
    case pnIndent: m->SetIndent(n); break;
    case pnShowNumber: m->SetShowNumber(b); break;
    case pnNumberColor: m->SetNumberColor(TColor(n)); break;
    case pnShowLines: m->SetShowLines(b); break;
    case pnAutoHeight: m->SetAutoLineHeight(b); break;
    case pnMinimumHeight: m->SetMinimumHeight(n); break;
    case pnColWidth: SetColumnWidth(n); break;
    case pnColSpacing: m->SetColumnSpacing(n); break;
    case pnColLines: m->SetColumnLines(b); break;
    case pnHighNumColor: m->SetHighNumberColor(TColor(n)); break;
    case pnLineColor: m->SetLineColor(TColor(n)); break;
    case pnAutoNumber: m->SetAutoNumbering(b); break;
    case pnDataText: SetText(SValue); break;
    case pnUseFormatText: m->SetUseSpecText(b); break;
    case pnIndex:
        // Chooses the working item without changing the selection or raising a click. An index
        // without a row gives null, and the item properties then have no effect until another row
        // is chosen.
        FSelItem = m->GetListItem(n);
        FSelIndex = n;
        break;
    case pnUseImages: SetUseImageList(b); break;
    case pnImageList: SetImageList(SValue); break;
    case pnMColor: m->SetSpecialMColor(TColor(n)); break;
    case pnNColor: m->SetSpecialNColor(TColor(n)); break;
    case pnMSelColor: m->SetSpecialMHighColor(TColor(n)); break;
    case pnNSelColor: m->SetSpecialNHighColor(TColor(n)); break;
    case pnItemIndent:
        if (FSelItem) FSelItem->Indent = n;
        break;
    case pnIconID: SetIconID(n); break;
    case pnTrailIconID: SetTrailIconID(n); break;
    case pnItemIcon:
        if (FSelItem) FSelItem->Number = n;
        break;
    case pnItemTrailIcon:
        if (FSelItem) FSelItem->TrailIconIndex = n;
        break;
    case pnItemEnable:
        if (FSelItem) FSelItem->Enabled = b;
        break;
    case pnBottomSpace: m->SetBottomSpacing(n); break;
    case pnTopSpace: m->SetTopSpacing(n); break;
    default: TXQObjExercise::SetValue(pn, IValue, SValue, ObjValue); break;
    }
}

// Returns the kind of the result: text comes back in SValue with Value 0, numbers, colours and
// flags in Value with SValue empty. retObj is only passed on to the base.
uint8_t TXQObjListBox::GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj)
{
    const TKQZListModel* m = ListModel();
    const TKQZListItem* current = m->GetListItem(m->ItemIndex());
    const auto text = [&](const QString& s) {
        Value = 0;
        SValue = s;
        return uint8_t(vkString);
    };
    double v = 0;
    switch (pn) {
    case pnText: return text(current ? current->Content : QString());
    case pnDataText: return text(m->Text());
    case pnImageList: return text(FImageList);
    case pnAlignment: v = FAlign; break;
    case pnItemIndex: v = m->ItemIndex(); break;
    case pnItemData: v = current ? current->Data : 0; break;
    case pnCount: v = m->Count(); break;
    case pnColCount: v = m->ColumnCount(); break;
    case pnSelFontColor: v = m->HighTextColor(); break;
    case pnHighlightColor: v = m->HighlightBarColor(); break;
    case pnIndent: v = m->Indent(); break;
    case pnShowNumber: v = m->ShowNumber(); break;
    case pnNumberColor: v = m->NumberColor(); break;
    case pnShowLines: v = m->ShowLines(); break;
    case pnAutoHeight: v = m->AutoLineHeight(); break;
    case pnMinimumHeight: v = m->MinimumHeight(); break;
    case pnColWidth: v = m->ColumnWidth(); break;
    case pnColSpacing: v = m->ColumnSpacing(); break;
    case pnColLines: v = m->ColumnLines(); break;
    case pnHighNumColor: v = m->HighNumberColor(); break;
    case pnLineColor: v = m->LineColor(); break;
    case pnAutoNumber: v = m->AutoNumbering(); break;
    case pnUseFormatText: v = m->UseSpecText(); break;
    case pnIndex: v = FSelIndex; break;
    case pnUseImages: v = FUseImages; break;
    case pnMColor: v = m->SpecialMColor(); break;
    case pnNColor: v = m->SpecialNColor(); break;
    case pnMSelColor: v = m->SpecialMHighColor(); break;
    case pnNSelColor: v = m->SpecialNHighColor(); break;
    // Without a working item the item properties answer with defaults: the model's own indent, -1
    // for either icon, and 1 for enabled.
    case pnItemIndent: v = FSelItem ? FSelItem->Indent : m->Indent(); break;
    case pnIconID: v = FIconID; break;
    case pnTrailIconID: v = FTrailIconID; break;
    case pnItemIcon: v = FSelItem ? FSelItem->Number : -1; break;
    case pnItemTrailIcon: v = FSelItem ? FSelItem->TrailIconIndex : -1; break;
    case pnItemEnable: v = FSelItem ? FSelItem->Enabled : 1; break;
    case pnBottomSpace: v = m->BottomSpacing(); break;
    case pnTopSpace: v = m->TopSpacing(); break;
    default: return TXQObjExercise::GetValue(pn, Value, SValue, retObj);
    }
    Value = v;
    SValue.clear();
    return vkNumber;
}

void TXQObjListBox::GetPropsToList(TPropertyList& List)
{
    TXQObjExercise::GetPropsToList(List);
    for (uint16_t id : {pnText, pnDataText, pnItemIndex, pnIndex, pnItemData, pnItemIcon, pnItemTrailIcon,
                        pnItemEnable, pnCount, pnNewItem, pnMinimumHeight, pnColCount, pnColWidth, pnColSpacing,
                        pnColLines, pnHighNumColor, pnLineColor, pnAutoNumber, pnHideScrollbar, pnUseImages,
                        pnImageList, pnUseFormatText, pnMColor, pnNColor, pnMSelColor, pnNSelColor, pnItemIndent,
                        pnAlignment, pnIconID, pnTrailIconID, pnBottomSpace, pnTopSpace})
        AddPropertyToList(List, id);
}

// Ties the style number that the constructor, CopyFrom and ReadFromStream put into FStyle to this
// class, so that the scene can recognise the kind by its number.
void RegisterListBoxObject()
{
    RegisterSceneObjectKind(TXQObjListBox::ListBoxStyle, SceneObjectKindOf<TXQObjListBox>("TXQObjListBox", false));
}

} // namespace pimoli
