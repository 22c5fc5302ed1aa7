// The distortion objects (scene types 7 and 6): a picture, or a fresh rendering of a linked object,
// drawn in one-pixel columns (type 7) or rows (type 6), each strip shifted by an entry of a wave
// table whose phase runs on every frame; the object may also travel bouncing in a region, turn,
// mirror, fade along the strips and shear.
#pragma once

#include "core/XQContext.h"
#include "objects/effects/EffectMotion.h"
#include "scene/ObjBase.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pimoli {

class TDibObject;

// Object record: the base record, then the wave table, 2,049 little-endian signed 16-bit entries,
// entry 0 first (4,098 bytes). Property text after the base lines:
//   key            value
//   DX, DY         movement per frame (float text)
//   Flip           "1" / "0": mirror by the direction of movement
//   Region         the bounce region, four numbers
//   LineIncrease   phase advance per frame, decimal; kept within 1 .. MaxPoint div 2
//   MaxPoint       table entries in use (the wave's period), decimal; kept within 2 .. 2048
//   Angle          rotation in degrees about the middle (float text)
//   Skew           "1" / "0"
//   SkewDis        shear angle in degrees (float text)
//   Link           the name of the object shown instead of the picture
//   Mask           StartValue, EndValue, MinPos, MaxPos, each followed by ","
class TXQObjDistort : public TXQEffectMover<TXQObjBase> {
public:
    static constexpr int MinMaxPoint = 2;
    static constexpr int MaxMaxPoint = LinePointPeriod; // 2048: the table has one entry more

    ~TXQObjDistort() override;

    // ---- settings ----
    void SetDx(float Value) { FDx = Value; }
    void SetDy(float Value) { FDy = Value; }
    bool Flip() const { return FFlip; }
    void SetFlip(bool Value) { FFlip = Value; }
    const TLinePoint& TheLine() const { return FLine; }
    void SetTheLine(const TLinePoint& Value);
    int MaxLine() const { return FDMax; }
    void SetMaxLine(int Value);           // into 2 .. 2048; LineIncrease follows it down
    int LineIncreament() const { return FDl; }
    void SetLineIncreament(int Value);    // 16 bits; 0 becomes 1; at most MaxPoint div 2
    int Phase() const { return FDLine; }  // the table index of strip 0
    int MaxAmplify() const { return FMaxAmplify; }
    const TGradientMask& Mask() const { return FMask; }
    void SetMask(const TGradientMask& Value) { FMask.Assign(&Value); }
    float Angle() const { return FAngle; }
    void SetAngle(float Value);
    bool Skew() const { return FSkew; }
    void SetSkew(bool Value);
    uint8_t SkewOrientation() const { return FSkewOrient; } // 1 vertical shear, 0 horizontal
    float SkewDistance() const { return FSkewDistance; }
    void SetSkewDistance(float Value);    // clamped to -89 .. 89
    const QString& LinkObject() const { return FLinkObjName; }
    void SetLinkObject(const QString& Value);
    TXQObjBase* LinkedObject() const; // none once it has gone
    QPointF Shift() const { return FShift; }

    // A scene point as the object's local, unturned and unsheared point.
    QPointF AbsolutePoint(float X, float Y) const;
    // Looks the link name up again (see the notes in the source on refused links).
    void ResolveLink();

    // ---- overrides ----
    void UpdateLocalRect() override;
    QString GetPropText() override;
    void SetPropText(const QString& Key, const QString& Value) override;
    void CopyFrom(const TXQObjBase* AObj) override;
    bool ReadFromStream(QIODevice& f, uint32_t Version) override;
    bool Write(QIODevice& f) override;
    void SetValue(uint16_t pn, double IValue, const QString& SValue, TObject* ObjValue) override;
    uint8_t GetValue(uint16_t pn, double& Value, QString& SValue, TObject*& retObj) override;
    void GetPropsToList(TPropertyList& List) override;
    void Action(TXQDibContext* ADib) override;
    void Draw(TXQDibContext* ADib) override;
    void BeforePlay() override;
    void Update() override;
    void Changed() override;
    bool PtInObject(float X, float Y) override;
    bool IsSolidAt(float X, float Y) override;

