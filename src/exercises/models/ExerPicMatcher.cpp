// Picture matching: buttons, their records, the page buffer, drawing, dragging and scoring.
#include "exercises/models/ExerPicMatcher.h"

#include "core/GeneralTypes.h"
#include "core/Stream.h"
#include "core/XQDibObj.h"
#include "exercises/models/DEXCtrls.h"
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimoli {

namespace {

// Five letters and the closing zero make up the 6 bytes that GetDataBuffer writes and
// SignatureVersion compares.
constexpr char PicMatchSignature[] = "ZQKPM";
// Used both for predicting a picture's size and for encoding it, so that the two speak of the same
// encoding.
constexpr uint16_t DexQuality = 100;
// The longest text a 16-bit byte count carries with its zero unit.
constexpr qsizetype MaxButtonChars = 0xFFFF / 2 - 1;

QColor OpaqueColor(TColor C, float AOpacity)
{
    // The top byte of the colour is masked off, and the opacity argument alone decides the alpha.
    QColor c = QColor::fromRgba(ColorToAlphaColor(C & 0x00FFFFFF));
    c.setAlphaF(std::clamp(AOpacity, 0.0f, 1.0f));
    return c;
}

// Overlap of two page rectangles; 0 when they only touch or are apart.
double OverlapArea(const QRectF& A, const QRectF& B)
{
    // For example, 0 to 40 by 0 to 25 against 30 to 70 by 20 to 45 gives a width of 10, a height
    // of 5 and an area of 50. Both must be tested, as two negative values would multiply to a
    // positive area.
    const double w = std::min(A.right(), B.right()) - std::max(A.left(), B.left());
    const double h = std::min(A.bottom(), B.bottom()) - std::max(A.top(), B.top());
    return w > 0 && h > 0 ? w * h : 0;
}

bool IsPlace(const TExerComplexItem& It) { return It.frStyle == TExerComplexItemType::diSpace; }

} // namespace

int SignatureVersion(const uint8_t* Buf, size_t Size, std::initializer_list<const char*> Names)
{
    // Six bytes are copied below, so a shorter buffer has no version.
    if (!Buf || Size < 6) return 0;
    // The seventh byte stays zero and ends the string even when all six bytes read are letters.
    char sig[7] = {};
    std::memcpy(sig, Buf, 6);
    const QByteArray s = QByteArray(sig).toUpper();
    int version = 0;
    for (const char* n : Names) {
        ++version;
        // The result is the name's place in the list counted from 1, so the order of Names is what
        // defines the version numbers. Case is ignored.
        if (s == QByteArray(n).toUpper()) return version;
    }
    return 0;
}

std::unique_ptr<TLargeImage> ReadPageTiles(TByteReader& Buf, uint32_t BlockSize, uint16_t SubImages)
{
    auto picture = std::make_unique<TLargeImage>(TExerPicMatchModel::PageTileLimit);
    if (SubImages != 0) {
        // In the tiled form the block must be wholly present, and the sub-reader below keeps the
        // tiles from reading beyond it.
        if (!Buf.Has(BlockSize)) return nullptr;
        TByteReader block(Buf.Current(), BlockSize);
        picture->LoadFromBuffer(block);
        if (picture->IsEmpty()) return nullptr;
        // A single tile without an image rejects the page, so callers never get a picture with
        // holes.
        for (const auto& tile : picture->List)
            if (!tile->Image) return nullptr;
        // Moves the outer reader by the declared size, however much of the block the tiles used,
        // so the next record starts at the right byte.
        Buf.Skip(BlockSize);
    } else {
        // The DEX image's own length moves the reader, as the writers of this form expect.
        TDibObject dib(false);
        if (!dib.LoadFromBuffer(Buf) || dib.IsEmpty()) return nullptr;
        picture->SplitFromDib(dib);
    }
    return picture;
}

// ---------------------------------------------------------------------------------------------
// Buttons

TExerPicMatchButton::TExerPicMatchButton(TExerciseModel* AParent, TDibObject* ADib, int X, int Y,
                                         const QString& AText)
    : FParent(AParent), FOrgPos(X, Y), FText(AText.left(MaxButtonChars))
{
    FInfo.pbiXPos = X;
    FInfo.pbiYPos = Y;
    if (FParent) TextColor = FParent->TextColor();
    SetPicture(ADib);
    UpdateSizes();
}

TExerPicMatchButton::~TExerPicMatchButton()
{
    // A borrowed picture stays with whoever supplied it.
    if (FOwnPic) delete FDib;
}

void TExerPicMatchButton::SetPicture(TDibObject* ADib)
{
    // Setting the same picture again must not free it. FOwnPic covers the old and the new picture
    // alike, so the flag has to be right before this call.
    if (ADib != FDib && FOwnPic) delete FDib;
    FDib = ADib;
    FInfo.pbiDibSize = FDib && FOwnPic ? FDib->GetDEXSize(DexQuality) : 0;
    UpdateSize();
}

void TExerPicMatchButton::SetOwnPicture(bool Value)
{
    FOwnPic = Value;
    if (!FOwnPic) FInfo.pbiDibSize = 0;
}

void TExerPicMatchButton::SetFrames(int Value)
{
    // The record stores the count in 16 bits, hence the range. A picture that carries its own
    // frames decides the count itself.
    if (Value <= 0 || Value > 0xFFFF || (FDib && FDib->Frames())) return;
    FInfo.pbiFrames = uint16_t(Value);
    UpdateSize();
}

void TExerPicMatchButton::SetText(const QString& Value)
{
    FText = Value.left(MaxButtonChars);
    // The first call renews the byte counts of the record, the second the size on the page, which
    // follows the text when there is no picture.
    UpdateSizes();
    UpdateSize();
}

void TExerPicMatchButton::UpdateSizes()
{
    // Two bytes for each UTF-16 unit and two for the closing zero: "cat" takes 8. At
    // MaxButtonChars, 32766 units, this is 65534 and still fits.
    FInfo.pbiTextSize = uint16_t(FText.size() * 2 + 2);
    // A borrowed picture counts as 0 bytes, which makes SaveToBuffer leave it out of the record.
    FInfo.pbiDibSize = FDib && FOwnPic && !FDib->IsEmpty() ? FDib->GetDEXSize(DexQuality) : 0;
}

void TExerPicMatchButton::UpdateSize()
{
    if (FDib && !FDib->IsEmpty()) {
        if (FDib->Frames()) {
            FWidth = FDib->FrameWidth();
            FHeight = FDib->FrameHeight();
            FInfo.pbiFrames = uint16_t(std::clamp(FDib->FrameCount(), 0, 0xFFFF));
        } else {
            // The frames lie side by side in one image, so a picture 120 wide with 2 frames makes
            // a button 60 wide. The lower bound of 1 avoids dividing by a frame count of 0.
            FWidth = FDib->Width() / std::max<int>(FInfo.pbiFrames, 1);
            FHeight = FDib->Height();
        }
        return;
    }
    TDibCanvas* c = FParent ? FParent->DibCanvas() : nullptr;
    if (!c) {
        // With no canvas to measure the text on, the button gets a fixed size.
        FWidth = FHeight = 25;
        return;
    }
    // The canvas is shared with the model, so its font must be selected before the text is
    // measured.
    c->SetFont(FParent->Font());
    FWidth = RoundInt(c->TextWidth(FText)) + 16;
    FHeight = std::max(RoundInt(c->TextHeight()) + 4, 25);
}

QRectF TExerPicMatchButton::Region() const { return QRectF(FInfo.pbiXPos, FInfo.pbiYPos, FWidth, FHeight); }

void TExerPicMatchButton::Draw(TDibCanvas& ACanvas, int AOrgY)
{
    QPainter* p = ACanvas.Canvas();
    if (!p) return;
    const double s = ACanvas.ScaleFactor();
    // The button's position is in page coordinates; taking off the scroll offset gives view
    // coordinates.
    const QRectF r(FInfo.pbiXPos, double(FInfo.pbiYPos) - AOrgY, FWidth, FHeight);
    // The painter is used directly here, so the origin and scale are applied by hand. The text and
    // the wrong mark below go through the model and take unscaled coordinates.
    const QRectF d((r.left() + ACanvas.OriginX()) * s, (r.top() + ACanvas.OriginY()) * s, r.width() * s,
                   r.height() * s);
    const bool picture = FDib && !FDib->IsEmpty();
    if (picture) {
        // Frame 1 is the pressed look, used only if the picture has a second frame.
        const int frame = Pressed() && FInfo.pbiFrames > 1 ? 1 : 0;
        if (FDib->Frames())
            FDib->DrawFrame(*p, d.topLeft(), frame, float(1 / s), 1);
        else if (const QImage* img = FDib->Image()) {
            p->save();
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            // The source rectangle picks one frame from the strip: with a width of 60, frame 1 is
            // read from x 60 to 120.
            p->drawImage(d, *img, QRectF(frame * FWidth, 0, FWidth, FHeight));
            p->restore();
        }
    } else {
        // A button not yet on a place is slightly see-through and gets a solid bar on its left
        // side, which sets it apart from one that is attached.
        const float opacity = FBelongTo ? 1.0f : 0.85f;
        p->fillRect(d, OpaqueColor(Color, opacity));
        QPen pen(OpaqueColor(OutlineColor, opacity));
        pen.setWidthF(2 * s);
        pen.setJoinStyle(Qt::MiterJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // The pen is 2 * s wide and centred on its path, so insetting by s keeps the outline
        // inside the button.
        p->drawRect(d.adjusted(s, s, -s, -s));
        if (!FBelongTo) p->fillRect(QRectF(d.left(), d.top(), 4 * s, d.height()), OpaqueColor(OutlineColor, 1));
    }
    if ((!picture || ShowText) && FParent) {
        const QRectF tr = r.translated(-Margin.x(), -Margin.y());
        const TFontStyles style = FontStyles(FParent->Font());
        // The height is measured first so that the text can be centred vertically in the button.
        const float th = FParent->MeasureText(ACanvas, tr, FText, style, false);
        FParent->DrawText(ACanvas, QRectF(tr.left(), tr.top() + (tr.height() - th) / 2, tr.width(), th), FText,
                          style, ColorToAlphaColor(TextColor & 0x00FFFFFF), TTextAlign::Center, false, true);
    }
    if (Wrong && WrongBitmap) FParent->DrawDexBitmap(ACanvas, float(r.left() + ACanvas.OriginX()),
                                                     float(r.top() + ACanvas.OriginY()), WrongBitmap, 0, 100);
}

bool TExerPicMatchButton::PtInButton(float X, float Y) const
{
    const double l = FInfo.pbiXPos, t = FInfo.pbiYPos;
    // Right and bottom edges are outside, so buttons that only touch never share a point.
    if (X < l || Y < t || X >= l + FWidth || Y >= t + FHeight) return false;
    if (!FDib || FDib->IsEmpty()) return true;
    // Transparent pixels do not count as part of the button, so a press there can reach another
    // button lying below it.
    return FDib->AlphaAt(RoundInt(X - l), RoundInt(Y - t)) != 0;
}

bool TExerPicMatchButton::BelongThis(const TExerComplexItem* Item) const
{
    // The areas must really overlap; sharing an edge gives 0 and does not count.
    return Item && OverlapArea(Region(), Item->frRegion.ToRectF()) > 0;
}

bool TExerPicMatchButton::MouseDown(float X, float Y)
{
    const bool hit = PtInButton(X, Y);
    // A miss also resets the status, so a press left over from before does not survive.
    FStatus = hit ? TPicMatchStatus::pmuPressed : TPicMatchStatus::pmuNormal;
    return hit;
}

bool TExerPicMatchButton::MouseUp(float X, float Y)
{
    // A click needs both the press and the release on the button, so Pressed is read before the
    // status is cleared.
    const bool click = Pressed() && PtInButton(X, Y);
    FStatus = TPicMatchStatus::pmuNormal;
    return click;
}

bool TExerPicMatchButton::Check()
{
    const bool right = FBelongTo && FBelongTo->frText == FText;
    // Wrong is set only for a button on a place with another text. A button that was never placed
    // is neither right nor marked.
    Wrong = FBelongTo && !right;
    return right;
}

void TExerPicMatchButton::ReDo()
{
    // Goes back to the position remembered in FOrgPos, not to the last place it was on.
    MoveTo(FOrgPos.x(), FOrgPos.y());
    FBelongTo = nullptr;
    Wrong = false;
    FStatus = TPicMatchStatus::pmuNormal;
}

void TExerPicMatchButton::Offset(float DX, float DY)
{
    // The sum is taken in 64 bits and then clamped, so a position near the limit of int32 stops
    // there instead of overflowing.
    MoveTo(int(std::clamp<int64_t>(int64_t(FInfo.pbiXPos) + RoundInt(DX), INT32_MIN, INT32_MAX)),
           int(std::clamp<int64_t>(int64_t(FInfo.pbiYPos) + RoundInt(DY), INT32_MIN, INT32_MAX)));
}

void TExerPicMatchButton::MoveTo(int X, int Y)
{
    FInfo.pbiXPos = X;
    FInfo.pbiYPos = Y;
}

uint32_t TExerPicMatchButton::DataSizeOld() const
{
    // This is the record without its colours, as older buffers hold it; DataSize adds them. The
    // picture part is the size last computed, so it follows UpdateSizes and SetPicture.
    return InfoSize + uint32_t(FText.size()) * 2 + 2 + FInfo.pbiDibSize;
}

uint32_t TExerPicMatchButton::DataSize() const { return DataSizeOld() + ColorsSize; }

void TExerPicMatchButton::SaveToBuffer(TByteWriter& Buf)
{
    // The byte counts come before the data they describe, so they have to be up to date before the
    // first field is written. The order of fields must match CreateFromBuffer.
    UpdateSizes();
    const QByteArray picture = FInfo.pbiDibSize ? FDib->SaveDexToBytes(DexQuality) : QByteArray();
    // The predicted size is replaced by the length of the bytes really produced, because the
    // reader uses this number to find the colours after the picture.
    FInfo.pbiDibSize = uint32_t(picture.size());
    Buf.Put<uint16_t>(FInfo.pbiTextSize);
    Buf.Put<uint32_t>(FInfo.pbiDibSize);
    Buf.Put<uint16_t>(FInfo.pbiFrames);
    Buf.Put<int32_t>(FInfo.pbiXPos);
    Buf.Put<int32_t>(FInfo.pbiYPos);
    for (const QChar c : FText) Buf.Put<uint16_t>(c.unicode());
    Buf.Put<uint16_t>(0);
    Buf.Write(picture);
    Buf.Put<uint32_t>(TextColor);
    Buf.Put<uint32_t>(Color);
    Buf.Put<uint32_t>(OutlineColor);
}

std::unique_ptr<TExerPicMatchButton> TExerPicMatchButton::CreateFromBuffer(TExerciseModel* AParent,
                                                                           TByteReader& Buf, bool AOld)
{
    if (!Buf.Has(InfoSize)) {
        // Skipping more than is left makes the reader fail, so the caller sees the shortage as
        // well as the null result.
        Buf.Skip(InfoSize);
        return nullptr;
    }
    TExerPicButtonInfo info;
    info.pbiTextSize = Buf.Get<uint16_t>();
    info.pbiDibSize = Buf.Get<uint32_t>();
    info.pbiFrames = Buf.Get<uint16_t>();
    info.pbiXPos = Buf.Get<int32_t>();
    info.pbiYPos = Buf.Get<int32_t>();
    const QByteArray textBytes = Buf.ReadBytes(info.pbiTextSize);
    // One test after the text is enough for all the fields read so far.
    if (!Buf.Ok()) return nullptr;
    QString text;
    // Units are stored low byte first, and the casts to uint8_t stop bytes from 0x80 up being
    // sign-extended. An odd last byte is ignored, and the text ends at the first zero unit.
    for (qsizetype i = 0; i + 1 < textBytes.size(); i += 2) {
        const char16_t u = char16_t(uint8_t(textBytes[i]) | (uint8_t(textBytes[i + 1]) << 8));
        if (u == 0) break;
        text.append(QChar(u));
    }
    std::unique_ptr<TDibObject> dib;
    if (info.pbiDibSize != 0) {
        if (!Buf.Has(info.pbiDibSize)) {
            Buf.Skip(info.pbiDibSize);
            return nullptr;
        }
        // The picture reads from a reader limited to its own block; the outer reader then skips
        // the declared size, whatever the picture used.
        TByteReader block(Buf.Current(), info.pbiDibSize);
        dib = std::make_unique<TDibObject>(true);
        if (!dib->LoadFromBuffer(block)) {
            Buf.Skip(Buf.Remaining() + 1); // fail the reader: the record is not whole
            return nullptr;
        }
        Buf.Skip(info.pbiDibSize);
    }
    TColor colors[3] = {0, 0, 0};
    // Old records end after the picture, so their three colours stay 0.
    if (!AOld) {
        if (!Buf.Has(ColorsSize)) {
            Buf.Skip(ColorsSize);
            return nullptr;
        }
        for (TColor& c : colors) c = Buf.Get<uint32_t>();
    }
    auto button = std::make_unique<TExerPicMatchButton>(AParent, nullptr, info.pbiXPos, info.pbiYPos, text);
    // The frame count goes in before the picture, since SetPicture works out the button's width by
    // dividing by it.
    button->FInfo.pbiFrames = info.pbiFrames;
    button->SetPicture(dib.release());
    button->TextColor = colors[0];
    button->Color = colors[1];
    button->OutlineColor = colors[2];
    return button;
}

// ---------------------------------------------------------------------------------------------
// Pages of buttons

TExerPicMatchButton* TExerButtonPage::GetButton(int Index) const
{
    return Index >= 0 && Index < ButtonCount() ? FButtons[size_t(Index)].get() : nullptr;
}

TExerPicMatchButton* TExerButtonPage::FindButtonAt(float X, float Y) const
{
    // Buttons are drawn from first to last, so searching backwards finds the one on top.
    for (auto it = FButtons.rbegin(); it != FButtons.rend(); ++it)
        if ((*it)->PtInButton(X, Y)) return it->get();
    return nullptr;
}

void TExerButtonPage::RemoveButton(TExerPicMatchButton* Button)
{
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i].get() == Button) {
            DeleteButton(int(i));
            return;
        }
}

