#include "optimizer.hpp"

#include "evaluation.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace {

constexpr double StepFactor = 1.05;
constexpr auto ProgressInterval = std::chrono::milliseconds(300);

std::uint64_t clockSeed() {
    return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

double minValue(TXType t) {
    return t == xtInductor ? Settings.MinInductance : Settings.MinCapacitance;
}

double maxValue(TXType t) {
    return t == xtInductor ? Settings.MaxInductance : Settings.MaxCapacitance;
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

void RedrawNetwork(std::span<TLCItem> network, int lockedInductors, TOptimizerRandom& random) {
    const TComponentSettings& s = Settings;
    int inductors = lockedInductors;
    for (std::size_t i = 0; i < network.size(); ++i) {
        TLCItem& e = network[i];
        if (e.locked)
            continue;
        if (s.AllowChangeSeriesParallel || s.AllowChangeLC) {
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
        const double lo = minValue(e.xtype);
        e.value = lo + random() * (maxValue(e.xtype) - lo);
        if (e.xtype == xtInductor)
            ++inductors;
    }
}

TMatchCost MatchCost(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                     double r0) {
    const bool lossy = Settings.AnyPhysicalModel();
    const double weight = Settings.SwrWeight;
    TMatchCost result{0.0, 0.0};
    for (const TMatchPoint& p : points) {
        const double freq = p.freq;
        const double s = CalcSwr(NetworkInputImpedance(p.z, network, freq), r0, 0);
        double term = s;
        if (lossy)
            term = s + weight * (1 - NetworkEfficiency(p.z, network, freq));
        result.cost += term * term;
        if (s > result.worstSwr)
            result.worstSwr = s;
    }
    return result;
}

std::int64_t TuneValues(std::span<TLCItem> network, std::span<const TMatchPoint> points,
                        double r0) {
    std::int64_t evaluations = 0;
    // Not the starting network's cost: the first candidate within its limits is always taken.
    double best = 1e20;
    // One direction of the descent for one element: keeps stepping while the cost falls.
    auto walk = [&](TLCItem& e, bool up) {
        const double lo = minValue(e.xtype);
        const double hi = maxValue(e.xtype);
        bool changed = false;
        for (;;) {
            const double v = e.value;
            const double c = up ? v * StepFactor : v / StepFactor;
            if (c < lo || c > hi)
                return changed;
            e.value = c;
            const double cost = MatchCost(network, points, r0).cost;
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
        for (TLCItem& e : network) {
            if (e.locked)
                continue;
            changed |= walk(e, true);
            changed |= walk(e, false);
        }
    } while (changed);
    return evaluations;
}

TOptimizeOutcome OptimizeNetwork(TLCNetwork& network, std::span<const TMatchPoint> points,
                                 const TOptimizeCallback& callback, double r0, std::stop_token stop,
                                 std::optional<std::uint64_t> seed) {
    using Clock = std::chrono::steady_clock;
    TLCNetwork best = network;
    TLCNetwork work = network;
    double bestCost = 1e30;
    auto lastReport = Clock::now();
    const int lockedInductors = countLockedInductors(network);
    TOptimizerRandom random(seed ? *seed : clockSeed());
    TOptimizeOutcome outcome;
    // The callback's count is 32-bit; a run long enough to pass that reports the largest value.
    auto reportedTries = [&outcome] {
        return static_cast<std::int32_t>(
            std::min<std::int64_t>(outcome.tries, std::numeric_limits<std::int32_t>::max()));
    };
    for (bool firstTry = true;; firstTry = false) {
        if (stop.stop_requested()) {
            network = std::move(best);
            return outcome;
        }
        // The first try tunes the input network as it is.
        if (!firstTry)
            RedrawNetwork(work, lockedInductors, random);
        outcome.costEvaluations += TuneValues(work, points, r0);
        const TMatchCost score = MatchCost(work, points, r0);
        ++outcome.costEvaluations;
        if (score.cost < bestCost) {
            bestCost = score.cost;
            if (score.worstSwr <= OptimizeGoalSwr) {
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
    }
}

std::string ElapsedTimeText(std::chrono::seconds elapsed) {
    const auto seconds = elapsed.count();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string OptimizeProgressText(int solutions, std::int32_t tries, std::chrono::seconds elapsed) {
    return "Found solution " + std::to_string(solutions) + ". Total try " + std::to_string(tries) +
           ". Elapsed time " + ElapsedTimeText(elapsed);
}
