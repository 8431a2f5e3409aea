// Matching problems with a known exact answer, for measuring and testing the searches: a
// random ladder and amateur-band points whose loads that ladder matches to R0 exactly.
#pragma once

#include "core/model/elements.hpp"

#include <cstdint>
#include <vector>

struct TMatchProblem {
    TLCNetwork solution; // matches every point to r0 exactly; index 0 next to the load
    std::vector<TMatchPoint> points;
};

// The problem for `seed`: a ladder of 5 to 7 elements with values drawn on a logarithmic
// scale inside the default limits, no element sharing both connection and kind with its
// neighbour; bandCount distinct amateur bands (2 or 3 when 0 is given, drawn) with 2 or 3
// frequencies each, spread evenly over 0.5 to 3 % of the band centre. The loads are the
// impedances that walking back from r0 through the ladder gives, so the ladder matches every
// point; a draw is kept only when every load has 1 <= R <= 2000 ohms and |X| <= 3000 ohms.
// Reads no settings; the same seed gives the same problem.
TMatchProblem GenerateMatchProblem(std::uint64_t seed, int bandCount = 0, double r0 = 50);