void TExerButtonPage::DeleteButton(int Index)
{
    if (Index < 0 || Index >= ButtonCount()) return;
    // Derived models are told while the button still exists, so that they can drop pointers to it
    // before the erase destroys it.
    ButtonGone(FButtons[size_t(Index)].get());
    FButtons.erase(FButtons.begin() + Index);
}

bool TExerButtonPage::ReadItems(TByteReader& Buf, int Count)
{
    for (int i = 0; i < Count; ++i) {
        std::unique_ptr<TExerComplexItem> item = TExerComplexItem::ReadFromBuffer(this, Buf);
        if (!item) return false;
        TExerComplexItem* it = AddItem(std::move(item));
        it->CreateEdit();
        // The editor's tag is the item's position in the buffer.
        if (it->frEditor) it->frEditor->SetTag(i);
    }
    return true;
}

bool TExerButtonPage::ReadButtons(TByteReader& Buf, int Count, bool Old,
                                  const std::function<void(TExerPicMatchButton&)>& Prepare)
{
    for (int i = 0; i < Count; ++i) {
        std::unique_ptr<TExerPicMatchButton> b = TExerPicMatchButton::CreateFromBuffer(this, Buf, Old);
        // Buttons read so far stay in the list; FinishRead clears them when the read as a whole
        // has failed.
        if (!b) return false;
        // Runs before the button joins the list, so a listed button is already set up.
        Prepare(*b);
        FButtons.push_back(std::move(b));
    }
    return true;
}

