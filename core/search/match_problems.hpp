// Matching problems with a known exact answer, for measuring and testing the searches: a
// random ladder and amateur-band points whose loads that ladder matches to R0 exactly.
#pragma once

#include "core/model/elements.hpp"

#include <cstdint>
#include <vector>

struct TCableType;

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

// The sine and cosine integrals Si(x) and Ci(x) for x > 0 (Ci(0) is −∞): a power series up to
// x = 2, beyond it a continued fraction for the exponential integral E1(ix).
struct SineCosineIntegrals {
    double si;
    double ci;
};
SineCosineIntegrals SiCi(double x);

// The feed-point impedance of a centre-fed thin-wire dipole of `length` and wire `radius`
// (metres) at freq (hertz) by the induced-EMF method: the radiation resistance and reactance
// at the current maximum, referred to the feed point by 1/sin²(kℓ/2). It holds away from the
// full-wave resonances, where that factor grows without bound.
TRectComplex DipoleImpedance(double length, double radius, double freq);

// The wire radius of the generated dipoles, metres.
inline constexpr double DipoleWireRadius = 1e-3;

// A real antenna to match, with no known answer: a thin-wire dipole of 8 to 42 m (wire radius
// DipoleWireRadius) used on 2 or 3 amateur bands, three points on each (its edges and its centre),
// seen at its feed point or, for odd seeds, through 6 to 35 m of RG-213 or RG-8X (the cable table's
// lossy lines). Frequencies where the dipole is near a full wave (ℓ/λ within 0.12 of 1 or 0.15 of
// 2), longer than 2.6 λ or shorter than λ/4 (which takes a loading coil, not a matching network)
// are left out, and so are bands whose load lies outside 1 <= R <= 2000 ohms, |X| <= 3000 ohms.
// Reads no settings; the same seed gives the same problem.
struct TDipoleProblem {
    std::vector<TMatchPoint> points;
    double length = 0; // metres
    const TCableType* cable = nullptr;
    double cableLength = 0; // metres
};
TDipoleProblem GenerateDipoleProblem(std::uint64_t seed);
