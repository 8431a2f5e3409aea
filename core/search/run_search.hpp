// One search run, as the window's "Optimize" and korvane-cli optimize start it: the method the
// request names, from its start network over its points, with what that method offers beside
// the network (a "Thorough" run's other shapes) and why a run could search no shape. Both
// callers go through here, so that the two never differ in which search runs or what it gives.
#pragma once

#include "optimizer.hpp"
#include "thorough_search.hpp"

#include "core/model/worker_pool.hpp"

#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

struct TSearchRequest {
    TSearchMethod method = TSearchMethod::Classic;
    TLCNetwork start;
    std::span<const TMatchPoint> points; // must outlive the run
    double r0 = 50;
    TComponentSettings settings;
    TSearchOptions options; // the seed and the deadline
    // How many networks of other shapes a "Thorough" run offers; the classic search offers none.
    int alternatives = 1;
    // Called on the caller's thread with each better network and, for progress, without one.
    TOptimizeCallback callback;
    std::stop_token stop;
};

struct TSearchResult {
    TLCNetwork network; // the run's result, as the method's contract gives it
    bool goalReached = false;
    bool timedOut = false; // the deadline ended the run, not a stop request
    std::int64_t tries = 0;
    std::int64_t costEvaluations = 0;
    // With more than one alternative asked of "Thorough": the best network of each shape at the
    // goal or, when none reached it, the closest of each shape (alternativesAtGoal false).
    std::vector<TLCNetwork> alternatives;
    bool alternativesAtGoal = false;
    // Of "Thorough": the best network of each element count that keeps the stress limits, fewest
    // elements first (TThoroughOutcome::countBests); empty for the classic search.
    std::vector<TCountBest> countBests;
    // Why the run only tuned its start: no ladder shape satisfies the settings (NoShapeText);
    // empty when the run searched.
    std::string noShapeText;
};

// Why a run of `method` from `start` could change nothing, as a message that says what to do;
// empty when it may change something. No element is free (none at all, or all locked, the feed
// line among them) and the method cannot build a ladder in front of them ("Thorough" can, with
// both connections and kinds free, where nothing but a feed line stands): such a run would go
// on until stopped with nothing to show.
std::string NothingToSearchText(std::span<const TLCItem> start, const TComponentSettings& settings,
                                TSearchMethod method);

// The trade-off a run's countBests offer, as a note of its end: each count whose best worst SWR
// is below that of every shorter count, "Best worst SWR for each element count: 5 elements:
// 3.01, 7: 1.89, 10: 1.04."; empty when fewer than two counts are so.
std::string CountBestsText(std::span<const TCountBest> counts);

// Runs the request's search on the calling thread, its "Thorough" fits spread over `pool`. A
// request that NothingToSearchText refuses is an AppError with its text, before anything runs.
// An evaluation fault travels out as a MatchPointFault naming the point of request.points.
TSearchResult RunSearch(const TSearchRequest& request, WorkerPool& pool);
