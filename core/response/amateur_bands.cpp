#include "amateur_bands.hpp"

#include <array>

namespace {

constexpr std::array<AmateurBand, 11> Bands = {{
    {"160 m", 1800, 2000},
    {"80 m", 3500, 4000},
    {"60 m", 5351.5, 5366.5},
    {"40 m", 7000, 7300},
    {"30 m", 10100, 10150},
    {"20 m", 14000, 14350},
    {"17 m", 18068, 18168},
    {"15 m", 21000, 21450},
    {"12 m", 24890, 24990},
    {"10 m", 28000, 29700},
    {"6 m", 50000, 54000},
}};

} // namespace

std::span<const AmateurBand> AmateurBands() {
    return Bands;
}

const AmateurBand* AmateurBandHolding(double freq) {
    const double kHz = freq / 1000;
    for (const AmateurBand& band : Bands)
        if (kHz >= band.fromKHz && kHz <= band.toKHz)
            return &band;
    return nullptr;
}

bool InTwoAmateurBands(double a, double b) {
    const AmateurBand* one = AmateurBandHolding(a);
    const AmateurBand* other = AmateurBandHolding(b);
    return one && other && one != other;
}
