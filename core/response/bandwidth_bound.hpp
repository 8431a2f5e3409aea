// How well a band can be matched at all: the load over the band fitted to a series or a
// parallel RLC, and the Bode–Fano limit on the reflection any lossless network of unlimited
// order reaches uniformly over the band. A ladder of a few elements gets part of the way; a
// goal below the bound is out of reach for every lossless network. A lossy one may go below it
// by spending power in its parts rather than passing it on.
#pragma once

#include "core/model/elements.hpp"
#include "load_curve.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The last two let the resistance change linearly with frequency, as a real dipole's does (it
// more than doubles across 80 m).
enum class RlcModel { None, Series, Parallel, SeriesLinearR, ParallelLinearR };

// "series", "parallel", "series-linear-r", "parallel-linear-r", "none": the CSV's words.
const char* RlcModelName(RlcModel model);

struct RlcFit {
    RlcModel model = RlcModel::None;
    double r = 0; // ohms
    double l = 0; // henries
    double c = 0; // farads
    // The linear-R models' resistance: r at rFreq, changing by rSlope per hertz. Zero for the
    // others, whose r holds at every frequency.
    double rSlope = 0; // ohms per hertz
    double rFreq = 0;  // hertz
    // The largest |Zfit − Z| / |Zfit + Z| over the samples: 0 on exact data, 1 at worst.
    double misfit = 0;
};

// Least squares on ω·X = L·ω² − 1/C, with R the samples' mean resistance. Nothing when the
// samples give no positive R, L and C (or fewer than two frequencies).
std::optional<RlcFit> FitSeriesRlc(std::span<const LoadSample> samples);
// The same on the admittance: ω·B = C·ω² − 1/L, 1/R the mean conductance.
std::optional<RlcFit> FitParallelRlc(std::span<const LoadSample> samples);
// The series fit with R a least-squares line in frequency through the samples' resistances,
// rFreq their mean frequency. Nothing, as above, and when R falls to 0 within the samples.
std::optional<RlcFit> FitSeriesLinearRRlc(std::span<const LoadSample> samples);
// The parallel fit with R = 1/G a line in frequency through the samples' 1/G.
std::optional<RlcFit> FitParallelLinearRRlc(std::span<const LoadSample> samples);
// The fitted resistance at freq (hertz): r, plus the slope's share for the linear-R models.
double FittedR(const RlcFit& fit, double freq);

// A fixed-R fit has three unknowns, a linear-R one four; three samples (six numbers) check
// either.
inline constexpr std::size_t MinBoundSamples = 3;
// A model that misses a sample by more than this (as a reflection between model and sample)
// describes some other load: a network that matched the model exactly would leave that sample
// at SWR 1.22, which is as far from 1 as the bounds of a ham band's antenna commonly lie
// (1.1 to 1.5), so a looser fit would tell more of the model than of the load. The same limit
// holds for every model, so that the linear-R ones, with one unknown more, are not taken for
// loads they do not describe either.
inline constexpr double MaxRlcMisfit = 0.1;

// What a band's bound was fitted to.
enum class BoundBasis {
    Load,            // the loads given: the match points or the measured curve
    ThroughFeedLine, // those loads as the design's feed line presents them to the network
    // The loads through the feed line fit no RLC; the loads themselves did, and behind a
    // lossless line their bound holds at its near end too.
    FeedPointBehindLosslessLine,
};

struct BandBound {
    double from = 0; // hertz: the band's ends
    double to = 0;
    std::size_t samples = 0; // of the load over the band
    // The fit chosen; model None: no bound known, and why in noBound.
    RlcFit fit;
    // The fitted load's Q at the band centre ω0, such that the bound is exp(−π/(q·B)) with
    // B = (ω2 − ω1)/ω0.
    double q = 0;
    // The lowest SWR that any lossless network holds over the whole band, whatever the goal
    // resistance it matches to.
    double swr = 0;
    std::string noBound;
    BoundBasis basis = BoundBasis::Load;

