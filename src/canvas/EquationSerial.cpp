// Equation serial forms: field codecs, bounded readers and the element factory by code.
#include "canvas/EquationSerial.h"

#include "canvas/EQScript.h"
#include "canvas/EQSymbol.h"
#include "canvas/EQText.h"
#include "canvas/EquationItem.h"

#include <cstring>

namespace pimoli {

// ---- stream reader ----

bool TEQStreamIn::Need(qint64 n)
{
    // Failure is sticky: once FOk is false, later reads give 0 or empty, so callers can read
    // several fields and check once at the end.
    if (FOk && n >= 0 && FDev.bytesAvailable() >= n) return true;
    FOk = false;
    return false;
}

int32_t TEQStreamIn::Int32()
{
    int32_t v = 0;
    if (FOk && !ReadLE(FDev, v)) FOk = false;
    return FOk ? v : 0;
}

uint32_t TEQStreamIn::UInt32()
{
    return uint32_t(Int32());
}

uint8_t TEQStreamIn::Byte()
{
    uint8_t v = 0;
    if (FOk && !ReadLE(FDev, v)) FOk = false;
    return FOk ? v : 0;
}

QByteArray TEQStreamIn::Bytes(qint64 n)
{
    if (!Need(n)) return {};
    // Need has already compared n with the bytes available, so an oversized length from the data
    // does not lead to a huge allocation. A short read still counts as failure and its partial
    // bytes are dropped.
    QByteArray out = FDev.read(n);
    if (out.size() != n) {
        FOk = false;
        return {};
    }
    return out;
}

// ---- buffer reader ----

bool TEQBufferIn::Need(size_t n)
{
    if (Ok() && n <= size_t(Remaining())) return true;
    Fail();
    return false;
}

int32_t TEQBufferIn::PeekInt32() const
{
    // Peeking neither moves the position nor fails the reader; with fewer than 4 bytes left it
    // answers 0.
    if (!FReader.Ok() || FReader.Remaining() < 4) return 0;
    int32_t v;
    // The current position may not be aligned for an int32, hence the copy instead of a cast.
    std::memcpy(&v, FReader.Current(), 4);
    return qFromLittleEndian(v);
}

// ---- text reader and writer ----

int TEQTextIn::Int()
{
    if (!FOk || FIndex >= FSt.size()) {
        FOk = false;
        return 0;
    }
    const int v = ReadIntField(FSt, FIndex);
    // ReadIntField steps by the stated length even if the text is shorter. "005123" moves the
    // index from 0 to 8, past the size 6, which shows the field was cut off.
    if (FIndex > FSt.size()) FOk = false;
    return FOk ? v : 0;
}

QString TEQTextIn::Str()
{
    if (!FOk || FIndex >= FSt.size()) {
        FOk = false;
        return {};
    }
    bool ok = true;
    QString s = ReadStrField(FSt, FIndex, &ok);
    if (!ok || FIndex > FSt.size()) FOk = false;
    return FOk ? s : QString();
}

void TEQTextOut::Int(int Value)
{
    WriteIntField(FSt, FIndex, Value);
}

void TEQTextOut::Str(const QString& S)
{
    WriteStrField(FSt, FIndex, S);
}

// ---- field codecs ----

namespace {

QString ThreeDigits(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The three length characters at Index as a number; false when they are not one.
bool LengthField(const QString& St, int Index, int& Length)
{
    // A text ending early yields fewer than three characters and is refused. "-12" does parse, as
    // -12, so the callers also test for a negative length.
    const QString digits = St.mid(Index, 3);
    bool ok = false;
    Length = digits.toInt(&ok, 10);
    return ok && digits.size() == 3;
}

void InsertAt(QString& St, int& Index, const QString& Field)
{
    // QString::insert pads with spaces when the position lies beyond the end; clamping prevents
    // that. Text already after Index is kept and moves right.
    Index = std::clamp(Index, 0, int(St.size()));
    St.insert(Index, Field);
    Index += int(Field.size());
}

} // namespace

void WriteIntField(QString& St, int& Index, int Value)
{
    // The sign counts towards the length: -42 is written as "003-42".
    const QString text = QString::number(Value);
    InsertAt(St, Index, ThreeDigits(int(text.size())) + text);
}

int ReadIntField(const QString& St, int& Index)
{
    int length = 0;
    // An unreadable length counts as 0, so Index still moves past three characters and the result
    // is 0.
    if (!LengthField(St, Index, length) || length < 0) length = 0;
    bool ok = false;
    const int v = St.mid(Index + 3, length).toInt(&ok, 10);
    Index += 3 + length;
    return ok ? v : 0;
}

void WriteStrField(QString& St, int& Index, const QString& S)
{
    // The length must fit three digits: 1000 would be written with four, and the reader would take
    // "100" as the length and the last 0 as text.
    const QString text = S.left(MaxTextFieldLength);
    InsertAt(St, Index, ThreeDigits(int(text.size())) + text);
}

QString ReadStrField(const QString& St, int& Index, bool* Ok)
{
    int length = 0;
    // Unlike ReadIntField, a bad length leaves Index where it was and is reported through Ok,
    // which TEQTextIn::Str turns into a failure.
    if (!LengthField(St, Index, length) || length < 0) {
        if (Ok) *Ok = false;
        return {};
    }
    if (Ok) *Ok = true;
    const QString s = St.mid(Index + 3, length);
    Index += 3 + length;
    return s;
}

namespace {

// The UTF-16 units of Bytes up to the first NUL unit.
QString UnitsToNul(const QByteArray& Bytes)
{
    const int units = int(Bytes.size() / 2);
    QString s(units, Qt::Uninitialized);
    int n = 0;
    for (; n < units; ++n) {
        // The low byte comes first: 0x19 0x20 gives U+2019. The uint8_t casts keep bytes above
        // 0x7F from being sign-extended.
        const char16_t u = char16_t(uint8_t(Bytes[2 * n]) | (uint8_t(Bytes[2 * n + 1]) << 8));
        if (u == 0) break;
        s[n] = QChar(u);
    }
    // Cuts off the units after the NUL, which were never initialised.
    s.truncate(n);
    return s;
}

QByteArray UnitsLE(const QString& S)
{
    QByteArray out(S.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t u = S[i].unicode();
        out[2 * i] = char(u & 0xFF);
        out[2 * i + 1] = char(u >> 8);
    }
    return out;
}

} // namespace

void WriteStreamString(TEQStreamOut& Stream, const QString& S)
{
    if (S.isEmpty()) {
        Stream.Int32(0);
        return;
    }
    const QByteArray units = UnitsLE(S);
    // The stream form counts bytes including the two of the NUL: "ab" is stored as 6 and six
    // bytes.
    Stream.Int32(int32_t(units.size() + 2));
    Stream.Bytes(units.constData(), units.size());
    Stream.Bytes("\0\0", 2);
}

QString ReadStreamString(TEQStreamIn& Stream)
{
    const int32_t b = Stream.Int32();
    if (b < 1) return {};
    return UnitsToNul(Stream.Bytes(b));
}

void WriteBufferString(TEQBufferOut& Buf, const QString& S)
{
    // The buffer form counts UTF-16 units and has no NUL: "ab" is stored as 2 and four bytes.
    Buf.Put<int32_t>(int32_t(S.size()));
    Buf.Write(UnitsLE(S));
}

QString ReadBufferString(TEQBufferIn& Buf)
{
    const int32_t l = Buf.Int32();
    if (l <= 0) return {};
    // Converting to size_t before doubling avoids int32 overflow for a large l. The check has to
    // precede the copy, which reads straight from the buffer.
    if (!Buf.Need(size_t(l) * 2)) return {};
    const QByteArray bytes(reinterpret_cast<const char*>(Buf.Current()), qsizetype(l) * 2);
    Buf.Skip(size_t(l) * 2);
    return UnitsToNul(bytes);
}

QString TypographicText(const QString& S)
{
    QString out = S;
    for (QChar& c : out) {
        // Each replacement is one unit for one, so the length and character positions stay those
        // of S.
        if (c == u'\'') c = QChar(0x2019);
        else if (c == u'-') c = QChar(0x2013);
    }
    return out;
}

// ---- element factory ----

namespace {

std::unique_ptr<TEquationItem> NewItem(int32_t Code)
{
    switch (Code) {
    case eqSimpleExpression: return std::make_unique<TEQSimpleExpression>();
    case eqSimpleSuperscript: return std::make_unique<TEQSimpleSuperscript>();
    case eqSimpleSubscript: return std::make_unique<TEQSimpleSubscript>();
    case eqSymbolChar:
    case eqSymbolCharAlt: return std::make_unique<TEQSymbolChar>();
    case eqSimpleAngle: return std::make_unique<TEQSimpleAngle>();
    case eqSimpleValue: return std::make_unique<TEQSimpleValue>();
    case eqSpecialArrow: return std::make_unique<TEQSpecialArrow>();
    case eqSign: return std::make_unique<TEQSign>();
    // Codes without a case here give null, which CreateEquationItemForRead passes on, so its
    // caller has to test the result.
    default: return nullptr;
    }
}

} // namespace

std::unique_ptr<TEquationItem> CreateEquationItemForRead(int32_t Code)
{
    std::unique_ptr<TEquationItem> item = NewItem(Code);
    // The object is fully constructed by now, so the virtual InitItem inside PrepareRead runs the
    // version of its actual class.
    if (item) item->PrepareRead();
    return item;
}

} // namespace pimoli
