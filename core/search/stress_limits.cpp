/*
 * Walks voltage and current from the input toward the load at each point, and keeps for coils and
 * for capacitors the element with the highest ratio to its limit, which overLimit reduces to one
 * excess.
 */
#include "stress_limits.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"

#include <algorithm>

// A negative limit becomes 0, which any() and ratio() read as off.
TStressLimits StressLimits(const TComponentSettings& settings) {
    return {settings.StressPower, std::max(0.0, settings.MaxCoilCurrent),
            std::max(0.0, settings.MaxCapacitorVoltage)};
}

double TStressStanding::overLimit() const {
    double worst = 0;
    for (const std::optional<TStressWorst>& w : {current, voltage})
        if (w)
            worst = std::max(worst, w->ratio - 1);
    return worst;
}

TStressStanding StressStanding(std::span<const TLCItem> network,
                               std::span<const TMatchPoint> points,
                               const TComponentSettings& settings) {
    const TStressLimits limits = StressLimits(settings);
    TStressStanding standing;
    if (!limits.any())
        return standing;
    for (std::size_t p = 0; p < points.size(); ++p) {
        const TMatchPoint& point = points[p];
        try {
            const TRectComplex zin = NetworkInputImpedance(point.z, network, point.freq, settings);
            // The negated test also skips NaN; WalkStress divides by Re and takes a root.
            if (!(zin.Re > 0))
                continue;
            WalkStress(
                network, point.freq, zin, limits.powerW, settings,
                [&](std::size_t k, const TElementStress& s) {
                    const TLCItem& e = network[k];
                    if (e.isLine())
                        return;
                    const bool coil = e.xtype == xtInductor;
                    std::optional<TStressWorst>& worst = coil ? standing.current : standing.voltage;
                    // Without this, a limit that is off would still fill its optional, with ratio
                    // 0.
                    if (!((coil ? limits.maxCurrent : limits.maxVoltage) > 0))
                        return;
                    const double ratio = limits.ratio(e, s);
                    // On a tie the earlier point stays, and within a point the element nearer the
                    // input.
                    if (!worst || ratio > worst->ratio)
                        worst = TStressWorst{ratio, coil ? s.currentRms : s.voltagePeak, k, p};
                });
        } catch (const AppError&) {
            // No figures at this point, as the Parts window shows none.
        }
    }
    return standing;
}
