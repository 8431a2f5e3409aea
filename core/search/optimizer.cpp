#include "optimizer.hpp"

#include "feed_line_fold.hpp"

#include "core/model/evaluation.hpp"
#include "core/synthesis/topologies.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr double StepFactor = 1.05;
constexpr auto ProgressInterval = std::chrono::milliseconds(300);

std::uint64_t clockSeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

double minValue(TXType t, const TComponentSettings& s) {
    if (t == xtLine)
        return s.MinLineLength;
    return t == xtInductor ? s.MinInductance : s.MinCapacitance;
}

double maxValue(TXType t, const TComponentSettings& s) {
    if (t == xtLine)
        return s.MaxLineLength;
    return t == xtInductor ? s.MaxInductance : s.MaxCapacitance;
}

TConnectionType opposite(TConnectionType c) {
    return c == ctSeries ? ctParallel : ctSeries;
}

int countLockedInductors(const TLCNetwork& network) {
    int n = 0;
    for (const TLCItem& e : network)
        if (e.locked && e.xtype == xtInductor)
            ++n;
    return n;
}

} // namespace

void RedrawNetwork(std::span<TLCItem> network, int lockedInductors, TOptimizerRandom& random,
                   const TComponentSettings& s) {
    int inductors = lockedInductors;
    for (std::size_t i = 0; i < network.size(); ++i) {
        TLCItem& e = network[i];
        if (e.locked)
            continue;
        // A line stays the section or stub it is; only its length is drawn anew.
        if ((s.AllowChangeSeriesParallel || s.AllowChangeLC) && !e.isLine()) {
            for (;;) {
                if (s.AllowChangeSeriesParallel) {
                    e.conn = random() >= 0.5 ? ctParallel : ctSeries;
                    if (i >= 2 && network[i - 1].conn == network[i - 2].conn)
                        e.conn = opposite(network[i - 1].conn);
                }
                bool kindForced = false;
                if (s.AllowChangeLC) {
                    kindForced = s.MaxInductorCount != 0 && inductors >= s.MaxInductorCount;
                    if (kindForced)
                        e.xtype = xtCapacitor;
                    else
                        e.xtype = random() >= 0.5 ? xtCapacitor : xtInductor;
                }
                if (i == 0 || e.conn != network[i - 1].conn || e.xtype != network[i - 1].xtype)
                    break;
                // Nothing was drawn in this round, so another round would end the same way.
                if (!s.AllowChangeSeriesParallel && kindForced)
                    break;
            }
        }
        const double lo = minValue(e.xtype, s);
        e.value = lo + random() * (maxValue(e.xtype, s) - lo);
        if (e.xtype == xtInductor)
            ++inductors;
    }
}

namespace {

// MatchCost's loop, with or without the loss term, over the points from `p` to `end`. `p` is
// left at the point being scored, so that a fault can name it.
template <bool Lossy>
void addPointScores(TMatchCost& result, std::span<const TLCItem> network, const TMatchPoint*& p,
                    const TMatchPoint* end, double r0, const TComponentSettings& settings) {
    const double weight = settings.SwrWeight;
    for (; p != end; ++p) {
        const double freq = p->freq;
        double s, term;
        if constexpr (Lossy) {
            // The impedance and the efficiency from one walk, whose faults come in the order
            // of the two evaluations one after the other.
            const TNetworkResponse r = NetworkResponse(p->z, network, freq, settings);
            if (!r.efficiency) [[unlikely]]
                ThrowFp(r.efficiencyFault);
            s = CalcSwr(r.zin, r0, 0);
            term = s + weight * (1 - *r.efficiency);
        } else {
            s = CalcSwr(NetworkInputImpedance(p->z, network, freq, settings), r0, 0);
            term = s;
        }
        result.cost += term * term;
        if (s > result.worstSwr)
            result.worstSwr = s;
    }
}

} // namespace

TMatchCost MatchCost(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                     double r0, const TComponentSettings& settings) {
    TMatchCost result{0.0, 0.0};
    const TMatchPoint* p = points.data();
    // The handler costs nothing until a fault is thrown. The loop comes in two copies, so that
    // the lossless one tests no model inside the loop.
    try {
        if (LosesPower(network, settings))
            addPointScores<true>(result, network, p, p + points.size(), r0, settings);
        else
            addPointScores<false>(result, network, p, p + points.size(), r0, settings);
    } catch (const FloatingPointError& e) {
        throw MatchPointFault(e.fault(), static_cast<std::size_t>(p - points.data()));
    }
    return result;
}

