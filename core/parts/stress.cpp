#include "stress.hpp"

#include "core/model/evaluation.hpp"
#include "core/search/stress_walk.hpp"

#include <cmath>

TPointStress PointStress(std::span<const TLCItem> network, const TMatchPoint& point, double powerW,
                         const TComponentSettings& settings) {
    const double freq = point.freq;
    const TRectComplex zin = NetworkInputImpedance(point.z, network, freq, settings);
    if (!(zin.Re > 0))
        throw AppError("The network takes no power at " + std::to_string(point.freq) + " Hz");
    TPointStress result;
    result.elements.resize(network.size());
    const TRectComplex i =
        WalkStress(network, freq, zin, powerW, settings,
                   [&](std::size_t k, const TElementStress& s) { result.elements[k] = s; });
    // The load sees what is left: P = |I|²·R_L.
    result.loadW = CheckedResult(CplxAbsSqr(i) * point.z.Re);
    result.valid = true;
    return result;
}

TStressReport ComponentStress(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                              double powerW, const TComponentSettings& settings) {
    TStressReport report;
    report.worst.resize(network.size());
    report.worstAt.resize(network.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
        TPointStress s;
        try {
            s = PointStress(network, points[p], powerW, settings);
        } catch (const AppError& e) {
            s.valid = false;
            s.error = e.what();
        }
        if (s.valid) {
            const int at = static_cast<int>(p);
            for (std::size_t k = 0; k < network.size(); ++k) {
                const TElementStress& e = s.elements[k];
                TElementStress& w = report.worst[k];
                TStressReport::WorstAt& a = report.worstAt[k];
                auto keep = [at](double value, double& worst, int& where) {
                    if (where < 0 || value > worst) {
                        worst = value;
                        where = at;
                    }
                };
                keep(e.currentRms, w.currentRms, a.current);
                keep(e.voltagePeak, w.voltagePeak, a.voltage);
                keep(e.reactiveVar, w.reactiveVar, a.reactive);
                keep(e.dissipatedW, w.dissipatedW, a.dissipated);
            }
        }
        report.points.push_back(std::move(s));
    }
    return report;
}
