// The complex page: a page picture with positioned items over it (tracking regions, answer cells,
// drop places, underline regions, connectors and embedded exercises), its data buffer and files,
// its drawing and its pointer input. The filling, picture-matching and question-set pages derive
// from it.
#pragma once

#include "exercises/models/ExerArranger.h"
#include "exercises/models/ExerciseModel.h"

#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

class TDEXImage;
class TLargeImage;
class TExerComplexModel;
class TExerComplexItem;

enum class TExerComplexItemType : uint8_t {
    diTrack = 0, diEdit = 1, diCheck = 2, diList = 3, diSpace = 4, diMulti = 5, diUnderline = 6,
    diLeftConnect = 7, diRightConnect = 8, diArranger = 9, diQA = 10,
};
inline constexpr uint8_t ComplexItemTypeCount = 11;

// Options byte: one bit per option.
using TExerComplexOptions = uint8_t;
enum : uint8_t { dmNormalCheck = 1 << 0, dmOptionCheck = 1 << 1, dmThreeState = 1 << 2, dmHighlight = 1 << 3 };

// Region edges as stored: four signed 32-bit integers, Right and Bottom outside the region.
struct TComplexRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int64_t Width() const { return int64_t(Right) - Left; }
    int64_t Height() const { return int64_t(Bottom) - Top; }
    QRectF ToRectF() const { return QRectF(Left, Top, double(Right) - Left, double(Bottom) - Top); }
    bool operator==(const TComplexRect&) const = default;
};

using TTrackerTrackingEvent = std::function<void(TObject* Sender, const TComplexRect& ARect, const QString& ID)>;
using TExerComplexMapFontEvent = std::function<void(TObject* Sender, QString& AName, float& AFontSize, int& ARaise)>;

// Item record (little-endian, packed), 23 bytes plus the text:
//   offset  size  field
//   0       1     style (TExerComplexItemType)
//   1       16    region Left, Top, Right, Bottom (signed 32-bit, page coordinates)
//   17      4     data (signed 32-bit)
//   21      2     text byte count: UTF-16 units x 2 + 2, 0 for an empty text
//   23      n     the text, UTF-16LE, with its terminating zero unit
class TExerComplexItem : public TObject {
public:
    static constexpr int RecordHeadSize = 23;

    explicit TExerComplexItem(TExerComplexModel* AParent);
    ~TExerComplexItem() override; // frees the embedded model; the cell stays with the page's list
    TExerComplexItem(const TExerComplexItem&) = delete;
    TExerComplexItem& operator=(const TExerComplexItem&) = delete;

    void SetText(const QString& Value);
    void UpdateTextSize();
    int GetSize() const { return RecordHeadSize + frTextSize; }
    void WriteToBuffer(TByteWriter& Buf);
    // Null when the record runs past the reader's bytes or names no known style.
    static std::unique_ptr<TExerComplexItem> ReadFromBuffer(TExerComplexModel* AParent, TByteReader& Buf);
    virtual void CreateEdit();
    void SetRegion(const QRectF& Rt);
    // The hit region: a connector's reaches out to its dot.
    TComplexRect HitRegion() const;
    bool PtInRegion(QPointF Pt) const; // a cell's item only while the cell is visible
    bool PtInRegion(QPoint Pt) const;
    bool IsConnector() const
    {
        return frStyle == TExerComplexItemType::diLeftConnect || frStyle == TExerComplexItemType::diRightConnect;
    }
    TExerComplexModel* Parent() const { return FParent; }

    TComplexRect frRegion;
    uint16_t frTextSize = 0;
    QString frText;
    TExerComplexItemType frStyle = TExerComplexItemType::diEdit;
    int32_t frData = 0;
    TExerciseCommonEdit* frEditor = nullptr;   // owned by the page's cell list
    std::unique_ptr<TExerciseModel> frModel;   // embedded arranger or multiple-choice set
    TExerComplexItem* RepairItem = nullptr;
    TExerComplexItem* CurrentConnect = nullptr; // a left connector's partner
    QRectF ConnectRegion;

private:
    void CreateEmbeddedQA();
    void CreateEmbeddedArranger();
    void EmbeddedRefresh();

    TExerComplexModel* FParent;
};

// Page data buffer (little-endian, packed), header 23 bytes:
//   offset  size  field
//   0       5     signature "KQZDF" (readers also take "LCKDF")
//   5       1     0
//   6       4     total size of the buffer
//   10      4     picture block size
//   14      2     item count
//   16      1     page Style (not read back)
//   17      2     font size in points, cut to a whole number
//   19      2     font name block size (name length + 1; 0 without a name)
//   21      1     picture sub-image count: 0 one DEX image, else a tiled image
//   22      1     picture scale, nearest whole number (0 reads as 1)
// then the font name (ANSI, 0-ended), the picture block and the item records.
class TExerComplexModel : public TExerciseModel {
public:
    static constexpr int HeaderSize = 23;
    static constexpr int TileLimit = 1024;

    explicit TExerComplexModel(const QRectF& ARegion);
    ~TExerComplexModel() override;

