// How a "Thorough" run ranks the networks it fits and keeps the best of each shape, and what the
// window's alternatives table and korvane-cli optimize show of one.
#pragma once

#include "core/model/elements.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// How the search ranks networks: those that keep the stress limits before those that break
// one; then by their worst SWR over the points, MatchCost breaking ties; among those within
// 1 % of the best worst SWR, fewer elements and then fewer inductors first. Short of the goal
// it thus aims at the best worst point rather than at the sum. With tolerant networks
// preferred, the networks at the goal carry their estimated SWR with 5 % parts and join those
// within 1 %; there, those with an estimate come first, the lowest estimate first.
struct TNetworkRank {
    double worstSwr = 0;
    double cost = 0; // MatchCost's
    int elements = 0;
    int inductors = 0;
    double overLimit = 0;   // TStressStanding::overLimit: 0 keeps the limits
    double tolerantSwr = 0; // TolerantSwrEstimate; 0 where none was made
};
inline constexpr double RankSwrTolerance = 0.01;

// Whether a ranks before b, with bestWorstSwr the lowest worst SWR among the networks ranked.
bool RanksBefore(const TNetworkRank& a, const TNetworkRank& b, double bestWorstSwr);

// The best network of each shape a run has fitted, ranked as RanksBefore says.
class ShapeBests {
public:
    explicit ShapeBests(std::size_t shapeCount) : m_slotOf(shapeCount, -1) {}

    // Keeps `elements` with `values` as the best of shape `shape` when it ranks before the one
    // kept so far; true when the shape had none. The network is built only when it is kept.
    bool keep(std::uint32_t shape, const TNetworkRank& rank, const TLCNetwork& elements,
              std::span<const double> values);
    bool empty() const { return m_kept.empty(); }
    std::size_t size() const { return m_kept.size(); }
    // Gives the networks within 1 % of the best worst SWR that have none their estimated SWR
    // with 5 % parts, so that the tolerant come first among them.
    void estimateNear(std::span<const TMatchPoint> points, double r0,
                      const TComponentSettings& settings);
    // At most `most` of them, in rank order; the list is left empty.
    std::vector<TLCNetwork> takeRanked(std::size_t most);

private:
    double bestWorst() const;

    std::vector<int> m_slotOf; // per shape its place in m_kept, -1 for none
    std::vector<std::pair<TNetworkRank, TLCNetwork>> m_kept;
};

// The shape's elements with the fitted values, one per element.
TLCNetwork WithValues(const TLCNetwork& elements, std::span<const double> values);

// What the alternatives table shows of a network.
struct TAlternativeSummary {
    int elements = 0;
    int inductors = 0;
    double worstSwr = 0;
    double tolerantSwr = 0; // TolerantSwrEstimate, the SWR to expect with 5 % parts; 0: none
    std::optional<double> worstEfficiency; // with a lossy model on only; a fraction
};

// The summary over the points against r0 (evaluation faults travel out).
TAlternativeSummary SummarizeAlternative(std::span<const TLCItem> network,
                                         std::span<const TMatchPoint> points, double r0,
                                         const TComponentSettings& settings);

// One line of the table: "5 elements, 2 inductors, SWR 1.04, with 5 % parts ≤ 1.31" and, with a
// lossy model, ", η 97.3 %".
std::string AlternativeText(const TAlternativeSummary& summary);
