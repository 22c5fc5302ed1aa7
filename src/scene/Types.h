// Engine-wide small types: property-text value codecs, collision edges and the engine's event types.
#pragma once

#include "core/GeneralTypes.h"
#include <QByteArray>
#include <QChar>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace pimoli {

class TXQObjBase;

// ---------------------------------------------------------------------------------------------
// Property-text value forms. They are part of the scene file format, so every writer here reads
// back through its partner on any machine, whatever the user's locale:
//
//   value              written form                                   example
//   Boolean            "1" or "0"                                     true -> 1
//   integer            plain decimal, optional "-"                    -12
//   float              fixed, exactly two decimals, ".", no grouping  120.5 -> 120.50
//   integer rectangle  left,top,right,bottom                          0,0,640,400
//   float rectangle    the four coordinates in the float form         10.00,20.00,300.00,200.00
//   colour (TColor)    "$00" + blue, green, red as upper-case hex     pure red -> $000000FF
//   string list        every item followed by ESC (U+001B)            a ESC b ESC
//
// Integer rectangles are QRect with the exclusive right and bottom of the stored form: the text's
// right is left() + width(), its bottom top() + height().
// ---------------------------------------------------------------------------------------------

inline constexpr QChar PropEscChar = QChar(0x1B);

QString PropBoolToText(bool Value);
bool PropTextToBool(const QString& Text); // false only when the text starts with "0"

// Rounded to nine significant digits and two decimals (halves away from zero, on the shortest
// decimal form of the value); more than nine integer digits give the scientific form "d.dddE<n>".
QString PropFloatToText(double Value);
// "." and "," both read as the decimal mark; blanks around the number are ignored; a text that is
// no number (among them one with both marks, "1,234.5", and one beyond the double range) gives
// Default.
double PropTextToFloat(const QString& Text, double Default = 0.0);
// Plain decimal integer with optional sign; blanks around it are ignored; anything else, or a value
// outside the 32-bit range, gives Default.
int PropTextToInt(const QString& Text, int Default = 0);

// The user locale's decimal separator (the default QLocale's), "." when it has none.
QChar LocaleDecimalSeparator();
// Every "." and "," becomes the locale's separator; with Decimals > 0 the characters after the
// first separator (when it is not the first character) are cut or padded with "0" to Decimals.
QString NormalizeNumberText(const QString& Text, int Decimals);
// Every locale separator becomes "."; then the same cut or pad at the first ".".
QString NumberTextToDot(const QString& Text, int Decimals);

QString RectToPropText(const QRect& R);
QRect PropTextToRect(const QString& Text);   // parts split at "," and line breaks; missing ones 0
QString RectFToPropText(const QRectF& R);
QRectF PropTextToRectF(const QString& Text);

// A region kept as its four sides. A QRectF keeps a width, so there writing one side far from the
// other loses the other to rounding, and a NaN side spoils its partner for good; here each side is
// its own number. SetSide is the script's write: a value that is no finite number leaves the side
// as it was. The reading names follow QRectF, so code written for one reads the other.
class TRectSides {
public:
    TRectSides() = default;
    TRectSides(double L, double T, double R, double B) : FSides{L, T, R, B} {}
    TRectSides(const QRectF& R) : FSides{R.left(), R.top(), R.right(), R.bottom()} {}

    double left() const { return FSides[0]; }
    double top() const { return FSides[1]; }
    double right() const { return FSides[2]; }
    double bottom() const { return FSides[3]; }
    double width() const { return right() - left(); }
    double height() const { return bottom() - top(); }
    QRectF toRectF() const { return QRectF(QPointF(left(), top()), QPointF(right(), bottom())); }
    void translate(const QPointF& P);

    // Side 0 left, 1 top, 2 right, 3 bottom; false (and nothing changed) for another side or a
    // value that is not finite.
    bool SetSide(int Side, double Value);
    double Side(int Side) const { return Side >= 0 && Side < 4 ? FSides[Side] : 0; }
    bool operator==(const TRectSides&) const = default;

private:
    double FSides[4] = {0, 0, 0, 0};
};
QString RectFToPropText(const TRectSides& R);
TRectSides PropTextToRectSides(const QString& Text); // the sides as read, as PropTextToRectF reads them

QString ColorToPropText(TColor Color);
TColor PropTextToColor(const QString& Text); // shorter than nine characters: 0 (black)
QString ByteToHex(int Value);                // the low 8 bits, two upper-case digits
// Hexadecimal digits, most significant first, no sign or prefix; "a" to "f" count as "A" to "F";
// any other character makes the whole text 0, as does the empty text. Wraps beyond 32 bits.
int HexToInt(const QString& Text);

