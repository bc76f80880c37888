#pragma once
// Pixel tests that must give the same bytes with every level of blending loops.
#include "skin/engine/acFastPixels.h"

#include <gtest/gtest.h>

#include <functional>

// Runs the check once with each level of blending loops this processor runs: SSE2 always, SSSE3 and AVX2 where
// it has them.
inline void ForEachVectorWidth(const std::function<void()>& check) {
    const TacPixelLoops widest = acWidestPixelLoops(), was = acPixelLoops;
    for (TacPixelLoops level : {plSSE2, plSSSE3, plAVX2}) {
        if (level > widest)
            continue;
        SCOPED_TRACE(level == plAVX2 ? "AVX2" : level == plSSSE3 ? "SSSE3" : "SSE2");
        acPixelLoops = level;
        check();
    }
    acPixelLoops = was;
}
