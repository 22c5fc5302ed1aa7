// The parts a host opens when its scenes ask: the two user events, the part table and the switch
// of a viewer to a part's start scene, shared by the window and the headless runner.
#pragma once

#include <QString>
#include <optional>

namespace pimoli {

class TPathAlias;
class TXQViewer;

inline constexpr int EventOpenPart = 101; // user event, part number in the second value
inline constexpr int EventHomePart = 102;

// The part a user event asks for: 101 part APara2, 102 the home part 0; none for other events.
std::optional<int> RequestedPart(int APara1, int APara2);

// The folders parts start in: the home part's and the English, ABC and Math parts' (inside the
// Data folder, named by PartFolderName).
struct TPartFolders {
    TPathAlias* Home = nullptr;
    TPathAlias* English = nullptr;
    TPathAlias* ABC = nullptr;
    TPathAlias* Math = nullptr;
};
// "English", "ABC", "Math" for parts 1 to 3; empty otherwise.
QString PartFolderName(int N);

// Where part N starts: 0 "User.gmf" in Home, 1 to 3 "Start.gmf" in the part's folder.
// Any other part has no entry: the current start scene reopens.
struct TPartStart {
    TPathAlias* Alias;
    QString StartSceneName;
};
std::optional<TPartStart> PartStart(int N, const TPartFolders& Folders);

// Closes the viewer's scene, opens part N's start scene (PartStart) with UserFolder as the
// scenes' data folder, and plays it. False when the start scene did not open.
bool OpenPart(TXQViewer& Viewer, int N, const TPartFolders& Folders, const QString& UserFolder);

} // namespace pimoli
