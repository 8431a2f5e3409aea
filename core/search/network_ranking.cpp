#include "network_ranking.hpp"

#include "optimizer.hpp"
#include "tolerance_estimate.hpp"

#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

bool RanksBefore(const TNetworkRank& a, const TNetworkRank& b, double bestWorstSwr) {
    const bool aKeeps = !(a.overLimit > 0);
    const bool bKeeps = !(b.overLimit > 0);
    if (aKeeps != bKeeps)
        return aKeeps;
    const double edge = bestWorstSwr * (1 + RankSwrTolerance);
    auto near = [edge](const TNetworkRank& r) { return r.worstSwr <= edge || r.tolerantSwr > 0; };
    const bool aNear = near(a);
    const bool bNear = near(b);
    if (aNear != bNear)
        return aNear;
    if (aNear) {
        const bool aEstimated = a.tolerantSwr > 0;
        if (aEstimated != (b.tolerantSwr > 0))
            return aEstimated;
        if (a.tolerantSwr != b.tolerantSwr)
            return a.tolerantSwr < b.tolerantSwr;
        if (a.elements != b.elements)
            return a.elements < b.elements;
        if (a.inductors != b.inductors)
            return a.inductors < b.inductors;
    }
    if (a.worstSwr != b.worstSwr)
        return a.worstSwr < b.worstSwr;
    return a.cost < b.cost;
}

TAlternativeSummary SummarizeAlternative(std::span<const TLCItem> network,
                                         std::span<const TMatchPoint> points, double r0,
                                         const TComponentSettings& settings) {
    TAlternativeSummary s;
    s.elements = static_cast<int>(network.size());
    for (const TLCItem& e : network)
        s.inductors += e.xtype == xtInductor;
    s.worstSwr = MatchCost(network, points, r0, settings).worstSwr;
    if (TolerantEstimateAffordable(network.size(), points.size())) {
        TLCNetwork moved(network.begin(), network.end());
        s.tolerantSwr = TolerantSwrEstimate(moved, points, r0, settings);
    }
    if (LosesPower(network, settings)) {
        double worst = 1;
        for (const TMatchPoint& p : points)
            worst = std::min(worst, NetworkEfficiency(p.z, network, p.freq, settings));
        s.worstEfficiency = worst;
    }
    return s;
}

std::string AlternativeText(const TAlternativeSummary& s) {
    std::string text =
        std::to_string(s.elements) + (s.elements == 1 ? " element, " : " elements, ") +
        std::to_string(s.inductors) + (s.inductors == 1 ? " inductor, SWR " : " inductors, SWR ") +
        FormatFloat("#0.00", s.worstSwr);
    if (s.tolerantSwr > 0)
        text += ", with 5 % parts \u2264 " +
                (s.tolerantSwr < 100 ? FormatFloat("#0.00", s.tolerantSwr) : std::string("100"));
    if (s.worstEfficiency)
        text += ", \u03b7 " + FormatFloat("#0.0", 100 * *s.worstEfficiency) + " %";
    return text;
}

TLCNetwork WithValues(const TLCNetwork& elements, std::span<const double> values) {
    TLCNetwork n = elements;
    for (std::size_t i = 0; i < n.size(); ++i)
        n[i].value = values[i];
    return n;
}

bool ShapeBests::keep(std::uint32_t shape, const TNetworkRank& rank, const TLCNetwork& elements,
                      std::span<const double> values) {
    int& slot = m_slotOf[shape];
    if (slot < 0) {
        slot = static_cast<int>(m_kept.size());
        m_kept.push_back({rank, WithValues(elements, values)});
        return true;
    }
    auto& kept = m_kept[static_cast<std::size_t>(slot)];
    if (RanksBefore(rank, kept.first, std::min(rank.worstSwr, kept.first.worstSwr)))
        kept = {rank, WithValues(elements, values)};
    return false;
}

double ShapeBests::bestWorst() const {
    // The best among those that keep the limits, when any does: a network that breaks one
    // ranks after them whatever its SWR.
    const bool anyKeeps = std::any_of(m_kept.begin(), m_kept.end(),
                                      [](const auto& a) { return !(a.first.overLimit > 0); });
    double bestWorst = std::numeric_limits<double>::infinity();
    for (const auto& a : m_kept)
        if (!anyKeeps || !(a.first.overLimit > 0))
            bestWorst = std::min(bestWorst, a.first.worstSwr);
    return bestWorst;
}

void ShapeBests::estimateNear(std::span<const TMatchPoint> points, double r0,
                              const TComponentSettings& settings) {
    const double edge = bestWorst() * (1 + RankSwrTolerance);
    for (auto& [rank, network] : m_kept)
        if (rank.worstSwr <= edge && !(rank.overLimit > 0) && !(rank.tolerantSwr > 0) &&
            TolerantEstimateAffordable(network.size(), points.size())) {
            TLCNetwork moved = network;
            rank.tolerantSwr = TolerantSwrEstimate(moved, points, r0, settings);
        }
}

std::vector<TLCNetwork> ShapeBests::takeRanked(std::size_t most) {
    const double bestWorst = this->bestWorst();
    std::stable_sort(m_kept.begin(), m_kept.end(), [bestWorst](const auto& a, const auto& b) {
        return RanksBefore(a.first, b.first, bestWorst);
    });
    std::vector<TLCNetwork> ranked;
    for (std::size_t i = 0; i < m_kept.size() && i < most; ++i)
        ranked.push_back(std::move(m_kept[i].second));
    m_kept.clear();
    std::fill(m_slotOf.begin(), m_slotOf.end(), -1);
    return ranked;
}
