// Script property names: the id table and the case-folding lookup.
#include "scripting/PropNames.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <set>

using namespace pimoli;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString is declared, and not move into the unnamed one below. The quotes make leading and
// trailing blanks visible in a failure message, which matters for names such as " XPos".
static void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace {

// Every id with its name, as the engine's scripts know them.
const char* const NumberedNames =
    "1 Info, 2 Level, 3 Collision, 4 Active, 5 XPos, 6 YPos, 7 Width, 8 Height, 9 Visible, "
    "10 OriginX, 11 OriginY, 12 FlipX, 13 FlipY, 14 Opacity, 15 CanFloat, 16 Sensitive, "
    "17 FromX, 18 FromY, 19 DX, 20 DY, 21 RegionLeft, 22 RegionTop, 23 RegionRight, "
    "24 RegionBottom, 25 Flip, 26 EnableFlipX, 27 EnableFlipY, 28 Return, 29 Random, 30 Speed, "
    "31 AngleIncrease, 32 LineIncreasement, 33 MaxPoint, 34 DAngle, 35 OriginScaleX, "
    "36 OriginScaleY, 37 MaxScaleX, 38 MaxScaleY, 39 DScaleX, 40 DScaleY, 41 ToX, 42 ToY, "
    "43 MaxFrames, 44 PlayFrom, 45 PlayTo, 46 Increasement, 47 MoveReturn, 48 LoopCount, "
    "49 AutoDie, 50 ScaleFrom, 51 ScaleTo, 52 Scale, 53 Rebirth, 54 MinIndex, 55 MaxIndex, "
    "56 CurrentIndex, 57 MinScale, 58 MaxScale, 59 CurrentScale, 60 Reverse, 61 MinMerge, "
    "62 MaxMerge, 63 Frames, 64 UpDownStyle, 65 Downed, 66 GroupID, 67 NormalStart, "
    "68 NormalEnd, 69 HotStart, 70 HotEnd, 71 PressedStart, 72 PressedEnd, 73 Recycled, "
    "74 LinkWith, 75 SyncNormal, 76 SyncHot, 77 SyncPressed, 78 @Value1, 79 @Value2, 80 @Value3, "
    "81 @EventValue1, 82 Tag, 83 Pose, 84 Boundary, 85 @Object, 86 ForcePlay, 87 PoseIndex, "
    "88 Fast, 89 @EventValue2, 90 Maximum, 91 Interval, 92 FontName, 93 Bold, 94 Italic, "
    "95 Underline, 96 Size, 97 Value, 98 UseDibFont, 99 UseValue, 100 MousePressed, 101 MouseIn, "
    "102 Position, 103 Max, 104 EnableIdle, 105 EnableGoing, 106 EnableGuide, 107 IdleInterval, "
    "108 GuideInterval, 109 LeftBound, 110 RightBound, 111 RepeatTime, 112 Speaking, 113 Equal, "
    "114 Char, 115 Data, 116 EnableClickEvent, 117 EnableCollideEvent, 118 EnableEndEvent, "
    "119 FX, 120 FY, 121 DibID, 122 Clickable, 123 Identifier, 124 Event, 125 Angle, 126 @Hour, "
    "127 @Minute, 128 @Second, 129 @Milisecond, 130 Frame, 131 Text, 132 Container, 133 HotData, "
    "134 Parent, 135 Name, 136 Color, 137 FontColor, 138 OutlineColor, 139 ShadowColor, "
    "140 BorderColor, 141 BorderSize, 142 Alignment, 143 OneChar, 144 UpperCase, "
    "145 CaseSensitive, 146 IgnoreSigns, 147 English, 148 @EventString, 149 @ODFField, "
    "150 Recno, 151 Reccount, 152 ODFPath, 153 Filename, 154 IndexPath, 155 IndexFilename, "
    "156 @DataPath, 157 Store1, 158 Store2, 159 @PositionX, 160 @PositionY, 161 OnGround, "
    "162 @CharPath, 163 @ScenePath, 164 NewItem, 165 ItemIndex, 166 @CurrentX, 167 @CurrentY, "
    "168 ItemData, 169 Count, 170 TextWidth, 171 TextHeight, 172 EnableRegion, "
    "173 EnableEnterKey, 174 ReadOnly, 175 ShowHighlight, 176 Pausing, 177 Sounding, "
    "178 @Result, 179 Shadow, 180 Outline, 181 Path, 182 @ThisIsSubScene, 183 IsInView, "
    "184 Repeat, 185 Deleted, 186 @ViewWidth, 187 @ViewHeight, 188 @EnableSizeX, "
    "189 @EnableSizeY, 190 AddPose, 191 RelativePos, 192 CenterPos, 193 Turbulence, 194 Min, "
    "195 Row, 196 Column, 197 Fill, 198 ShowHottrack, 199 HotCursor, 200 Style, 201 ShowCurrent, "
    "202 SelData, 203 HottrackColor, 204 ValidChars, 205 NumberInput, 206 DecimalSepChar, "
    "207 BlinkColor, 208 Gravity, 209 TopIndex, 210 IgnoreClick, 211 EnableTracking, 212 Locked, "
    "213 Orientation, 214 MinAngle, 215 MaxAngle, 216 ScaleX, 217 ScaleY, 218 Rocking, "
    "219 PathMoving, 220 ColCount, 221 RowCount, 222 @DecimalChar, 223 EnableRotate, "
    "224 Tracking, 225 Length, 226 HorizonAlign, 227 VerticalAlign, 228 Thickness, "
    "229 HasShading, 230 Located, 231 NotReturn, 232 Guides, 233 LifeTime, 234 Faded, "
    "235 LineBlink, 236 UpButtonID, 237 DownButtonID, 238 BoxButtonID, 239 AffectObject, "
    "240 Scrollbar, 241 SelFontColor, 242 HighlightColor, 243 Indent, 244 ShowNumber, "
    "245 NumberColor, 246 ShowLines, 247 Special, 248 AutoHeight, 249 ItemHeight, 250 Kerning, "
    "251 Step, 252 GoLeftPose, 253 GoRightPose, 254 SpeakingPose, 255 BoxColor, 256 SmallStyle, "
    "257 EnableUpdate, 258 MinimumHeight, 259 ColWidth, 260 ColSpacing, 261 ColLines, "
    "262 HighNumColor, 263 LineColor, 264 AutoNumber, 265 HideScrollbar, 266 FrameRegion, "
    "267 DataText, 268 ViewMode, 269 UseTemplate, 270 TemplateFile, 271 Skew, 272 SkewDistance, "
    "273 ODF, 274 Fieldname, 275 PageCount, 276 PageIndex, 277 SelectionColor, "
    "278 HighlightStart, 279 HighlightEnd, 280 NormalColor, 281 AnswerColor, 282 WrongColor, "
    "283 ConnectColor, 284 DrawDots, 285 DotColor, 286 CheckMode, 287 AutoShuffle, "
    "288 ExerciseStyle, 289 LabelColor, 290 TitleColor, 291 ExplainColor, 292 StartNumber, "
    "293 UseFormatText, 294 NumberWidth, 295 Choosen, 296 BoxSize, 297 Spacing, 298 ThreeStates, "
    "299 HeaderFontname, 300 HeaderFontSize, 301 HeaderFontBold, 302 HeaderColor, "
    "303 HeaderTextColor, 304 ShowText, 305 ButtonColor, 306 ButtonOutline, 307 ClickedText, "
    "308 FixLeft, 309 FixRight, 310 Document, 311 Multiple, 312 Status, 313 Index, "
    "314 ResultMark, 315 ButtonsNeeded, 316 CanAnswer, 317 CanHint, 318 CanDone, 319 Doing, "
    "320 HelpText, 321 SoundPos, 322 AutoArrange, 323 MinDocHeight, 324 MaxDocHeight, "
    "325 Answer, 326 Question, 327 Picture, 328 HelpTextField, 329 AddExercises, 330 IsEmpty, "
    "331 UseImages, 332 ImageList, 333 Duration, 334 Property, 335 AutoReverse, 336 Inverse, "
    "337 Loop, 338 StartValue, 339 StopValue, 340 StartFromCurrent, 341 AnimationType, "
    "342 Interpolation, 343 URL, 344 Success, 345 SaveToFile, 346 CheckOnline, 347 Sparkle, "
    "348 FrameDelay, 349 DragLeft, 350 DragTop, 351 DragRight, 352 DragBottom, "
    "353 AutoMoveFront, 354 UseAsBitmap, 355 CenterX, 356 CenterY, 357 AutoMove, 358 AutoRotate, "
    "359 StandFrames, 360 Frequency, 361 Amplify, 362 PathPointCount, 363 PathIndex, 364 Moving, "
    "365 Proportional, 366 FillPassed, 367 PassedColor, 368 VariousOpacity, 369 VariousSpeed, "
    "370 Perspective, 371 NearEnd, 372 StartEmpty, 373 Playing, 374 Ready, 375 AlphaSensitive, "
    "376 AutoSize, 377 WrapText, 378 TagFloat, 379 UseSystem, 380 AbsX, 381 AbsY, 382 MColor, "
    "383 NColor, 384 MSelColor, 385 NSelColor, 386 @BoundLeft, 387 @BoundTop, 388 @BoundRight, "
    "389 @BoundBottom, 390 ItemIndent, 391 DocumentHeight, 392 @IsPhone, 393 PreloadGestures, "
    "394 IconID, 395 TrailIconID, 396 ItemIcon, 397 ItemTrailIcon, 398 ItemTag, 399 @Testing, "
    "400 AutoCenter, 401 Leading, 402 NegCollide, 403 CollidedObj, 404 AbsVisible, "
    "405 MergeRequest, 406 ScaleParagraph, 407 Zoom, 408 GetObjX, 409 GetObjY, 410 ItemEnable, "
    "411 TransChilds, 412 @SceneWidth, 413 @SceneHeight, 414 Bouncing, 415 MoveByFrame, "
    "416 AutoScale, 417 OwnTransform, 418 ShadowOffset, 419 ShadowOpacity, 420 Language, "
    "421 SourceFrame, 422 MarginLeft, 423 MarginTop, 424 MarginRight, 425 MarginBottom, "
    "426 AutoDragDrop, 427 FloatID, 428 DragOrgX, 429 DragOrgY, 430 ContainerName, 431 DropName, "
    "432 SepChar, 433 Expression, 434 BottomSpace, 435 TopSpace, 436 UseFraction, 437 LineWidth, "
    "438 TagString, 439 SoundName, 440 @Designing, 441 RoundSize, 442 LeftTop, 443 RightTop, "
    "444 LeftBottom, 445 RightBottom";

// One pair from the numbered text: the property id and its name in the spelling the table must
// return.
struct Entry { int id; QString name; };

// Splits the text at each comma with a blank, then each item at its first blank. The text lines
// join into one string, so every line but the last has to end with the comma and the blank;
// otherwise two entries merge and the count of 445 no longer holds.
std::vector<Entry> ParseNumberedNames()
{
    std::vector<Entry> entries;
    for (const QString& item : QString::fromLatin1(NumberedNames).split(QStringLiteral(", "))) {
        // In "78 @Value1" the blank is at position 2, so the left part gives 78 and the rest from
        // position 3 gives "@Value1". The names themselves contain no blanks.
        const qsizetype blank = item.indexOf(QLatin1Char(' '));
        // A number that cannot be read becomes 0, which the id check in the table test then
        // catches.
        entries.push_back({item.left(blank).toInt(), item.mid(blank + 1)});
    }
    return entries;
}

// Upper case for even positions, lower case for odd ones: "xPoS".
QString Mixed(const QString& s)
{
    QString m = s;
    // Characters without case stay as they are, so "@Value1" becomes "@vAlUe1".
    for (qsizetype i = 0; i < m.size(); ++i) m[i] = i % 2 ? m[i].toLower() : m[i].toUpper();
    return m;
}

} // namespace

