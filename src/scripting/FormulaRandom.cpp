// The program's one uniform random source.
#include "scripting/FormulaRandom.h"

#include <cmath>
#include <mutex>
#include <random>

namespace pimoli {

namespace {

// Worker threads running script procedures draw too, so the generator is locked.
struct TRandomSource {
    std::mutex Lock;
    std::mt19937_64 Engine{std::random_device{}()};
};

TRandomSource& Source()
{
    static TRandomSource source;
    return source;
}

} // namespace

double Random()
{
    TRandomSource& s = Source();
    std::lock_guard guard(s.Lock);
    // 53 random bits: every value is exact and below 1.
    return double(s.Engine() >> 11) * 0x1.0p-53;
}

int Random(int Range)
{
    if (Range <= 0) return 0;
    const int r = int(std::floor(Random() * Range));
    return r < Range ? r : Range - 1;
}

void RandSeed(uint64_t Seed)
{
    TRandomSource& s = Source();
    std::lock_guard guard(s.Lock);
    s.Engine.seed(Seed);
}

} // namespace pimoli
