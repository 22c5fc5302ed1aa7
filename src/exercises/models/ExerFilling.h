// The filling page: a fill-in-the-blanks text laid out line by line into the page picture, each
// blank turned into answer cells of the complex page where it falls.
#pragma once

#include "exercises/models/ExerComplex.h"

#include <QString>
#include <cstdint>

namespace pimoli {

class TDibCanvas;
class TDibFont;

// Exercise style: what a blank becomes.
enum class TExerciseFillingType : uint8_t {
    efsNormal = 0,   // a text cell as wide as its own widest answer
    efsNormalEx = 1, // a text cell; all blanks as wide as the widest
    efsRepair = 2,   // a check box with a hidden correction cell after it
    efsCheck = 3,    // a check box
    efsOption = 4,   // an option mark; blanks form groups of two
    efs3States = 5,  // a three-state check box
    efsBlank = 6,    // a text cell reaching to the right margin
};

// Authoring text marks:
//   #..#  blank      ~..~  label (right-aligned in the label column)   `..`  title
//   [..]  bold in the title colour    (..)  parentheses colour    {..}  underlined
//   _     slanted on/off    |  rest of the line from the left edge    TAB  48 pixels    CR  new line
class TExerFillingModel : public TExerComplexModel {
public:
    static constexpr int TabWidth = 48;
    static constexpr int EdgeX = 5;

    explicit TExerFillingModel(const QRectF& ARegion);
    ~TExerFillingModel() override;

    // Takes a new text: drops the picture, rebuilds the items and cells; the layout runs later.
    void SetDataText(const QString& AText);
    const QString& Text() const { return FText; }

    uint8_t ExerciseStyle() const { return FExerStyle; }
    void SetExerciseStyle(uint8_t Value);
    // The page's own Style field is the buffer's page style; this is the exercise style.
    TExerciseFillingType FillingStyle() const { return FStyle; }
    void SetFillingStyle(TExerciseFillingType Value);

    int MinimumLineHeight() const { return FMinLineHeight; }
    void SetMinimumLineHeight(int Value) { FMinLineHeight = Value; }
    float LineMultiply() const { return FLineHeightMultiply; }
    void SetLineMultiply(float Value) { FLineHeightMultiply = Value; }
    const QString& IndentFontname() const { return FIndentFontname; }
    void SetIndentFontname(const QString& Value) { FIndentFontname = Value; }
    const QString& TitleFontname() const { return FTitleFontname; }
    void SetTitleFontname(const QString& Value) { FTitleFontname = Value; }
    int Indent() const { return FIndent; }
    float Baseline() const { return FBaseline; }
    int MaxWidth() const { return FMaxWidth; }

    // Texts of the single-line cells, each followed by CR LF.
    QString GetEditContents() const;
    void SetEditContents(const QString& Text);

    // The width a blank of this text takes before the line fits it (page canvas, normal font).
    int BlankWidth(const QString& ABlank);

    // ---- overrides ----
    void FontChanged() override;
    void UpdateControl() override;
    void VisibleChanged() override;
    void DrawControl(TDibCanvas& ACanvas) override;
    int GetExerciseHeight() override;
    int GetExerciseWidth() override;

    int LineHeight = 18;
    TColor LabelColor = 0x00FFA100;
    TColor TitleColor = 0x00162292;
    TColor BoldColor = 0x009C5E22;

private:
    friend class TFillingLayout;
    void BuildItems();
    void ReleaseDibFonts();
    void RequestDibFonts();
    void Layout();
    float ChoicesWidth(TDibCanvas& C, const QString& ABlank);

    uint8_t FExerStyle = 0;
    TExerciseFillingType FStyle = TExerciseFillingType::efsNormal;
    QString FText;
    float FLineHeightMultiply = 1.0f;
    int FMinLineHeight = 0;
    int FIndent = 50;
    float FBaseline = 0;
    int FMaxWidth = 0;
    QString FIndentFontname = QStringLiteral("Arial");
    QString FTitleFontname = QStringLiteral("Arial");
    TDibFont* FIndentFont = nullptr;
    TDibFont* FTitleFont = nullptr;
    bool FLayingOut = false;
};

// The blank texts of an authoring text in order (characters above 31 between two "#").
QStringList FillingBlanks(const QString& AText);

} // namespace pimoli
