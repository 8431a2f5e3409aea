// What the end of a run says of the network it leaves: whether it stands at the goal, how far
// it stands from it, and what else the user must know of it before building it. The window's
// status line and run note and korvane-cli optimize take their verdict and words from here,
// so that the two never disagree on whether a run reached its goal.
#pragma once

#include "goal_standing.hpp"

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <span>
#include <string>
#include <vector>

struct TRunEnd {
    TGoalStanding standing; // over the points the run searched
    bool goalReached = false;
    // Whole sentences to show beside the standing, in the order they are told.
    std::vector<std::string> notes;
};

// The verdict on `network` over the points the run searched, against r0. An evaluation fault
// travels out as GoalStanding's does. `measured`, the curve saved with the design, gives the
// bands' loads for their bounds as it does everywhere else: a network with loss that ends
// below the bound of a band is told to buy the match with loss, with its η there.
TRunEnd JudgeRunEnd(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                    double r0, const TComponentSettings& settings,
                    const LoadCurve* measured = nullptr);
