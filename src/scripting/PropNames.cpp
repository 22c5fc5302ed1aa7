// Script property names and their lookup table.
#include "scripting/PropNames.h"

#include <cstdint>

namespace pimoli {

namespace {

// Maps script property names to numeric ids and back, ignoring ASCII case. An id is a name's
// 1-based place in this array, so "CanFloat", last in the row marked 11, is 15. A hash table from
// folded names to ids is built and checked at compile time, and lookups at run time hash the word
// the same way and probe that table. The other direction indexes the array directly after a range
// check. Order is part of the contract: inserting or moving an entry renumbers those behind it,
// such as 149, which the macro code treats as the database field.
constexpr std::array<std::string_view, MacroPropertyCount> Names = {
    "Info", "Level", "Collision", "Active", "XPos",                                         // 1
    "YPos", "Width", "Height", "Visible", "OriginX",                                        // 6
    "OriginY", "FlipX", "FlipY", "Opacity", "CanFloat",                                     // 11
    "Sensitive", "FromX", "FromY", "DX", "DY",                                              // 16
    "RegionLeft", "RegionTop", "RegionRight", "RegionBottom", "Flip",                       // 21
    "EnableFlipX", "EnableFlipY", "Return", "Random", "Speed",                              // 26
    "AngleIncrease", "LineIncreasement", "MaxPoint", "DAngle", "OriginScaleX",              // 31
    "OriginScaleY", "MaxScaleX", "MaxScaleY", "DScaleX", "DScaleY",                         // 36
    "ToX", "ToY", "MaxFrames", "PlayFrom", "PlayTo",                                        // 41
    "Increasement", "MoveReturn", "LoopCount", "AutoDie", "ScaleFrom",                      // 46
    "ScaleTo", "Scale", "Rebirth", "MinIndex", "MaxIndex",                                  // 51
    "CurrentIndex", "MinScale", "MaxScale", "CurrentScale", "Reverse",                      // 56
    "MinMerge", "MaxMerge", "Frames", "UpDownStyle", "Downed",                              // 61
    "GroupID", "NormalStart", "NormalEnd", "HotStart", "HotEnd",                            // 66
    "PressedStart", "PressedEnd", "Recycled", "LinkWith", "SyncNormal",                     // 71
    "SyncHot", "SyncPressed", "@Value1", "@Value2", "@Value3",                              // 76
    "@EventValue1", "Tag", "Pose", "Boundary", "@Object",                                   // 81
    "ForcePlay", "PoseIndex", "Fast", "@EventValue2", "Maximum",                            // 86
    "Interval", "FontName", "Bold", "Italic", "Underline",                                  // 91
    "Size", "Value", "UseDibFont", "UseValue", "MousePressed",                              // 96
    "MouseIn", "Position", "Max", "EnableIdle", "EnableGoing",                              // 101
    "EnableGuide", "IdleInterval", "GuideInterval", "LeftBound", "RightBound",              // 106
    "RepeatTime", "Speaking", "Equal", "Char", "Data",                                      // 111
    "EnableClickEvent", "EnableCollideEvent", "EnableEndEvent", "FX", "FY",                 // 116
    "DibID", "Clickable", "Identifier", "Event", "Angle",                                   // 121
    "@Hour", "@Minute", "@Second", "@Milisecond", "Frame",                                  // 126
    "Text", "Container", "HotData", "Parent", "Name",                                       // 131
    "Color", "FontColor", "OutlineColor", "ShadowColor", "BorderColor",                     // 136
    "BorderSize", "Alignment", "OneChar", "UpperCase", "CaseSensitive",                     // 141
    "IgnoreSigns", "English", "@EventString", "@ODFField", "Recno",                         // 146
    "Reccount", "ODFPath", "Filename", "IndexPath", "IndexFilename",                        // 151
    "@DataPath", "Store1", "Store2", "@PositionX", "@PositionY",                            // 156
    "OnGround", "@CharPath", "@ScenePath", "NewItem", "ItemIndex",                          // 161
    "@CurrentX", "@CurrentY", "ItemData", "Count", "TextWidth",                             // 166
    "TextHeight", "EnableRegion", "EnableEnterKey", "ReadOnly", "ShowHighlight",            // 171
    "Pausing", "Sounding", "@Result", "Shadow", "Outline",                                  // 176
    "Path", "@ThisIsSubScene", "IsInView", "Repeat", "Deleted",                             // 181
    "@ViewWidth", "@ViewHeight", "@EnableSizeX", "@EnableSizeY", "AddPose",                 // 186
    "RelativePos", "CenterPos", "Turbulence", "Min", "Row",                                 // 191
    "Column", "Fill", "ShowHottrack", "HotCursor", "Style",                                 // 196
    "ShowCurrent", "SelData", "HottrackColor", "ValidChars", "NumberInput",                 // 201
    "DecimalSepChar", "BlinkColor", "Gravity", "TopIndex", "IgnoreClick",                   // 206
    "EnableTracking", "Locked", "Orientation", "MinAngle", "MaxAngle",                      // 211
    "ScaleX", "ScaleY", "Rocking", "PathMoving", "ColCount",                                // 216
    "RowCount", "@DecimalChar", "EnableRotate", "Tracking", "Length",                       // 221
    "HorizonAlign", "VerticalAlign", "Thickness", "HasShading", "Located",                  // 226
    "NotReturn", "Guides", "LifeTime", "Faded", "LineBlink",                                // 231
    "UpButtonID", "DownButtonID", "BoxButtonID", "AffectObject", "Scrollbar",               // 236
    "SelFontColor", "HighlightColor", "Indent", "ShowNumber", "NumberColor",                // 241
    "ShowLines", "Special", "AutoHeight", "ItemHeight", "Kerning",                          // 246
    "Step", "GoLeftPose", "GoRightPose", "SpeakingPose", "BoxColor",                        // 251
    "SmallStyle", "EnableUpdate", "MinimumHeight", "ColWidth", "ColSpacing",                // 256
    "ColLines", "HighNumColor", "LineColor", "AutoNumber", "HideScrollbar",                 // 261
    "FrameRegion", "DataText", "ViewMode", "UseTemplate", "TemplateFile",                   // 266
    "Skew", "SkewDistance", "ODF", "Fieldname", "PageCount",                                // 271
    "PageIndex", "SelectionColor", "HighlightStart", "HighlightEnd", "NormalColor",         // 276
    "AnswerColor", "WrongColor", "ConnectColor", "DrawDots", "DotColor",                    // 281
    "CheckMode", "AutoShuffle", "ExerciseStyle", "LabelColor", "TitleColor",                // 286
    "ExplainColor", "StartNumber", "UseFormatText", "NumberWidth", "Choosen",               // 291
    "BoxSize", "Spacing", "ThreeStates", "HeaderFontname", "HeaderFontSize",                // 296
    "HeaderFontBold", "HeaderColor", "HeaderTextColor", "ShowText", "ButtonColor",          // 301
    "ButtonOutline", "ClickedText", "FixLeft", "FixRight", "Document",                      // 306
    "Multiple", "Status", "Index", "ResultMark", "ButtonsNeeded",                           // 311
    "CanAnswer", "CanHint", "CanDone", "Doing", "HelpText",                                 // 316
    "SoundPos", "AutoArrange", "MinDocHeight", "MaxDocHeight", "Answer",                    // 321
    "Question", "Picture", "HelpTextField", "AddExercises", "IsEmpty",                      // 326
    "UseImages", "ImageList", "Duration", "Property", "AutoReverse",                        // 331
    "Inverse", "Loop", "StartValue", "StopValue", "StartFromCurrent",                       // 336
    "AnimationType", "Interpolation", "URL", "Success", "SaveToFile",                       // 341
    "CheckOnline", "Sparkle", "FrameDelay", "DragLeft", "DragTop",                          // 346
    "DragRight", "DragBottom", "AutoMoveFront", "UseAsBitmap", "CenterX",                   // 351
    "CenterY", "AutoMove", "AutoRotate", "StandFrames", "Frequency",                        // 356
    "Amplify", "PathPointCount", "PathIndex", "Moving", "Proportional",                     // 361
    "FillPassed", "PassedColor", "VariousOpacity", "VariousSpeed", "Perspective",           // 366
    "NearEnd", "StartEmpty", "Playing", "Ready", "AlphaSensitive",                          // 371
    "AutoSize", "WrapText", "TagFloat", "UseSystem", "AbsX",                                // 376
    "AbsY", "MColor", "NColor", "MSelColor", "NSelColor",                                   // 381
    "@BoundLeft", "@BoundTop", "@BoundRight", "@BoundBottom", "ItemIndent",                 // 386
    "DocumentHeight", "@IsPhone", "PreloadGestures", "IconID", "TrailIconID",               // 391
    "ItemIcon", "ItemTrailIcon", "ItemTag", "@Testing", "AutoCenter",                       // 396
    "Leading", "NegCollide", "CollidedObj", "AbsVisible", "MergeRequest",                   // 401
    "ScaleParagraph", "Zoom", "GetObjX", "GetObjY", "ItemEnable",                           // 406
    "TransChilds", "@SceneWidth", "@SceneHeight", "Bouncing", "MoveByFrame",                // 411
    "AutoScale", "OwnTransform", "ShadowOffset", "ShadowOpacity", "Language",               // 416
    "SourceFrame", "MarginLeft", "MarginTop", "MarginRight", "MarginBottom",                // 421
    "AutoDragDrop", "FloatID", "DragOrgX", "DragOrgY", "ContainerName",                     // 426
    "DropName", "SepChar", "Expression", "BottomSpace", "TopSpace",                         // 431
    "UseFraction", "LineWidth", "TagString", "SoundName", "@Designing",                     // 436
    "RoundSize", "LeftTop", "RightTop", "LeftBottom", "RightBottom",                        // 441
};

// Only A to Z change, so 'A' (65) becomes 97 while '@' (64), digits and non-ASCII letters keep
// their codes. The sum is an int, hence the cast back. Hashing and comparing must both go through
// this function; otherwise two spellings that compare equal could start probing at different
// slots.
constexpr char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// FNV-1a over the folded characters.
constexpr uint32_t HashSeed = 2166136261u;
// The arithmetic is unsigned and wraps modulo 2^32, which is well defined and therefore allowed in
// constant evaluation. It takes a whole UTF-16 unit per step, not a byte, so that table names and
// script words give the same hash.
constexpr uint32_t HashStep(uint32_t h, char16_t c) { return (h ^ Fold(c)) * 16777619u; }

// Must stay in step with the loop in FindPropertyIndex, with the same seed, step and character
// order, or names stored here would not be found there.
constexpr uint32_t FoldedHash(std::string_view s)
{
    uint32_t h = HashSeed;
    // Going through uint8_t keeps a char above 127 from being sign-extended where char is signed,
    // so it would hash as its Latin-1 code, the form PropertyName gives it.
    for (char c : s) h = HashStep(h, char16_t(uint8_t(c)));
    return h;
}

// Open addressing with linear probing over the folded hashes; a slot holds an id, 0 when empty.
// Built at compile time.
constexpr uint32_t SlotCount = 1024; // a power of two above twice the name count
// Keeping at least half the slots empty keeps probe runs short and guarantees that a search for an
// unknown word meets a 0 and ends. SlotCount must also remain a power of two, because the code
// masks with SlotCount - 1 instead of taking a remainder.
static_assert(SlotCount >= 2 * MacroPropertyCount);

// Ids are placed in ascending order, so of two names competing for a slot the lower id gets it and
// the higher one moves on. NamesUniqueWhenFolded relies on this order.
constexpr std::array<uint16_t, SlotCount> BuildSlots()
{
    // The zero fill marks every slot as free, which is why ids start at 1.
    std::array<uint16_t, SlotCount> table{};
    for (int id = 1; id <= MacroPropertyCount; ++id) {
        // The mask keeps the low ten bits of the hash as the home slot. When a slot is taken the
        // next one is tried, wrapping at the end: from 1023, (1023 + 1) & 1023 gives 0.
        uint32_t i = FoldedHash(Names[size_t(id - 1)]) & (SlotCount - 1);
        while (table[i] != 0) i = (i + 1) & (SlotCount - 1);
        table[i] = uint16_t(id);
    }
    return table;
}

// Being constexpr, the table needs no start-up code, and the check below can read it during
// compilation.
constexpr std::array<uint16_t, SlotCount> Slots = BuildSlots();

// A lookup must never find the wrong id: every name non-empty and unique under folding. Names equal
// under folding hash alike, so a duplicate sits on the probe run before its twin's slot: comparing
// each name with the ids its own lookup passes is a full check at a fraction of the pairwise cost
// (which exceeds clang's constexpr step limit).
constexpr bool FoldedSame(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(char16_t(a[i])) != Fold(char16_t(b[i]))) return false;
    return true;
}

// Walks from each name's home slot to its own id, as a lookup would. If ids 5 and 9 had equal
// names, 5 would be placed first; the walk for 9 would then pass the slot holding 5 and fail
// there.
constexpr bool NamesUniqueWhenFolded()
{
    for (int id = 1; id <= MacroPropertyCount; ++id) {
        const std::string_view name = Names[size_t(id - 1)];
        // Also catches a list shorter than MacroPropertyCount, since missing initializers become
        // empty views. IsSceneValueProperty depends on this when it reads the first character.
        if (name.empty()) return false;
        uint32_t i = FoldedHash(name) & (SlotCount - 1);
        for (; Slots[i] != id; i = (i + 1) & (SlotCount - 1)) {
            // Has to come before the comparison: for a 0 slot, Slots[i] - 1u would wrap to a huge
            // index into Names.
            if (Slots[i] == 0) return false; // not in the table at all
            if (FoldedSame(name, Names[Slots[i] - 1u])) return false;
        }
    }
    return true;
}
// A new name that differs from an existing one only in case stops the build here.
static_assert(NamesUniqueWhenFolded());

// The run-time counterpart of FoldedSame, for a UTF-16 word against a table name. Lengths are
// compared first, so a mere prefix such as "Scale" does not match "ScaleX" and the loop stays
// inside both strings.
bool FoldedEqual(QStringView a, std::string_view b)
{
    if (a.size() != qsizetype(b.size())) return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (Fold(a[qsizetype(i)].unicode()) != Fold(char16_t(b[i]))) return false;
    return true;
}

} // namespace

