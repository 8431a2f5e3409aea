#include "thorough_search.hpp"

#include "shape_enumeration.hpp"
#include "stress_limits.hpp"
#include "tolerance_estimate.hpp"
#include "value_fit.hpp"

#include "core/model/evaluation.hpp"
#include "core/synthesis/topologies.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto ProgressInterval = std::chrono::milliseconds(300);
// Fits handed out between two looks at the results: small enough that improvements and the
// goal show promptly, large enough that the threads rarely wait for each other.
constexpr std::size_t ChunkSize = 24;
// With tolerant networks preferred, the network that ends the run is chosen among those at the
// goal of the fits of the plan up to this many after the first one there, or of fewer once
// this many more have reached it: the same fits for any number of workers, and a bounded
// effort beyond the first network at the goal, which the callback has at once.
constexpr std::size_t ChoiceWindow = 48;
constexpr int ChoiceMore = 4;

// A fit whose screening descent ends within this factor of the best worst SWR so far takes the
// long minimax descent too.
constexpr double PolishWithin = 1.1;

std::uint64_t clockSeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// splitmix64: independent, well-mixed seeds for the fits from the run's seed and their place.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::uint64_t fitSeed(std::uint64_t seed, std::uint64_t cycle, std::uint64_t stage,
                      std::uint64_t shape, std::uint64_t start) {
    return mix(mix(mix(mix(mix(seed) ^ cycle) ^ stage) ^ shape) ^ start);
}

// The longest ladders open grow by one element once their best worst SWR is below that of every
// shorter ladder by more than this factor: a count that still pays for its element earns the
// next one.
constexpr double GrowBelow = 1.01;
// Of the ladders of the longest length open, the best this fraction (by the lowest worst SWR
// each has reached) lend their shape to ladders one element longer: a longer ladder can do what
// its shorter prefix does (its last element near an open or a short), so the prefixes that
// come closest are where one more element is likeliest to help.
constexpr std::size_t GrowFromOneIn = 4;

// Stages of a cycle: stage k fits the best quarter^k of the shapes, ranked by the lowest worst
// SWR each has reached so far, from 4^k fresh starts each, so that every stage costs about as
// much as the first.
constexpr int StagesPerCycle = 4;

class Search {
public:
    Search(TLCNetwork& network, std::span<const TMatchPoint> points,
           const TOptimizeCallback& callback, double r0, const TComponentSettings& settings,
           std::stop_token stop, std::uint64_t seed, const TThoroughOptions& options,
           WorkerPool& pool)
        : m_network(network), m_input(network), m_points(points), m_r0(r0), m_settings(settings),
          m_callback(callback), m_stop(std::move(stop), options.deadline), m_seed(seed),
          m_wanted(std::max(1, options.alternatives)), m_tolerant(settings.PreferTolerant),
          m_firstOpenLength(std::max<std::size_t>(1, options.firstOpenLength)),
          m_shapes(enumerate(network, settings, m_stop, m_cutShort)), m_best(network),
          m_shapeWorst(m_shapes.size(), std::numeric_limits<double>::infinity()),
          m_alternatives(m_shapes.size()), m_closest(m_shapes.size()), m_pool(pool) {
        std::size_t longest = 0;
        for (const LadderShape& s : m_shapes)
            longest = std::max(longest, s.elements.size());
        openFirstLengths();
        for (unsigned w = 0; w < std::max(1u, pool.size()); ++w)
            m_fitters.emplace_back(
                points, r0, settings, longest, LosesPower(network, settings),
                std::span<const TLCItem>(network).first(FeedLineLength(network)));
        m_results.resize(ChunkSize);
        for (FitResult& r : m_results)
            r.values.reserve(longest);
        m_lastReport = Clock::now();
    }