    bool known() const { return fit.model != RlcModel::None; }
};

// The bound over from..to from the load's samples there. Both of Fano's integrals hold for an
// RLC (one from its behaviour towards ω = 0, one towards ∞); the tighter one counts:
// series Γm ≥ max(exp(−π·R/(L·Δω)), exp(−π·R·C·ω1·ω2/Δω)),
// parallel Γm ≥ max(exp(−π/(R·C·Δω)), exp(−π·L·ω1·ω2/(R·Δω))).
// The fixed-R models come first, and where one fits, the linear-R ones are not tried: their
// limit is Fano's own, and the loads they describe keep the bound they had. Where neither fits,
// the linear-R models are tried, the better fit chosen by its misfit as among the fixed ones.
// Fano's integrals are for a fixed R; over a narrow band each is exp(−π/(Q·B)), and a
// resistance that changes over the band gives each frequency its own Q. The bound takes the R
// of the band (an end, the line being straight) that gives the lowest Q: the largest R of a
// series RLC, the smallest of a parallel one. Read narrow-band, the load's limit lies among
// those of the fixed-R RLCs it agrees with somewhere in the band, and this is the weakest of
// them, so it is no higher than the load's. Its Q is also below that of Yaghjian and Best at
// the band centre, ω0·|Z′|/(2·R0) for these models, by about the ratio of R0 to the weak end's
// R, since that estimate's resistance-slope term only adds to the reactance's.
BandBound BoundOverBand(double from, double to, std::span<const LoadSample> samples);

// One bound per band of match points (MatchPointBands), from the points themselves or, with a
// measured curve, from the curve's samples within each band's ends. The loads are those at the
// antenna's feed point; with a feed line in the network (its first FeedLineLength elements,
// locked lines the search never tunes), each is taken through it first, since the network can
// only work on the load the line presents: the line's turn with frequency and its loss both
// change what is in reach. The line spreads a load's resistance over the band, which an RLC of
// one R may then no longer follow; behind a lossless line the feed point's own bound stands in
// (the line only adds to what the network must undo), behind a lossy one there is none.
std::vector<BandBound> BandBounds(std::span<const TMatchPoint> points, const LoadCurve* measured,
                                  std::span<const TLCItem> network = {});

// For each band of the points whose bound lies above goalSwr, what a run is told before it
// starts: "SWR 1.1 is out of reach over 3.50–3.80 MHz: best possible SWR 1.14".
std::vector<std::string> UnreachableGoalNotes(std::span<const TMatchPoint> points,
                                              const LoadCurve* measured, double goalSwr,
                                              std::span<const TLCItem> network = {});

// Where a lossy network ends below the bound of a band: the band, and η the lowest efficiency
// of the network at the points in it.
struct LossBelowBound {
    const BandBound* bound = nullptr;
    double worstSwr = 0;   // over the band's points
    double efficiency = 1; // the worst there
};

// The bands of `points` whose worst SWR through `network` (against r0) lies below their bound.
// Nothing when no loss model is on: a lossless network never gets there, and where it seems
// to, the points leave the band's load too loosely known for the fit to tell. A point without
// an SWR or an efficiency (a fault, an active load) counts for neither.
std::vector<LossBelowBound> BandsBelowBound(std::span<const BandBound> bounds,
                                            std::span<const TLCItem> network,
                                            std::span<const TMatchPoint> points, double r0,
                                            const TComponentSettings& settings);

// "Over 3.50–3.80 MHz the network buys its match with loss, η down to 26.0 %: SWR 1.09 beats
// 1.21, the best for a lossless network." The SWR is the worst at the band's points.
std::string LossBelowBoundText(const LossBelowBound& below);

// The bound of the band that holds freq, or nullptr.
const BandBound* BoundHolding(std::span<const BandBound> bounds, double freq);
