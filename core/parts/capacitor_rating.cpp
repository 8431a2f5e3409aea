#include "capacitor_rating.hpp"

#include "core/model/errors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The working voltages capacitors are commonly sold with.
constexpr double standardRatings[] = {50,   100,  200,  300,  500,  630,   1000,
                                      1500, 2000, 3000, 5000, 7500, 10000, 15000};

constexpr double Any = std::numeric_limits<double>::infinity();

// The kinds by working voltage and value, the first row that holds both wins. The limits are
// the usual ranges of parts on sale, not a datasheet: C0G/NP0 multilayer and disc ceramics and
// silver mica are common up to 500 V and a few nanofarads; air variables with wide spacing
// and ceramic doorknobs reach several kilovolts at up to about a nanofarad each (larger values
// are doorknobs or mica in parallel); beyond about 5 kV only vacuum capacitors are practical.
// The Q side of the choice is in the notes on capacitor losses (W8JI, TowerTalk, 2001).
struct KindRow {
    double maxRatingV;
    double maxFarads;
    const char* kind;
};
constexpr KindRow kinds[] = {
    {500, 10e-9, "C0G/NP0 ceramic or silver mica up to 500 V"},
    {500, Any, "film (polypropylene) up to 500 V"},
    {5000, 1e-9, "air variable or doorknob above 500 V"},
    {5000, Any, "doorknobs or transmitting mica in parallel above 500 V"},
    {Any, Any, "vacuum capacitor above 5 kV"},
};

} // namespace

double NextStandardRating(double v) {
    // A peak worked out as 100 V comes out of the arithmetic a hair above or below it; that
    // hair must not push the part to the next rating.
    const double wanted = v * (1 - 1e-9);
    for (double r : standardRatings)
        if (r >= wanted)
            return r;
    return std::ceil(wanted / 1000) * 1000;
}

std::string CapacitorKind(double ratingV, double farads) {
    for (const KindRow& row : kinds)
        if (ratingV <= row.maxRatingV && farads <= row.maxFarads)
            return row.kind;
    return kinds[std::size(kinds) - 1].kind;
}

TCapacitorRating RateCapacitor(double farads, double peakV, double margin) {
    if (!(peakV >= 0) || !std::isfinite(peakV))
        throw AppError("The peak voltage must be a number of volts, not negative");
    TCapacitorRating r;
    r.peakV = peakV;
    r.minimumV = CheckedResult(peakV * std::max(margin, 1.0));
    r.ratingV = NextStandardRating(r.minimumV);
    r.kind = CapacitorKind(r.ratingV, farads);
    return r;
}
