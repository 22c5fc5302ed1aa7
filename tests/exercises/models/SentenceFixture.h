// Narration sentence lists built from spans, for the sentence tests and the fuzz seeds.
#pragma once

#include "exercises/models/WaveItems.h"
#include <initializer_list>
#include <memory>

namespace pimoli::test {

struct TSpan {
    uint32_t WaveStart, WaveEnd;
    uint16_t TextStart, TextLen;
    bool Used = true;
};

inline std::unique_ptr<TSentenceList> MakeSentenceList(std::initializer_list<TSpan> Spans)
{
    auto list = std::make_unique<TSentenceList>();
    for (const TSpan& s : Spans) {
        auto w = std::make_unique<TWaveSentence>();
        w->WaveStart = s.WaveStart;
        w->WaveEnd = s.WaveEnd;
        w->TextStart = s.TextStart;
        w->TextLen = s.TextLen;
        w->Used = s.Used;
        list->Add(std::move(w));
    }
    return list;
}

} // namespace pimoli::test
