// The amateur radio bands from 160 m to 6 m: the import dialog's presets, and where two match
// points belong to different bands although they lie close in frequency (12 m and 10 m).
#pragma once

#include <span>

struct AmateurBand {
    const char* name; // "80 m"
    double fromKHz;
    double toKHz;
};

// Each as wide as its widest allocation in any region, lowest first.
std::span<const AmateurBand> AmateurBands();

// The band that holds freq (hertz, both edges included), or nullptr.
const AmateurBand* AmateurBandHolding(double freq);

// Whether both frequencies lie in amateur bands, and not in the same one.
bool InTwoAmateurBands(double a, double b);
