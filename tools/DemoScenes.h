// The demo content that `make run` plays: the start menu, the three parts' start scenes and the
// pages the menu opens, with every picture drawn here and the greeting sound handed in, built in
// memory and written as scene files.
#pragma once

#include "core/ViewerRule.h"
#include "scene/HostParts.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QPainter;

namespace pimoli {

class TDibObject;
class TXQObjBase;
class TXQObjDraw;
class TXQObjLabel;
class TXQScene;

namespace demo {

// Every demo scene has this size and shows all of it (one view).
inline constexpr int SceneWidth = 1300;
inline constexpr int SceneHeight = 600;

// The part of every page any window shows (core/ViewerRule.h): x BandLeft .. BandRight, the whole
// height. Whatever a child taps, drags, reads or answers lies inside it.
inline constexpr double BandMargin = (SceneWidth - AlwaysShownSceneWidth(SceneHeight)) / 2;
inline constexpr int BandLeft = int(BandMargin) + 1;
inline constexpr int BandRight = SceneWidth - BandLeft;
static_assert(BandLeft > BandMargin && BandLeft < BandMargin + 1);

// The sound table's one entry, the greeting, by this name.
inline constexpr const char* GreetingName = "XinChao";

// The user events the host answers: 101 opens part N (1 English, 2 ABC, 3 Math), 102 goes back to
// the start menu.
inline constexpr int OpenPartEvent = EventOpenPart;
inline constexpr int BackEvent = EventHomePart;

enum class TDemoPart { User, English, ABC, Math, Motion, Counting, Keys, Character, Groups, Paths, Zoom, Effects, Exercises, Lists, Matching, Page, Tracker, Story, Holder, Filling, PicMatch };

// Where a part's scene goes inside the Data folder: Folder empty for Data itself.
struct TDemoFile {
    TDemoPart Part;
    const char* Folder;
    const char* FileName;
};
inline constexpr std::array<TDemoFile, 21> DemoFiles = {{
    {TDemoPart::User, "", "User.gmf"},
    {TDemoPart::English, "English", "Start.gmf"},
    {TDemoPart::ABC, "ABC", "Start.gmf"},
    {TDemoPart::Math, "Math", "Start.gmf"},
    {TDemoPart::Motion, "", "Motion.gmf"}, // DemoMotion.cpp
    {TDemoPart::Counting, "", "Counting.gmf"},
    {TDemoPart::Keys, "", "Keys.gmf"}, // DemoKeys.cpp
    {TDemoPart::Character, "", "Character.gmf"}, // DemoCharacter.cpp
    {TDemoPart::Groups, "", "Groups.gmf"}, // DemoGroups.cpp
    {TDemoPart::Paths, "", "Paths.gmf"}, // DemoPaths.cpp
    {TDemoPart::Zoom, "", "Zoom.gmf"}, // DemoZoom.cpp
    {TDemoPart::Effects, "", "Effects.gmf"}, // DemoEffects.cpp
    {TDemoPart::Exercises, "", "Exercises.gmf"}, // DemoExercises.cpp
    {TDemoPart::Lists, "", "Lists.gmf"}, // DemoLists.cpp
    {TDemoPart::Matching, "", "Matching.gmf"}, // DemoMatching.cpp
    {TDemoPart::Page, "", "Page.gmf"}, // DemoPage.cpp
    {TDemoPart::Tracker, "", "Tracker.gmf"}, // DemoTracker.cpp
    {TDemoPart::Story, "", "Story.gmf"}, // DemoStoryPage.cpp
    {TDemoPart::Holder, "", "Practice.gmf"}, // DemoHolder.cpp
    {TDemoPart::Filling, "", "Filling.gmf"}, // DemoFilling.cpp
    {TDemoPart::PicMatch, "", "PicMatch.gmf"}, // DemoPicMatch.cpp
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
// Obj, named Name, added to Scene showing a new picture of it at (X, Y); PlaceKind makes the
// object of kind T.
void PlaceObject(TXQScene& Scene, std::unique_ptr<TXQObjBase> Obj, std::unique_ptr<TDibObject> Dib, const QString& Name,
                 float X, float Y);
template <class T> T* PlaceKind(TXQScene& Scene, std::unique_ptr<TDibObject> Dib, const QString& Name, float X, float Y)
{
    auto owned = std::make_unique<T>();
    T* obj = owned.get();
    PlaceObject(Scene, std::move(owned), std::move(Dib), Name, X, Y);
    return obj;
}
void OnTap(TXQObjBase* Obj, const QString& Macro);
// The way back: a round green button with a white arrow pointing left, Size x Size.
std::unique_ptr<TDibObject> PaintBackButton(int Size);
// The back button every page has, top left inside the band, 110 x 110.
inline constexpr int BackButtonSize = 110;
TXQObjDraw* AddBackButton(TXQScene& Scene);
// The button that scores an exercise: a green disc with a white tick, Size x Size.
std::unique_ptr<TDibObject> PaintCheckButton(int Size);
// Scores the exercises Exercises: each is marked; the label Note says Right when every one is
// all right, else Wrong, and those not all right wait for another try.
QString ScoreMacro(const QStringList& Exercises, const QString& Note, const QString& Right, const QString& Wrong);
// The menu's doors and part cards, seven of them side by side in the band.
inline constexpr int MenuCardWidth = 135, MenuCardHeight = 207;
// A menu card that opens a page: MenuCardWidth x MenuCardHeight (drawn on a 150 x 230 grid), a shadow, a rounded card shaded from Top to Bottom
// with a white rim, and Content painted over it (the card's rectangle handed in).
std::unique_ptr<TDibObject> PaintMenuCard(const QColor& Top, const QColor& Bottom,
                                          const std::function<void(QPainter&, const QRectF&)>& Content);

// A menu door: a menu card (150 x 230 grid) shaded from Top to Bottom with Text in white near its
// top, then Extra painted over it.
std::unique_ptr<TDibObject> PaintDoorCard(const QColor& Top, const QColor& Bottom, const QString& Text,
                                          const std::function<void(QPainter&)>& Extra);

// Labels on every page (tools/DemoLabels.cpp): the title by a label with the bitmap font that
// WriteTitleFont writes beside each scene (from DemoFont, with our own font writer, through the
// scene's bitmap-font object TitleFontObject), the instruction by a label with a system font.
inline constexpr const char* TitleFontFile = "TieuDe.dfu";
inline constexpr const char* TitleFontObject = "ChuTieuDe";
bool WriteTitleFont(const QString& Folder);
TXQObjLabel* AddTitleLabel(TXQScene& Scene, const QString& Title, const QColor& Colour, int Y = 14);
TXQObjLabel* AddInstruction(TXQScene& Scene, const QString& Text, int Y = 448, int Width = 720);

// An empty page of the demo's size with the greeting in its sound table.
std::unique_ptr<TXQScene> NewPageScene(const QByteArray& Greeting);

// The motion page (DemoMotion.cpp): a track bar that drives a car to a finish marker, a timer that
// blinks a lamp and an animation object that floats a balloon; and the menu's card that opens it.
void BuildMotionPage(TXQScene& Scene);
void AddMotionDoor(TXQScene& Scene);
QString OpenMotionMacro();

// The keys page (DemoKeys.cpp): an on-screen key pad whose arrows move a ball through the scene's
// key macros and whose wide key steps through the tokens a string list makes of a sum; and the
// menu's card that opens it.
void BuildKeysPage(TXQScene& Scene);
void AddKeysDoor(TXQScene& Menu);
QString OpenKeysMacro();

// The counting page (tools/DemoSprites.cpp): sprites and buttons. The menu opens it with a
// button that AddCountingEntry places; its tap button plays the ball's bounce, and each bounce
// that ends counts one on the digit sprite.
QString OpenCountingMacro(); // the menu's button: LoadScene "Counting"
QString TapCountMacro();     // the tap button: the ball plays its bounce
QString CountUpMacro();      // the ball's OnEnd: the counter's next digit, 9 wraps to 0
void AddCountingEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildCountingScene(const QByteArray& Greeting);

// The character page (tools/DemoCharacter.cpp): a child walks to and fro and waves when tapped;
// the menu's picture that opens it; the character file it plays, written into the Data folder.
void BuildCharacterPage(TXQScene& Scene);
void AddCharacterDoor(TXQScene& Scene);
QString OpenCharacterMacro();
bool WriteCharacterData(const QString& DataFolder, QString& Error);

// The groups page (tools/DemoGroups.cpp): a scroll box of fruit cards with its scroll bar, and a
// house grouped from three pictures that a button walks along; the menu's card that opens it.
void BuildGroupsPage(TXQScene& Scene);
void AddGroupsDoor(TXQScene& Scene);
QString OpenGroupsMacro();
QString WalkHouseMacro(); // the walk button: the house group 70 to the right, back at the street's end

// The paths page (tools/DemoPaths.cpp): a path mover flies a bee along a wave, a posed sprite
// chick walks and hops when tapped, a posed sprite star dances; a card on the menu opens it.
QString OpenPathsMacro();  // the menu's card: LoadScene "Paths"
QString ChickHopMacro();   // the chick's tap: its hop pose
QString ChickWalkMacro();  // the chick's OnEnd: back to its walk
void AddPathsEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildPathsScene(const QByteArray& Greeting);

// The magnifier page (tools/DemoZoom.cpp): a tap on the garden or the magnifier switches a zoomer
// on the ladybug on and off; a small magnifier on the menu opens the page.
QString OpenZoomMacro();   // the menu's magnifier: LoadScene "Zoom"
QString ToggleLensMacro(); // the garden's and the magnifier's tap: the zoomer on or off
void AddZoomEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildZoomScene(const QByteArray& Greeting);

// The effects page (tools/DemoEffects.cpp): the visual-effect objects over a meadow; a wand on the
// menu opens it. Each effect kind's objects come from its own hook, called by the page builder.
QString OpenEffectsMacro(); // the menu's wand: LoadScene "Effects"
void AddEffectsEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildEffectsScene(const QByteArray& Greeting);

// The exercise page (tools/DemoExercises.cpp): a multiple-choice quiz and a checker (held by the
// holder "Checker", read from record ExercisesTickRecord of the practice database); a pencil on
// the menu opens it.
// The exercise page's typed answer: on every change its verdict label says whether the field holds
// "con mèo".
QString TypedAnswerMacro();
// The tick "CheckQuiz": scores the quiz and the checker into the label "QuizNote".
QString CheckExercisesMacro();
QString OpenExercisesMacro(); // the menu's pencil: LoadScene "Exercises"
void AddExercisesEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildExercisesScene(const QByteArray& Greeting);

// The lists page (tools/DemoLists.cpp): a list box of words in the left half (the right half is
// kept for an arranger); a notebook on the menu opens it, a tapped word shows in the "Chosen" label.
QString OpenListsMacro();  // the menu's notebook: LoadScene "Lists"
QString ChosenWordMacro(); // the list's OnClick: "Bé chọn: " and the word
void AddListsEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildListsScene(const QByteArray& Greeting);
// The matching page (tools/DemoMatching.cpp): a connector joining words to pictures and a
// multi-checker table; a puzzle piece on the menu opens it.
// The tick "CheckPairs": scores the connector and the table into the label "PairsNote".
QString CheckMatchingMacro();
QString OpenMatchingMacro(); // the menu's puzzle piece: LoadScene "Matching"
void AddMatchingEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildMatchingScene(const QByteArray& Greeting);
// The put-in-order exercise in the right half of the lists page (tools/DemoArrange.cpp): the
// arranger "Order" of MorningSteps() in a shuffled order, and a tick "CheckOrder" that scores it
// (CheckOrderMacro) and says how it went in the label "OrderNote".
QString MorningSteps();
QString CheckOrderMacro();
void AddArrangerExercise(TXQScene& Page);
// The page exercise (tools/DemoPage.cpp): a complex page over a painted book page, read from the
// database memo that WritePageData writes into the Data folder; the menu's book opens it.
QString OpenPageMacro(); // LoadScene "Page"
void AddPageEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildPageScene(const QByteArray& Greeting);
bool WritePageData(const QString& DataFolder, QString& Error);
// The picture page (tools/DemoTracker.cpp): a scrolling farm picture whose animals light up and
// say their names when tapped, and a word to fill in; a framed picture on the menu opens it.
QString TrackerTapMacro(); // the farm's tap: the label "Said" shows the tapped region's name
QString OpenTrackerMacro(); // the menu's framed picture: LoadScene "Tracker"
void AddTrackerEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildTrackerScene(const QByteArray& Greeting);
// The practice page (tools/DemoHolder.cpp): an exercise holder stepping through three exercises
// read as packed records from the database that WriteHolderData writes; a flag on the menu opens it.
QString OpenHolderMacro();    // LoadScene "Practice"
QString NextPracticeMacro();  // the next exercise (round to the first), its hint in "Instruction"
QString CheckPracticeMacro(); // scores the shown exercise and says how it went in "Instruction"
void AddHolderEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildHolderScene(const QByteArray& Greeting);
bool WriteHolderData(const QString& DataFolder, QString& Error);
// That database (fields: the packed record, its hint) also holds, after the practice page's three
// records, the exercises page's tick-the-sentences record, which that page's holder loads.
inline constexpr const char* PracticeDatabase = "BaiTap.odf";
inline constexpr const char* PracticeRecordField = "BAI";
inline constexpr const char* PracticeHintField = "GOI";
inline constexpr int ExercisesTickRecord = 4;
// The fill-in-the-blanks page (tools/DemoFilling.cpp): the filling exercise "DienTu" of
// FillingSentence(), a star "CheckFill" that scores it (CheckFillingMacro) into the label
// "FillNote"; a sheet on the menu opens it.
QString FillingSentence();
QString CheckFillingMacro();
QString OpenFillingMacro(); // LoadScene "Filling"
void AddFillingEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildFillingScene(const QByteArray& Greeting);
// The picture-matching exercise (tools/DemoPicMatch.cpp): words dragged under animals, the page read
// from the memo that WritePicMatchData writes; the menu's two cards open it.
void AddPicMatchEntry(TXQScene& Menu);
std::unique_ptr<TXQScene> BuildPicMatchScene(const QByteArray& Greeting);
bool WritePicMatchData(const QString& DataFolder, QString& Error);
// What the note beside the tick says after a right and after a wrong answer.
QString PicMatchRightText();
QString PicMatchWrongText();
// Two balloons (float objects) drifting in x 0 .. 420, y 120 .. 440 (tools/DemoFxFloat.cpp).
void AddFloatEffects(TXQScene& Page);

// The scale and brightness objects (tools/DemoFxScale.cpp): x 700 to 1280, y 300 to 440.
void AddScaleEffects(TXQScene& Page);


void AddStarsEffects(TXQScene& Page); // tools/DemoFxStars.cpp: a star field in the sky, squares
// A chalkboard background at the band's left, y 440, whose own script draws a wave on it (DemoFxBackground.cpp).
void AddBackgroundEffects(TXQScene& Page);

// Running clouds, falling sparkles and a swallow that grows as it comes (tools/DemoFxRun.cpp), in
// the band y 90 .. 150 under the title.
void AddRunEffects(TXQScene& Page);

// The effects page's rocking bell and spinning pinwheel (tools/DemoFxRotate.cpp), in x 440-700, y 120-440.
void AddRotateEffects(TXQScene& Page);

// A waving flag at the top left and a butterfly fading to and fro by the grass (DemoFxWave.cpp).
void AddWaveEffects(TXQScene& Page);

// A tap on the meadow sends up sparkles (a particle emitter) and a sunflower sways in gusts (a skew
// object) in x 1100-1280, y 300-440 (tools/DemoFxPart.cpp).
void AddPartEffects(TXQScene& Page);

// The Math page's number words (tools/DemoTable.cpp): a data table of numbers and their words,
// and a card that shows the next row of it at each tap ("1 là một", wrapping after the last).
inline constexpr const char* NumberWordsTable = "SoDem";
inline constexpr const char* NumberWordsCard = "DocSo";
void AddNumberWords(TXQScene& Scene);

// The Math page's equation card (tools/DemoEquation.cpp): "x² + y₂ = α" made as an equation and
// drawn by the text canvas, under the number-words card.
void AddEquationCard(TXQScene& Scene);
// The Math page's sum (tools/DemoEquation.cpp), left of the numbers: a one-question quiz whose question holds a
// fraction, a root and a bracketed sum as inline equations; the second answer (3) is right.
inline constexpr const char* SumQuizName = "PhepTinh";
inline constexpr QRect SumQuizRect(BandLeft + 5, 150, 228, 250);
QString SumQuizText();
// Under it the tick "CheckSum" scores it into the label "SumNote".
QString CheckSumMacro();
void AddSumQuiz(TXQScene& Scene);

// The ABC page's reader (tools/DemoABC.cpp): a Vietnamese speech object, and the letter card's
// tap that has it say the letter's name ("bê" for "B").
inline constexpr const char* LetterReaderName = "DocChu";
// A speech object Name of that language, and the tap that has Reader say Text.
void AddSpeechReader(TXQScene& Scene, const QString& Name, const QString& Language);
QString SpeakMacro(const QString& Reader, const QString& Text);
void AddLetterReader(TXQScene& Scene);
QString SpeakLetterMacro(const QString& Letter);

// The English page's three things (sun, ball, house), centred at these x; each says its word in
// English through the reader EnglishReaderName.
inline constexpr const char* EnglishReaderName = "DocTiengAnh";
inline constexpr std::array<int, 3> EnglishThingCentres = {430, 650, 870};

// The English page's sounds (tools/DemoEnglish.cpp): a dialogue that chimes each thing's word in
// turn, started by the Listen button, and a music box, a sound player whose cues hop its note.
void AddEnglishSounds(TXQScene& Scene);
// A round button of that colour with a white speaker, 130 x 130 (tools/DemoEnglish.cpp).
std::unique_ptr<TDibObject> PaintSpeakerButton(const QColor& Colour);

// The download corner (tools/DemoDownload.cpp), on the motion page: a cloud whose tap has the
// downloader "Fetcher" ask DownloadDemoUrl, a local address nobody serves, and the note "Note"
// that its OnEnd fills with the outcome.
inline constexpr const char* DownloadDemoUrl = "http://127.0.0.1:9/BaiHat.txt";
QString DownloadTapMacro();
QString DownloadEndMacro();
void AddDownloadCorner(TXQScene& Scene);

// The scene of one part, ready to save; Greeting is the bytes of a sound file (a WAV) for the
// greeting entry. Needs a QGuiApplication (the titles are drawn with the system's fonts).
std::unique_ptr<TXQScene> BuildDemoScene(TDemoPart Part, const QByteArray& Greeting);

// The story document (tools/DemoStory.cpp): a Vietnamese story with a picture and an equation in
// the face StoryFace, written by the document writers into the Data folder.
inline constexpr const char* StoryDocumentFile = "Story.kdoc";
inline constexpr const char* StoryFace = "DejaVu Serif";
bool WriteStoryDocument(const QString& DataFolder, QString& Error);

// The story page (tools/DemoStoryPage.cpp): the story document in the memo StoryBookField of record
// 1 of the book database StoryBookFile beside the scenes, shown by the document object
// StoryObjectName with a scroll bar; a book on the menu opens the page.
inline constexpr const char* StoryBookFile = "Story.odf";
inline constexpr const char* StoryBookField = "STORY";
inline constexpr const char* StoryObjectName = "Story";
inline constexpr int StoryX = 420, StoryY = 120, StoryW = 520, StoryH = 200;
QString OpenStoryMacro(); // the menu's book: LoadScene "Story"
void AddStoryEntry(TXQScene& Menu);
// Puts the story document, as written, into the book database; after WriteStoryDocument.
bool WriteStoryBook(const QString& DataFolder, QString& Error);
std::unique_ptr<TXQScene> BuildStoryScene(const QByteArray& Greeting);

// Builds and writes all four scene files under DataFolder, making the part folders. False, with
// Error saying which file and why, on the first that cannot be written.
bool WriteDemoData(const QString& DataFolder, const QByteArray& Greeting, QString& Error);

} // namespace demo
} // namespace pimoli
