// Wrapped text drawing and the pictures the exercises share (drop-down mark, arranger arrow,
// selection handles, answer marks), kept as DEX data inside the program.
#pragma once

#include "canvas/DibCanvas.h"
#include "core/DataStringList.h"
#include "exercises/models/DEXCtrls.h"
#include <QObject>
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pimoli {

// Horizontal alignment of exercise texts, with the numbers the stored forms use.
enum class TTextAlign : uint8_t { Center = 0, Leading = 1, Trailing = 2 };

// The shared pictures: DEX images of one PNG each, image scale 2 (sizes in pixels).
class TGeneralResources : public QObject {
public:
    explicit TGeneralResources(QObject* AOwner = nullptr);
    ~TGeneralResources() override; // forgets the shared module when it is this one

    TDEXImage* dexCombo;    // 50 x 50: the drop-down mark of a choice-list cell
    TDEXImage* dexRedArrow; // 50 x 50: the arrow of the arranger
    TDEXImage* dexSelector; // 44 x 150, two frames: selection start and end handles
    TDEXImage* dexCheck;    // 50 x 50: a right answer (green tick)
    TDEXImage* dexQuestion; // 50 x 50: a hint (question mark)
    TDEXImage* dexConnect;  // 2 frames of 50 x 50: a connection point, open and joined
    TDEXImage* dexWrong;    // 50 x 50: a wrong answer (red cross)
    TDEXImage* dexCheckBox; // 192 x 48, four frames: empty, ticked, crossed, wrong answer
    TDEXImage* dexOption;   // 144 x 48, three frames: not chosen, chosen, chosen and wrong
};

// The shared module, made on first use and owned by the application object.
TGeneralResources* GeneralResources();

// The lines of Text for the width of Rect less Margin on both sides, in the canvas's current
// font: each item's text is one line (keeping the blank after its last word, and CR LF where a
// hard break ended it), its number the 0-based position where the line starts. LF alone is no
// break. The caller owns the list.
std::unique_ptr<TDataStringList> WrapTextLines(TDibCanvas& Canvas, const QString& Text, const QRect& Rect,
                                               int Margin);
// Text wrapped into Rect in the canvas's text colour, one line every LineHeightPts points (0: the
// font's text height). Nothing is clipped.
void DrawWrappedText(TDibCanvas& Canvas, const QRect& Rect, int Margin, int LineHeightPts, const QString& Text,
                     TTextAlign Align);

// The stored pictures, as the resource tool writes them (GenResourcesData.cpp).
struct TGenResourceData {
    const uint8_t* Data;
    size_t Size;
};
// A DEX image of Count frames at image scale 2 from stored picture data (none: an empty image),
// owned by Owner.
TDEXImage* NewResourceImage(QObject* Owner, const TGenResourceData* Data, int Count);

namespace genresourcedata {
extern const TGenResourceData Combo, RedArrow, Selector, Check, Question, Connect, Wrong, CheckBox, OptionMark;
} // namespace genresourcedata

} // namespace pimoli
