// Picture matching: picture or text buttons that the child drags onto the drop places of a
// complex page; a button is right when it lies on the place whose text equals its own.
#pragma once

#include "exercises/models/ExerComplex.h"

#include <QByteArray>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TDibObject;
class TDEXImage;
class TLargeImage;

// Head of a stored button (little-endian, packed), 16 bytes:
//   offset  size  field
//   0       2     pbiTextSize: text bytes, UTF-16 units x 2 + 2 (2 for an empty text)
//   2       4     pbiDibSize: picture bytes in DEX form (0 = no picture)
//   6       2     pbiFrames: frames side by side in a picture without a frame list
//   8       4     pbiXPos: left edge, page coordinates
//   12      4     pbiYPos: top edge
// A button record is the head, the text (UTF-16LE, zero-ended), the picture when pbiDibSize is
// not 0, and in the newer form three colours of 4 bytes: text, fill, outline.
#pragma pack(push, 1)
struct TExerPicButtonInfo {
    uint16_t pbiTextSize = 2;
    uint32_t pbiDibSize = 0;
    uint16_t pbiFrames = 2;
    int32_t pbiXPos = 0;
    int32_t pbiYPos = 0;
};
#pragma pack(pop)
static_assert(sizeof(TExerPicButtonInfo) == 16);

enum class TPicMatchStatus : uint8_t { pmuNormal, pmuPressed };

using TExerPicMatchButtonClick = std::function<void(TObject* Sender, const QString& AText)>;

class TExerPicMatchButton : public TObject {
public:
    static constexpr int InfoSize = 16;
    static constexpr int ColorsSize = 12;

    TExerPicMatchButton(TExerciseModel* AParent, TDibObject* ADib, int X, int Y, const QString& AText);
    ~TExerPicMatchButton() override;
    TExerPicMatchButton(const TExerPicMatchButton&) = delete;
    TExerPicMatchButton& operator=(const TExerPicMatchButton&) = delete;

    // One button record from the reader; null (reader failed) when the record runs past its bytes
    // or its picture does not decode.
    static std::unique_ptr<TExerPicMatchButton> CreateFromBuffer(TExerciseModel* AParent, TByteReader& Buf,
                                                                  bool AOld);

    void SetPicture(TDibObject* ADib); // the button takes ownership when it owns its picture
    void SetOwnPicture(bool Value);
    bool OwnPicture() const { return FOwnPic; }
    int Frames() const { return FInfo.pbiFrames; }
    void SetFrames(int Value);
    const QString& Text() const { return FText; }
    void SetText(const QString& Value);

    void Draw(TDibCanvas& ACanvas, int AOrgY);
    bool PtInButton(float X, float Y) const;
    bool BelongThis(const TExerComplexItem* Item) const;
    bool MouseDown(float X, float Y);
    bool MouseUp(float X, float Y);
    bool Check();
    void ReDo();
    void Offset(float DX, float DY);
    void MoveTo(int X, int Y);
    QRectF Region() const;
    uint32_t DataSize() const;
    uint32_t DataSizeOld() const;
    void SaveToBuffer(TByteWriter& Buf);

    const TExerPicButtonInfo& ButtonInfo() const { return FInfo; }
    TDibObject* DibObj() const { return FDib; }
    QPoint OrgPos() const { return FOrgPos; }
    void SetOrgPos(QPoint Value) { FOrgPos = Value; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Pressed() const { return FStatus == TPicMatchStatus::pmuPressed; }
    TExerComplexItem* BelongTo() const { return FBelongTo; }
    void SetBelongTo(TExerComplexItem* Value) { FBelongTo = Value; }

    TColor TextColor = 0;
    TColor Color = 0x00006CCB;
    TColor OutlineColor = 0x00FFFFFF;
    bool ShowText = false;
    bool Wrong = false;
    TDEXImage* WrongBitmap = nullptr;
    QPoint Margin;

private:
    void UpdateSize();
    void UpdateSizes(); // text and picture byte counts, as they will be written

    TExerciseModel* FParent;
    QPoint FOrgPos;
    TExerPicButtonInfo FInfo;
    TDibObject* FDib = nullptr;
    QString FText;
    int FWidth = 25, FHeight = 25;
    TPicMatchStatus FStatus = TPicMatchStatus::pmuNormal;
    TExerComplexItem* FBelongTo = nullptr;
    bool FOwnPic = true;
};

// Page picture block of the picture-matching and question-set buffers: with a sub-image count a
// tiled picture of exactly BlockSize bytes, else one DEX image. Null when it does not decode.
std::unique_ptr<TLargeImage> ReadPageTiles(TByteReader& Buf, uint32_t BlockSize, uint16_t SubImages);

// The pages whose buttons lie over a complex page (picture matching, question sets): the button
// list and the reading and writing of items and buttons that both buffers share.
class TExerButtonPage : public TExerComplexModel {
public:
    using TExerComplexModel::TExerComplexModel;

