// The application's data module: folder aliases, the GUI resource package and the version check.
#pragma once

#include "app/VersionCheck.h"
#include "core/PathAlias.h"
#include "scene/HostParts.h"

#include <QObject>
#include <QString>
#include <memory>

namespace pimoli {

class TKQZResourceFile;

// Folders below the base (the executable's folder unless given): Data, User, and the part
// folders English, ABC and Math inside Data. Creating the module creates Data and User when they
// are missing; a failure to create them is not reported.
class TMainDataObj : public QObject {
public:
    explicit TMainDataObj(QObject* AOwner = nullptr, const QString& ABaseFolder = QString(),
                          const TVersionCheckSettings& AVersionSettings = DefaultVersionCheckSettings());
    ~TMainDataObj() override;

    TPathAlias* DataAlias() const { return FDataAlias; }
    TPathAlias* AppAlias() const { return FAppAlias; }
    TPathAlias* UserAlias() const { return FUserAlias; }
    TPathAlias* EnglishPath() const { return FEnglishPath; }
    TPathAlias* ABCPath() const { return FABCPath; }
    TPathAlias* MathPath() const { return FMathPath; }
    TPartFolders PartFolders() const { return {FAppAlias, FEnglishPath, FABCPath, FMathPath}; }

    QString GUIFilename() const;                         // "GUI.rsf" in AppAlias
    std::unique_ptr<TKQZResourceFile> OpenResourceFile() const; // null unless present and valid

    // The new-version check: CheckNewVersion runs one attempt now; the check's retry timer is the
    // window's timeCheckNew.
    TVersionCheck* VersionCheck() const { return FVersionCheck; }
    void CheckNewVersion() { FVersionCheck->Check(); }
    bool AppVersionChecked() const { return FVersionCheck->AppVersionChecked(); }
    bool HasNewVersion() const { return FVersionCheck->HasNewVersion(); }

    bool PhoneDevice() const { return FIsPhone; }
    void SetPhoneDevice(bool Value) { FIsPhone = Value; }

private:
    void DataModuleCreate();

    TPathAlias* FDataAlias;
    TPathAlias* FAppAlias;
    TPathAlias* FUserAlias;
    TPathAlias* FEnglishPath;
    TPathAlias* FABCPath;
    TPathAlias* FMathPath;
    TVersionCheck* FVersionCheck;
    bool FIsPhone = false;
};

} // namespace pimoli
