// What every fuzz target shares: one offscreen application for the process with every scene
// kind registered, Qt's messages kept quiet, and the input as the byte types the loaders take.
#pragma once

#include "kinds/KindList.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace pimoli::fuzz {

// Pictures, fonts and scenes need a GUI application; it lives until the process ends. Decoders
// complain about every damaged input, which would drown libFuzzer's own output.
inline void EnsureApplication()
{
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        RegisterSceneObjectKinds();
        return made;
    }();
    (void)app;
}

inline QByteArray Bytes(const uint8_t* Data, size_t Size)
{
    return QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size));
}

// The input read a byte at a time by the stateful targets; past its end every byte reads 0.
class TByteReader {
public:
    TByteReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    bool AtEnd() const { return FAt >= FSize; }
    uint8_t Byte() { return FAt < FSize ? FData[FAt++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

// A read-only device over the input (no copy: the bytes outlive the call).
class TInputDevice {
public:
    TInputDevice(const uint8_t* Data, size_t Size)
        : FBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size)))
    {
        FBuffer.setBuffer(&FBytes);
        FBuffer.open(QIODevice::ReadOnly);
    }
    QBuffer& Device() { return FBuffer; }

private:
    QByteArray FBytes;
    QBuffer FBuffer;
};

// Loaders that take a file name get the input in a file of this process's own folder.
inline QString InputFile(const uint8_t* Data, size_t Size, const QString& Name)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pimoli-fuzz-XXXXXX"));
    const QString path = dir.filePath(Name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(Data), qint64(Size));
    return path;
}

} // namespace pimoli::fuzz
