// The network optimizer: a multi-start search that redraws the unlocked elements at random,
// tunes their values by coordinate descent and keeps the best network over all match points.
// It runs on the caller's thread with the settings the caller gives; the caller stops it through
// a std::stop_token or a deadline.
#pragma once

#include "core/model/elements.hpp"
#include "core/model/errors.hpp"
#include "search_stop.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <stop_token>
#include <string>

// A report of a run: a new best network (valid only during the call; copy what you keep), or
// nullptr for a progress-only report. tryCount is the number of tries finished before it.
using TOptimizeCallback = std::function<void(const TLCNetwork* network, std::int32_t tryCount)>;

// An evaluation fault at one match point: the fault, and the point's index in the points that
// MatchCost was given.
class MatchPointFault : public FloatingPointError {
public:
    MatchPointFault(FpFault fault, std::size_t pointIndex)
        : FloatingPointError(fault), m_pointIndex(pointIndex) {}
    std::size_t pointIndex() const noexcept { return m_pointIndex; }

private:
    std::size_t m_pointIndex;
};

struct TMatchCost {
    double cost;     // sum over the points of the squared (loss-weighted) SWR
    double worstSwr; // the largest SWR over the points, 0 without points
};

// The score of a network over the match points against the goal r0. With a lossy model on,
// each point's SWR is raised by SwrWeight times its loss fraction before squaring. Allocates
// nothing. An evaluation fault travels out as a MatchPointFault that names the first point, in
// order, whose evaluation faulted. The form without settings takes the program's current ones,
// as do the other routines of this kind below.
TMatchCost MatchCost(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                     double r0, const TComponentSettings& settings);
inline TMatchCost MatchCost(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                            double r0) {
    return MatchCost(network, points, r0, Settings);
}

// One coordinate descent over the values of the unlocked elements with a step factor of 1.05,
// keeping every value that a step changes inside its kind's limits. Connections and kinds stay.
// Returns the number of candidates it scored; each score is MatchCost's to the bit.
std::int64_t TuneValues(std::span<TLCItem> network, std::span<const TMatchPoint> points, double r0,
                        const TComponentSettings& settings);
inline std::int64_t TuneValues(std::span<TLCItem> network, std::span<const TMatchPoint> points,
                               double r0) {
    return TuneValues(network, points, r0, Settings);
}

// Uniform reals 0 <= r < 1 from the top 53 bits of a 64-bit Mersenne Twister, so that a seed
// gives the same sequence on every platform. One per run.
class TOptimizerRandom {
public:
    explicit TOptimizerRandom(std::uint64_t seed) : m_engine(seed) {}
    double operator()() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 m_engine;
};

// A try's fresh start: new random values within the limits for the unlocked elements and, as
// far as the settings allow, new connections and kinds, never more inductors than
// MaxInductorCount (lockedInductors of them are locked) and no element with both the connection
// and the kind of the one before it. Where the settings leave no way to avoid that (fixed
// connections, and the inductor limit forcing a capacitor after a capacitor of the same
// connection), the element stays that capacitor.
void RedrawNetwork(std::span<TLCItem> network, int lockedInductors, TOptimizerRandom& random,
                   const TComponentSettings& settings);

struct TOptimizeOutcome {
    bool goalReached = false;         // every point reached SWR <= OptimizeGoalSwr
    bool timedOut = false;            // the deadline, not a stop request, ended the run
    std::int64_t tries = 0;           // tries finished
    std::int64_t costEvaluations = 0; // networks scored, in tuning and at the end of each try
};

inline constexpr double OptimizeGoalSwr = 1.1;

// Searches until every point reaches OptimizeGoalSwr, `stop` is requested or the deadline
// passes; both are tested at the start of every try and, on a network large enough for a try
// to take longer than a millisecond, during its tuning, whose try then counts for nothing. On
// every end `network` becomes the result: the winning network, or the best one found. The
// input is the first candidate, so a run never ends with a network worse than it: the input
// stays when stopped before a try beat it, and an input at the goal that its first try moved
// away from the goal ends the run as it is. An evaluation fault travels out and leaves
// `network` unchanged. The generator is seeded from the clock unless a seed is given, which
// makes a run repeatable. callback may be empty. A locked feed line at the load's end
// (FeedLineLength) stays as it is through the run, so what it makes of each point's load and
// its efficiency there are taken once, and every candidate walks only the ladder in front of it.
TOptimizeOutcome OptimizeNetwork(TLCNetwork& network, std::span<const TMatchPoint> points,
                                 const TOptimizeCallback& callback, double r0,
                                 const TComponentSettings& settings, std::stop_token stop,
                                 const TSearchOptions& options = {});
inline TOptimizeOutcome OptimizeNetwork(TLCNetwork& network, std::span<const TMatchPoint> points,
                                        const TOptimizeCallback& callback, double r0,
                                        std::stop_token stop,
                                        std::optional<std::uint64_t> seed = {}) {
    return OptimizeNetwork(network, points, callback, r0, Settings, std::move(stop), {seed, {}});
}

// OptimizeNetwork with every candidate walked whole at every point, its locked feed line
// included: the reference the folded walk is measured and tested against. For the same seed it
// is the same run, but through a lossy feed line, whose efficiency OptimizeNetwork takes once
// per point and multiplies in: a score can then differ at its last digits, and a descent's step
// that such a difference decides can go the other way.
TOptimizeOutcome OptimizeNetworkWalkingWhole(TLCNetwork& network,
                                             std::span<const TMatchPoint> points,
                                             const TOptimizeCallback& callback, double r0,
                                             const TComponentSettings& settings,
                                             std::stop_token stop,
                                             const TSearchOptions& options = {});

// An elapsed time as "hh:nn:ss", the hours counted on past a day: 25 hours are 25:00:00.
std::string ElapsedTimeText(std::chrono::seconds elapsed);

// The line a run's progress is shown with: "Found solution N. Total try T. Elapsed time
// hh:nn:ss", where N counts the improved networks received so far.
std::string OptimizeProgressText(int solutions, std::int32_t tries, std::chrono::seconds elapsed);

// The message a run that a fault ended with: "Optimization stopped: <fault> at match point N
// (F kHz)", where N is the point's number as the list shows it and F its whole kilohertz.
std::string OptimizeFaultText(const FloatingPointError& fault, std::size_t pointNumber,
                              std::int32_t freq);
