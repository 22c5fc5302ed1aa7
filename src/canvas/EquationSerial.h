// Equation serial forms: the field codecs of the stream, buffer and text forms, the bounded
// readers and writers every element reads and writes through, and the element factory by code.
#pragma once

#include "core/Stream.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

namespace pimoli {

class TEquationItem;

// Rows nested deeper than this (scripts of scripts ...) are refused by the readers, so that a
// hostile form cannot exhaust the stack while it is read, laid out or drawn.
inline constexpr int MaxEquationDepth = 64;

// Version words of the buffer form and the marker that announces version 2.0 in an element frame.
inline constexpr uint32_t EquationVersion1 = 0x00010000;
inline constexpr uint32_t EquationVersion2 = 0x00020000;
inline constexpr int32_t EquationVersionMarker = 0x00020000 + 10000; // 141072

// Stream form (little-endian):
//   row      int32 N, then N x (int32 element code, element)
//   element  int32 Color, int32 TextColor, uint32 Version,
//            [int32 child row count, child rows]  (elements with a child list only),
//            the class's own fields
//   string   int32 B (0 for ''), else B = 2 x length + 2 bytes: UTF-16 units and one NUL unit
// Reading stops for good at the end of the device: Ok() turns false and every later read gives 0.
class TEQStreamIn {
public:
    explicit TEQStreamIn(QIODevice& Dev) : FDev(Dev) {}
    bool Ok() const { return FOk; }
    void Fail() { FOk = false; }
    // True when n more bytes can be read; otherwise the reader fails.
    bool Need(qint64 n);
    int32_t Int32();
    uint32_t UInt32();
    uint8_t Byte();
    QByteArray Bytes(qint64 n);
    qint64 Remaining() const { return FDev.bytesAvailable(); }
    int Depth = 0;

private:
    QIODevice& FDev;
    bool FOk = true;
};

class TEQStreamOut {
public:
    explicit TEQStreamOut(QIODevice& Dev) : FDev(Dev) {}
    bool Ok() const { return FOk; }
    void Int32(int32_t v) { FOk = WriteLE(FDev, v) && FOk; }
    void UInt32(uint32_t v) { FOk = WriteLE(FDev, v) && FOk; }
    void Byte(uint8_t v) { FOk = WriteLE(FDev, v) && FOk; }
    void Bytes(const void* p, qint64 n) { FOk = WriteBytes(FDev, p, n) && FOk; }

private:
    QIODevice& FDev;
    bool FOk = true;
};

// Buffer form: as the stream form, but the element frame's third field is the marker 141072
// (absent in version 1.0 buffers) and a string is int32 L then 2L bytes of UTF-16, no NUL.
// The reader is bounded by the block it was given.
class TEQBufferIn {
public:
    TEQBufferIn(const uint8_t* Data, size_t Size) : FReader(Data, Size) {}
    bool Ok() const { return FReader.Ok(); }
    void Fail() { FReader.Skip(FReader.Remaining() + 1); }
    bool Need(size_t n);
    int32_t Int32() { return FReader.Get<int32_t>(); }
    uint8_t Byte() { return FReader.Get<uint8_t>(); }
    // The next int32 without consuming it; 0 (never the marker) when fewer than 4 bytes are left.
    int32_t PeekInt32() const;
    const uint8_t* Current() const { return FReader.Current(); }
    bool Skip(size_t n) { return FReader.Skip(n); }
    qint64 Remaining() const { return qint64(FReader.Remaining()); }
    size_t Pos() const { return FReader.Pos(); }
    int Depth = 0;

private:
    TByteReader FReader;
};

using TEQBufferOut = TByteWriter;

// Text form: decimal fields, each behind a three-digit length, read from a running index.
// The reader fails (and stops) at a length field that is no number where a string is read, and
// when a field would start at or run past the end of the text.
class TEQTextIn {
public:
    TEQTextIn(const QString& St, int Index) : FSt(St), FIndex(Index) {}
    bool Ok() const { return FOk; }
    void Fail() { FOk = false; }
    int Index() const { return FIndex; }
    int Remaining() const { return FIndex < FSt.size() ? int(FSt.size()) - FIndex : 0; }
    int Int();
    int32_t Int32() { return Int(); } // as the binary readers name it
    QString Str();
    int Depth = 0;

private:
    const QString& FSt;
    int FIndex;
    bool FOk = true;
};

class TEQTextOut {
public:
    TEQTextOut(QString& St, int& Index) : FSt(St), FIndex(Index) {}
    void Int(int Value);
    void Str(const QString& S);

private:
    QString& FSt;
    int& FIndex;
};

// ---- field codecs ----
// Integer field: three digits giving the length of the decimal text, then the text (0 is "0010",
// -5 is "002-5"). Length digits that are no number (or negative) count as length 0; a number text
// that is no number gives 0.
void WriteIntField(QString& St, int& Index, int Value);
int ReadIntField(const QString& St, int& Index);
// String field: three digits giving the character count, then the characters. Longer strings
// than the three digits can count are cut at 999 characters.
inline constexpr int MaxTextFieldLength = 999;
void WriteStrField(QString& St, int& Index, const QString& S);
// The length digits must be a number of 0 or more; otherwise Ok (when given) is set to false,
// Index is left alone and the result is empty.
QString ReadStrField(const QString& St, int& Index, bool* Ok = nullptr);

void WriteStreamString(TEQStreamOut& Stream, const QString& S);
QString ReadStreamString(TEQStreamIn& Stream);
void WriteBufferString(TEQBufferOut& Buf, const QString& S);
QString ReadBufferString(TEQBufferIn& Buf);

// Apostrophe to right single quotation mark, hyphen-minus to en dash.
QString TypographicText(const QString& S);

// ---- element factory ----
// A new element of the class an element code names, ready for one of the readers (its InitItem
// has run, font size and spacing are 0); null for a value that is no element code.
std::unique_ptr<TEquationItem> CreateEquationItemForRead(int32_t Code);

} // namespace pimoli
