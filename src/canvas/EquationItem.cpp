// Equation element base.
#include "canvas/EquationItem.h"

#include "canvas/DibCanvas.h"
#include "canvas/Equation.h"

namespace pimoli {

// Keeps what the elements of a row have in common: base point, font size, colours, spacing and the
// child rows they own. The setters hand a new value down to the rows. Invalidate lays the rows out
// before the element's own Measure, unless Measure places them itself, and Draw prepares the
// canvas before Paint. The stream, buffer and text forms share one frame: the fields, then, with a
// child list, a row count and the rows. The writers emit the whole frame, but Read, LoadObj and
// ImportObj stop after the fields, so child rows need a further call to ReadChildren, LoadChildren
// or ImportChildren.
TEquationItem::TEquationItem() = default;

TEquationItem::~TEquationItem()
{
    FParentObj = nullptr;
}

void TEquationItem::InitItem()
{
    // A derived InitItem has to run this one before it calls CreateChildList, because the list is
    // wiped here. Size, spacing, colours and version keep their values.
    FEQStyle = 0;
    FParentObj = nullptr;
    FHasList = false;
    FEQList.clear();
    FBasePoint = QPointF(0, 0);
    FRect = QRectF();
    FSpacingFirst = 0;
}

void TEquationItem::PrepareRead()
{
    // With size 0 a later SetFontSize(12) passes its equality check and reaches the rows; left at
    // the default 12 it would return early.
    FFontSize = 0;
    FSpace = 0;
    FVersion = 0;
    FColor = 0;
    FTextColor = 0;
    InitItem();
}

void TEquationItem::CreateChildList(int n)
{
    FHasList = true;
    FEQList.clear();
    for (int i = 0; i < n; ++i) {
        auto row = std::make_unique<TEquation>();
        row->SetParentObj(this);
        FEQList.push_back(std::move(row));
    }
}

void TEquationItem::SetCanvasFontSize(TDibCanvas& ACanvas, float Size)
{
    if (ACanvas.Font().pointSizeF() != double(Size)) ACanvas.SetFontSize(Size);
}

void TEquationItem::PaintOnDevice(TDibCanvas& ACanvas, const std::function<void(QPainter&)>& APaint)
{
    TXQDibContext* context = ACanvas.Context();
    if (!context) return;
    // The scene is ended below only when it was begun here, so a pass the caller has open goes on.
    // If none could be opened, p stays null and APaint does not run.
    const bool opened = !context->InScene();
    if (opened) context->BeginScene();
    QPainter* p = context->InScene() ? context->Canvas() : nullptr;
    if (p && p->isActive()) {
        p->save();
        p->setWorldTransform(QTransform());
        APaint(*p);
        p->restore();
    }
    if (opened && context->InScene()) context->EndScene();
}

void TEquationItem::FillDevicePath(TDibCanvas& ACanvas, const QPainterPath& APath, TColor AColor)
{
    if (APath.isEmpty()) return;
    ++FDevicePathsFilled;
    PaintOnDevice(ACanvas, [&](QPainter& p) {
        // An opacity left by earlier painting would make the fill translucent. PaintOnDevice
        // restores the painter's own value afterwards.
        p.setOpacity(1);
        p.fillPath(APath, QColor::fromRgba(ColorToAlphaColor(AColor)));
    });
}

// ---- propagation ----

void TEquationItem::SetBasePoint(const QPointF& Value)
{
    // An equal value ends here and is not passed on, so setting the same point again does not
    // align a row added meanwhile. The size and colour setters behave alike.
    if (Value == FBasePoint) return;
    FBasePoint = Value;
    for (auto& row : FEQList) row->SetBasePoint(Value);
}

void TEquationItem::SetFontSize(float Value)
{
    if (Value == FFontSize) return;
    FFontSize = Value;
    for (auto& row : FEQList) row->SetFontSize(Value);
}

void TEquationItem::SetColor(TColor Value)
{
    if (Value == FColor) return;
    FColor = Value;
    for (auto& row : FEQList) row->SetColor(Value);
}

void TEquationItem::SetTextColor(TColor Value)
{
    if (Value == FTextColor) return;
    FTextColor = Value;
    for (auto& row : FEQList) row->SetTextColor(Value);
}

void TEquationItem::SetSpacing(float Value)
{
    // There is no equality check here: the rows get the value even when it is unchanged.
    FSpace = Value;
    for (auto& row : FEQList) row->UpdateSpacing(Value);
}

void TEquationItem::SetDrawRegionEvent(const TEQDrawRegionEvent& AEvent)
{
    FOnDrawRegion = AEvent;
    for (auto& row : FEQList) row->SetDrawRegionEvent(AEvent);
}

void TEquationItem::UpdateParents()
{
    for (auto& row : FEQList) row->SetParentObj(this);
}

// ---- measures ----

float TEquationItem::Width() const
{
    return FRect.right() > FRect.left() ? float(FRect.right() - FRect.left()) : 0;
}

float TEquationItem::Height() const
{
    return FRect.bottom() > FRect.top() ? float(FRect.bottom() - FRect.top()) : 0;
}

float TEquationItem::AboveHeight() const
{
    // Y grows downwards. A base y of 30 in a rect from 10 to 36 gives 20 here and 6 in
    // BelowHeight; a negative distance becomes 0.
    const double h = FBasePoint.y() - FRect.top();
    return h > 0 ? float(h) : 0;
}

float TEquationItem::BelowHeight() const
{
    const double h = FRect.bottom() - FBasePoint.y();
    return h > 0 ? float(h) : 0;
}

uint32_t TEquationItem::ChildrenSize() const
{
    if (!FHasList) return 0;
    // The 4 is the row count that SaveChildren writes. Two empty rows of 4 bytes give 4 + 4 + 4 =
    // 12, and with 12 bytes of fields the element takes 24.
    uint32_t size = 4;
    for (auto& row : FEQList) size += row->GetObjectSize();
    return size;
}

// ---- child rows ----

void TEquationItem::AddItem(std::unique_ptr<TEquation> aEquation)
{
    // A row refused for want of a child list is destroyed on return, since the parameter owns it.
    if (!FHasList || !aEquation) return;
    aEquation->SetParentObj(this);
    FEQList.push_back(std::move(aEquation));
}

void TEquationItem::InsertItem(int index, std::unique_ptr<TEquation> aEquation)
{
    if (!FHasList || !aEquation) return;
    aEquation->SetParentObj(this);
    // Index -1 inserts at the front and an index beyond Count() appends.
    index = std::clamp(index, 0, Count());
    FEQList.insert(FEQList.begin() + index, std::move(aEquation));
}

TEquation* TEquationItem::GetItem(int index) const
{
    return index >= 0 && index < Count() ? FEQList[size_t(index)].get() : nullptr;
}

int TEquationItem::IndexOf(const TEquation* aEquation) const
{
    for (int i = 0; i < Count(); ++i)
        if (FEQList[size_t(i)].get() == aEquation) return i;
    return -1;
}

void TEquationItem::Delete(int index)
{
    // Erasing destroys the row, so a pointer to it obtained from GetItem must not be used
    // afterwards.
    if (index >= 0 && index < Count()) FEQList.erase(FEQList.begin() + index);
}

// ---- layout and painting ----

void TEquationItem::Draw(TDibCanvas& ACanvas)
{
    ACanvas.SetTextColor(FTextColor);
    SetCanvasFontSize(ACanvas, FFontSize);
    Paint(ACanvas);
}

void TEquationItem::Invalidate(TDibCanvas& ACanvas)
{
    SetCanvasFontSize(ACanvas, FFontSize);
    if (!ChildrenPlacedByMeasure()) {
        for (auto& row : FEQList) row->Invalidate(&ACanvas);
        // Laying out the rows may leave another size on the canvas, and Measure needs this
        // element's own.
        SetCanvasFontSize(ACanvas, FFontSize);
    }
    Measure(ACanvas);
}

bool TEquationItem::PtInRegion(const QPointF& Pt) const
{
    // Left and top edges belong to the element, right and bottom do not, so a point on the border
    // of two touching elements hits one of them.
    return FRect.left() <= Pt.x() && Pt.x() < FRect.right() && FRect.top() <= Pt.y() && Pt.y() < FRect.bottom();
}

TEquationItem* TEquationItem::PtInExpression(const QPointF& Pt)
{
    if (!PtInRegion(Pt)) return nullptr;
    // A simple expression is the only possible result. Other elements pass the point to their
    // rows, and a hit outside those gives null.
    if (FEQStyle == eqSimpleExpression) return this;
    for (auto& row : FEQList)
        if (TEquationItem* hit = row->PtInExpression(Pt)) return hit;
    return nullptr;
}

// ---- stream form ----

void TEquationItem::ReadFields(TEQStreamIn& S)
{
    FColor = TColor(S.Int32());
    FTextColor = TColor(S.Int32());
    FVersion = S.UInt32();
}

void TEquationItem::WriteFields(TEQStreamOut& S) const
{
    S.Int32(int32_t(FColor));
    S.Int32(int32_t(FTextColor));
    S.UInt32(FVersion);
}

namespace {

// Reads C child rows into Item with ReadRow (Item has a child list). Every row takes at least
// four bytes (or characters), so a count beyond what is left cannot be met: it fails the reader
// at once rather than making rows that will never be filled.
template <class TIn, class FReadRow> void ReadChildRows(TEquationItem& Item, TIn& In, FReadRow ReadRow)
{
    const int32_t c = std::max(In.Int32(), 0);
    if (!In.Ok()) return;
    // With 10 bytes left, 10 / 4 = 2, so a count of 3 fails before a row is made.
    if (c > In.Remaining() / 4) {
        In.Fail();
        return;
    }
    while (Item.Count() < c) Item.AddItem(std::make_unique<TEquation>());
    // Rows the item already has are reused: with two present, a count of 3 adds one, while a count
    // of 1 leaves the second as it was.
    for (int32_t i = 0; i < c && In.Ok(); ++i) ReadRow(*Item.GetItem(i));
}

} // namespace

void TEquationItem::ReadChildren(TEQStreamIn& S)
{
    if (FHasList) ReadChildRows(*this, S, [&](TEquation& Row) { Row.ReadRow(S); });
}

void TEquationItem::WriteChildren(TEQStreamOut& S) const
{
    if (!FHasList) return;
    S.Int32(Count());
    for (auto& row : FEQList) row->WriteRow(S);
}

void TEquationItem::Read(TEQStreamIn& S)
{
    ReadFields(S);
}

void TEquationItem::Write(TEQStreamOut& S) const
{
    WriteFields(S);
    WriteChildren(S);
}

// ---- buffer form ----

void TEquationItem::LoadFields(TEQBufferIn& B)
{
    FColor = TColor(B.Int32());
    FTextColor = TColor(B.Int32());
    // Data without the marker has no version field. Peeking leaves that integer unread for
    // whatever follows the colours.
    if (B.PeekInt32() == EquationVersionMarker) {
        B.Int32();
        FVersion = EquationVersion2;
    } else {
        FVersion = EquationVersion1;
    }
}

void TEquationItem::SaveFields(TEQBufferOut& B)
{
    B.Put<int32_t>(int32_t(FColor));
    B.Put<int32_t>(int32_t(FTextColor));
    B.Put<int32_t>(EquationVersionMarker);
    FVersion = EquationVersion2;
}

void TEquationItem::LoadChildren(TEQBufferIn& B)
{
    if (FHasList) ReadChildRows(*this, B, [&](TEquation& Row) { Row.LoadRow(B); });
}

void TEquationItem::SaveChildren(TEQBufferOut& B)
{
    if (!FHasList) return;
    B.Put<int32_t>(Count());
    for (auto& row : FEQList) row->SaveRow(B);
}

void TEquationItem::LoadObj(TEQBufferIn& B)
{
    LoadFields(B);
}

void TEquationItem::SaveObj(TEQBufferOut& B)
{
    SaveFields(B);
    SaveChildren(B);
}

// ---- text form ----

void TEquationItem::ExportObj(TEQTextOut& T) const
{
    T.Int(int(FColor));
    T.Int(int(FTextColor));
    if (!FHasList) return;
    T.Int(Count());
    for (auto& row : FEQList) row->ExportRow(T);
}

void TEquationItem::ImportObj(TEQTextIn& T)
{
    FColor = TColor(T.Int());
    FTextColor = TColor(T.Int());
}

void TEquationItem::ImportChildren(TEQTextIn& T)
{
    if (FHasList) ReadChildRows(*this, T, [&](TEquation& Row) { Row.ImportRow(T); });
}

} // namespace pimoli
