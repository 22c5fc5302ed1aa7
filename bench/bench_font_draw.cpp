// Bitmap-font drawing of a 2,000-character wrapped text against QPainter::drawText, with the ratio.
#include "core/DibFont.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace pimoli;

namespace {

// Draws the same 2,000 characters, in the same size, colour and rectangle, once through TDibFont
// and once through QPainter::drawText. RenderFont makes the bitmap font from the system font, so
// both sides show the same letter shapes. The fixture holds both fonts, the text and the one
// surface the two benchmarks share; it is built on first use, which must come after the
// application object exists. TRatioReporter keeps one time per benchmark, and main divides the
// two.
constexpr int PixelSize = 24;
constexpr int TextLength = 2000;
constexpr int SurfaceWidth = 640;
constexpr int SurfaceHeight = 1600;
// Leaves a 10-pixel margin on each side: 10 + 620 + 10 = 640 across and 10 + 1580 + 10 = 1600
// down.
const QRectF TextRect(10, 10, 620, 1580);

// The character a glyph index stands for (Windows-1252 for 128..159 through the letter table).
QString GlyphChar(int g)
{
    // Glyphs 224 to 237 in order; the 14 entries must match the limit of 238 used here and in
    // RenderFont.
    static const char16_t extra[] = {u'Ă', u'Ơ', u'Ư', u'ă', u'ơ', u'ư', 0x0131, u'đ', 0x0301, 0x0300, 0x0309, 0x0303, 0x0323, 0x25A1};
    if (g >= 224) return g < 238 ? QString(QChar(extra[g - 224])) : QString();
    // Glyph 33 is code 65, "A". Codes 128 to 159 are control characters in Unicode, hence the
    // search by base glyph; one without a row keeps its plain code.
    const int code = g + 32;
    if (code >= 128 && code < 160)
        for (int row = 102; row < LetterGlyphCount; ++row)
            if (LetterGlyphTable[size_t(row)].Base == g) return QString(QChar(LetterGlyphTable[size_t(row)].Code));
    return QString(QChar(code));
}

// A bitmap font rendered from the same system font that QPainter draws with, saved with the
// font's own writer and loaded back as the program loads fonts.
std::unique_ptr<TDibFont> RenderFont(const QFont& Font)
{
    const QFontMetricsF fm(Font);
    TDibFontFileHeader h{};
    // Nine bytes: the eight letters and the closing zero.
    std::memcpy(h.dfIdentifier, "DFONTFMX", 9);
    h.dfVersion = DibFontVersion;
    const QString name = Font.family();
    for (int i = 0; i < name.size() && i < 128; ++i) h.dfName[i] = name[i].unicode();
    h.dfSize = uint32_t(PixelSize);
    h.dfHeight = int16_t(std::ceil(fm.height()));
    h.dfBaseline = int16_t(std::round(fm.ascent()));
    int x = 0;
    for (int g = 0; g < 238; ++g) {
        const QString ch = GlyphChar(g);
        // A combining mark can have an advance of zero, so a glyph with a character gets at least
        // one column. Width 0 marks a glyph without one, which the drawing loop skips.
        const int w = ch.isEmpty() ? 0 : std::max(1, int(std::round(fm.horizontalAdvance(ch))));
        // Glyphs stand side by side: widths 8 and 10 put the next ones at 8 and 18. The left edge
        // is stored in 16 bits, so the whole strip must stay below 65,536 pixels.
        h.dfTable[g] = {uint16_t(x), 0, uint16_t(w), 0.0f, 0.0f};
        x += w;
    }
    h.dfMaxWidth = uint32_t(x);
    h.dfChannels = dfcReadable;
    auto strip = std::make_unique<QImage>(x, h.dfHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is made transparent before the glyphs go on.
    strip->fill(0);
    {
        // The inner block ends this painter before the strip is moved into the font.
        QPainter p(strip.get());
        p.setFont(Font);
        p.setPen(Qt::white);
        for (int g = 0; g < 238; ++g)
            if (h.dfTable[g].Width) p.drawText(QPointF(h.dfTable[g].Left, h.dfBaseline), GlyphChar(g));
    }
    TDibFont made;
    made.Header() = h;
    made.SetFontImage(std::move(strip));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    made.SaveToStream(out);
    auto font = std::make_unique<TDibFont>();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    font->LoadFromStream(in);
    return font;
}

QString SampleText()
{
    const QString sentence = QString::fromUtf8("Bé học chữ cái, tập đếm số và kể chuyện cùng các bạn nhỏ ở lớp mẫu giáo. "
                                               "Hôm nay trời nắng đẹp, chúng mình ra sân chơi — nhảy dây, đá bóng! ");
    QString text;
    while (text.size() < TextLength) text += sentence;
    // Cuts to the exact length, even inside a word, because both benchmarks count TextLength items
    // per pass.
    return text.left(TextLength);
}

struct TFixture {
    QFont SystemFont;
    std::unique_ptr<TDibFont> Font;
    QString Text = SampleText();
    QImage Surface{SurfaceWidth, SurfaceHeight, QImage::Format_ARGB32_Premultiplied};

    TFixture()
    {
        SystemFont = QFont(QStringLiteral("DejaVu Sans"));
        SystemFont.setPixelSize(PixelSize);
        Font = RenderFont(SystemFont);
        // Red is in the low byte, so this is the QColor(0xC0, 0x60, 0x20) of the QPainter side.
        Font->SetFontColor(0x2060C0);
        Surface.fill(0xFFFFFFFF);
    }
};

TFixture& Fixture()
{
    // A function static, since fonts need the QGuiApplication that main makes first; a global
    // would be built before it.
    static TFixture F;
    return F;
}

void BM_DibFontDrawText(benchmark::State& State)
{
    TFixture& F = Fixture();
    // Opened outside the loop, so only the text drawing is timed.
    QPainter P(&F.Surface);
    float height = 0;
    for (auto _ : State) {
        height = F.Font->DrawText(&P, TextRect, F.Text, {dtoWordBreak});
        benchmark::DoNotOptimize(height);
    }
    P.end();
    // The returned height over the line height: 280 over 28 would be 10 lines. The QPainter side
    // reports the same counter, which shows whether both wrapped alike.
    State.counters["lines"] = height / float(F.Font->TextHeight());
    State.SetItemsProcessed(State.iterations() * TextLength);
}

void BM_QPainterDrawText(benchmark::State& State)
{
    TFixture& F = Fixture();
    QPainter P(&F.Surface);
    P.setFont(F.SystemFont);
    P.setPen(QColor(0xC0, 0x60, 0x20));
    QRectF used;
    for (auto _ : State) {
        P.drawText(TextRect, Qt::TextWordWrap, F.Text, &used);
        benchmark::DoNotOptimize(used);
    }
    P.end();
    State.counters["lines"] = used.height() / QFontMetricsF(F.SystemFont).lineSpacing();
    State.SetItemsProcessed(State.iterations() * TextLength);
}

BENCHMARK(BM_DibFontDrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QPainterDrawText)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration (the median when repetitions are asked for).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs) {
            if (R.error_occurred) continue;
            // The run name has no aggregate suffix, so a median and its single runs share one key.
            const std::string Name = R.run_name.str();
            if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median") {
                Times[Name] = R.GetAdjustedRealTime();
                // Once a median is known, later single runs of that name no longer replace it;
                // without one, the last single run stands.
                Medians.insert(Name);
            } else if (R.run_type == Run::RT_Iteration && !Medians.count(Name)) {
                Times[Name] = R.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> Times;
    std::set<std::string> Medians;
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application, which picks its platform while being built; a value set by
    // the user stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    // Repetitions of the two draws interleaved, medians compared: a busy machine slows both alike.
    // Flags given on the command line come later and win.
    std::vector<char*> args{argv[0]};
    char repetitions[] = "--benchmark_repetitions=7";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {repetitions, interleave, aggregates});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    // Initialize takes out the flags it knows and lowers count, so what is left is unrecognized.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    // A command-line filter can leave either one out; then no ratio is printed.
    const auto ours = Reporter.Times.find("BM_DibFontDrawText"), qt = Reporter.Times.find("BM_QPainterDrawText");
    if (ours != Reporter.Times.end() && qt != Reporter.Times.end() && ours->second > 0) {
        const double ratio = qt->second / ours->second;
        std::printf("\n%d characters wrapped into %.0f px, %d px font:\n", TextLength, TextRect.width(), PixelSize);
        std::printf("bitmap font %9.1f us  QPainter::drawText %9.1f us  ratio QPainter/bitmap %.2fx  (goal >= 1x: %s)\n",
                    ours->second, qt->second, ratio, ratio >= 1.0 ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}
