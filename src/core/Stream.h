// Little-endian reading and writing of stored forms: a bounded reader over bytes in memory, a
// writer into a byte array, and the same primitives over a QIODevice.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pimoli {

// Reads packed little-endian values from a block it does not own. Every read is checked against
// the bytes left: a read past the end reads nothing, yields zeros and clears Ok() for good.
class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : FData(data), FSize(data ? size : 0) {}
    explicit TByteReader(const QByteArray& bytes)
        : TByteReader(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())) {}

    bool Ok() const { return FOk; }
    size_t Pos() const { return FPos; }
    size_t Size() const { return FSize; }
    size_t Remaining() const { return FSize - FPos; }
    const uint8_t* Data() const { return FData; }
    const uint8_t* Current() const { return FData + FPos; }
    bool Has(size_t n) const { return FOk && n <= Remaining(); }

    bool Seek(size_t pos)
    {
        if (!FOk || pos > FSize) return Fail();
        FPos = pos;
        return true;
    }
    bool Skip(size_t n)
    {
        if (!Has(n)) return Fail();
        FPos += n;
        return true;
    }
    bool Read(void* dst, size_t n)
    {
        if (!Has(n)) {
            if (n) std::memset(dst, 0, n);
            return Fail();
        }
        if (n) std::memcpy(dst, FData + FPos, n);
        FPos += n;
        return true;
    }
    QByteArray ReadBytes(size_t n)
    {
        if (!Has(n)) { Fail(); return {}; }
        QByteArray out(reinterpret_cast<const char*>(FData + FPos), qsizetype(n));
        FPos += n;
        return out;
    }
    template <class T> T Get()
    {
        static_assert(std::is_arithmetic_v<T>);
        T v{};
        if (!Read(&v, sizeof(T))) return T{};
        return FromLE(v);
    }

private:
    template <class T> static T FromLE(T v)
    {
        if constexpr (std::is_integral_v<T>) return qFromLittleEndian(v);
        else return v; // IEEE floats are stored in the host order of every supported machine
    }
    bool Fail() { FOk = false; return false; }

    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
    bool FOk = true;
};

// Appends packed little-endian values to a byte array.
class TByteWriter {
public:
    explicit TByteWriter(QByteArray& out) : FOut(out) {}
    void Write(const void* src, size_t n) { FOut.append(reinterpret_cast<const char*>(src), qsizetype(n)); }
    void Write(const QByteArray& bytes) { FOut.append(bytes); }
    template <class T> void Put(T v)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_integral_v<T>) v = qToLittleEndian(v);
        Write(&v, sizeof(T));
    }
    void Fill(uint8_t byte, size_t n) { FOut.append(qsizetype(n), char(byte)); }
    size_t Size() const { return size_t(FOut.size()); }

private:
    QByteArray& FOut;
};

// The same primitives over a device: false when the device gives or takes fewer bytes.
inline bool ReadBytes(QIODevice& dev, void* dst, qint64 n)
{
    return n == 0 || dev.read(static_cast<char*>(dst), n) == n;
}
inline bool WriteBytes(QIODevice& dev, const void* src, qint64 n)
{
    return n == 0 || dev.write(static_cast<const char*>(src), n) == n;
}
template <class T> bool ReadLE(QIODevice& dev, T& v)
{
    static_assert(std::is_arithmetic_v<T>);
    if (!ReadBytes(dev, &v, sizeof(T))) { v = T{}; return false; }
    if constexpr (std::is_integral_v<T>) v = qFromLittleEndian(v);
    return true;
}
template <class T> bool WriteLE(QIODevice& dev, T v)
{
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::is_integral_v<T>) v = qToLittleEndian(v);
    return WriteBytes(dev, &v, sizeof(T));
}

} // namespace pimoli
