// Record database routines: opening files with sharing, gaps inside streams, packed dates, and
// the text and number helpers of the database expressions.
#pragma once

#include "database/ODFTypes.h"
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>

namespace pimoli {

// Sharing words of an open mode (bits 4..6).
enum : uint16_t {
    fmShareCompat = 0x00, fmShareExclusive = 0x10, fmShareDenyWrite = 0x20,
    fmShareDenyRead = 0x30, fmShareDenyNone = 0x40
};

// Opens File with Mode and the given sharing, refusing when another open handle (of any
// process using these routines) denies the access asked for, or already has an access that
// this sharing denies. Sharing 0 shares with everybody. Mode may carry Truncate: the file is
// emptied only once the open is granted.
bool OpenShared(QFile& File, QIODevice::OpenMode Mode, uint16_t Share);

// Moves the bytes from Pos to the end up by Count and fills the gap with zeros.
bool StreamInsertGap(QIODevice& Stream, qint64 Pos, qint64 Count);
// Moves the bytes from Pos + Count to the end down to Pos and shortens the stream by Count.
bool StreamDeleteGap(QIODevice& Stream, qint64 Pos, qint64 Count);
// Sets the size of a file or buffer device.
bool ResizeStream(QIODevice& Stream, qint64 Size);

// Packed dates: year in bits 0..15, month 16..23, day 24..31. A date that does not exist
// (the empty date among them) converts to 0.
TDateTime PackedDateToDateTime(uint32_t P);
uint32_t DateTimeToPackedDate(TDateTime D);
QString PackedDateToText(uint32_t P);                 // MM-DD-YYYY
void PackedDateToTextBuffer(uint32_t P, char16_t* Dest); // 11 characters of room
TDateTime TextToDateTime(QStringView Text);            // month/day/year; 0 when it is none
// Orders two packed dates: dates that do not exist first (by their value), then calendar order.
int ComparePackedDates(uint32_t A, uint32_t B);

// Ordinal comparisons of UTF-16 texts: by code unit, and the same with only a..z folded to A..Z.
int CompareStr(QStringView A, QStringView B);
int CompareTextAZ(QStringView A, QStringView B);
inline bool SameTextAZ(QStringView A, QStringView B) { return A.size() == B.size() && CompareTextAZ(A, B) == 0; }

// The writers that scripts reach (memo to file, index, filter, structure copy, copy, archive) ask
// this before they create or replace a file. The engine sets it to its script folder check;
// without one every path is allowed.
using TODFPathCheck = std::function<bool(const QString& Path)>;
void SetODFPathCheck(TODFPathCheck Check);
bool ODFPathAllowed(const QString& Path);

// A path in Folder that no file has yet: Prefix, 16 random hexadecimal digits, Suffix (the
// temporary and aside names of a rewrite).
QString UniqueName(const QString& Folder, const QString& Prefix, const QString& Suffix);

QString IntToHexText(int32_t Value);
QString ByteToBinText(uint32_t Value);
QString RepeatText(const QString& S, int N);
QString SpaceText(int N);
QString LeftText(const QString& S, int N);
QString RightText(const QString& S, int N);
QString MidText(const QString& S, int Index, int N);
QString OverwriteText(const QString& Source, const QString& Dest, int Index);

} // namespace pimoli