    // Lays the columns of a premultiplied 32-bit picture into Out (as wide as Src, any height):
    // column x moves down by Shift[x] - Lo and has its channels scaled by Factor[x] / 256; a
    // factor of 0 leaves the column empty, and every pixel no column covers is cleared. Each
    // column with a factor must land inside Out.
    static void FillColumnStrips(const QImage& Src, const int* Shift, const uint32_t* Factor, int Lo, QImage& Out);
    // A premultiplied picture's columns laid out as rows, each with Pad clear pixels before and
    // after it, and one clear column past the last: a column moved by up to Pad pixels is read
    // in one straight run.
    class TColumnCopy {
    public:
        // False, holding nothing, for a picture of another format or too large to copy.
        bool Make(const QImage& Src, int Pad);
        // Made from this very picture, as it is now, with at least this pad.
        bool Holds(const QImage& Src, int Pad) const;
        void Clear();
        bool Empty() const { return FPixels.empty(); }
        // Pixel 0 of column X; column Src.width() is the clear one.
        const uint32_t* Column(int X) const { return FPixels.data() + qsizetype(X) * FStride + FPad; }
        int Pad() const { return FPad; }

    private:
        std::vector<uint32_t> FPixels;
        qint64 FKey = 0;
        int FWidth = 0, FHeight = 0, FPad = 0;
        qsizetype FStride = 0;
    };

    // The same columns blended straight onto Dst (premultiplied 32-bit) in one pass, as if laid
    // into a buffer of Rows rows and that buffer drawn with its top left at the whole pixel
    // (X, Y): the same pixels, without the buffer. What falls outside Dst is left out. Given a
    // copy that Holds Src, the columns are read from it in blocks where the processor can.
    static void BlendColumnStrips(const QImage& Src, const int* Shift, const uint32_t* Factor, int Lo, int Rows,
                                  QImage& Dst, int X, int Y, const TColumnCopy* Copy = nullptr);
    const TColumnCopy& ColumnCopy() const { return FColumnCopy; }

protected:
    // Columns (type 7) shift their strips down, rows (type 6) sideways.
    TXQObjDistort(uint8_t AStyle, bool AColumns);

private:
    void RecalcAmplify();
    void NormalizeLineRange();
    void ReleaseLinkImage();
    // The picture of this frame: the linked object rendered afresh, or the object's own picture.
    const TDibObject* FramePicture();
    bool Culled(const TXQDibContext* ADib) const;
    // Strip by strip, each a bitmap draw of its own.
    void DrawStrips(QPainter& P, const QImage& Src, float Opacity, double ShearTan) const;
    // The strips laid out side by side in one buffer, drawn once: the same pixels as strip by
    // strip, since strips never overlap, with the shear's offsets taken to whole pixels. False
    // when it drew nothing because the buffer would be too large.
    bool DrawStripBuffer(QPainter& P, const QImage& Src, float Opacity, double ShearTan);
    // The column copy of Src with a pad of at least Spread, made for a picture drawn twice
    // running; none for a picture that changes every frame (a linked object's), which would pay
    // for a copy on every draw.
    const TColumnCopy* ColumnCopyOf(const QImage& Src, int Spread);
    int StripEntry(int i) const;

    bool FColumns;
    bool FFlip = false;
    TLinePoint FLine{};
    int16_t FDMax = 10;
    uint16_t FDl = 1;
    int16_t FDLine = 0;
    int FMaxAmplify = 0;
    TGradientMask FMask;
    float FAngle = 0;
    bool FSkew = false;
    uint8_t FSkewOrient = 0;
    float FSkewDistance = 0;
    QString FLinkObjName;
    TXQObjRef<TXQObjBase> FLinkObj;
    std::unique_ptr<TDibObject> FLinkDib;
    std::unique_ptr<TXQDibContext> FContext;
    uint64_t FLinkChanges = 0;   // counts releases of the link's picture
    QPointF FShift;
    QImage FStripBuffer;     // reused by DrawStripBuffer
    TColumnCopy FColumnCopy;
    qint64 FLastPictureKey = 0; // the picture of the last column draw
    bool FRendering = false; // inside this object's own Draw (a link back to it draws nothing)
};

class TXQObjDistortX : public TXQObjDistort {
public:
    static constexpr uint8_t DistortXStyle = 7;
    TXQObjDistortX();
    std::unique_ptr<TXQObjBase> NewInstance() const override;
};

class TXQObjDistortY : public TXQObjDistort {
public:
    static constexpr uint8_t DistortYStyle = 6;
    TXQObjDistortY();
    std::unique_ptr<TXQObjBase> NewInstance() const override;
};

// The registration lines of the scene's kind list (type 6, then type 7); both receive the picture
// of their record's picture index.
void RegisterDistortYObject();
void RegisterDistortXObject();

} // namespace pimoli