    TThoroughOutcome run() {
        if (m_cutShort)
            return stopped();
        rankInput();
        if (std::none_of(m_shapes.begin(), m_shapes.end(),
                         [](const LadderShape& s) { return s.searched; })) {
            // Only the input's own shape is left, and it breaks the settings: a cycle would
            // plan nothing, so the run tunes the input as it stands and ends.
            m_outcome.noShapeAllowed = true;
            m_plan.assign(1, {0, true, 0});
            return finish(runChunk(0, 1));
        }
        for (std::uint64_t cycle = 0;; ++cycle) {
            m_cycle = cycle;
            const double cycleFrom = lowestWorst();
            for (int stage = 0; stage < StagesPerCycle; ++stage) {
                if (m_stop.requested())
                    return stopped();
                planStage(cycle, stage);
                for (std::size_t at = 0; at < m_plan.size(); at += ChunkSize) {
                    if (m_stop.requested())
                        return stopped();
                    const std::size_t count = std::min(ChunkSize, m_plan.size() - at);
                    if (runChunk(at, count))
                        return finish(true);
                }
                grow(false);
            }
            // A cycle that lowered the worst SWR by less than the growth factor shows the open
            // lengths spent: longer ladders may still go lower where these have stalled.
            if (!(lowestWorst() * GrowBelow < cycleFrom))
                grow(true);
            // Collecting ends once a whole cycle after the last new shape at the goal found no
            // other: the shapes the settings allow may hold fewer answers than were asked for.
            if (!m_alternatives.empty() && cycle > m_lastNewAlternativeCycle)
                return finish(true);
        }
    }

private:
    static std::vector<LadderShape> enumerate(const TLCNetwork& input,
                                              const TComponentSettings& settings,
                                              const TSearchStop& stop, bool& cutShort) {
        ShapeEnumerator enumerator(input, settings, stop);
        std::vector<LadderShape> shapes = enumerator.shapes();
        cutShort = enumerator.stopped();
        return shapes;
    }

