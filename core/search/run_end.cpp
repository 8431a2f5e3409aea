#include "run_end.hpp"

#include "optimizer.hpp"

#include "core/response/bandwidth_bound.hpp"

TRunEnd JudgeRunEnd(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                    double r0, const TComponentSettings& settings, const LoadCurve* measured) {
    TRunEnd end;
    end.standing = GoalStanding(network, points, r0, settings);
    end.goalReached = end.standing.worstSwr <= OptimizeGoalSwr;
    const std::vector<BandBound> bounds = BandBounds(points, measured, network);
    for (const LossBelowBound& below : BandsBelowBound(bounds, network, points, r0, settings))
        end.notes.push_back(LossBelowBoundText(below));
    return end;
}
