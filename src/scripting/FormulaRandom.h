// The program's one uniform random source, seeded once when it is first used; scripts and moving
// objects draw from it.
#pragma once

#include <cstdint>

namespace pimoli {

// Uniform in [0, 1).
double Random();
// An integer from 0 to Range - 1; 0 when Range is 0 or below.
int Random(int Range);
// Restarts the sequence from Seed (tests that need a repeatable sequence).
void RandSeed(uint64_t Seed);

} // namespace pimoli
