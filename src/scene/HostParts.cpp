// The parts a host opens when its scenes ask.
#include "scene/HostParts.h"

#include "core/PathAlias.h"
#include "scene/Viewer.h"

namespace pimoli {

std::optional<int> RequestedPart(int APara1, int APara2)
{
    switch (APara1) {
    case EventOpenPart: return APara2;
    case EventHomePart: return 0;
    default: return std::nullopt;
    }
}

QString PartFolderName(int N)
{
    switch (N) {
    case 1: return QStringLiteral("English");
    case 2: return QStringLiteral("ABC");
    case 3: return QStringLiteral("Math");
    default: return {};
    }
}

std::optional<TPartStart> PartStart(int N, const TPartFolders& Folders)
{
    switch (N) {
    case 0: return TPartStart{Folders.Home, QStringLiteral("User.gmf")};
    case 1: return TPartStart{Folders.English, QStringLiteral("Start.gmf")};
    case 2: return TPartStart{Folders.ABC, QStringLiteral("Start.gmf")};
    case 3: return TPartStart{Folders.Math, QStringLiteral("Start.gmf")};
    default: return std::nullopt;
    }
}

bool OpenPart(TXQViewer& Viewer, int N, const TPartFolders& Folders, const QString& UserFolder)
{
    // The close runs even when part N has no entry or its folder is null. In that case the viewer
    // keeps its current folder and start scene name, and OpenFile below opens that scene again.
    Viewer.Close();
    if (const std::optional<TPartStart> part = PartStart(N, Folders); part && part->Alias) {
        Viewer.SetAlias(part->Alias);
        Viewer.SetStartSceneName(part->StartSceneName);
    }
    // By now the previous scene is closed, so a failure here leaves it closed, with no data path
    // set and nothing played. The data path is set before Play, so it is in place when the scene
    // starts.
    if (!Viewer.OpenFile()) return false;
    Viewer.SetDataPath(UserFolder);
    Viewer.Play();
    return true;
}

} // namespace pimoli
