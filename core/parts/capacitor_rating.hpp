// Which capacitor can take the voltage: the rating to ask for, with a margin over the peak
// voltage at the chosen power, and the kinds of capacitor sold with such a rating.
#pragma once

#include <string>

inline constexpr double DefaultRatingMargin = 2.0;

struct TCapacitorRating {
    double peakV = 0;    // the worst peak voltage across it
    double minimumV = 0; // margin × peak
    double ratingV = 0;  // the next common working voltage at or above the minimum
    std::string kind;    // in plain words
};

// The rating for a capacitor of `farads` that sees peakV at most; a margin below 1 is taken as
// 1. Throws AppError for a peak voltage that is negative or not finite.
TCapacitorRating RateCapacitor(double farads, double peakV, double margin = DefaultRatingMargin);

// The common working voltage at or above v: the steps of the catalogues up to 15 kV, whole
// kilovolts beyond.
double NextStandardRating(double v);

// The kinds of capacitor made for a working voltage and a value.
std::string CapacitorKind(double ratingV, double farads);
