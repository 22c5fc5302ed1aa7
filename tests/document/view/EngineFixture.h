// An engine over the fixed-width test font, owned by an editor that records the engine's calls.
#pragma once

#include "document/model/FEMarks.h"
#include "document/model/FEObjects.h"
#include "document/view/FEMain.h"
#include "document/view/LayoutFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <string>
#include <vector>

namespace pimoli {
// Lives in pimoli rather than the test namespace, so argument-dependent lookup can find it when a
// failed comparison prints a pimoli::TLineInfo.
inline std::ostream& operator<<(std::ostream& os, const TLineInfo& l)
{
    // The two border values, and the two same-paragraph values, are printed without a separator: a
    // top border of 1 and a bottom border of 0 read as "tb 10".
    return os << "{left " << l.tmLeft << " right " << l.tmRight << " w " << l.tmWidth << " h " << l.tmHeight << " base "
              << l.tmBaseline << " th " << l.tmTextHeight << " bp " << l.tmBreakPara << " eod " << l.tmEndOfDoc
              << " len " << l.tmLength << " first " << l.tmFirstLine << " idx " << l.tmIndex << " wrap " << l.tmWrapping
              << " indent " << l.tmLeftIndent << " align " << int(l.tmAlignment) << " tb " << l.tmTopBorder << l.tmBottomBorder
              << " same " << l.tmSamePrevPara << l.tmSameNextPara << " winpos " << l.tmWindowPosition << " docpos "
              << l.tmDocPosition << " breaks " << l.tmBreakCount << " just " << l.tmJustifyWidth << "}";
}

} // namespace pimoli

namespace pimoli::test {

// The overrides append to one shared list, so a test can check the order of calls across different
// kinds; only the caret and scroll calls also keep their argument.
class TRecordingEditor : public TAbstractFormatEditor {
public:
    // Not owned. TEngineDoc sets it once the engine exists; while it is null, ScrollToLine records
    // the call and moves nothing.
    TEditorProcessor* Engine = nullptr;
    std::vector<std::string> Calls;
    std::vector<int32_t> CaretMoves, Scrolls;
    bool Scrolling = true; // ScrollToLine moves the engine's top line as the view does

    void SelectionChanged() override { Calls.push_back("SelectionChanged"); }
    void HighlightChanged() override { Calls.push_back("HighlightChanged"); }
    void MoveCaretTo(int32_t Idx) override
    {
        Calls.push_back("MoveCaretTo");
        CaretMoves.push_back(Idx);
    }
    void UpdateScrollRange() override { Calls.push_back("UpdateScrollRange"); }
    void ScrollToLine(int32_t Index) override
    {
        Calls.push_back("ScrollToLine");
        Scrolls.push_back(Index);
        if (Scrolling && Engine) {
            Engine->Lines()->SetTopLine(Index);
            Engine->Lines()->UpdateBottomLine();
        }
    }
    void RefreshContent() override { Calls.push_back("RefreshContent"); }
    void ScrollInView(uint32_t, uint32_t) override { Calls.push_back("ScrollInView"); }
    void SelectionEnded() override { Calls.push_back("SelectionEnded"); }
    void SelectionStarted() override { Calls.push_back("SelectionStarted"); }
    void CaretMoved() override { Calls.push_back("CaretMoved"); }
    void Paginate() override { Calls.push_back("Paginate"); }
};

// Text room Room wide (the bounds less the two 5-unit margins), Height high.
struct TEngineDoc {
    // Declared before Engine because members are destroyed in reverse order: the engine, which
    // holds a plain pointer to this editor, must go first.
    std::unique_ptr<TRecordingEditor> Editor = std::make_unique<TRecordingEditor>();
    std::unique_ptr<TEditorProcessor> Engine;

    // Fills the buffers but lays nothing out, so a test can still set formats or add objects
    // before it calls CalculateLines.
    explicit TEngineDoc(const QString& Text, int Room = 200, int Height = 1000)
    {
        // A Room of 200 gives bounds 210 wide, with text running from 5 to 205.
        Engine = std::make_unique<TEditorProcessor>(Editor.get(), QRectF(0, 0, Room + 10, Height));
        Engine->SetLineLayout(std::make_unique<TFixedLayout>(Engine.get()));
        Editor->Engine = Engine.get();
        if (!Text.isEmpty()) Append(*Engine->eiBuffers, Text);
    }
    TEditorProcessor& E() const { return *Engine; }
    TEditorLines& Lines() const { return *Engine->eiLines; }
    std::vector<TLaidLine> Laid() const
    {
        std::vector<TLaidLine> r;
        for (int32_t i = 0; i < Lines().Count(); ++i) {
            const TLineItem* l = Lines().GetItems(i);
            // The next line's start, or the text length for the last line, so a paragraph break
            // shows as a gap: "ab\r\n" at 0 gives length 2 but next 4.
            const uint32_t next = i + 1 < Lines().Count() ? Lines().GetItems(i + 1)->At : Engine->TextLength();
            r.push_back({l->At, uint16_t(l->TextLength()), l->Width(), next});
        }
        return r;
    }
};

// An embedded object of W x H units without margins, floated (wrapping text) at AnchorAt or not.
inline std::unique_ptr<TObjectItem> MakeObject(TEditorInfo& Info, uint8_t ID, uint16_t W, uint16_t H, bool Floated,
                                        uint32_t AnchorAt = 0)
{
    auto obj = std::make_unique<TObjectItem>(&Info, ID);
    // Edits a copy of the header and hands it back whole, so fields not set here keep the values
    // the constructor gave them.
    TObjectInfo h = obj->ObjectInfo();
    h.oiWidth = W;
    h.oiHeight = H;
    h.oiScale = 1;
    h.oiMargins = {0, 0, 0, 0};
    h.oiFloated = Floated ? 1 : 0;
    h.oiWrapText = 1;
    h.oiAnchorAt = AnchorAt;
    obj->SetObjectInfo(h);
    return obj;
}

// Runs the main thread's events, one batch of those already posted at a time, until Done holds
// or a generous bound passes.
template <class F> bool PumpUntil(F Done, int Ms = 10000)
{
    QElapsedTimer t;
    t.start();
    // Done is tested before the clock, so a condition that already holds returns true without
    // running any events. The limit is checked only between batches, so one slow handler can
    // overrun it.
    while (!Done()) {
        if (t.elapsed() > Ms) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace pimoli::test
