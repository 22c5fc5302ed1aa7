// DEX decode against the bare codecs (QImage::loadFromData + zlib) on the same encoded bytes.
//
// A 1024 x 768 picture as JPEG with a zlib alpha plane and as PNG; prints raw time / DEX time
// for both, measured with the two decodes alternating (goal: at least 0.9).
#include "core/GeneralTypes.h"
#include "core/XQDibObj.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <benchmark/benchmark.h>
#include <chrono>
#include <zlib.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>

using namespace pimoli;

namespace {

// The raw JPEG decode sizes its alpha buffer from these, one byte per pixel, 1024 * 768 = 786,432
// bytes, so the encoded picture must keep exactly this size.
constexpr int W = 1024, H = 768;

// A scene-like picture: gradients and many overlapping shapes inside a rounded outline with a
// soft transparent edge and a few translucent patches.
QImage MakePicture()
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(24, 24, W - 48, H - 48), 80, 80);
    p.setClipPath(outline);
    QLinearGradient sky(0, 0, W, H);
    sky.setColorAt(0, QColor(30, 120, 220));
    sky.setColorAt(0.6, QColor(250, 200, 120));
    sky.setColorAt(1, QColor(60, 160, 70));
    p.fillRect(img.rect(), sky);
    // The fixed seed makes repeated runs of one build draw the same shapes, so their timings are
    // comparable.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> X(0, W), Y(0, H), S(8, 120), C(0, 255);
    for (int i = 0; i < 400; ++i) {
        const QRectF r(X(rng), Y(rng), S(rng), S(rng));
        const QColor c(C(rng), C(rng), C(rng));
        if (i % 3 == 0) {
            // The radius follows the width alone, so a tall ellipse reaches past it; the
            // gradient's default pad spread fills that part with the darker end colour.
            QRadialGradient g(r.center(), r.width() / 2 + 1);
            g.setColorAt(0, c.lighter(150));
            g.setColorAt(1, c.darker(150));
            p.setBrush(g);
            p.setPen(Qt::NoPen);
            p.drawEllipse(r);
        } else if (i % 3 == 1) {
            p.setBrush(c);
            p.setPen(QPen(c.darker(200), 3));
            p.drawRoundedRect(r, 6, 6);
        } else {
            p.setPen(QPen(c, 2 + i % 5));
            p.drawLine(r.topLeft(), r.bottomRight());
        }
    }
    // Translucent patches: a shadow band and glassy discs.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setPen(Qt::NoPen);
    // DestinationOut uses only the brush's alpha: 110 of 255 leaves 145/255, about 57 %, of what
    // is already there. The discs are 140 apart with radius 50, so none is thinned twice.
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRect(QRectF(0, H - 140, W, 140));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(150 + i * 140, 200), 50, 50);
    // Painting has to be finished before the pixels are changed directly through scanLine.
    p.end();
    // Soft edge: fade the outline's outer 16 pixels.
    for (int y = 0; y < H; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // Distance to the nearest side of the 24-pixel inset, 0 on its outermost pixel: x = 24
            // on the left and x = 999 on the right both give 0. The sides are taken as straight,
            // so the rounding of the corners is not followed.
            const int d = std::min({x - 24, y - 24, W - 25 - x, H - 25 - y});
            if (d >= 0 && d < 16) {
                // The channels are stored multiplied by alpha, so lowering alpha alone would leave
                // them too large for the format. An opaque pixel gets alpha 255 * 1 / 17 = 15 at d
                // = 0 and 240 at d = 15; from d = 16 on it is untouched.
                const QRgb px = qUnpremultiply(line[x]);
                line[x] = qPremultiply(qRgba(qRed(px), qGreen(px), qBlue(px), qAlpha(px) * (d + 1) / 17));
            }
        }
    }
    return img;
}

struct TEncoded {
    QByteArray JpegDex, PngDex; // whole DEX images
    QByteArray Jpeg, Plane, Png; // the codec bytes inside them
};

const TEncoded& Encoded()
{
    // Built once, on the first call; later calls only return the reference, which stays valid
    // until the program ends.
    static const TEncoded e = [] {
        TEncoded r;
        TDibObject dib(true);
        dib.AssignBitmap(new QImage(MakePicture()), true);
        r.JpegDex = dib.SaveDexToBytes(85);
        r.PngDex = dib.SaveDexToBytes(100);
        TByteReader j(r.JpegDex);
        // The two lengths lie at offsets 14 and 18 and the data starts at 24. The image comes
        // first and the plane straight after it: with an image of 1000 bytes the plane starts at
        // 1024. The declarators run left to right, so the image length is read first.
        j.Skip(14);
        const uint32_t image = j.Get<uint32_t>(), alpha = j.Get<uint32_t>();
        r.Jpeg = r.JpegDex.mid(24, image);
        r.Plane = r.JpegDex.mid(24 + image, alpha);
        TByteReader p(r.PngDex);
        p.Skip(14);
        // PNG carries its own alpha, so only the first length is needed here.
        r.Png = r.PngDex.mid(24, p.Get<uint32_t>());
        std::printf("picture %dx%d: JPEG %lld bytes + plane %lld bytes; PNG %lld bytes\n", W, H,
                    qlonglong(r.Jpeg.size()), qlonglong(r.Plane.size()), qlonglong(r.Png.size()));
        return r;
    }();
    return e;
}