namespace {

// The descent's scores. A step changes one element's value, and with the lossless model the
// walk from each load up to that element gives the same impedances before and after the step,
// so they are walked once and kept: a candidate costs only the walk from there to the input.
// Walking a ladder in two parts gives what walking it at once gives, up to the sign of a zero
// that no score depends on, so the score is MatchCost's to the bit. Whenever a part raises a fault,
// the whole network is scored again by MatchCost, which then raises the fault that a plain
// evaluation would. With a lossy model every candidate is scored by MatchCost.
//
// With a locked feed line folded into the loads (a FeedLineFold), the walks start in front of
// the line, and the line's efficiency at each point, taken once, multiplies the ladder's: a
// lossy line then costs no more than the loads it presents. The impedances are still MatchCost's
// to the bit; the efficiency is the product of the two parts' where MatchCost takes it over the
// whole, which rounds differently, at the last digits.
class TDescentScorer {
public:
    // nodes has room for one impedance per point; fold, if any, is that of the network's feed
    // line over the points.
    TDescentScorer(std::span<const TLCItem> network, std::span<const TMatchPoint> points, double r0,
                   const TComponentSettings& settings, std::span<TRectComplex> nodes,
                   const FeedLineFold* fold)
        : m_network(network), m_points(points), m_r0(r0), m_settings(settings), m_nodes(nodes),
          m_fold(fold && fold->elements > 0 && fold->elements <= network.size() ? fold : nullptr),
          m_start(m_fold ? m_fold->elements : 0),
          m_kept(!LosesPower(network.subspan(m_start), settings)),
          m_lossy(LosesPower(network, settings)) {}

    // The cost of the network after a change to element `changed`. The elements in front of
    // the lower of `changed` and the previous call's element must be as they were at that call.
    double cost(std::size_t changed) {
        if (changed < m_start || (!m_kept && !m_fold)) [[unlikely]]
            return MatchCost(m_network, m_points, m_r0, m_settings).cost;
        try {
            if (!m_kept)
                return foldedCost();
            walkTo(changed);
            const std::span<const TLCItem> rest = m_network.subspan(changed);
            const double weight = m_settings.SwrWeight;
            double sum = 0.0;
            for (std::size_t i = 0; i < m_points.size(); ++i) {
                const double freq = m_points[i].freq;
                const double s =
                    CalcSwr(NetworkInputImpedance(m_nodes[i], rest, freq, m_settings), m_r0, 0);
                // Only the folded line loses power here, the same at every step.
                const double term = m_lossy ? s + weight * (1 - m_fold->efficiency[i]) : s;
                sum += term * term;
            }
            return sum;
        } catch (const FloatingPointError&) {
            m_walked = NotWalked;
            return MatchCost(m_network, m_points, m_r0, m_settings).cost;
        }
    }

private:
    static constexpr std::size_t NotWalked = std::numeric_limits<std::size_t>::max();

    // The loads the kept walks start from: in front of the folded line, or the points' own.
    TRectComplex startLoad(std::size_t i) const {
        return m_fold ? m_fold->loads[i] : m_points[i].z;
    }

    // MatchCost over the ladder in front of the folded line, with a lossy model.
    double foldedCost() const {
        const std::span<const TLCItem> ladder = m_network.subspan(m_start);
        const double weight = m_settings.SwrWeight;
        double sum = 0.0;
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            const double freq = m_points[i].freq;
            const TNetworkResponse r = NetworkResponse(m_fold->loads[i], ladder, freq, m_settings);
            if (!r.efficiency) [[unlikely]]
                ThrowFp(r.efficiencyFault);
            const double s = CalcSwr(r.zin, m_r0, 0);
            const double efficiency = m_fold->efficiency[i] * *r.efficiency;
            const double term = s + weight * (1 - efficiency);
            sum += term * term;
        }
        return sum;
    }

    // Makes m_nodes the impedances that the points see in front of element `end`.
    void walkTo(std::size_t end) {
        if (m_walked > end) {
            for (std::size_t i = 0; i < m_points.size(); ++i)
                m_nodes[i] = startLoad(i);
            m_walked = m_start;
        }
        if (m_walked == end)
            return;
        const std::span<const TLCItem> part = m_network.subspan(m_walked, end - m_walked);
        m_walked = NotWalked; // until every node has been carried across the part
        for (std::size_t i = 0; i < m_points.size(); ++i)
            m_nodes[i] = NetworkInputImpedance(m_nodes[i], part, m_points[i].freq, m_settings);
        m_walked = end;
    }

