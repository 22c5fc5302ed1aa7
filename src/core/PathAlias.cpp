// Folder aliases: a base folder plus a sub-path that turn bare data file names into full paths.
#include "core/PathAlias.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace pimoli {

namespace {

QString WithDelimiter(QString Value)
{
    if (!Value.isEmpty() && !Value.endsWith(u'/'))
        Value += u'/';
    return Value;
}

} // namespace

TPathAlias::TPathAlias(QObject* AOwner) : QObject(AOwner), FPath(GetDefaultPath()) {}

QString TPathAlias::GetDefaultPath()
{
    QString dir;
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else // before the application object exists (tools, static set-up)
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    return WithDelimiter(dir);
}

void TPathAlias::SetPath(const QString& Value)
{
    if (Value == FPath)
        return;
    QString path = Value;
    path.replace(u'\\', u'/');
    FPath = WithDelimiter(path);
}

QString TPathAlias::Folder() const
{
    if (FSubPath.isEmpty())
        return FPath;
    if (FPath.isEmpty() || FSubPath.startsWith(u'/'))
        return FSubPath;
    return FPath + FSubPath; // FPath always ends with the delimiter
}

QString TPathAlias::GetFullPath(const QString& Filename) const
{
    QString p = FPath + FSubPath;
    p.replace(u'\\', u'/');
    if (!p.isEmpty())
        return WithDelimiter(p) + Filename;
    return QDir::cleanPath(QDir::current().absoluteFilePath(Filename));
}

} // namespace pimoli
