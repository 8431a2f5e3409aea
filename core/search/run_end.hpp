// What the end of a run says of the network it leaves: whether it stands at the goal, how far
// it stands from it, and what else the user must know of it before building it. The window's
// status line and run note and korvane-cli optimize take their verdict and words from here,
// so that the two never disagree on whether a run reached its goal.
#pragma once

#include "goal_standing.hpp"
#include "search_points.hpp"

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
    // The worst SWR of all the verdict looked at: the points' and, over the whole band, that of
    // the curve's samples within the bands.
    double worstSwr = 0;
    // Over the whole band, when every point and sample searched is at the goal but no load is
    // known over some stretch of a band (no curve, one that does not reach across the band, a
    // gap of the measurement), so that the goal is not known to be reached: how the end leads,
    // "Matched at the points only" without a curve, "Matched where the load is known" with one.
    // Empty otherwise.
    std::string knownLead;
};

struct TStressWorst;

// "42.6 A rms in L3 at 100 W, above the 10 A limit", "1.80 kV peak across C2 at 100 W, within
// the 3 kV limit": the worst figure against its limit, the element named as the Parts window
// names it.
std::string StressLimitText(std::span<const TLCItem> network, const TStressWorst& worst,
                            bool current, const TComponentSettings& settings);

// The verdict on `network` over the points the run searched, against r0. With a stress limit
// set, a note names the worst figure against each limit, and a network that breaks one has not
// reached the goal. `measured`, the curve saved with the design, gives the bands' loads for
// their bounds as it does everywhere else: a network with loss that ends below the bound of a
// band is told to buy the match with loss, with its η there. An evaluation fault travels out as
// GoalStanding's does.
TRunEnd JudgeRunEnd(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                    double r0, const TComponentSettings& settings,
                    const LoadCurve* measured = nullptr);

// The verdict over what a run searched. Over the whole band the goal is reached only when every
// point and every sample of the curve within the bands is at it, and every band of more than
// one point lies within the curve without a gap of the measurement; the notes give each band's
// worst SWR and where it lies, and where no load is known between its points. Over the points alone
// the verdict is the points', with a note for each band between whose points the curve stands above
// the goal. An evaluation fault at a point or, over the whole band, at a sample travels out as a
// MatchPointFault naming the index in searched.searched.
TRunEnd JudgeRunEnd(std::span<const TLCItem> network, const TSearchPoints& searched, double r0,
                    const TComponentSettings& settings, const LoadCurve* measured = nullptr);

// What a run in progress says of its best network: the points' standing as GoalStandingText
// gives it and, over the whole band, the worst SWR between them and where it lies: "worst SWR
// 1.05; between the points SWR 1.32 at 7.2 MHz". Nothing is said of a sample that faults.
std::string RunStandingText(std::span<const TLCItem> network, const TSearchPoints& searched,
                            double r0, const TComponentSettings& settings);
