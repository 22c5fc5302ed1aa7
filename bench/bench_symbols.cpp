// Symbol glyph lookups: a row of 50 glyphs made with CreateSymbolObject from the symbol database
// against the same outlines taken with QRawFont::pathForGlyph from the font they came from. The
// goal: a row of 50 equation elements laid out and drawn in at most 1 ms, which the lookups must
// not dominate (their row well under that, and near the raw font's cost: ratio printed).
// The database is the build's src/app/Symbols.oda, or the file named by PIMOLI_SYMBOLS.
#include "BenchFigures.h"
#include "canvas/Symbols.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRawFont>
#include <QTransform>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pimoli;

namespace {

constexpr float PointSize = 24; // 12 points on a scale-2 canvas
constexpr int RowLength = 50;

// Glyph numbers and the characters of DejaVu Sans they were taken from.
const struct { int Glyph; char32_t Char; } Mix[] = {
    {40, 0x03B1}, {41, 0x03B2}, {46, 0x03B3}, {43, 0x03B4}, {55, 0x03C0}, {58, 0x03C3}, {62, 0x03C9},
    {84, 0x0394}, {66, 0x03A6}, {89, '+'},    {90, 0x2212}, {91, 0x00D7}, {135, 0x00F7}, {125, '='},
    {119, 0x2264}, {120, 0x2265}, {121, 0x2260}, {76, 0x221E}, {109, 0x2208}, {100, 0x21D2},
    {140, '('},   {141, ')'},    {144, 0x27E8}, {145, 0x27E9}, {134, 0x00B1},
};
constexpr int MixCount = int(std::size(Mix));

QString DatabaseFile()
{
    const QString env = qEnvironmentVariable("PIMOLI_SYMBOLS");
    if (!env.isEmpty()) return env;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/app/Symbols.oda"));
}

void BM_CreateSymbolObjectRow(benchmark::State& State)
{
    float width = 0;
    for (auto _ : State) {
        for (int i = 0; i < RowLength; ++i) {
            const auto glyph = CreateSymbolObject(Mix[i % MixCount].Glyph, PointSize);
            width += glyph->Width();
        }
    }
    benchmark::DoNotOptimize(width);
}
BENCHMARK(BM_CreateSymbolObjectRow)->Unit(benchmark::kMicrosecond);

void BM_RawFontPathRow(benchmark::State& State)
{
    // The font at 200 pixels, as the outlines were taken, then scaled like a glyph of the database.
    const QRawFont font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 200);
    if (!font.isValid()) {
        State.SkipWithError("DejaVuSans.ttf is not there");
        return;
    }
    const float s = TSymbolObject::SymbolScale(PointSize);
    const QTransform scale = QTransform::fromScale(s, s);
    float width = 0;
    for (auto _ : State) {
        for (int i = 0; i < RowLength; ++i) {
            const char32_t ch = Mix[i % MixCount].Char;
            const QList<quint32> ids = font.glyphIndexesForString(QString::fromUcs4(&ch, 1));
            const QPainterPath path = scale.map(font.pathForGlyph(ids.value(0)).translated(0, 201));
            width += float(path.boundingRect().width());
        }
    }
    benchmark::DoNotOptimize(width);
}
BENCHMARK(BM_RawFontPathRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString file = DatabaseFile();
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "bench_symbols: no symbol database at %s (build the project first)\n", qPrintable(file));
        return 1;
    }
    SetSymbolsFilePath(file);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pimoli::bench::TFigureReporter figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    const double symbols = figures.Of("BM_CreateSymbolObjectRow");
    const double raw = figures.Of("BM_RawFontPathRow");
    if (symbols > 0 && raw > 0)
        std::printf("row of %d glyphs: CreateSymbolObject %.1f us (goal well under the 1000 us of a laid-out and "
                    "drawn row), QRawFont::pathForGlyph %.1f us, ratio database / raw font %.2f\n",
                    RowLength, symbols, raw, symbols / raw);
    benchmark::Shutdown();
    return 0;
}