// One decode each; false when it failed.
bool DexDecode(const QByteArray& bytes)
{
    TDibObject dib(true);
    TByteReader r(bytes);
    const bool ok = dib.LoadFromBuffer(r);
    benchmark::DoNotOptimize(dib.Image());
    return ok;
}

// The plane is inflated but not merged into the image, so the raw time covers the two codec calls
// and the allocation of their outputs.
bool RawDecodeJpegAndPlane()
{
    const TEncoded& e = Encoded();
    QImage img;
    img.loadFromData(e.Jpeg);
    std::vector<uint8_t> plane(size_t(W) * H);
    // On entry len tells uncompress the room in the buffer; on return it holds the number of bytes
    // written. A plane that needs more than W * H bytes makes the call fail.
    uLongf len = uLongf(plane.size());
    const bool ok = !img.isNull()
        && uncompress(plane.data(), &len, reinterpret_cast<const Bytef*>(e.Plane.constData()), uLong(e.Plane.size()))
            == Z_OK;
    benchmark::DoNotOptimize(img.constBits());
    benchmark::DoNotOptimize(plane.data());
    return ok;
}

bool RawDecodePng()
{
    QImage img;
    const bool ok = img.loadFromData(Encoded().Png);
    benchmark::DoNotOptimize(img.constBits());
    return ok;
}

// These wrappers give the decoders the argument-free signature that the templates below take.
bool DexJpeg() { return DexDecode(Encoded().JpegDex); }
bool DexPng() { return DexDecode(Encoded().PngDex); }

template <bool (*Decode)()> void Single(benchmark::State& state)
{
    for (auto _ : state)
        if (!Decode())
            state.SkipWithError("decode failed");
}

// Raw and DEX decodes alternate within each iteration, so that a busy machine slows both alike;
// the ratio counter is total raw time / total DEX time.
template <bool (*Raw)(), bool (*Dex)()> void Paired(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    // The braces start both totals at zero; a plain duration variable would be uninitialised.
    Clock::duration raw{}, dex{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool a = Raw();
        // One clock reading ends the raw decode and starts the DEX one, so no time between them is
        // lost.
        const auto t1 = Clock::now();
        const bool b = Dex();
        const auto t2 = Clock::now();
        if (!a || !b)
            state.SkipWithError("decode failed");
        raw += t1 - t0;
        dex += t2 - t1;
    }
    // A ratio of totals, not a mean of per-iteration ratios: 30 ms raw against 25 ms DEX gives
    // 1.2, and above 1 DEX is the faster.
    state.counters["ratio"] = std::chrono::duration<double>(raw).count() / std::chrono::duration<double>(dex).count();
    state.counters["raw_ms"] = std::chrono::duration<double, std::milli>(raw).count() / double(state.iterations());
    state.counters["dex_ms"] = std::chrono::duration<double, std::milli>(dex).count() / double(state.iterations());
}

// Console output as usual, keeping the paired runs' counters for the summary.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    struct TPair { double Ratio, RawMs, DexMs; };
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregate rows, failed runs and the single benchmarks, which set no ratio, are left out.
        // Paired sets its three counters together, so at() finds the other two. With repetitions
        // the last run replaces the earlier ones.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.counters.count("ratio"))
                Paired[r.run_name.function_name] = {double(r.counters.at("ratio")), double(r.counters.at("raw_ms")),
                                                    double(r.counters.at("dex_ms"))};
        ConsoleReporter::ReportRuns(runs);
    }
    // Inside the class this name hides the function template Paired.
    std::map<std::string, TPair> Paired;
};

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before; a value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Encodes the picture now, so that no benchmark's time includes it.
    Encoded();
    const std::pair<const char*, void (*)(benchmark::State&)> benches[] = {
        {"DexDecode/JpegAlpha", Single<DexJpeg>},
        {"RawDecode/JpegAlpha", Single<RawDecodeJpegAndPlane>},
        {"DexDecode/Png", Single<DexPng>},
        {"RawDecode/Png", Single<RawDecodePng>},
        {"Paired/JpegAlpha", Paired<RawDecodeJpegAndPlane, DexJpeg>},
        {"Paired/Png", Paired<RawDecodePng, DexPng>}};
    for (const auto& [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Empty when a filter left out the paired benchmarks; then no summary is printed.
    for (const auto& [name, p] : reporter.Paired)
        std::printf("ratio %-18s raw / DEX = %.3f  (raw %.3f ms, DEX %.3f ms per decode; goal >= 0.9)\n",
                    name.c_str(), p.Ratio, p.RawMs, p.DexMs);
    benchmark::Shutdown();
    return 0;
}
