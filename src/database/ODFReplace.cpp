// Database files: a file replaced whole by a rename.
#include "database/ODFReplace.h"

#include "database/ODFProcs.h"
#include <QFileInfo>
#include <cstdio>
#include <sys/stat.h>

namespace pimoli {

TFileReplacement::TFileReplacement(const QString& Path, uint16_t Share)
    : FPath(QFileInfo(Path).absoluteFilePath()),
      FTemp(UniqueName(QFileInfo(FPath).absolutePath(), QStringLiteral("~odf"), QStringLiteral(".new"))),
      FFile(std::make_unique<QFile>(FTemp))
{
    if (!OpenShared(*FFile, QIODevice::ReadWrite | QIODevice::NewOnly, Share)) return;
    // The new file keeps the permissions of the one it replaces.
    struct stat st {};
    if (::stat(QFile::encodeName(FPath).constData(), &st) == 0) ::fchmod(FFile->handle(), st.st_mode & 07777);
}

TFileReplacement::~TFileReplacement()
{
    if (!FDone) QFile::remove(FTemp);
}

bool TFileReplacement::Commit()
{
    if (!FFile || !FFile->isOpen() || !FFile->flush()) return false;
    FDone = ::rename(QFile::encodeName(FTemp).constData(), QFile::encodeName(FPath).constData()) == 0;
    return FDone;
}

} // namespace pimoli