// Checks the table in both directions: from id to the exact spelling, and from four spellings of
// the name back to the id. Since each name must return its own id, no two names may be equal when
// case is ignored.
TEST(PropNames, TableMatchesEveryNumberedName)
{
    const std::vector<Entry> entries = ParseNumberedNames();
    // The counts are checked first and end the test when wrong, because one missing entry would
    // otherwise shift the ids and report a failure for each one after it.
    ASSERT_EQ(entries.size(), size_t(445));
    // Adding a property means changing this number, the one above and the text together. The scene
    // value test uses the constant as the end of its loop.
    ASSERT_EQ(MacroPropertyCount, 445);
    EXPECT_EQ(PropertyName(1), "Info");
    EXPECT_EQ(PropertyName(445), "RightBottom");
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Ids run from 1 without gaps, so the entry at index 0 must have id 1. This stops at the
        // first break in the numbering instead of comparing names with the wrong ids.
        ASSERT_EQ(e.id, int(i) + 1);
        EXPECT_EQ(PropertyName(e.id), e.name) << e.id;
        EXPECT_EQ(FindPropertyIndex(e.name), e.id) << e.name.toStdString();
        EXPECT_EQ(FindPropertyIndex(e.name.toUpper()), e.id) << e.name.toStdString();
        EXPECT_EQ(FindPropertyIndex(e.name.toLower()), e.id) << e.name.toStdString();
        // Alternating case catches a lookup that tries just the original, the upper and the lower
        // spelling.
        EXPECT_EQ(FindPropertyIndex(Mixed(e.name)), e.id) << e.name.toStdString();
    }
    // An id outside 1 to 445 gives an empty name. The three cases are the two neighbours of the
    // range and a negative id.
    EXPECT_EQ(PropertyName(0), "");
    EXPECT_EQ(PropertyName(446), "");
    EXPECT_EQ(PropertyName(-1), "");
}