    std::span<const TLCItem> m_network;
    std::span<const TMatchPoint> m_points;
    double m_r0;
    const TComponentSettings& m_settings;
    std::span<TRectComplex> m_nodes;
    const FeedLineFold* m_fold;
    std::size_t m_start; // the first element the walks take
    bool m_kept;         // what stands in front of m_start loses no power
    bool m_lossy;        // the network loses power, the folded line included
    std::size_t m_walked = NotWalked;
};

// Enough room on the stack for the node impedances of every design but the largest.
constexpr std::size_t StackNodes = 64;

// Elements walked at points, about a millisecond's work, between two looks at the stop during a
// descent: a small network's descent looks every few thousand candidates, one of thousands of
// elements every few, which ends it within a millisecond or so of the request.
constexpr std::size_t StopCheckSteps = 1 << 16;

struct TTuning {
    std::int64_t evaluations = 0;
    bool stopped = false; // the stop came first, and the values are as far as the descent got
};

TTuning tuneValues(std::span<TLCItem> network, std::span<const TMatchPoint> points, double r0,
                   const TComponentSettings& settings, std::span<TRectComplex> nodes,
                   const TSearchStop* ending, const FeedLineFold* fold) {
    TDescentScorer scorer(network, points, r0, settings, nodes, fold);
    TTuning tuning;
    std::int64_t& evaluations = tuning.evaluations;
    // A candidate walks at most every element at every point.
    const std::size_t stepsPerCandidate = std::max<std::size_t>(1, network.size() * points.size());
    std::size_t steps = 0;
    // Not the starting network's cost: the first candidate within its limits is always taken.
    double best = 1e20;
    // One direction of the descent for one element: keeps stepping while the cost falls.
    auto walk = [&](std::size_t k, bool up) {
        if (tuning.stopped)
            return false;
        TLCItem& e = network[k];
        const double lo = minValue(e.xtype, settings);
        const double hi = maxValue(e.xtype, settings);
        bool changed = false;
        for (;;) {
            if (ending && (steps += stepsPerCandidate) >= StopCheckSteps) {
                steps = 0;
                if (ending->requested()) {
                    tuning.stopped = true;
                    return false;
                }
            }
            const double v = e.value;
            const double c = up ? v * StepFactor : v / StepFactor;
            if (c < lo || c > hi)
                return changed;
            e.value = c;
            const double cost = scorer.cost(k);
            ++evaluations;
            if (!(cost < best)) {
                e.value = v;
                return changed;
            }
            best = cost;
            changed = true;
        }
    };
    bool changed;
    do {
        changed = false;
        for (std::size_t k = 0; k < network.size() && !tuning.stopped; ++k) {
            if (network[k].locked)
                continue;
            changed |= walk(k, true);
            changed |= walk(k, false);
        }
    } while (changed && !tuning.stopped);
    return tuning;
}

} // namespace

std::int64_t TuneValues(std::span<TLCItem> network, std::span<const TMatchPoint> points, double r0,
                        const TComponentSettings& settings) {
    if (points.size() <= StackNodes) {
        std::array<TRectComplex, StackNodes> nodes;
        return tuneValues(network, points, r0, settings, nodes, nullptr, nullptr).evaluations;
    }
    std::vector<TRectComplex> nodes(points.size());
    return tuneValues(network, points, r0, settings, nodes, nullptr, nullptr).evaluations;
}

