// The best worst SWR known for each of GenerateDipoleProblem(1) ... (12): the lowest that the
// "Classic" and the "Thorough" search reached in 10 s each with seed 2 (printed by
// bench_dipole_problems --best-known 10 --seeds 2 --threads 1) and in the benchmark's own runs
// with seed 1 (--verbose marks a new best). One thread each on a shared machine: bounded runs,
// not exhaustive ones, so a later run may well go below them.
#pragma once

#include <array>

inline constexpr std::array<double, 12> DipoleBestKnown = {
    1.2166, // #1 20.0 m dipole, bands 7.100,10.10,24.90 MHz, RG-8X 9 m
    1.4754, // #2 19.2 m dipole, bands 7.100,21.20,24.90 MHz, at the feed point
    1.2513, // #3 26.7 m dipole, bands 7.100,18.10,24.90 MHz, RG-8X 30 m
    1.1451, // #4 18.1 m dipole, bands 14.10,24.90 MHz, at the feed point
    1.1614, // #5 9.5 m dipole, bands 10.10,14.10 MHz, RG-8X 26 m
    1.0738, // #6 38.7 m dipole, bands 10.10,18.10 MHz, at the feed point
    4.0320, // #7 15.1 m dipole, bands 14.10,24.90,28.80 MHz, RG-8X 13 m
    1.1203, // #8 21.3 m dipole, bands 10.10,21.20 MHz, at the feed point
    2.1003, // #9 32.1 m dipole, bands 3.600,7.100 MHz, RG-8X 30 m
    1.4682, // #10 40.7 m dipole, bands 3.600,10.10 MHz, at the feed point
    5.2246, // #11 15.1 m dipole, bands 7.100,24.90,28.80 MHz, RG-8X 8 m
    2.0968, // #12 33.4 m dipole, bands 3.600,10.10,14.10 MHz, at the feed point
};
