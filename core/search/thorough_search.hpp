// The "Thorough" search: a second search method beside OptimizeNetwork, for the multi-band
// problems that a blind redraw rarely solves. It goes through the ladder shapes that the
// settings allow systematically, fits each shape's values by Levenberg-Marquardt on the
// reflection coefficients (values on a logarithmic scale) and spends its effort on the shapes
// that come closest; a fit that ends short of the goal goes on to lower its worst point, and
// networks rank as RanksBefore says. Candidates are spread over the workers of the caller's
// pool; for a given seed the result does not depend on how many there are.
#pragma once

#include "network_ranking.hpp"
#include "optimizer.hpp"

#include "core/model/worker_pool.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

// The best network a run made with one element count in front of the feed line.
struct TCountBest {
    int elements = 0;
    double worstSwr = 0;
    TLCNetwork network;
};

struct TThoroughOutcome : TOptimizeOutcome {
    // With alternatives asked for: the best network of each distinct shape that reached the
    // goal, at most as many as asked, in the order of RanksBefore; empty otherwise.
    std::vector<TLCNetwork> alternatives;
    // With alternatives asked for and none at the goal when the run was stopped: the best
    // network of each distinct shape fitted so far, at most as many as asked, in the order of
    // RanksBefore; empty otherwise.
    std::vector<TLCNetwork> closest;
    // No ladder shape satisfies the settings (the locked inductors alone exceed the limit): the
    // run tuned the input's values once, as the first fit of every run does, and ended there.
    bool noShapeAllowed = false;
    // For each element count the run fitted (and the input's), fewest first: the network of the
    // lowest worst SWR among those that keep the stress limits, the trade-off between a
    // shorter ladder and a closer match.
    std::vector<TCountBest> countBests;
};

struct TThoroughOptions : TSearchOptions {
    // The longest ladder, in front of the feed line, that a run whose element count may change
    // fits from its start (or the input's length, when longer); longer ones open as the shorter
    // ones earn them, up to the settings' MaxElementCount.
    std::size_t firstOpenLength = 7;
    // How many shapes at the goal to collect. Up to 1 the search ends at the first network at
    // the goal, as OptimizeNetwork does; from 2 on it hands that network to the callback at
    // once and goes on until it has this many shapes at the goal, or until it is stopped.
    int alternatives = 1;
};

// The same contract as OptimizeNetwork: the cost is MatchCost's, locked elements never change,
// values stay within their limits, AllowChangeLC, AllowChangeSeriesParallel and
// MaxInductorCount hold for every network it makes (the tuned start aside, as there), the
// callback is called on the caller's thread with each new best network and, every 300 ms
// without one, for progress; the run ends at the goal or, within a few milliseconds, when
// `stop` is requested or the deadline passes; an evaluation fault travels out and leaves
// `network` unchanged.
// Unlike OptimizeNetwork it may change the number of elements, but only when nothing is locked
// and both connections and kinds may change. tryCount counts the finished value fits. The input
// is the first candidate, ranked as every fit is (among the closest and, at the goal, the
// alternatives as its shape's), so that no run ends with a network worse than it; an input at
// the goal that its own fit moved away from the goal ends the run as it is. With alternatives,
// `network` ends as the first of them, or short of the goal as the first of the closest, or the
// best found when there are neither.
// The stop request is also heard while the shapes are enumerated; stopped there, the run ends
// with `network` as it was.
TThoroughOutcome ThoroughSearch(TLCNetwork& network, std::span<const TMatchPoint> points,
                                const TOptimizeCallback& callback, double r0,
                                const TComponentSettings& settings, std::stop_token stop,
                                const TThoroughOptions& options, WorkerPool& pool);

// Why a run ended with noShapeAllowed: "No ladder shape satisfies the settings: the network
// has 2 locked inductors, and at most 1 is allowed".
std::string NoShapeText(std::span<const TLCItem> input, const TComponentSettings& settings);
