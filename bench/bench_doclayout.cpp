// Whole-document layout of a 20,000-character Vietnamese document with several character and
// paragraph formats by the layout engine, against QTextDocument laying out the same text with the
// same fonts and formats; and the engine's re-layout after a one-character edit in the middle.
// Prints characters per second of both, their ratio (engine / Qt, goal at least 1) and the time
// of one edit's re-layout (goal at most 2 ms).
#include "BenchFigures.h"

#include "document/model/FEBuffer.h"
#include "document/model/FEFonts.h"
#include "document/model/FELines.h"
#include "document/model/FEParas.h"
#include "document/view/FEMain.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <memory>
#include <vector>

using namespace pimoli;

namespace {

// Both engines are given a width 10 larger than this; the Qt document's margin of 5 on each side
// brings it back to 600.
constexpr int TextRoom = 600; // layout units between the margins
constexpr int DocChars = 20000;

struct TCharStyle {
    const char* Face;
    int16_t Points;
    bool Bold, Italic;
};
const TCharStyle CharStyles[] = {
    {"DejaVu Sans", 12, false, false},
    {"DejaVu Sans", 14, true, false},
    {"DejaVu Serif", 12, false, true},
    {"DejaVu Serif", 16, true, true},
};

// Align also indexes the alignment table in QtDocument, so its numbering and that table's order
// must change together.
struct TParaStyle {
    uint8_t Align; // 0 left, 1 centre, 2 right, 3 justified
    double LeftInches;
    uint16_t Before, After; // points
};
const TParaStyle ParaStyles[] = {
    {0, 0.0, 0, 6},
    {3, 0.25, 4, 4},
    {1, 0.0, 8, 0},
    {0, 0.5, 0, 0},
};

// One paragraph: runs of (style, text).
struct TRun {
    int Style;
    QString Text;
};
struct TPara {
    int Style;
    std::vector<TRun> Runs;
};

std::vector<TPara> SampleDocument()
{
    const char* words[] = {"con", "mèo", "nhỏ", "chạy", "quanh", "vườn", "hoa", "buổi", "sáng", "bạn", "hãy",
                           "đếm", "những", "quả", "táo", "trên", "cây", "xanh", "đỏ", "vàng", "học", "sinh",
                           "trường", "mầm", "non", "cô", "giáo", "kể", "chuyện", "chú", "thỏ", "trắng",
                           "nhảy", "qua", "dòng", "suối", "trong", "veo", "ngày", "hè", "rực", "rỡ"};
    const unsigned n = unsigned(std::size(words));
    std::vector<TPara> doc;
    unsigned seed = 20260101;
    // A linear congruential generator with a fixed start, so each run gets the same document. The
    // unsigned product wraps at 32 bits on purpose, and the shift keeps the upper half, 0 to
    // 65535, because the low bits of such a sequence repeat quickly.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    int chars = 0;
    while (chars < DocChars) {
        TPara p{int(next() % std::size(ParaStyles)), {}};
        const int count = 25 + int(next() % 60);
        TRun run{0, {}};
        // A paragraph has 25 to 84 words, fewer if the character target is reached first. The
        // count takes one character for the separator after a word, even for a comma and a space,
        // so it is only approximate.
        for (int w = 0; w < count && chars < DocChars; ++w) {
            if (next() % 7 == 0) {
                // A new run can start at the very first word, when nothing has been collected yet;
                // no empty run is stored.
                if (!run.Text.isEmpty()) p.Runs.push_back(run);
                run = {int(next() % std::size(CharStyles)), {}};
            }
            QString word = QString::fromUtf8(words[next() % n]);
            if (w == 0) word[0] = word[0].toUpper();
            run.Text += word + QString::fromUtf16(w + 1 == count ? u"." : (next() % 9 == 0 ? u", " : u" "));
            chars += int(word.size()) + 1;
        }
        // The loop stores a run only when the next one starts, so the last is stored here.
        if (!run.Text.isEmpty()) p.Runs.push_back(run);
        doc.push_back(p);
        chars += 2;
    }
    return doc;
}

std::unique_ptr<TEditorProcessor> EngineDocument(const std::vector<TPara>& Doc)
{
    auto e = std::make_unique<TEditorProcessor>(nullptr, QRectF(0, 0, TextRoom + 10, 800));
    e->eiScale = 1.0f;
    // The ids returned by the engine are kept in the order of the style tables, so a style index
    // from the sample document leads straight to its id.
    std::vector<uint8_t> fonts, paras;
    for (const TCharStyle& s : CharStyles) {
        TCharFormat f = TAbstractFormatEditor::DefaultFontFormat();
        StringToAnsiField(QString::fromUtf8(s.Face), f.ftFaceName);
        f.ftHeight = s.Points;
        f.ftAttr = uint8_t((s.Bold ? faBold : 0) | (s.Italic ? faItalic : 0));
        fonts.push_back(uint8_t(e->eiFonts->AddFontFormat(&f)));
    }
    for (const TParaStyle& s : ParaStyles) {
        TParaFormat p = TAbstractFormatEditor::DefaultParaFormat();
        p.ptIndent.inLeft = s.LeftInches;
        p.ptBefore = s.Before;
        p.ptAfter = s.After;
        paras.push_back(uint8_t(e->eiParas->AddParaFormat(&p)));
    }
    e->eiFonts->RecreateFonts();
    TEditorBuffer& b = *e->eiBuffers;
    const QString crlf = QStringLiteral("\r\n");
    for (size_t i = 0; i < Doc.size(); ++i) {
        for (const TRun& r : Doc[i].Runs)
            b.InsertChar(reinterpret_cast<const char16_t*>(r.Text.utf16()), fonts[size_t(r.Style)],
                         uint32_t(r.Text.size()), b.TextLength());
        // Taken before the line break goes in, so it is the position of the CR. With 120
        // characters of text in the first paragraph, at is 120, the LF sits at 121 and the next
        // paragraph starts at 122.
        const uint32_t at = b.TextLength();
        if (i + 1 < Doc.size()) b.InsertChar(reinterpret_cast<const char16_t*>(crlf.utf16()), 0, 2, at);
        // The slot at the paragraph's end holds a paragraph format id instead of a font id,
        // replacing the 0 passed with the line break. The last paragraph has no break, so its slot
        // is the one just past the text.
        b.FormatData()[at] = paras[size_t(Doc[i].Style)];
        e->eiParas->SetParaAlign(at, ParaStyles[Doc[i].Style].Align);
    }
    return e;
}

std::unique_ptr<QTextDocument> QtDocument(const std::vector<TPara>& Doc)
{
    auto d = std::make_unique<QTextDocument>();
    d->setDocumentMargin(5);
    d->setTextWidth(TextRoom + 10);
    QTextCursor c(d.get());
    for (size_t i = 0; i < Doc.size(); ++i) {
        const TParaStyle& ps = ParaStyles[Doc[i].Style];
        QTextBlockFormat bf;
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        bf.setAlignment(aligns[ps.Align]);
        // Inches and points become pixels at 96 per inch: an indent of 0.25 gives 24, and 6 points
        // after a paragraph give 6 * 96 / 72 = 8.
        bf.setLeftMargin(ps.LeftInches * 96);
        bf.setTopMargin(ps.Before * 96.0 / 72);
        bf.setBottomMargin(ps.After * 96.0 / 72);
        // A new QTextDocument already has one empty block. The first paragraph formats that block,
        // as inserting another would leave an empty line at the top.
        if (i == 0) c.setBlockFormat(bf);
        else c.insertBlock(bf);
        for (const TRun& r : Doc[i].Runs) {
            const TCharStyle& s = CharStyles[r.Style];
            QTextCharFormat cf;
            QFont f(QString::fromUtf8(s.Face));
            // Integer arithmetic that multiplies first: 12 points give 16 pixels, and 14 give 18,
            // cut from 18.67. Dividing 96 by 72 first would give 1 and lose the conversion.
            f.setPixelSize(s.Points * 96 / 72);
            f.setBold(s.Bold);
            f.setItalic(s.Italic);
            cf.setFont(f);
            c.insertText(r.Text, cf);
        }
    }
    return d;
}

// Members are initialised in the order of declaration, so Doc must stay ahead of the two documents
// built from it.
struct TFixture {
    std::vector<TPara> Doc = SampleDocument();
    std::unique_ptr<TEditorProcessor> Engine = EngineDocument(Doc);
    std::unique_ptr<QTextDocument> Qt = QtDocument(Doc);
};

TFixture& Fixture()
{
    // Built on first use rather than at program start, because fonts need the Qt application to
    // exist. The benchmarks call this before their loops, which keeps the building out of the
    // measured time.
    static TFixture f;
    return f;
}

void BM_EngineLayout(benchmark::State& State)
{
    TEditorProcessor& e = *Fixture().Engine;
    for (auto _ : State) {
        e.CalculateLines();
        benchmark::DoNotOptimize(e.DocumentHeight());
    }
    State.counters["chars"] = e.TextLength();
    State.counters["lines"] = e.eiLines->Count();
}
BENCHMARK(BM_EngineLayout)->Unit(benchmark::kMillisecond);

void BM_QTextDocumentLayout(benchmark::State& State)
{
    QTextDocument& d = *Fixture().Qt;
    for (auto _ : State) {
        // Marks the whole text as changed; without it, later iterations would find the layout
        // already done and measure almost nothing.
        d.markContentsDirty(0, d.characterCount());
        // The last block's rectangle makes the layout reach the end of the document.
        benchmark::DoNotOptimize(d.documentLayout()->blockBoundingRect(d.lastBlock()));
    }
    State.counters["chars"] = d.characterCount();
    State.counters["lines"] = d.documentLayout()->documentSize().height();
}
BENCHMARK(BM_QTextDocumentLayout)->Unit(benchmark::kMillisecond);

// One character typed in the middle and taken away again: two edits an iteration.
void BM_EngineEditRelayout(benchmark::State& State)
{
    TEditorProcessor& e = *Fixture().Engine;
    // Gives the edits a complete layout to start from, even when a filter runs this benchmark
    // alone.
    e.CalculateLines();
    TEditorBuffer& b = *e.eiBuffers;
    // Stays valid for the whole loop, since each iteration removes the character it inserted.
    const uint32_t mid = b.TextLength() / 2;
    const char16_t ch = u'a';
    for (auto _ : State) {
        b.InsertChar(&ch, b.FormatAt(mid), 1, mid);
        // The second argument is the change in length, +1 after the insertion and -1 after the
        // deletion; the buffer is changed first each time.
        e.RelayoutAfterEdit(mid, 1);
        b.DeleteBuffer(mid, 1);
        e.RelayoutAfterEdit(mid, -1);
    }
}
BENCHMARK(BM_EngineEditRelayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    pimoli::bench::TFigureReporter reporter;
    if (!pimoli::bench::RunQtBenchmarks(argc, argv, reporter)) return 1;
    const double engine = reporter.Of("BM_EngineLayout"), qt = reporter.Of("BM_QTextDocumentLayout");
    // Each iteration makes two edits, so half its time is the cost of one.
    const double edit = reporter.Of("BM_EngineEditRelayout") / 2;
    const double chars = Fixture().Engine->TextLength();
    // Both times are divisors below, so the line is printed only when both are positive. With
    // 20,000 characters, 8 ms for the engine and 16 ms for Qt give 2,500,000 and 1,250,000
    // characters per second and a ratio of 2.00x.
    if (engine > 0 && qt > 0) {
        std::printf("layout: engine %.0f chars/s, QTextDocument %.0f chars/s, ratio %.2fx (goal >= 1x)\n",
                    chars / engine * 1000, chars / qt * 1000, qt / engine);
    }
    if (edit > 0) std::printf("one-character edit re-layout: %.3f ms (goal <= 2 ms)\n", edit);
    return 0;
}
