// What the end of a run says of the network it leaves: whether it stands at the goal, how far
// it stands from it, and what else the user must know of it before building it. The window's
// status line and run note and korvane-cli optimize take their verdict and words from here,
// so that the two never disagree on whether a run reached its goal.
#pragma once

#include "goal_standing.hpp"

#include "core/model/elements.hpp"

#include <span>
#include <string>
#include <vector>

struct TRunEnd {
    TGoalStanding standing; // over the points the run searched
    bool goalReached = false;
    // Whole sentences to show beside the standing, in the order they are told.
    std::vector<std::string> notes;
};

struct TStressWorst;

// "42.6 A rms in L3 at 100 W, above the 10 A limit", "1.80 kV peak across C2 at 100 W, within
// the 3 kV limit": the worst figure against its limit, the element named as the Parts window
// names it.
std::string StressLimitText(std::span<const TLCItem> network, const TStressWorst& worst,
                            bool current, const TComponentSettings& settings);

// The verdict on `network` over the points the run searched, against r0. With a stress limit
// set, a note names the worst figure against each limit, and a network that breaks one has not
// reached the goal. An evaluation fault travels out as GoalStanding's does.
TRunEnd JudgeRunEnd(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                    double r0, const TComponentSettings& settings);