    int ButtonCount() const { return int(FButtons.size()); }
    TExerPicMatchButton* GetButton(int Index) const;     // null outside the range
    TExerPicMatchButton* FindButtonAt(float X, float Y) const; // page point, last button first
    void RemoveButton(TExerPicMatchButton* Button);
    void DeleteButton(int Index);

protected:
    virtual void ButtonGone(TExerPicMatchButton* /*Button*/) {}
    // Count item records, each given its answer cell; false when one does not read.
    bool ReadItems(TByteReader& Buf, int Count);
    // Count button records in the older or newer form, each handed to Prepare and appended.
    bool ReadButtons(TByteReader& Buf, int Count, bool Old, const std::function<void(TExerPicMatchButton&)>& Prepare);
    // The item and button records as written, at most 65535 of each.
    void WriteRecords(TByteWriter& Buf);
    // After a read: a page that did not read whole is cleared; a whole one is shown from the top.
    bool FinishRead(bool Whole);

    std::vector<std::unique_ptr<TExerPicMatchButton>> FButtons;
};

// Picture-matching buffer (little-endian, packed), header 22 bytes:
//   offset  size  field
//   0       5     "ZQKPM" (readers also take "LCKPM" version 1, "KQZPM" version 2), any case
//   5       1     0
//   6       4     total size
//   10      4     picture block size
//   14      2     item count
//   16      2     button count
//   18      2     picture sub-image count (0 = one DEX image)
//   20      2     picture scale, nearest whole number (0 reads as 1)
// then the picture block, the item records and the button records (newer form only in version 3).
class TExerPicMatchModel : public TExerButtonPage {
public:
    static constexpr int HeaderSize = 22;
    static constexpr int PageTileLimit = 2048;

    explicit TExerPicMatchModel(const QRectF& ARegion);
    ~TExerPicMatchModel() override;

    TExerPicMatchButton* AddButton(TDibObject* ADib, int X, int Y, const QString& AText);
    TExerPicMatchButton* Selected() const { return FSelected; }
    bool OldVersion() const { return FOldVersion; }

    TColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(TColor Value);
    TColor ButtonOutline() const { return FButtonOutline; }
    void SetButtonOutline(TColor Value);
    bool ShowText() const { return FShowText; }
    void SetShowText(bool Value);
    TDEXImage* WrongBitmap() const { return FWrongBitmap; }
    void SetWrongBitmap(TDEXImage* Value) { FWrongBitmap = Value; }
    QPoint Margin() const { return FMargin; }
    void SetMargin(QPoint Value) { FMargin = Value; }

    QByteArray GetDataBuffer(int Quality, uint32_t* DataSize) override;
    bool SetDataBuffer(const uint8_t* Buf, size_t Size) override;
    void DrawControl(TDibCanvas& ACanvas) override;
    bool MouseDown(Qt::KeyboardModifiers Shift, float X, float Y) override;
    uint8_t MouseMove(Qt::KeyboardModifiers Shift, float X, float Y) override;
    bool MouseUp(Qt::KeyboardModifiers Shift, float X, float Y) override;
    void ClearAll() override;
    float Done() override;
    void Answer() override;
    void ReDo() override;

    TExerPicMatchButtonClick OnClick;
    TNotifyEvent OnAttached;

protected:
    void ButtonGone(TExerPicMatchButton* Button) override;

private:
    bool ReadBuffer(TByteReader& r, int Version);
    void DropSelected();

    bool FOldVersion = false;
    bool FShowText = false;
    TColor FButtonColor = 0x00006CCB;
    TColor FButtonOutline = 0x00FFFFFF;
    QPoint FMargin;
    TDEXImage* FWrongBitmap = nullptr;
    TExerPicMatchButton* FSelected = nullptr;
    float FDX = 0, FDY = 0;
};

// Signature of a picture-matching or question-set buffer: the first six bytes up to a zero,
// compared ignoring letter case against Names (version = index + 1); 0 for none.
int SignatureVersion(const uint8_t* Buf, size_t Size, std::initializer_list<const char*> Names);

} // namespace pimoli
