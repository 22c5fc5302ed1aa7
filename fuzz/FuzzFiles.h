// Scratch files of the fuzz targets: one temporary folder per process and a writer into it.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace pimoli::fuzz {

inline const QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString PathOf(const char* Name)
{
    return Folder().filePath(QString::fromLatin1(Name));
}

inline void Store(const QString& Path, const uint8_t* Data, size_t Size)
{
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(reinterpret_cast<const char*>(Data), qint64(Size));
}

} // namespace pimoli::fuzz