void TExerButtonPage::WriteRecords(TByteWriter& Buf)
{
    // The same limit is applied to the counts in the buffer's header. If the two differed, the
    // reader would expect another number of records than were written.
    const size_t items = std::min<size_t>(ItemList.size(), 0xFFFF);
    const size_t buttons = std::min<size_t>(FButtons.size(), 0xFFFF);
    // All items come before all buttons, the order in which ReadBuffer takes them back.
    for (size_t i = 0; i < items; ++i) ItemList[i]->WriteToBuffer(Buf);
    for (size_t i = 0; i < buttons; ++i) FButtons[i]->SaveToBuffer(Buf);
}

bool TExerButtonPage::FinishRead(bool Whole)
{
    if (!Whole) {
        // A partly read page is dropped completely, so the model holds either the whole page or
        // nothing.
        ClearAll();
        UpdateScrollbar();
        DoRefresh();
        return false;
    }
    UpdateScrollbar();
    UpdateConnectRegions();
    FState = TExerciseState::esDoing;
    FontChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The model

TExerPicMatchModel::TExerPicMatchModel(const QRectF& ARegion) : TExerButtonPage(ARegion)
{
    FHintCount = FMaxHint;
    Options = dmHighlight;
}

TExerPicMatchModel::~TExerPicMatchModel()
{
    FSelected = nullptr;
    FButtons.clear();
}

TExerPicMatchButton* TExerPicMatchModel::AddButton(TDibObject* ADib, int X, int Y, const QString& AText)
{
    auto b = std::make_unique<TExerPicMatchButton>(this, nullptr, X, Y, AText);
    // Must come before SetPicture: the caller keeps ownership of the picture, and the button must
    // not delete it. The returned button itself belongs to FButtons.
    b->SetOwnPicture(false);
    b->SetPicture(ADib);
    b->Color = FButtonColor;
    b->OutlineColor = FButtonOutline;
    b->ShowText = FShowText;
    b->WrongBitmap = FWrongBitmap;
    FButtons.push_back(std::move(b));
    return FButtons.back().get();
}

void TExerPicMatchModel::ButtonGone(TExerPicMatchButton* Button)
{
    // FSelected is a plain pointer into the list and would dangle once the button is erased.
    if (FSelected == Button) FSelected = nullptr;
}

void TExerPicMatchModel::SetButtonColor(TColor Value)
{
    if (Value == FButtonColor) return;
    FButtonColor = Value;
    // Existing buttons are updated here, and later ones pick the colour up in AddButton.
    for (auto& b : FButtons) b->Color = Value;
    DoRefresh();
}

void TExerPicMatchModel::SetButtonOutline(TColor Value)
{
    if (Value == FButtonOutline) return;
    FButtonOutline = Value;
    for (auto& b : FButtons) b->OutlineColor = Value;
    DoRefresh();
}

void TExerPicMatchModel::SetShowText(bool Value)
{
    if (Value == FShowText) return;
    FShowText = Value;
    for (auto& b : FButtons) b->ShowText = Value;
    DoRefresh();
}

void TExerPicMatchModel::ClearAll()
{
    FSelected = nullptr;
    // Buttons may point at the items they are attached to, so they go before the base class clears
    // its content.
    FButtons.clear();
    TExerComplexModel::ClearAll();
}

// ---- the buffer ----

QByteArray TExerPicMatchModel::GetDataBuffer(int Quality, uint32_t* DataSize)
{
    // Set first, so that returning without a picture reports a size of 0.
    if (DataSize) *DataSize = 0;
    if (!FPicture || FPicture->IsEmpty()) return {};
    QByteArray picture;
    TByteWriter pw(picture);
    FPicture->SaveToBuffer(pw, uint16_t(std::clamp(Quality, 1, 100)));

    const size_t items = std::min<size_t>(ItemList.size(), 0xFFFF);
    const size_t buttons = std::min<size_t>(FButtons.size(), 0xFFFF);
    QByteArray out;
    TByteWriter w(out);
    // The header takes 22 bytes: signature 6, total 4, picture size 4, and 2 each for items,
    // buttons, tiles and scale. The picture follows directly after it.
    w.Write(PicMatchSignature, 6);
    w.Put<uint32_t>(0); // total, patched below
    w.Put<uint32_t>(uint32_t(picture.size()));
    w.Put<uint16_t>(uint16_t(items));
    w.Put<uint16_t>(uint16_t(buttons));
    w.Put<uint16_t>(uint16_t(std::min(FPicture->SubImageCount(), 0xFFFF)));
    w.Put<uint16_t>(uint16_t(std::clamp(RoundInt(FPictureScale), 0, 0xFFFF)));
    w.Write(picture);
    WriteRecords(w);
    const uint32_t total = qToLittleEndian(uint32_t(out.size()));
    // The total sits right after the 6 signature bytes and is known only now that everything has
    // been written. It is put in as little-endian whatever the platform.
    std::memcpy(out.data() + 6, &total, 4);
    if (DataSize) *DataSize = uint32_t(out.size());
    return out;
}

bool TExerPicMatchModel::SetDataBuffer(const uint8_t* Buf, size_t Size)
{
    // The old content goes before anything is checked, so even a rejected buffer leaves no buttons
    // or items behind.
    FSelected = nullptr;
    FButtons.clear();
    ClearItems();
    if (!Buf) {
        UpdateControl();
        return false;
    }
    const int version = SignatureVersion(Buf, Size, {"LCKPM", "KQZPM", "ZQKPM"});
    if (version == 0) return false;
    // Buffers of versions 1 and 2 have button records without colours.
    FOldVersion = version < 3;
    FPicture.reset();
    if (Size < size_t(HeaderSize)) return false;
    // Every read stays inside the header's total, which must lie inside the bytes given.
    TByteReader head(Buf, Size);
    head.Skip(6);
    const uint32_t total = head.Get<uint32_t>();
    if (total < uint32_t(HeaderSize) || total > Size) return false;
    TByteReader r(Buf, total);
    // Passes the signature and the total, 6 + 4 bytes, and stops at the picture size, the first
    // field ReadBuffer takes.
    r.Skip(10);
    return FinishRead(ReadBuffer(r, version));
}

bool TExerPicMatchModel::ReadBuffer(TByteReader& r, int Version)
{
    const uint32_t pictureSize = r.Get<uint32_t>();
    const uint16_t itemCount = r.Get<uint16_t>();
    const uint16_t buttonCount = r.Get<uint16_t>();
    const uint16_t subImages = r.Get<uint16_t>();
    const uint16_t scale = r.Get<uint16_t>();
    if (!r.Ok()) return false;
    FPicture = ReadPageTiles(r, pictureSize, subImages);
    if (!FPicture) return false;
    // A stored 0 is read as 1, so the page never gets a scale of 0.
    FPictureScale = scale == 0 ? 1.0f : float(scale);
    // The items must be read first, as their records come first, and the buttons are not tried if
    // the items fail.
    return ReadItems(r, itemCount) && ReadButtons(r, buttonCount, Version < 3, [this](TExerPicMatchButton& b) {
               // A picture without a frame count is taken as two frames side by side, the normal
               // and the pressed look.
               if (b.DibObj() && b.Frames() == 0) b.SetFrames(2);
               b.WrongBitmap = FWrongBitmap;
               b.Margin = FMargin;
               b.ShowText = FShowText;
               b.SetOrgPos(QPoint(b.ButtonInfo().pbiXPos, b.ButtonInfo().pbiYPos));
           });
}

// ---- drawing and input ----

void TExerPicMatchModel::DrawControl(TDibCanvas& ACanvas)
{
    // The handler is taken away while the base class draws, as it would otherwise run before the
    // buttons are painted. It is put back and called last, so what it draws lies above them.
    TNotifyEvent after = std::move(OnDrawContent);
    OnDrawContent = nullptr;
    TExerComplexModel::DrawControl(ACanvas);
    OnDrawContent = std::move(after);
    const int orgY = RoundInt(FOrigin.y());
    for (auto& b : FButtons) b->Draw(ACanvas, orgY);
    if (OnDrawContent) OnDrawContent(this);
}

bool TExerPicMatchModel::MouseDown(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const bool result = TExerComplexModel::MouseDown(Shift, X, Y);
    const float py = Y + float(FOrigin.y());
    for (auto it = FButtons.rbegin(); it != FButtons.rend(); ++it) {
        // The search ends at the topmost button hit, so only one button becomes pressed and
        // selected where several overlap.
        if (!(*it)->MouseDown(X, py)) continue;
        FSelected = it->get();
        // Remembers where inside the button it was gripped, so that it does not jump to the
        // pointer on the first move.
        FDX = X - float(FSelected->ButtonInfo().pbiXPos);
        FDY = py - float(FSelected->ButtonInfo().pbiYPos);
        DoRefresh();
        return true;
    }
    return result;
}

uint8_t TExerPicMatchModel::MouseMove(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const float py = Y + float(FOrigin.y());
    if (FState != TExerciseState::esDoing || !FSelected)
        return FindButtonAt(X, py) ? 4 : TExerComplexModel::MouseMove(Shift, X, Y);
    TExerPicMatchButton* b = FSelected;
    const double bottom = FPicture ? FPicture->Height() : Height();
    // The left and top edges stay on the page, but up to half of the button may pass the right or
    // bottom edge. At a width of 400, a button 60 wide can be moved to 370.
    const double left = std::max(0.0, std::min(double(X - FDX), Width() - b->Width() / 2.0));
    const double top = std::max(0.0, std::min(double(py - FDY), bottom - b->Height() / 2.0));
    b->MoveTo(RoundInt(left), RoundInt(top));
    // Scrolls the page along when the button leaves the view. With an origin of 100 and a view 300
    // high, a button 25 high at 390 has d = 290; its bottom at 315 is 15 too low, so the origin
    // becomes 115.
    const double d = b->ButtonInfo().pbiYPos - FOrigin.y();
    if (d < 0)
        SetOrigin(QPointF(0, b->ButtonInfo().pbiYPos));
    else if (d + b->Height() > Height())
        SetOrigin(QPointF(0, FOrigin.y() + d + b->Height() - Height()));
    DoRefresh();
    return 4;
}

bool TExerPicMatchModel::MouseUp(Qt::KeyboardModifiers Shift, float X, float Y)
{
    const float py = Y + float(FOrigin.y());
    // Collected first: a click handler may run scripts that change the buttons.
    QStringList clicked;
    for (auto it = FButtons.rbegin(); it != FButtons.rend(); ++it)
        if ((*it)->MouseUp(X, py)) clicked.append((*it)->Text());
    if (OnClick)
        for (const QString& t : clicked) OnClick(this, t);
    // Tested after the handlers have run, since one that deletes the selected button clears
    // FSelected through ButtonGone.
    if (FSelected) DropSelected();
    FSelected = nullptr;
    return TExerComplexModel::MouseUp(Shift, X, Y);
}

void TExerPicMatchModel::DropSelected()
{
    TExerPicMatchButton* b = FSelected;
    // The earlier place is kept so that OnAttached is not raised when the button lands on the same
    // place again.
    TExerComplexItem* was = b->BelongTo();
    b->SetBelongTo(nullptr);
    // The place with the largest overlap wins; on equal areas the first in the list.
    TExerComplexItem* winner = nullptr;
    int64_t best = 0;
    for (const auto& it : ItemList) {
        if (!IsPlace(*it) || !b->BelongThis(it.get())) continue;
        const int64_t area = int64_t(std::nearbyint(OverlapArea(b->Region(), it->frRegion.ToRectF())));
        if (!winner || area > best) {
            winner = it.get();
            best = area;
        }
    }
    // Dropped away from every place, the button stays where it is and belongs to none.
    if (!winner) return;
    b->MoveTo(winner->frRegion.Left, winner->frRegion.Top);
    TExerPicMatchButton* occupant = nullptr;
    for (auto& o : FButtons)
        if (o.get() != b && o->BelongTo() == winner) occupant = o.get();
    // A place holds one button, so the one already there is sent back to its starting position.
    if (occupant) occupant->ReDo();
    b->SetBelongTo(winner);
    if (winner != was && OnAttached) OnAttached(this);
}

// ---- commands ----

void TExerPicMatchModel::Answer()
{
    // All buttons are freed first, so that placements made by the user cannot keep a button from
    // its right place.
    for (auto& b : FButtons) b->ReDo();
    for (const auto& it : ItemList) {
        if (!IsPlace(*it) || it->frText.isEmpty()) continue;
        for (auto& b : FButtons) {
            // A button already used is passed over, so two places with the same text get two
            // different buttons if there are enough.
            if (b->BelongTo() || b->Text() != it->frText) continue;
            b->MoveTo(it->frRegion.Left, it->frRegion.Top);
            b->SetBelongTo(it.get());
            break;
        }
    }
    FState = TExerciseState::esAnswered;
    DoRefresh();
}

void TExerPicMatchModel::ReDo()
{
    for (auto& b : FButtons) b->ReDo();
    FState = TExerciseState::esDoing;
    DoRefresh();
}

float TExerPicMatchModel::Done()
{
    // A page without buttons is scored by the base class.
    if (FButtons.empty()) return TExerComplexModel::Done();
    int right = 0, places = 0;
    for (auto& b : FButtons)
        if (b->Check()) ++right;
    // The score is measured against the places that have a text, not against the buttons, so spare
    // buttons cost nothing. Three right ones on 4 such places give 0.75.
    for (const auto& it : ItemList)
        if (IsPlace(*it) && !it->frText.isEmpty()) ++places;
    FState = TExerciseState::esDone;
    DoRefresh();
    // With no such place the score is 0, which also avoids dividing by zero.
    return places == 0 ? 0.0f : float(right) / float(places);
}

} // namespace pimoli