namespace {

TOptimizeOutcome optimize(TLCNetwork& network, std::span<const TMatchPoint> points,
                          const TOptimizeCallback& callback, double r0,
                          const TComponentSettings& settings, std::stop_token stop,
                          const TSearchOptions& options, bool foldFeedLine) {
    using Clock = std::chrono::steady_clock;
    TLCNetwork best = network;
    TLCNetwork work = network;
    // The input is the first candidate, scored before the first try: a run never ends with a
    // network worse than the one it was given.
    double bestCost = 0;
    bool inputAtGoal = false;
    bool bestIsInput = true;
    auto lastReport = Clock::now();
    const int lockedInductors = countLockedInductors(network);
    TOptimizerRandom random(options.seed ? *options.seed : clockSeed());
    const TSearchStop ending(std::move(stop), options.deadline);
    TOptimizeOutcome outcome;
    std::vector<TRectComplex> nodes(points.size());
    // A locked feed line stays as it is through the run: what it makes of the loads is taken
    // once, here.
    FeedLineFold fold;
    if (foldFeedLine)
        fold =
            FoldFeedLine(points, std::span<const TLCItem>(network).first(FeedLineLength(network)),
                         settings, LosesPower(network, settings));
    // The callback's count is 32-bit; a run long enough to pass that reports the largest value.
    auto reportedTries = [&outcome] {
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(outcome.tries, std::numeric_limits<std::int32_t>::max()));
    };
    for (bool firstTry = true;; firstTry = false) {
        if (ending.requested()) {
            outcome.timedOut = ending.timedOut();
            outcome.goalReached = bestIsInput && inputAtGoal;
            network = std::move(best);
            return outcome;
        }
        if (firstTry) {
            const TMatchCost given = MatchCost(network, points, r0, settings);
            ++outcome.costEvaluations;
            // A cost that is no number ranks behind every other.
            bestCost =
                std::isnan(given.cost) ? std::numeric_limits<double>::infinity() : given.cost;
            inputAtGoal = given.worstSwr <= OptimizeGoalSwr;
        }
        // The first try tunes the input network as it is.
        if (!firstTry)
            RedrawNetwork(work, lockedInductors, random, settings);
        const TTuning tuning = tuneValues(work, points, r0, settings, nodes, &ending, &fold);
        outcome.costEvaluations += tuning.evaluations;
        // Cut short, the try counts for nothing: the run ends above with the best before it.
        if (tuning.stopped)
            continue;
        const TMatchCost score = MatchCost(work, points, r0, settings);
        ++outcome.costEvaluations;
        const bool atGoal = score.worstSwr <= OptimizeGoalSwr;
        // The tuned start is the first report unless it is worse than the input: further from
        // the goal, or as far from it at a higher cost.
        const bool better =
            firstTry ? atGoal || (!inputAtGoal && score.cost <= bestCost) : score.cost < bestCost;
        if (better) {
            bestCost = score.cost;
            bestIsInput = false;
            if (atGoal) {
                network = std::move(work);
                outcome.goalReached = true;
                ++outcome.tries;
                return outcome;
            }
            best = work;
            if (callback)
                callback(&best, reportedTries());
        } else if (const auto now = Clock::now(); now - lastReport > ProgressInterval) {
            if (callback)
                callback(nullptr, reportedTries());
            lastReport = now;
        }
        ++outcome.tries;
        // An input at the goal that its tuning lost is the answer itself; `network` still holds it.
        if (bestIsInput && inputAtGoal) {
            outcome.goalReached = true;
            return outcome;
        }
    }
}

} // namespace

TOptimizeOutcome OptimizeNetwork(TLCNetwork& network, std::span<const TMatchPoint> points,
                                 const TOptimizeCallback& callback, double r0,
                                 const TComponentSettings& settings, std::stop_token stop,
                                 const TSearchOptions& options) {
    return optimize(network, points, callback, r0, settings, std::move(stop), options, true);
}

TOptimizeOutcome OptimizeNetworkWalkingWhole(TLCNetwork& network,
                                             std::span<const TMatchPoint> points,
                                             const TOptimizeCallback& callback, double r0,
                                             const TComponentSettings& settings,
                                             std::stop_token stop, const TSearchOptions& options) {
    return optimize(network, points, callback, r0, settings, std::move(stop), options, false);
}

std::string ElapsedTimeText(std::chrono::seconds elapsed) {
    const long long seconds = std::max<long long>(elapsed.count(), 0);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::string OptimizeProgressText(int solutions, std::int32_t tries, std::chrono::seconds elapsed) {
    return "Found solution " + std::to_string(solutions) + ". Total try " + std::to_string(tries) +
           ". Elapsed time " + ElapsedTimeText(elapsed);
}

std::string OptimizeFaultText(const FloatingPointError& fault, std::size_t pointNumber,
                              std::int32_t freq) {
    return std::string("Optimization stopped: ") + fault.what() + " at match point " +
           std::to_string(pointNumber) + " (" + std::to_string(freq / 1000) + " kHz)";
}
