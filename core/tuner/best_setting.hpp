// The best setting of a tuner for one load: of the settings inside its ranges (or on its switch
// positions) that match exactly, the one that loses the least; when none matches, the one with
// the lowest SWR and the limit that stops it. And the figures of any one setting: SWR, loss,
// each part's dissipation, the capacitors' peak voltages, the coil's current and, with a feed
// line, the line's loss and peak voltage.
#pragma once

#include "tuner.hpp"

#include <span>
#include <string>

// Where the tuner sits: in the shack at the near end of the design's feed line, or at the feed
// point, where the line runs between it and the transmitter.
enum class TTunerPlace { Shack, Antenna };

// A setting matches when the SWR at the transmitter is at most this against the goal.
inline constexpr double TunerMatchedSwr = 1.0001;

// The SWR at or below which a setting counts as a match: the tuner's target for a relay tuner
// (whose steps leave some SWR), TunerMatchedSwr for a continuous one.
inline double TunerMatchSwr(const TTuner& tuner) {
    return tuner.relay() ? tuner.targetSwr : TunerMatchedSwr;
}

// What the tuner is asked to match: the antenna's load at a frequency, through feedLine (the
// design's feed line, index 0 at the antenna; may be empty) with the tuner at `place`, to r0,
// with powerW watts entering the whole.
struct TTunerJob {
    std::span<const TLCItem> feedLine;
    TTunerPlace place = TTunerPlace::Shack;
    double r0 = 50;
    double powerW = 100;
};

struct TTunerResult {
    TMatchPoint load;
    TTunerSetting setting;
    double c1Dial = 0, lDial = 0, c2Dial = 0;
    bool matched = false;
    double swr = 0;
    // When not matched: what stops it ("C2 at its maximum 250 pF"), each limit named.
    std::string limit;
    TRectComplex zin;
    double lossDb = 0; // the tuner's own loss
    double lossW = 0;
    double c1W = 0, lW = 0, c2W = 0; // the power each part dissipates (an SPC's C2: both sections)
    double c1VPeak = 0, c2VPeak = 0; // an SPC's C2: the higher of its two sections
    bool c1OverRating = false, c2OverRating = false;
    double lIRms = 0;
    double lineLossDb = 0; // 0 without a feed line
    double totalLossDb = 0;
    double lineVPeak = 0; // the highest anywhere on the line; 0 without one
};

// The figures of one setting. Throws AppError (and FloatingPointError) where the network takes
// no power or its evaluation faults.
TTunerResult TunerFigures(const TTuner& tuner, const TTunerJob& job, const TMatchPoint& load,
                          const TTunerSetting& setting);

// The best setting for the load, with its figures. An L tries its capacitor at both ends; a
// switch tries every position; a T, Pi or SPC with three free knobs walks its family of
// matches from one end of C2's range to the other and takes the lowest loss, its ends where
// C1 or L reach a limit included; a relay tuner tries every combination of its relays (see
// relay_search.hpp) and takes the lowest loss within its target SWR, else the lowest SWR. Throws
// AppError for a load whose resistance is not above 0.
//
// start says how a three-knob tuner's family is found. Grid: Newton's method from the best cells
// of a grid over the two knobs solved for, at each C2 the walk cannot carry on from its last
// step and at each end of the family. ClosedForm: at each C2 every coil value that matches, as
// the roots of one real function of L, with C1 in closed form and Newton's method on the real
// network only confirming each; the family's ends where one of its branches crosses a limit of
// C1 or L between two steps. About ten times faster. It is held to matching wherever Grid does,
// at most 0.01 dB above Grid's loss; where it follows a branch of the family that Grid's walk
// misses, it finds a lower loss (in 172 of 8592 loads tried, by up to several dB), so the chart,
// the command and the coverage map all take it, and say the same of a load. It falls back to
// Grid where the tuner sits at the feed point with a line before it (no closed form there).
enum class TFamilyStart { Grid, ClosedForm };
TTunerResult BestTunerSetting(const TTuner& tuner, const TTunerJob& job, const TMatchPoint& load,
                              TFamilyStart start = TFamilyStart::ClosedForm);

// The network of a setting with the feed line where `place` puts it, index 0 at the antenna.
TLCNetwork PlacedTunerNetwork(const TTuner& tuner, const TTunerJob& job,
                              const TTunerSetting& setting);