    void planStage(std::uint64_t cycle, int stage) {
        m_plan.clear();
        std::vector<std::uint32_t> order;
        for (std::uint32_t s = 0; s < m_shapes.size(); ++s)
            if (m_shapes[s].searched && m_open[s])
                order.push_back(s);
        if (cycle == 0 && stage == 0) {
            // The input as it stands first, as the classic search's first try; then a few more
            // starts on its shape, which the user chose.
            m_plan.push_back({0, true, 0});
            if (m_shapes[0].searched)
                for (std::uint64_t j = 1; j <= 3; ++j)
                    m_plan.push_back({0, false, fitSeed(m_seed, cycle, 99, 0, j)});
        }
        // Shapes opened since the last stage have no fit to rank them by yet: one each first.
        if (stage > 0)
            for (const std::uint32_t s : m_fresh)
                m_plan.push_back({s, false, fitSeed(m_seed, cycle, stage + StagesPerCycle, s, 0)});
        m_fresh.clear();
        if (stage > 0)
            std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
                return m_shapeWorst[a] < m_shapeWorst[b];
            });
        std::size_t keep = order.size();
        std::uint64_t starts = 1;
        for (int k = 0; k < stage; ++k) {
            keep = (keep + 3) / 4;
            starts *= 4;
        }
        for (std::size_t i = 0; i < keep; ++i)
            for (std::uint64_t j = 0; j < starts; ++j)
                m_plan.push_back({order[i], false, fitSeed(m_seed, cycle, stage, order[i], j)});
    }

    double lowestWorst() const {
        return *std::min_element(m_shapeWorst.begin(), m_shapeWorst.end());
    }

    std::size_t ladderLength(std::uint32_t shape) const {
        return m_shapes[shape].elements.size() - m_feed;
    }

    // Every shape is open but the ladders longer than the options' firstOpenLength (or the
    // input's length) among those of a changing element count. At 7, a few thousand fits a
    // stage, a run is the same as one that could never grow until it first grows.
    void openFirstLengths() {
        m_feed = FeedLineLength(m_input);
        m_open.assign(m_shapes.size(), true);
        m_openLength = std::max(m_firstOpenLength, m_input.size() - m_feed);
        for (std::uint32_t s = 1; s < m_shapes.size(); ++s)
            if (ladderLength(s) > m_openLength) {
                m_open[s] = false;
                m_growing = true;
            }
    }

    // A shape's connections and kinds in front of the feed line, two bits an element, above its
    // length: shapes of a changing element count are at most MaxVariableLength long.
    std::uint32_t ladderKey(std::uint32_t shape, std::size_t length) const {
        std::uint32_t key = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const TLCItem& e = m_shapes[shape].elements[m_feed + i];
            key = key << 2 | (e.conn == ctSeries ? 2u : 0u) | (e.xtype == xtInductor ? 1u : 0u);
        }
        return key << 4 | static_cast<std::uint32_t>(length);
    }

    // Opens the ladders one element longer than the longest open when those have earned it
    // (GrowBelow) or the run has `stalled`, those whose prefix is among the best of the longest
    // (GrowFromOneIn).
    void grow(bool stalled) {
        if (!m_growing)
            return;
        double longest = std::numeric_limits<double>::infinity();
        double shorter = longest;
        std::vector<std::uint32_t> tips;
        for (std::uint32_t s = 0; s < m_shapes.size(); ++s) {
            if (!m_open[s] || !m_shapes[s].searched)
                continue;
            if (ladderLength(s) == m_openLength) {
                longest = std::min(longest, m_shapeWorst[s]);
                tips.push_back(s);
            } else if (ladderLength(s) < m_openLength) {
                shorter = std::min(shorter, m_shapeWorst[s]);
            }
        }
        if (!stalled && !(longest * GrowBelow < shorter))
            return;
        std::stable_sort(tips.begin(), tips.end(), [this](std::uint32_t a, std::uint32_t b) {
            return m_shapeWorst[a] < m_shapeWorst[b];
        });
        tips.resize((tips.size() + GrowFromOneIn - 1) / GrowFromOneIn);
        std::vector<std::uint32_t> keys;
        for (const std::uint32_t s : tips)
            keys.push_back(ladderKey(s, m_openLength));
        std::sort(keys.begin(), keys.end());
        ++m_openLength;
        m_growing = false;
        for (std::uint32_t s = 1; s < m_shapes.size(); ++s) {
            if (m_open[s] || ladderLength(s) < m_openLength)
                continue;
            if (ladderLength(s) > m_openLength) {
                m_growing = true;
                continue;
            }
            if (std::binary_search(keys.begin(), keys.end(), ladderKey(s, m_openLength - 1))) {
                m_open[s] = true;
                m_fresh.push_back(s);
            }
        }
    }

    // Fits plan entries [at, at + count) and takes their results in plan order. True when the
    // run is over.
    bool runChunk(std::size_t at, std::size_t count) {
        std::atomic<std::size_t> cutoff{count};
        const bool collecting = m_wanted > 1;
        const bool choosing = m_tolerant && !collecting;
        // Fits beyond the choice's window are not wanted.
        if (m_choiceLeft > 0)
            cutoff = std::min(count, m_choiceLeft) - 1;
        // Taken once per chunk, so that the fits do not depend on which thread ran first.
        const double polishBelow = m_fitRank.worstSwr * PolishWithin;
        const WorkerPool::Job job = [&](std::size_t i, unsigned worker) {
            FitResult& out = m_results[i];
            out.done = false;
            out.fault = nullptr;
            if (i > cutoff.load())
                return;
            const FitTask& task = m_plan[at + i];
            auto abandon = [&] { return m_stop.requested() || i > cutoff.load(); };
            try {
                if (!m_fitters[worker].fit(m_shapes[task.shape], m_input, task, polishBelow,
                                           abandon, out))
                    return;
            } catch (...) {
                out.fault = std::current_exception();
                out.done = true;
            }
            // A later fit cannot matter once an earlier one has reached the goal or faulted.
            if (!collecting && (out.fault || atGoal(out))) {
                const std::size_t last =
                    out.fault || !choosing || task.fromInput
                        ? i
                        : i + (m_choiceLeft > 0 ? m_choiceLeft - 1 : ChoiceWindow);
                std::size_t c = cutoff.load();
                while (last < c && !cutoff.compare_exchange_weak(c, last)) {
                }
            }
        };
        m_pool.run(count, job);

        bool improved = false;
        for (std::size_t i = 0; i < count; ++i) {
            FitResult& r = m_results[i];
            // The choice is made once its window is through.
            if (m_choice && m_choiceLeft == 0)
                break;
            if (m_choice)
                --m_choiceLeft;
            if (!r.done)
                continue;
            // After a fit at the goal a fault cannot matter, as the cutoff makes it without
            // the choice.
            if (r.fault && m_choice)
                break;
            if (r.fault)
                std::rethrow_exception(r.fault);
            const FitTask& task = m_plan[at + i];
            const std::int32_t before = reportedTries();
            ++m_outcome.tries;
            m_outcome.costEvaluations += r.evaluations;
            m_shapeWorst[task.shape] = std::min(m_shapeWorst[task.shape], r.cost.worstSwr);
            const bool goal = atGoal(r);
            const TNetworkRank rank = rankOf(task.shape, r);
            keepForCount(task.shape, rank, r.values);
            if (goal && !collecting) {
                // The tuned input at the goal ends the run as the classic search's first try
                // does: the user chose its shape.
                if (!choosing || task.fromInput) {
                    m_best = networkOf(task.shape, r);
                    return true;
                }
                if (!m_choice) {
                    // The first network at the goal goes to the window at once.
                    m_choice.emplace(rank, networkOf(task.shape, r));
                    m_choiceLeft = ChoiceWindow;
                    if (m_callback) {
                        m_callback(&m_choice->second, before);
                        improved = true;
                    }
                } else {
                    ++m_choiceFound;
                    if (RanksBefore(rank, m_choice->first,
                                    std::min(rank.worstSwr, m_choice->first.worstSwr)))
                        *m_choice = {rank, networkOf(task.shape, r)};
                }
                if (m_choiceFound >= ChoiceMore)
                    m_choiceLeft = 0;
                continue;
            }
            bool report = false;
            if (RanksBefore(rank, m_fitRank, std::min(rank.worstSwr, m_fitRank.worstSwr)))
                m_fitRank = rank;
            if (RanksBefore(rank, m_bestRank, std::min(rank.worstSwr, m_bestRank.worstSwr))) {
                m_bestRank = rank;
                m_best = networkOf(task.shape, r);
                report = true;
            }
            // The best of each shape, whatever its SWR: what a run stopped short of the goal
            // offers, until a network at the goal makes it an answer of no use.
            if (collecting && m_alternatives.empty())
                m_closest.keep(task.shape, rank, m_shapes[task.shape].elements, r.values);
            if (goal) {
                if (m_firstGoal) {
                    // The first network at the goal goes to the window at once.
                    m_firstGoal = false;
                    m_best = networkOf(task.shape, r);
                    report = true;
                }
                if (m_alternatives.keep(task.shape, rank, m_shapes[task.shape].elements, r.values))
                    m_lastNewAlternativeCycle = m_cycle;
            }
            if (report && m_callback) {
                m_callback(&m_best, before);
                improved = true;
            }
            if (collecting && m_alternatives.size() >= static_cast<std::size_t>(m_wanted))
                return true;
            // An input at the goal that its own fit moved away from the goal is the answer.
            if (task.fromInput && m_inputAtGoal && !collecting && !m_choice)
                return true;
        }
        if (m_choice && m_choiceLeft == 0) {
            m_best = std::move(m_choice->second);
            return true;
        }
        if (!improved && m_callback) {
            if (const auto now = Clock::now(); now - m_lastReport > ProgressInterval) {
                m_callback(nullptr, reportedTries());
                m_lastReport = now;
            }
        }
        return false;
    }

    TLCNetwork networkOf(std::uint32_t shape, const FitResult& r) const {
        return WithValues(m_shapes[shape].elements, r.values);
    }

    static bool atGoal(const FitResult& r) {
        return r.cost.worstSwr <= OptimizeGoalSwr && !(r.overLimit > 0);
    }

    // A network that keeps the stress limits as the best of its element count when its worst
    // SWR is the count's lowest so far.
    void keepForCount(std::uint32_t shape, const TNetworkRank& rank,
                      const std::vector<double>& values) {
        if (rank.overLimit > 0 || !(rank.worstSwr < std::numeric_limits<double>::infinity()))
            return;
        const std::size_t length = ladderLength(shape);
        auto at = std::find_if(m_countBests.begin(), m_countBests.end(),
                               [length](const CountSlot& c) { return c.length >= length; });
        if (at == m_countBests.end() || at->length != length)
            at = m_countBests.insert(at, {length, rank.worstSwr, rank.cost, shape, values});
        else if (rank.worstSwr < at->worstSwr ||
                 (rank.worstSwr == at->worstSwr && rank.cost < at->cost))
            *at = {length, rank.worstSwr, rank.cost, shape, values};
    }

    TNetworkRank rankOf(std::uint32_t shape, const FitResult& r) const {
        TNetworkRank rank = rankOf(m_shapes[shape].elements, r.cost);
        rank.overLimit = r.overLimit;
        rank.tolerantSwr = r.tolerantSwr;
        return rank;
    }

    static TNetworkRank rankOf(const TLCNetwork& network, const TMatchCost& cost) {
        TNetworkRank rank{cost.worstSwr, cost.cost, 0, 0};
        for (const TLCItem& e : network) {
            ++rank.elements;
            rank.inductors += e.xtype == xtInductor;
        }
        return rank;
    }

    // The input is the first candidate, ranked as every fit is, so that no run ends with a
    // network worse than the one it was given; it is the caller's already, so not reported.
    // It is shape 0's first best too, and when at the goal the first answer.
    void rankInput() {
        const TMatchCost given = MatchCost(m_input, m_points, m_r0, m_settings);
        ++m_outcome.costEvaluations;
        m_bestRank = rankOf(m_input, given);
        m_bestRank.overLimit = StressStanding(m_input, m_points, m_settings).overLimit();
        if (m_tolerant && given.worstSwr <= OptimizeGoalSwr && !(m_bestRank.overLimit > 0) &&
            TolerantEstimateAffordable(m_input.size(), m_points.size())) {
            TLCNetwork moved = m_input;
            m_bestRank.tolerantSwr = TolerantSwrEstimate(moved, m_points, m_r0, m_settings);
            ++m_outcome.costEvaluations;
        }
        // A score that is no number ranks behind every other.
        for (double* v : {&m_bestRank.worstSwr, &m_bestRank.cost, &m_bestRank.tolerantSwr})
            if (std::isnan(*v))
                *v = std::numeric_limits<double>::infinity();
        m_inputAtGoal = m_bestRank.worstSwr <= OptimizeGoalSwr && !(m_bestRank.overLimit > 0);
        std::vector<double> values;
        for (const TLCItem& e : m_input)
            values.push_back(e.value);
        keepForCount(0, m_bestRank, values);
        if (m_wanted <= 1)
            return;
        m_closest.keep(0, m_bestRank, m_input, values);
        if (m_inputAtGoal) {
            m_alternatives.keep(0, m_bestRank, m_input, values);
            m_firstGoal = false;
        }
    }

    TThoroughOutcome stopped() {
        m_outcome.timedOut = m_stop.timedOut();
        // Stopped while choosing: the best network at the goal so far is the answer.
        if (m_choice) {
            m_best = std::move(m_choice->second);
            return finish(true);
        }
        return finish(false);
    }

    TThoroughOutcome finish(bool goal) {
        for (const CountSlot& c : m_countBests)
            m_outcome.countBests.push_back({static_cast<int>(c.length), c.worstSwr,
                                            WithValues(m_shapes[c.shape].elements, c.values)});
        if (m_alternatives.empty() && !goal && !m_closest.empty()) {
            if (m_tolerant)
                m_closest.estimateNear(m_points, m_r0, m_settings);
            m_outcome.closest = m_closest.takeRanked(static_cast<std::size_t>(m_wanted));
            m_outcome.goalReached = false;
            m_network = m_outcome.closest.front();
            return std::move(m_outcome);
        }
        if (!m_alternatives.empty()) {
            m_outcome.alternatives = m_alternatives.takeRanked(m_alternatives.size());
            m_outcome.goalReached = true;
            m_network = m_outcome.alternatives.front();
        } else {
            // The input at the goal may stand when its fit came to nothing.
            m_outcome.goalReached =
                goal || (m_bestRank.worstSwr <= OptimizeGoalSwr && !(m_bestRank.overLimit > 0));
            m_network = std::move(m_best);
        }
        return std::move(m_outcome);
    }

    std::int32_t reportedTries() const {
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(m_outcome.tries, std::numeric_limits<std::int32_t>::max()));
    }

    TLCNetwork& m_network;
    const TLCNetwork m_input;
    std::span<const TMatchPoint> m_points;
    double m_r0;
    const TComponentSettings& m_settings;
    const TOptimizeCallback& m_callback;
    TSearchStop m_stop;
    std::uint64_t m_seed;
    int m_wanted;
    bool m_tolerant; // tolerant networks preferred
    std::size_t m_firstOpenLength;
    // With tolerant networks preferred: the best network at the goal so far, the fits of the
    // plan left to choose among, and how many more at the goal they have given.
    std::optional<std::pair<TNetworkRank, TLCNetwork>> m_choice;
    std::size_t m_choiceLeft = 0;
    int m_choiceFound = 0;
    bool m_cutShort = false; // the stop request came during the enumeration; before m_shapes
    std::vector<LadderShape> m_shapes;
    TLCNetwork m_best;
    // The best of the fits and the input; the best of the fits alone, which sets how far a fit
    // is polished.
    TNetworkRank m_bestRank{std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity(), 0, 0};
    TNetworkRank m_fitRank = m_bestRank;
    bool m_inputAtGoal = false;
    bool m_firstGoal = true;
    std::vector<double> m_shapeWorst; // the lowest worst SWR each shape has reached
    // The shapes a stage may plan; the longest ladder among them, past which m_growing says
    // that longer ones are still closed; the shapes opened since the last stage began; the
    // feed line's elements.
    std::vector<bool> m_open;
    std::size_t m_openLength = 0;
    bool m_growing = false;
    std::vector<std::uint32_t> m_fresh;
    std::size_t m_feed = 0;
    ShapeBests m_alternatives; // at the goal
    ShapeBests m_closest;      // whatever their SWR, until one of any shape is at the goal
    std::uint64_t m_cycle = 0;
    std::uint64_t m_lastNewAlternativeCycle = 0;
    struct CountSlot {
        std::size_t length;
        double worstSwr, cost;
        std::uint32_t shape;
        std::vector<double> values;
    };
    std::vector<CountSlot> m_countBests; // by length, shortest first
    std::vector<FitTask> m_plan;
    std::vector<FitResult> m_results;
    std::vector<Fitter> m_fitters;
    TThoroughOutcome m_outcome;
    Clock::time_point m_lastReport;
    WorkerPool& m_pool;
};

} // namespace

TThoroughOutcome ThoroughSearch(TLCNetwork& network, std::span<const TMatchPoint> points,
                                const TOptimizeCallback& callback, double r0,
                                const TComponentSettings& settings, std::stop_token stop,
                                const TThoroughOptions& options, WorkerPool& pool) {
    if (const TSearchStop ending(stop, options.deadline); ending.requested()) {
        TThoroughOutcome outcome;
        outcome.timedOut = ending.timedOut();
        return outcome;
    }
    Search search(network, points, callback, r0, settings, std::move(stop),
                  options.seed ? *options.seed : clockSeed(), options, pool);
    return search.run();
}

std::string NoShapeText(std::span<const TLCItem> input, const TComponentSettings& settings) {
    std::string text = "No ladder shape satisfies the settings";
    int locked = 0;
    for (const TLCItem& e : input)
        locked += e.locked && e.xtype == xtInductor;
    const int limit = settings.MaxInductorCount;
    if (settings.AllowChangeLC && limit > 0 && locked > limit)
        text += ": the network has " + std::to_string(locked) + " locked inductors, and at most " +
                std::to_string(limit) + (limit == 1 ? " is" : " are") + " allowed";
    return text;
}
