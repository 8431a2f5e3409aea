#include "core/model/evaluation.hpp"
#include "core/model/walk_derivatives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using C = std::complex<double>;

TLCItem line(TConnectionType conn, double metres, double k1, double k2, bool shortEnd = false) {
    TLineCable cable;
    cable.r0 = 75;
    cable.vf = 0.8;
    cable.k1 = k1;
    cable.k2 = k2;
    cable.shortEnd = shortEnd;
    return {conn, xtLine, metres, false, cable};
}

struct Case {
    std::string name;
    TRectComplex load;
    double freq;
    std::vector<TLCItem> network;
    bool lossyModels;
};

std::vector<Case> cases() {
    const TLCItem sl{ctSeries, xtInductor, 1.2e-6};
    const TLCItem pl{ctParallel, xtInductor, 3.3e-6};
    const TLCItem sc{ctSeries, xtCapacitor, 220e-12};
    const TLCItem pc{ctParallel, xtCapacitor, 470e-12};
    return {
        {"series and parallel L and C", {12, -30}, 7.1e6, {pc, sl, pl, sc}, false},
        {"the same with loss models", {12, -30}, 7.1e6, {pc, sl, pl, sc}, true},
        {"two series coils in a row", {300, 80}, 3.6e6, {sl, sl, pc}, true},
        {"a lossless line section", {20, 15}, 14.2e6, {sl, line(ctSeries, 3.1, 0, 0), pc}, false},
        {"a lossy line section", {20, 15}, 14.2e6, {pc, line(ctSeries, 7.5, 1.2, 0.05), sl}, true},
        {"a feed line first", {800, -400}, 1.9e6, {line(ctSeries, 20, 0.8, 0.02), pl, sc}, false},
        {"a shorted stub", {35, 60}, 21e6, {sc, line(ctParallel, 1.3, 0.5, 0.01, true), pl}, true},
        {"an open stub", {35, 60}, 21e6, {line(ctParallel, 0.9, 0, 0, false), sl, pc}, false},
        {"a long ladder",
         {5, -120},
         1.85e6,
         {pc, sl, pc, sl, line(ctSeries, 2, 0.3, 0.01), pl, sc, pc, sl},
         true},
    };
}

TComponentSettings settingsOf(const Case& c) {
    TComponentSettings s;
    s.InductorPhysicalModel = c.lossyModels;
    s.CapacitorPhysicalModel = c.lossyModels;
    return s;
}

// Central differences on ln v: their error is of order h² against the derivative's scale, and
// the rounding's of order ε/h.
constexpr double LogStep = 1e-5;
constexpr double Tolerance = 1e-6; // relative to the larger of the derivative and the figure

TEST(WalkDerivatives, AgreeWithCentralDifferencesOnEveryValue) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const TComponentSettings s = settingsOf(c);
        const std::size_t n = c.network.size();
        std::vector<TWalkStep> steps(n);
        std::vector<C> dz(n);
        std::vector<double> dEta(n);
        const C zin = InputImpedanceDerivatives(c.load, c.network, c.freq, s, steps, dz, dEta);
        const TRectComplex careful = NetworkInputImpedance(c.load, c.network, c.freq, s);
        EXPECT_NEAR(zin.real(), careful.Re, 1e-9 * std::abs(zin));
        EXPECT_NEAR(zin.imag(), careful.Im, 1e-9 * std::abs(zin));
        const double eta = NetworkEfficiency(c.load, c.network, c.freq, s);
        for (std::size_t k = 0; k < n; ++k) {
            SCOPED_TRACE("element " + std::to_string(k));
            std::vector<TLCItem> up = c.network, down = c.network;
            up[k].value *= std::exp(LogStep);
            down[k].value *= std::exp(-LogStep);
            const TRectComplex zu = NetworkInputImpedance(c.load, up, c.freq, s);
            const TRectComplex zd = NetworkInputImpedance(c.load, down, c.freq, s);
            const C fd = (C{zu.Re, zu.Im} - C{zd.Re, zd.Im}) / (2 * LogStep);
            EXPECT_LE(std::abs(dz[k] - fd), Tolerance * std::max(std::abs(fd), std::abs(zin)))
                << "exact " << dz[k] << " differences " << fd;
            const double etaFd = (std::log(NetworkEfficiency(c.load, up, c.freq, s)) -
                                  std::log(NetworkEfficiency(c.load, down, c.freq, s))) /
                                 (2 * LogStep);
            EXPECT_LE(std::abs(dEta[k] - etaFd),
                      Tolerance * std::max({std::abs(etaFd), 1 - eta, 1e-3}))
                << "exact " << dEta[k] << " differences " << etaFd;
        }
        // Without the efficiency asked for, the impedance's derivatives are the same.
        std::vector<C> alone(n);
        InputImpedanceDerivatives(c.load, c.network, c.freq, s, steps, alone, {});
        EXPECT_EQ(alone, dz);
    }
}

TEST(WalkDerivatives, RefuseScratchShorterThanTheNetwork) {
    const std::vector<TLCItem> net{{ctSeries, xtInductor, 1e-6}, {ctParallel, xtCapacitor, 1e-10}};
    std::vector<TWalkStep> steps(1);
    std::vector<C> dz(2);
    EXPECT_THROW(InputImpedanceDerivatives({50, 0}, net, 1e6, TComponentSettings{}, steps, dz, {}),
                 std::invalid_argument);
}

} // namespace
