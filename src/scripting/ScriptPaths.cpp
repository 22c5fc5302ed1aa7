// The folders that scripts may reach with file names.
#include "scripting/ScriptPaths.h"

#include "core/PathAlias.h"
#include "scripting/Macros.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pimoli {

namespace {

struct TRootFolders {
    std::mutex Lock;
    bool Set = false;
    QStringList Folders;   // clean absolute paths ending with "/"
};

TRootFolders& Roots()
{
    static TRootFolders roots;
    return roots;
}

QString AsFolder(const QString& Path)
{
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(Path));
    if (!clean.endsWith(u'/')) clean += u'/';
    return clean;
}

bool InsideRoot(const QString& Path, const QStringList& Roots)
{
    const QString folder = AsFolder(Path);
    for (const QString& root : Roots)
        if (folder.startsWith(root)) return true;
    return false;
}

// Where Path really is: the real place of its nearest existing part followed by the rest as
// written. Empty when a part on the way is a link that leads nowhere.
QString RealPlace(const QString& Path)
{
    QString part = QDir::cleanPath(Path);
    QString rest;
    for (;;) {
        const QFileInfo info(part);
        if (info.exists()) {
            const QString real = info.canonicalFilePath();
            return real.isEmpty() ? QString() : real + rest;
        }
        if (info.isSymLink()) return {};   // dangling
        const qsizetype slash = part.lastIndexOf(u'/');
        if (slash <= 0) return {};
        rest.prepend(part.mid(slash));
        part.truncate(slash);
    }
}

} // namespace

void SetScriptRootFolders(const QStringList& Folders)
{
    TRootFolders& r = Roots();
    std::lock_guard guard(r.Lock);
    r.Folders.clear();
    for (const QString& f : Folders) {
        if (f.isEmpty()) continue;
        r.Folders << AsFolder(QFileInfo(f).absoluteFilePath());
        // A root reached through a link is allowed by its real place too.
        const QString real = QFileInfo(f).canonicalFilePath();
        if (!real.isEmpty()) r.Folders << AsFolder(real);
    }
    r.Set = true;
}

QStringList ScriptRootFolders()
{
    {
        TRootFolders& r = Roots();
        std::lock_guard guard(r.Lock);
        if (r.Set) return r.Folders;
    }
    const QString base = TPathAlias::GetDefaultPath();
    SetScriptRootFolders({base + QStringLiteral("Data"), base + QStringLiteral("User")});
    TRootFolders& r = Roots();
    std::lock_guard guard(r.Lock);
    return r.Folders;
}

bool InsideScriptFolders(const QString& Path)
{
    const QStringList roots = ScriptRootFolders();
    // The system cuts a name at a NUL, so such a name would reach another file than it says.
    if (roots.isEmpty() || Path.isEmpty() || Path.contains(QChar(0))) return false;
    const QString full = QDir::cleanPath(QDir::fromNativeSeparators(Path));
    if (QDir::isRelativePath(full) || !InsideRoot(full, roots)) return false;
    const QString real = RealPlace(full);
    return !real.isEmpty() && InsideRoot(real, roots);
}

QString ResolveScriptPath(const QString& Name, const QString& BaseFolder)
{
    const QStringList roots = ScriptRootFolders();
    if (roots.isEmpty()) return {};
    QString name = Name;
    name.replace(u'\\', u'/');
    if (MacroTrim(name).isEmpty()) return {};
    QString full = name;
    if (QDir::isRelativePath(name)) {
        const QString base = BaseFolder.isEmpty() ? roots.first() : AsFolder(QDir::fromNativeSeparators(BaseFolder));
        full = base + name;
    }
    full = QDir::cleanPath(full);
    if (!InsideScriptFolders(full)) return {};
    if (const QFileInfo info(full); info.exists() && !info.isFile() && !info.isDir()) return {};
    // Keep a folder's trailing delimiter the way it was written.
    if (name.endsWith(u'/') && !full.endsWith(u'/')) full += u'/';
    return full;
}

QString ResolveScriptFile(const QString& Name, const QString& BaseFolder)
{
    const QString path = ResolveScriptPath(Name, BaseFolder);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

bool OpenScriptRegularFile(QFile& F, const QString& Path, QIODevice::OpenMode Mode)
{
    F.close();
    if (Path.isEmpty()) return false;
#ifdef Q_OS_UNIX
    const bool read = Mode & QIODevice::ReadOnly, write = Mode & QIODevice::WriteOnly;
    if (!read && !write) return false;
    int flags = (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
    if (write && !(Mode & QIODevice::ExistingOnly)) flags |= O_CREAT;
    if (Mode & QIODevice::NewOnly) flags |= O_CREAT | O_EXCL;
    if (Mode & QIODevice::Append) flags |= O_APPEND;
    const int fd = ::open(QFile::encodeName(Path).constData(), flags, 0666);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int now = regular ? ::fcntl(fd, F_GETFL) : -1;
    if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0 ||
        ((Mode & QIODevice::Truncate) && write && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    // Truncate, NewOnly and ExistingOnly are done; QFile takes the descriptor and closes it.
    const QIODevice::OpenMode kept = Mode & ~(QIODevice::Truncate | QIODevice::NewOnly | QIODevice::ExistingOnly);
    F.setFileName(Path);
    if (!F.open(fd, kept, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    if (!QFileInfo(Path).isFile() && (Mode & QIODevice::ExistingOnly)) return false;
    F.setFileName(Path);
    return F.open(Mode);
#endif
}

} // namespace pimoli
