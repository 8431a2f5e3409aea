#include "goal_standing.hpp"

#include "optimizer.hpp"

#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

TGoalStanding GoalStanding(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                           double r0) {
    TGoalStanding standing;
    // MatchCost first: its fault names the point, and its worst SWR is the one runs rank by.
    standing.worstSwr = MatchCost(network, points, r0).worstSwr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TMatchPoint& p = points[i];
        const double swr = CalcSwr(NetworkInputImpedance(p.z, network, p.freq), r0, 0);
        if (swr > OptimizeGoalSwr)
            standing.misses.push_back({i, swr});
    }
    return standing;
}

std::string GoalStandingText(const TGoalStanding& standing, std::span<const TMatchPoint> points) {
    std::string text = "worst SWR " + FormatFloat("#0.00", standing.worstSwr);
    if (standing.misses.empty())
        return text;
    text += "; above " + FloatToStr(OptimizeGoalSwr) + " at ";
    for (std::size_t k = 0; k < standing.misses.size(); ++k) {
        const TGoalMiss& miss = standing.misses[k];
        if (k > 0)
            text += ", ";
        text += std::to_string(points[miss.point].freq / 1000) + " kHz (" +
                FormatFloat("#0.00", miss.swr) + ")";
    }
    return text;
}