TEST(PropNames, Lookups)
{
    // The names are UTF-16 literals, so letters outside ASCII reach the lookup unchanged, whatever
    // the encoding of narrow strings.
    struct Case { const char16_t* name; int id; };
    // The whole name has to match: a missing or extra letter, a blank at either end or a dropped @
    // gives 0, the answer for no property. Folding covers ASCII letters alone. Full Unicode
    // folding would turn the long s into a plain s and wrongly find XPos, so the last rows guard
    // against swapping in a general case-insensitive comparison.
    const Case cases[] = {
        {u"XPos", 5}, {u"xpos", 5}, {u"XPOS", 5}, {u"xPoS", 5}, {u"@Value1", 78}, {u"@value1", 78},
        {u"@EVENTSTRING", 148}, {u"Recno", 150}, {u"RightBottom", 445}, {u"Info", 1},
        {u"", 0}, {u"Unknown", 0}, {u"Value1", 0}, {u" XPos", 0}, {u"XPos ", 0}, {u"XPo", 0},
        {u"XPoss", 0}, {u"@", 0},
        {u"\u0130nfo", 0},   // dotted capital I is not an ASCII letter
        {u"XPo\u017F", 0},   // long s does not fold to s
        {u"Speakİng", 0},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(FindPropertyIndex(name), c.id) << name.toStdString();
    }
    // A name inside a longer text, as the parsers hand it over.
    const QString line = QStringLiteral("Set(Obj.angle,90)");
    // Position 8 with length 5 is "angle", which is id 125. The view has no end mark after the
    // name, since the next character is a comma, so the lookup has to go by the length of the
    // view.
    EXPECT_EQ(FindPropertyIndex(QStringView(line).mid(8, 5)), 125);
}

