// The best worst SWR known for each of GenerateDipoleProblem(1) ... (12): the lowest that any
// run reached, from
//   bench_dipole_problems --best-known 60 --seeds 2,3,4 --threads 1 --fresh
//     (both methods, 60 s on the clock each, on a machine shared with builds),
//   bench_dipole_problems --best-known 40 --seeds 5,6 --threads 1 --fresh --thorough-only
//     --processor-time
//     (Thorough, 40 s of processor time each),
//   bench_dipole_problems --best-known 60 --seeds 5,6 --threads 1 --thorough-only
//     --processor-time
//     (Thorough after every fit short of the goal was refined, 60 s of processor time each),
//   bench_dipole_problems --best-known 200 --seeds 7,8,9 --threads 1 --thorough-only
//     --processor-time --problems N
//     (Thorough, 200 s of processor time each, one process per problem: #9, #10, #11 lower),
// and the 1 s and 10 s runs of Thorough with seeds 1 to 4 while its refinement was tuned
// (--verbose marks a new best; #8's 1.1102 came from one of them), then lowered by
//   bench_dipole_problems --best-known 60 --seeds 2,3 --threads 1 --thorough-only
//     --processor-time --problems N,M
//     (Thorough with ladders that grow up to 10 elements, 60 s of processor time each, six
//     processes of two problems each side by side: all but #3, #4 and #6 lower), and by the
//     10 s run of that search with seed 1 (bench_dipole_problems --limits 1,10 --threads 1
//     --processor-time --thorough-only: #7 and #8).
// Bounded runs, not exhaustive ones: a longer run may well go below them.
#pragma once

#include <array>

inline constexpr std::array<double, 12> DipoleBestKnown = {
    1.1508, // #1 20.0 m dipole, bands 7.10, 10.12, 24.94 MHz, RG-8X 10 m
    1.4120, // #2 19.2 m dipole, bands 7.10, 21.23, 24.94 MHz, at the feed point
    1.2394, // #3 26.7 m dipole, bands 7.10, 18.12, 24.94 MHz, RG-8X 31 m
    1.0826, // #4 18.1 m dipole, bands 14.18, 24.94 MHz, at the feed point
    1.0852, // #5 9.5 m dipole, bands 10.12, 14.18 MHz, RG-8X 26 m
    1.0732, // #6 38.7 m dipole, bands 10.12, 18.12 MHz, at the feed point
    1.9840, // #7 15.1 m dipole, bands 14.18, 24.94, 28.85 MHz, RG-8X 13 m
    1.0913, // #8 21.3 m dipole, bands 10.12, 21.23 MHz, at the feed point
    1.2676, // #9 32.1 m dipole, bands 3.65, 7.10 MHz, RG-8X 31 m
    1.0315, // #10 40.7 m dipole, bands 3.65, 10.12 MHz, at the feed point
    2.0804, // #11 15.1 m dipole, bands 7.10, 24.94, 28.85 MHz, RG-8X 8 m
    1.8982, // #12 33.4 m dipole, bands 3.65, 10.12, 14.18 MHz, at the feed point
};