// Copies only the views, which still point at the same literals. Index it with id - 1.
const std::array<std::string_view, MacroPropertyCount> MacroPropertyNames = Names;

// Id 0, the "not found" result of FindPropertyIndex, gives an empty string, as does any other id
// outside the table.
QString PropertyName(int Index)
{
    if (Index < 1 || Index > MacroPropertyCount) return {};
    const std::string_view n = Names[size_t(Index - 1)];
    // The length is passed explicitly because a string_view does not promise a terminating 0. The
    // returned string owns its own copy of the characters.
    return QString::fromLatin1(n.data(), qsizetype(n.size()));
}

// True for names that begin with '@': 78 ("@Value1") gives true, 76 ("SyncHot") false. The range
// tests must stay ahead of the array access.
bool IsSceneValueProperty(int Index)
{
    return Index >= 1 && Index <= MacroPropertyCount && Names[size_t(Index - 1)].front() == '@';
}

// Returns the id, or 0 when the word is unknown: "xpos" and "XPOS" both give 5. Nothing is
// trimmed, and a leading '@' is part of the name, so "Result" does not find "@Result".
int FindPropertyIndex(QStringView Name)
{
    if (Name.isEmpty()) return 0;
    uint32_t h = HashSeed;
    for (QChar c : Name) h = HashStep(h, c.unicode());
    // Different names can share a probe run, so each id passed is confirmed by comparing its name.
    // The first empty slot proves the word absent, because BuildSlots would have used that slot
    // for it and entries are never removed.
    for (uint32_t i = h & (SlotCount - 1); Slots[i] != 0; i = (i + 1) & (SlotCount - 1))
        if (FoldedEqual(Name, Names[Slots[i] - 1u])) return Slots[i];
    return 0;
}

// Appends the name together with its id, so callers control the order. An id outside the table is
// skipped silently, and there is no check for an entry already in the list.
void AddPropertyToList(TPropertyList& List, int Index)
{
    if (Index < 1 || Index > MacroPropertyCount) return;
    List.push_back({PropertyName(Index), Index});
}

} // namespace pimoli
