#include "stress.hpp"

#include "core/model/evaluation.hpp"

#include <cmath>

TPointStress PointStress(std::span<const TLCItem> network, const TMatchPoint& point,
                         double powerW) {
    const double freq = point.freq;
    const TRectComplex zin = NetworkInputImpedance(point.z, network, freq);
    if (!(zin.Re > 0))
        throw AppError("The network takes no power at " + std::to_string(point.freq) + " Hz");
    // P = |I|²·Re(Zin); the input current is the phase reference.
    TRectComplex i{std::sqrt(CheckedDiv(powerW, zin.Re)), 0.0};
    TRectComplex v = CplxMul(i, zin);
    TPointStress result;
    result.elements.resize(network.size());
    for (std::size_t k = network.size(); k-- > 0;) {
        const TLCItem& e = network[k];
        const TRectComplex ze = e.Impedance(freq);
        TRectComplex ie;
        TRectComplex ve;
        if (e.conn == ctSeries) {
            ie = i;
            ve = CplxMul(i, ze);
            v = CplxSub(v, ve);
        } else {
            ve = v;
            ie = CplxDiv(v, ze);
            i = CplxSub(i, ie);
        }
        const double i2 = CplxAbsSqr(ie);
        TElementStress& s = result.elements[k];
        s.currentRms = std::sqrt(i2);
        s.voltagePeak = std::sqrt(2.0) * CplxAbs(ve);
        s.reactiveVar = CheckedResult(i2 * std::fabs(ze.Im));
        s.dissipatedW = CheckedResult(i2 * ze.Re);
    }
    // The load sees what is left: P = |I|²·R_L.
    result.loadW = CheckedResult(CplxAbsSqr(i) * point.z.Re);
    result.valid = true;
    return result;
}

TStressReport ComponentStress(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                              double powerW) {
    TStressReport report;
    report.worst.resize(network.size());
    report.worstAt.resize(network.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
        TPointStress s;
        try {
            s = PointStress(network, points[p], powerW);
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
