// Record database types: packed dates, Real48 numbers, memo style names, the open-file table.
#include "database/ODFTypes.h"

#include <QDate>
#include <array>
#include <cmath>

namespace pimoli {

namespace {

// Converts the values stored in record files and keeps the table of open files. Dates pass through
// Julian day numbers, with this constant shifting them so that day 0 is 30 December 1899. Real48
// numbers are taken apart and rebuilt by exponent and mantissa. The slot table is shared by the
// whole program and holds plain pointers it does not own, so a file must be unregistered before it
// is destroyed.
const qint64 DayZeroJulian = QDate(1899, 12, 30).toJulianDay();

std::array<TODFFile*, ODFSlotCount + 1>& Slots()
{
    // Created on first use. Element 0 is never handed out, so a slot number is also its index.
    static std::array<TODFFile*, ODFSlotCount + 1> table{};
    return table;
}

} // namespace

bool TODFDate::IsValidDate() const
{
    return Year >= 1 && Year <= 9999 && QDate::isValid(Year, Month, Day);
}

TDateTime TODFDate::ToDate() const
{
    // 0 is also the value of 30 December 1899; test IsValidDate to tell them apart.
    if (!IsValidDate()) return 0;
    return TDateTime(QDate(Year, Month, Day).toJulianDay() - DayZeroJulian);
}

int32_t TODFDate::ToInt() const
{
    // 5 January 2024 gives 0x07E80105. Packed puts the year in the low half instead, so its values
    // do not sort by date.
    return int32_t(uint32_t(Year) << 16 | uint32_t(Month) << 8 | Day);
}

QString TODFDate::ToString() const
{
    static const char* const Months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!IsValidDate()) return {};
    return QStringLiteral("%1 %2 %3").arg(Day, 2, 10, QChar('0')).arg(QLatin1String(Months[Month - 1])).arg(Year);
}

TDateTime TODFDate::FromInt(int32_t data)
{
    const uint32_t d = uint32_t(data);
    return TODFDate{uint16_t(d >> 16), uint8_t(d >> 8), uint8_t(d)}.ToDate();
}

void TODFDate::FromDate(TDateTime value)
{
    // floor drops the time of day before day zero as well: -0.25 becomes 29 December 1899.
    const QDate date = QDate::fromJulianDay(DayZeroJulian + qint64(std::floor(value)));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) {
        Year = 0; Month = 0; Day = 0;
        return;
    }
    Year = uint16_t(date.year());
    Month = uint8_t(date.month());
    Day = uint8_t(date.day());
}

double Real48ToDouble(const uint8_t* R)
{
    if (R[0] == 0) return 0;
    uint64_t m = 0;
    for (int i = 5; i >= 1; --i) m = m << 8 | R[i];
    // Clears the sign, which is bit 39 of the five bytes just joined.
    m &= (uint64_t(1) << 39) - 1;
    const double v = std::ldexp(1.0 + std::ldexp(double(m), -39), int(R[0]) - 129);
    return (R[5] & 0x80) ? -v : v;
}

void DoubleToReal48(double Value, uint8_t* R)
{
    std::fill(R, R + 6, uint8_t(0));
    if (Value == 0 || std::isnan(Value)) return;
    const bool negative = Value < 0;
    uint64_t m;
    int e;
    if (std::isinf(Value)) {
        e = 255;
        m = (uint64_t(1) << 39) - 1;
    } else {
        int x;
        // For 3, f is 0.75 and x is 2, so e is 130 and m is 2^38; reading back gives 1.5 * 2^1.
        const double f = std::frexp(std::fabs(Value), &x); // 0.5 <= f < 1
        e = x + 128;
        m = uint64_t(std::nearbyint(std::ldexp(2 * f - 1, 39)));
        // Rounding filled the mantissa completely, so the value becomes the next power of two.
        if (m >> 39) { m = 0; ++e; }
        if (e < 1) return; // below the smallest Real48: zero
        if (e > 255) { e = 255; m = (uint64_t(1) << 39) - 1; }
    }
    R[0] = uint8_t(e);
    for (int i = 1; i <= 5; ++i) { R[i] = uint8_t(m); m >>= 8; }
    // The mantissa has 39 bits, which leaves this bit free for the sign.
    if (negative) R[5] |= 0x80;
}

QString MemoStyleText(uint8_t Style)
{
    static const char* const Names[18] = {
        "(None)", "(Text)", "(FMT Text)", "(Bitmap)", "(Data)", "(JPEG)", "(User data)", "(Unicode)",
        "(Wave)", "(DEX)", "(CF Text)", "(CU Text)", "(PNG)", "(MP3)", nullptr, nullptr, "(Utf8)", "(CUtf8)"};
    if (Style < 18 && Names[Style]) return QLatin1String(Names[Style]);
    return QStringLiteral("(Unknown)");
}

int FindFreeODFSlot()
{
    auto& table = Slots();
    for (int i = 1; i <= ODFSlotCount; ++i)
        if (!table[i]) return i;
    return 0;
}

// Returns 0 when the table is full; the file is then not entered.
int RegisterODF(TODFFile* File)
{
    const int slot = FindFreeODFSlot();
    if (slot) Slots()[slot] = File;
    return slot;
}

void UnregisterODF(TODFFile* File)
{
    auto& table = Slots();
    // Runs through the whole table, so a file registered twice loses both slots.
    for (int i = 1; i <= ODFSlotCount; ++i)
        if (table[i] == File) table[i] = nullptr;
}

void ClearODFSlots()
{
    Slots().fill(nullptr);
}

TODFFile* ODFInSlot(int Slot)
{
    return Slot >= 1 && Slot <= ODFSlotCount ? Slots()[Slot] : nullptr;
}

int ArchivedFieldSize(uint8_t Type)
{
    switch (Type) {
    case ftChar: case ftByte: case ftLogical: return 1;
    case ftWord: case ftSmallint: return 2;
    case ftLongint: case ftDate: return 4;
    case ftReal: return 6;
    case ftExtended: return 8;
    default: return 0;
    }
}

} // namespace pimoli
