// The cable table: common feed lines with their Z0, velocity factor and loss constants, and the
// loss-constant fit for a line of the user's own.
#pragma once

#include "core/model/elements.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

struct TCableType {
    const char* id;    // what korvane-cli's --cable takes, and the label's cable name
    const char* label; // the name shown in a list
    TLineCable cable;
    // Where published data disagree, or the model stretches them, in the program's words.
    const char* caution;
};

// The table, in the order a list shows it.
std::span<const TCableType> CableTable();

// The caption of the entry for a line of one's own.
inline constexpr const char* UserDefinedCable = "user-defined";

// The entry whose id is `id`, compared without regard to letter case; nothing when none is.
const TCableType* FindCable(std::string_view id);

// The entry whose Z0, VF and loss constants are exactly `cable`'s; nothing for a user line.
const TCableType* CableOf(const TLineCable& cable);

// A line's cable for a label: the table's id, or "Z0 <R0>, VF <VF>" for a user line.
std::string CableText(const TLineCable& cable);

struct TLossPoint {
    double freqMhz;
    double dbPer100Ft;
};

// k1, k2 of ML(f) = k1·√f + k2·f by least squares on √f and f, with k2 kept at 0 or more (a
// table rounded to 0.1 dB can ask for less); one point gives k1 alone. Throws AppError for no
// points, a frequency ≤ 0, a negative loss or points that do not fix the two constants.
std::pair<double, double> FitLossConstants(std::span<const TLossPoint> points);
