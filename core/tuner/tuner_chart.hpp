// The settings chart a ham tapes to the tuner: the best setting at each frequency step of each
// band of the design's checked match points and at each point; the tuner in the shack against
// the tuner at the feed point; and the chart as delimited text.
#pragma once

#include "best_setting.hpp"

#include <span>
#include <string>
#include <vector>

// The step of a chart when none is chosen.
inline constexpr double DefaultTunerStepHz = 50e3;
inline constexpr double MaxTunerChartSteps = 100000;

// The loads of a chart, in frequency order: for each band of the checked points (as
// MatchPointBands makes them), the load at every multiple of stepHz inside the band,
// interpolated between its points, and each point itself (a step on a point's frequency is
// that point). checked[i] belongs to points[i]; an empty `checked` checks every point. Throws
// AppError when stepHz is not a positive number, or so small that the steps would be more than
// MaxTunerChartSteps (each takes a search of its own).
std::vector<TMatchPoint> TunerChartLoads(std::span<const TMatchPoint> points,
                                         std::span<const bool> checked, double stepHz);

// BestTunerSetting at each load.
std::vector<TTunerResult> TunerChart(const TTuner& tuner, const TTunerJob& job,
                                     std::span<const TMatchPoint> loads);

// The same load with the tuner in the shack and at the feed point.
struct TTunerPlacementRow {
    TTunerResult shack;
    TTunerResult antenna;
};
std::vector<TTunerPlacementRow> CompareTunerPlacements(const TTuner& tuner, TTunerJob job,
                                                       std::span<const TMatchPoint> loads);

// The place that leaves more power for the antenna: of the matched placements the one with the
// lower total loss (the shack on a tie), else the one of lower SWR.
TTunerPlace BetterTunerPlace(const TTunerPlacementRow& row);

// The comparison as delimited text: freq_hz;load_r_ohm;load_x_ohm; then for the shack and
// then the feed point matched;loss_db;line_loss_db;total_loss_db;line_vpeak, each prefixed
// shack_ and antenna_; then better (shack or antenna).
std::string TunerPlacementHeader();
std::string TunerPlacementCsvRow(const TTunerPlacementRow& row);

// The chart's header line, exactly:
// freq_hz;load_r_ohm;load_x_ohm;matched;swr;loss_db;c1_f;l_h;c2_f;c_side;c1_dial;l_dial;
// c2_dial;c1_vpeak;c2_vpeak;l_irms;line_loss_db;total_loss_db (one line).
std::string TunerChartHeader();
// The header of the tuner's chart: TunerChartHeader, and for a relay tuner ;l_mask;c_mask
// after it (the relays closed, bit 0 the smallest part).
std::string TunerChartHeader(const TTuner& tuner);
// One row: an L's c_side is tx or ant and its C2 columns are empty; the others' c_side is
// empty. A relay tuner's row has its sums in c1_f and l_h, no dials, and its masks at the end.
std::string TunerChartRow(const TTuner& tuner, const TTunerResult& r);

// What a builder must be told about a row, one sentence each, none for a matched row within
// its ratings: "1.8 MHz: no match inside the ranges (SWR 2.15; C1 at its maximum 250 pF)",
// "7.1 MHz: C1 carries 2630 V peak, above its rating of 1000 V".
// The SWR a relay tuner leaves between its steps over a run of chart rows: the lowest and the
// highest, and where the highest is. Over no rows both are 0.
struct TTunerRipple {
    double lowestSwr = 0;
    double highestSwr = 0;
    std::int32_t highestAtHz = 0;
};
TTunerRipple TunerRipple(std::span<const TTunerResult> rows);

std::vector<std::string> TunerRowWarnings(const TTuner& tuner, const TTunerResult& r);
