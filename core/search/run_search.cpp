#include "run_search.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/synthesis/topologies.hpp"

#include <algorithm>
#include <utility>

std::string NothingToSearchText(std::span<const TLCItem> start, const TComponentSettings& settings,
                                TSearchMethod method) {
    if (std::any_of(start.begin(), start.end(), [](const TLCItem& e) { return !e.locked; }))
        return {};
    const bool bare = FeedLineLength(start) == start.size();
    const bool shapesFree = settings.AllowChangeLC && settings.AllowChangeSeriesParallel;
    if (bare && shapesFree && method == TSearchMethod::Thorough)
        return {};
    if (!bare)
        return "Every element of the network is locked, so Optimize has nothing to change: "
               "unlock an element or add one first";
    std::string text = start.empty()
                           ? "The network has no element to tune: add elements or a ladder shape "
                             "first"
                           : "The network has no element to tune in front of its feed line: add "
                             "elements or a ladder shape first";
    if (shapesFree)
        text += ", or use the Thorough method";
    return text;
}

std::string CountBestsText(std::span<const TCountBest> counts) {
    std::vector<const TCountBest*> shown;
    for (const TCountBest& c : counts)
        if (shown.empty() || c.worstSwr < shown.back()->worstSwr)
            shown.push_back(&c);
    if (shown.size() < 2)
        return {};
    std::string text = "Best worst SWR for each element count:";
    for (const TCountBest* c : shown)
        text += (c == shown.front() ? " " : ", ") + std::to_string(c->elements) +
                (c != shown.front() ? ": "
                 : c->elements == 1 ? " element: "
                                    : " elements: ") +
                FormatFloat("#0.00", c->worstSwr);
    return text + ".";
}

TSearchResult RunSearch(const TSearchRequest& request, WorkerPool& pool) {
    if (const std::string nothing =
            NothingToSearchText(request.start, request.settings, request.method);
        !nothing.empty())
        throw AppError(nothing);
    TSearchResult result;
    result.network = request.start;
    if (request.method == TSearchMethod::Classic) {
        const TOptimizeOutcome outcome =
            OptimizeNetwork(result.network, request.points, request.callback, request.r0,
                            request.settings, request.stop, request.options);
        result.goalReached = outcome.goalReached;
        result.timedOut = outcome.timedOut;
        result.tries = outcome.tries;
        result.costEvaluations = outcome.costEvaluations;
        return result;
    }
    TThoroughOptions options;
    static_cast<TSearchOptions&>(options) = request.options;
    options.alternatives = request.alternatives;
    TThoroughOutcome outcome =
        ThoroughSearch(result.network, request.points, request.callback, request.r0,
                       request.settings, request.stop, options, pool);
    result.goalReached = outcome.goalReached;
    result.timedOut = outcome.timedOut;
    result.tries = outcome.tries;
    result.costEvaluations = outcome.costEvaluations;
    result.countBests = std::move(outcome.countBests);
    if (outcome.noShapeAllowed)
        result.noShapeText = NoShapeText(request.start, request.settings);
    // Short of the goal, the closest network of each shape stands in for the answers.
    result.alternativesAtGoal = !outcome.alternatives.empty();
    result.alternatives =
        result.alternativesAtGoal ? std::move(outcome.alternatives) : std::move(outcome.closest);
    return result;
}