TEST(PropNames, SceneValuesAreTheAtNames)
{
    // The ids that stand for scene-wide values.
    const std::set<int> sceneValues = {78, 79, 80, 81, 89, 85, 126, 127, 128, 129, 148, 149, 156, 159,
                                       160, 162, 163, 166, 167, 178, 182, 186, 187, 188, 189, 222,
                                       386, 387, 388, 389, 392, 399, 412, 413, 440};
    // Collected from the names in the table and compared with the list above as a whole, so both a
    // new @ name missing from the list and a listed id whose name has no @ make the test fail.
    std::set<int> atNames;
    for (int id = 1; id <= MacroPropertyCount; ++id) {
        if (PropertyName(id).startsWith(QLatin1Char('@'))) atNames.insert(id);
        // Each id is asked, not just the listed ones, so an ordinary property wrongly taken for a
        // scene value is found too.
        EXPECT_EQ(IsSceneValueProperty(id), sceneValues.count(id) == 1) << id;
    }
    EXPECT_EQ(atNames, sceneValues);
    // Ids just outside the table answer false, so a failed name lookup, which gives 0, can be
    // passed on without a check of its own.
    EXPECT_FALSE(IsSceneValueProperty(0));
    EXPECT_FALSE(IsSceneValueProperty(446));
}

TEST(PropNames, AddPropertyToList)
{
    // The list starts with an entry of its own, to show that adding appends and leaves what is
    // already there alone.
    TPropertyList list{{QStringLiteral("kept"), 7}};
    // The ids are out of order on purpose, and 0, 446 and -3 name no property and must be skipped:
    // eight calls add five entries.
    for (int id : {200, 121, 135, 0, 446, -3, 445, 78})
        AddPropertyToList(list, id);
    // Entries stand in the order of the calls and not sorted by id or name, each with the table's
    // spelling of its name.
    const TPropertyList expected = {
        {QStringLiteral("kept"), 7},       {QStringLiteral("Style"), 200},
        {QStringLiteral("DibID"), 121},    {QStringLiteral("Name"), 135},
        {QStringLiteral("RightBottom"), 445}, {QStringLiteral("@Value1"), 78},
    };
    // Comparing the whole list covers order, spelling and the absence of extra entries in one
    // check.
    EXPECT_EQ(list, expected);
}
