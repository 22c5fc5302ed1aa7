// The demo content that `make run` plays: the start menu, the three parts' start scenes and the
// pages the menu opens, with every picture drawn here and the greeting sound handed in, built in
// memory and written as scene files.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QPainter;

namespace pimoli {

class TDibObject;
class TXQObjBase;
class TXQObjDraw;
class TXQScene;

namespace demo {

// Every demo scene has this size and shows all of it (one view).
inline constexpr int SceneWidth = 1300;
inline constexpr int SceneHeight = 600;

// The sound table's one entry, the greeting, by this name.
inline constexpr const char* GreetingName = "XinChao";

// The user events the host answers: 101 opens part N (1 English, 2 ABC, 3 Math), 102 goes back to
// the start menu.
inline constexpr int OpenPartEvent = 101;
inline constexpr int BackEvent = 102;

enum class TDemoPart { User, English, ABC, Math, Motion, Counting, Paths };

// Where a part's scene goes inside the Data folder: Folder empty for Data itself.
struct TDemoFile {
    TDemoPart Part;
    const char* Folder;
    const char* FileName;
};
inline constexpr std::array<TDemoFile, 7> DemoFiles = {{
    {TDemoPart::User, "", "User.gmf"},
    {TDemoPart::English, "English", "Start.gmf"},
    {TDemoPart::ABC, "ABC", "Start.gmf"},
    {TDemoPart::Math, "Math", "Start.gmf"},
    {TDemoPart::Motion, "", "Motion.gmf"}, // DemoMotion.cpp
    {TDemoPart::Counting, "", "Counting.gmf"},
    {TDemoPart::Paths, "", "Paths.gmf"}, // DemoPaths.cpp
}};

// The demo's lettering: bold DejaVu Sans of that pixel size.
QFont DemoFont(int PixelSize);

// The macro texts the demo's pictures carry.
QString GreetingMacro();           // tapping plays the greeting, owned by the tapped picture
QString OpenPartMacro(int APart);  // tapping opens part APart
QString BackMacro();               // tapping goes back to the start menu

// For pages built in sources of their own: a W x H picture, transparent, painted antialiased by
// Paint; a picture object showing it whole with its top left at (X, Y); a tap macro.
std::unique_ptr<TDibObject> PaintPicture(int W, int H, const std::function<void(QPainter&)>& Paint);
TXQObjDraw* PlacePicture(TXQScene& Scene, std::unique_ptr<TDibObject> Dib, const QString& Name, int X, int Y);
void OnTap(TXQObjBase* Obj, const QString& Macro);
// A 150 x 230 menu card: a rounded card shading from Top to Bottom with a white edge, Caption
// (two lines) in its upper part, and Sign painted below it.
std::unique_ptr<TDibObject> PaintSideCard(const QColor& Top, const QColor& Bottom, const QString& Caption,
                                          const std::function<void(QPainter&)>& Sign);
// An empty page of the demo's size with the greeting in its sound table.
std::unique_ptr<TXQScene> NewPageScene(const QByteArray& Greeting);

// The motion page (DemoMotion.cpp): a track bar that drives a car to a finish marker, a timer that
// blinks a lamp and an animation object that floats a balloon; and the menu's card that opens it.
void BuildMotionPage(TXQScene& Scene);
void AddMotionDoor(TXQScene& Scene);
QString OpenMotionMacro();

// The counting page (tools/DemoSprites.cpp): sprites and buttons. The menu opens it with a
// button that AddCountingEntry places; its tap button plays the ball's bounce, and each bounce
// that ends counts one on the digit sprite.
QString OpenCountingMacro(); // the menu's button: LoadScene "Counting"
QString TapCountMacro();     // the tap button: the ball plays its bounce
QString CountUpMacro();      // the ball's OnEnd: the counter's next digit, 9 wraps to 0
void AddCountingEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildCountingScene(const QByteArray& Greeting);

// The paths page (tools/DemoPaths.cpp): a path mover flies a bee along a wave, a posed sprite
// chick walks and hops when tapped, a posed sprite star dances; a card on the menu opens it.
QString OpenPathsMacro();  // the menu's card: LoadScene "Paths"
QString ChickHopMacro();   // the chick's tap: its hop pose
QString ChickWalkMacro();  // the chick's OnEnd: back to its walk
void AddPathsEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildPathsScene(const QByteArray& Greeting);

// The scene of one part, ready to save; Greeting is the bytes of a sound file (a WAV) for the
// greeting entry. Needs a QGuiApplication (the titles are drawn with the system's fonts).
std::unique_ptr<TXQScene> BuildDemoScene(TDemoPart Part, const QByteArray& Greeting);

// Builds and writes all four scene files under DataFolder, making the part folders. False, with
// Error saying which file and why, on the first that cannot be written.
bool WriteDemoData(const QString& DataFolder, const QByteArray& Greeting, QString& Error);

} // namespace demo
} // namespace pimoli