    // ---- virtual operations the page adds ----
    // A new buffer (empty without a picture); DataSize gets its size (0 first).
    virtual QByteArray GetDataBuffer(int Quality, uint32_t* DataSize);
    // False (the page stays empty) for an unknown signature or a buffer whose sizes run past Size.
    virtual bool SetDataBuffer(const uint8_t* Buf, size_t Size);
    virtual bool MouseDown(Qt::KeyboardModifiers Shift, float X, float Y);
    virtual uint8_t MouseMove(Qt::KeyboardModifiers Shift, float X, float Y);
    virtual bool MouseUp(Qt::KeyboardModifiers Shift, float X, float Y);
    virtual void ClearAll();

    // ---- overrides ----
    void SetOrigin(QPointF Value) override;
    void FontChanged() override;
    void UpdateScrollbar() override;
    void DrawControl(TDibCanvas& ACanvas) override;
    void Resize(const QRectF& ARegion) override;
    int GetExerciseHeight() override;
    int GetExerciseWidth() override;
    void UpdateControl() override;
    void Hint() override;
    void ReDo() override;
    float Done() override;
    void Answer() override;
    std::unique_ptr<TSentenceList> GetSentences() override;

    // ---- items ----
    TExerComplexItem* AddItem(const TComplexRect& ARegion, const QString& AText, TExerComplexItemType AStyle,
                              int AData);
    TExerComplexItem* AddItem(std::unique_ptr<TExerComplexItem> Item);
    TExerComplexItem* InsertItem(const TComplexRect& ARegion, const QString& AText, TExerComplexItemType AStyle,
                                 int AData, int AtIndex);
    void ClearItems();
    void SetTextColors(TColor Normal, TColor Answer, TColor Wrong);
    int ItemCount() const { return int(ItemList.size()); }
    TExerComplexItem* GetItem(int Index) const;
    TExerComplexItem* FindItemAt(float X, float Y) const; // page point
    int IndexOfItem(const TExerComplexItem* Item) const;
    QString SelText() const;
    void SetSelText(const QString& Value);
    void ChangeOrigin(int Delta);
    void ScrollInView(const TComplexRect& Rt);
    void DoTapped(Qt::KeyboardModifiers Shift, float X, float Y);
    void UpdateConnectRegions();

    // ---- files ----
    bool SaveToFile(const QString& FileName);
    bool LoadFromFile(const QString& FileName);
    void LoadImageFromFile(const QString& FileName);

    // ---- properties ----
    TExerComplexItem* CurrentItem() const { return FCurrentItem; }
    void SetCurrentItem(TExerComplexItem* Value);
    TLargeImage* Picture() const { return FPicture.get(); }
    void SetPicture(std::unique_ptr<TLargeImage> Value); // updates the scroll range, repaints
    float PictureScale() const { return FPictureScale; }
    void SetPictureScale(float Value);
    TExerComplexItem* MouseDownItem() const { return FMouseDownItem; }
    bool IsLeftDown() const { return FIsLeftDown; }
    int RaiseEdit() const { return FRaiseEdit; }

    TColor NormalColor = 0x02945000;
    TColor AnswerColor = 0x028000A6;
    TColor WrongColor = 0x020000D0;
    uint8_t Style = 0;
    TExerComplexOptions Options = dmNormalCheck | dmHighlight;
    QString Fontname;
    bool EnableTracking = true;
    TColor ConnectLineColor = 0x00C69600;
    TColor HighlightColor = 0x00F2D6B4;
    bool AutoShuffle = true;
    TDEXImage* BitmapCheck = nullptr;
    TDEXImage* BitmapQA = nullptr;
    TDEXImage* BitmapConnect = nullptr;
    bool DrawDots = false;
    TColor DotColor = 0x00BE8634;
    QPointF StartPoint, EndPoint;
    TExerComplexItem* CurrentConnect = nullptr;
    std::vector<std::unique_ptr<TExerComplexItem>> ItemList;

    TTrackerTrackingEvent OnHottrack;
    // Embedded arrangers' dragged pictures, the offsets moved from the arranger into the page's view.
    TExerArrangerCreateDragger OnCreateDragger;
    TNotifyEvent OnHideDragger;
    TNotifyEvent OnDrawContent;
    TExerComplexMapFontEvent OnMapFont;

protected:
    friend class TExerComplexItem;
    void DrawPicture(TDibCanvas& ACanvas);
    void DrawUnderline(TDibCanvas& ACanvas, const TExerComplexItem& Item);
    void DrawConnectLine(TDibCanvas& ACanvas, QPointF P, QPointF Q, TColor AColor);
    void DrawConnectDots(TDibCanvas& ACanvas);
    void FillPageRect(TDibCanvas& ACanvas, const QRectF& Rt, TColor AColor, float AOpacity);
    // Drops the item pointers the page keeps (current, pressed, connectors) before items go.
    void ForgetItems();
    bool ReadPage(TByteReader& Buf);

    std::unique_ptr<TLargeImage> FPicture;
    float FPictureScale = 1.0f;
    TExerComplexItem* FCurrentItem = nullptr;
    int FRaiseEdit = 0;
    bool FIsLeftDown = false;
    TExerComplexItem* FMouseDownItem = nullptr;
};

// Check answer codes of the buffer form turned into cell answers for a mode.
QString ComplexCheckAnswer(const QString& ACode, bool AThreeState);

} // namespace pimoli
