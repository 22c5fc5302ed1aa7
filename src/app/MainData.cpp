// The application's data module: folder aliases, the GUI resource package and the version check.
#include "app/MainData.h"

#include "core/DibProcs.h"

#include <QDir>
#include <QFileInfo>

namespace pimoli {

namespace {

// Owner is handed on as the alias's owner. An empty Base skips SetPath, so the alias keeps the
// path it was constructed with.
TPathAlias* MakeAlias(QObject* Owner, const QString& Base, const QString& SubPath)
{
    auto* a = new TPathAlias(Owner);
    if (!Base.isEmpty()) a->SetPath(Base);
    a->SetSubPath(SubPath);
    return a;
}

} // namespace

// The data and application aliases both stand for Data. The three part aliases start below the
// base folder, and DataModuleCreate then moves them into Data.
TMainDataObj::TMainDataObj(QObject* AOwner, const QString& ABaseFolder, const TVersionCheckSettings& AVersionSettings)
    : QObject(AOwner),
      FDataAlias(MakeAlias(this, ABaseFolder, QStringLiteral("Data"))),
      FAppAlias(MakeAlias(this, ABaseFolder, QStringLiteral("Data"))),
      FUserAlias(MakeAlias(this, ABaseFolder, QStringLiteral("User"))),
      FEnglishPath(MakeAlias(this, ABaseFolder, PartFolderName(1))),
      FABCPath(MakeAlias(this, ABaseFolder, PartFolderName(2))),
      FMathPath(MakeAlias(this, ABaseFolder, PartFolderName(3))),
      FVersionCheck(new TVersionCheck(AVersionSettings, this))
{
    DataModuleCreate();
}

TMainDataObj::~TMainDataObj() = default;

void TMainDataObj::DataModuleCreate()
{
    // Read once the initialisers have run, because the part folders hang below this one. SetPath
    // replaces their base and keeps the sub path: with base /x, the English folder goes from
    // /x/English to /x/Data/English.
    const QString appFolder = FAppAlias->Folder();
    FEnglishPath->SetPath(appFolder);
    FABCPath->SetPath(appFolder);
    FMathPath->SetPath(appFolder);
    // mkpath also creates missing parents and accepts a folder that already exists, so later
    // starts can repeat it.
    QDir().mkpath(FDataAlias->Folder());
    QDir().mkpath(FUserAlias->Folder());
}

QString TMainDataObj::GUIFilename() const { return FAppAlias->GetFullPath(QStringLiteral("GUI.rsf")); }

std::unique_ptr<TKQZResourceFile> TMainDataObj::OpenResourceFile() const
{
    const QString name = GUIFilename();
    // Tested first, so no resource object is built for a missing file. The caller owns the result,
    // and each call opens a new one.
    if (!QFileInfo::exists(name)) return nullptr;
    auto res = std::make_unique<TKQZResourceFile>(name);
    if (!res->IsValid()) return nullptr;
    return res;
}

} // namespace pimoli