QString StringsToEscText(const QStringList& List);           // every item followed by ESC
// Splits at ESC and at CR, LF or CR LF; appends the non-empty pieces without clearing List.
void EscTextToStrings(const QString& Text, QStringList& List);

// ---------------------------------------------------------------------------------------------
// Collision edges: a set held in one byte, bit n for ordinal n (left 1, top 2, right 4, bottom 8,
// object 16). Scripts see another layout, left 1, right 2, top 4, bottom 8 (ScriptMask).
// ---------------------------------------------------------------------------------------------

enum class TCollideEdge : uint8_t { ceLeft = 0, ceTop = 1, ceRight = 2, ceBottom = 3, ceObject = 4 };

class TCollideEdges {
public:
    constexpr TCollideEdges() = default;
    constexpr TCollideEdges(std::initializer_list<TCollideEdge> Edges)
    {
        for (TCollideEdge e : Edges) FBits |= Bit(e);
    }
    static constexpr TCollideEdges FromBits(uint8_t Bits)
    {
        TCollideEdges s;
        s.FBits = Bits & 0x1F;
        return s;
    }

    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool Contains(TCollideEdge e) const { return (FBits & Bit(e)) != 0; }
    constexpr void Include(TCollideEdge e) { FBits |= Bit(e); }
    constexpr void Exclude(TCollideEdge e) { FBits &= uint8_t(~Bit(e)); }

    // The mask the collision macro receives: left 1, right 2, top 4, bottom 8 (object not shown).
    constexpr int ScriptMask() const
    {
        return (Contains(TCollideEdge::ceLeft) ? 1 : 0) | (Contains(TCollideEdge::ceRight) ? 2 : 0)
            | (Contains(TCollideEdge::ceTop) ? 4 : 0) | (Contains(TCollideEdge::ceBottom) ? 8 : 0);
    }

    constexpr TCollideEdges operator|(TCollideEdges o) const { return FromBits(FBits | o.FBits); }
    constexpr TCollideEdges operator&(TCollideEdges o) const { return FromBits(FBits & o.FBits); }
    constexpr TCollideEdges& operator|=(TCollideEdges o) { FBits |= o.FBits; return *this; }
    constexpr bool operator==(const TCollideEdges&) const = default;

private:
    static constexpr uint8_t Bit(TCollideEdge e) { return uint8_t(1u << uint8_t(e)); }
    uint8_t FBits = 0;
};

// ---------------------------------------------------------------------------------------------
// Event types of the engine. Each is called only when set, sender first.
// ---------------------------------------------------------------------------------------------

enum class TMouseTask : uint8_t { mtMove, mtDown, mtUp, mtOver, mtLeave };
enum class TAnimatorTask : uint8_t { atDraw, atAction };

using TTalvoErrorEvent = std::function<void(TObject* Sender, int ErrorCode, const QString& Msg)>;
using TXQSceneLogEvent = std::function<void(TObject* Sender, const QString& Msg)>;

using TAnimatorTaskEvent =
    std::function<void(TObject* Sender, TAnimatorTask Task, int16_t ID, TXQObjBase* Obj)>;
using TAnimatorMouseEvent = std::function<void(TObject* Sender, TMouseTask MouseTask, int16_t ID,
                                               TXQObjBase* Obj, bool& Processed)>;
using TAnimatorObjectEvent = std::function<void(TObject* Sender, TXQObjBase* Obj)>;
using TAnimatorUserEvent = std::function<void(TObject* Sender, TXQObjBase* Obj, int APara1, int APara2)>;
using TAnimatorStringEvent =
    std::function<void(TObject* Sender, TXQObjBase* Obj, int APara1, const QString& AText)>;
using TProgressEvent = std::function<void(TObject* Sender, int Max, int Position)>;
using TXQSceneTaskEvent = std::function<void(TObject* Sender, int TaskID, double IPara1, double IPara2,
                                             const QString& SPara)>;
// The handler hands back a buffer (its bytes and size in one), or leaves it empty.
using TXQSceneRequireBuffer = std::function<void(TObject* Sender, int ID, int Data, QByteArray& Buffer)>;
using TXQSceneGetScenePath = std::function<void(TObject* Sender, QString& AScenePath)>;
using TXQQueryValueEvent = std::function<void(TObject* Sender, const QString& ID, float& AValue)>;
using TXQQueryStringEvent = std::function<void(TObject* Sender, const QString& ID, QString& AValue)>;
using TXQScenePrepareLoad =
    std::function<void(TObject* Sender, const QString& ASceneFile, bool& canLoad)>;
using TXQSceneFileLoaded = std::function<void(TObject* Sender, const QString& AFileName)>;

} // namespace pimoli
