// Folder aliases: a base folder plus a sub-path that turn bare data file names into full paths.
#pragma once

#include <QObject>
#include <QString>

namespace pimoli {

class TPathAlias : public QObject {
public:
    explicit TPathAlias(QObject* AOwner = nullptr);

    // The executable's folder, ending with a path delimiter.
    static QString GetDefaultPath();

    QString Path() const { return FPath; }
    void SetPath(const QString& Value);  // "\" becomes "/"; a delimiter is added unless empty
    QString SubPath() const { return FSubPath; }
    void SetSubPath(const QString& Value) { FSubPath = Value; } // kept exactly as given

    QString Folder() const;              // Path and SubPath combined; SubPath is not converted
    QString GetFullPath(const QString& Filename) const;

private:
    QString FPath;     // empty or ending with "/"
    QString FSubPath;
};

} // namespace pimoli
