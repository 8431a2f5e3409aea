#include "core/search/value_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

TLCItem line(TConnectionType conn, double metres, double k1, double k2, bool locked = false) {
    TLineCable cable;
    cable.k1 = k1;
    cable.k2 = k2;
    return {conn, xtLine, metres, locked, cable};
}

struct FitCase {
    std::string name;
    std::vector<TLCItem> shape;
    std::size_t feed; // locked lines at the start
    bool lossyModels;
    bool lossyFit;         // with the loss residual
    double maxCurrent = 0; // stress limits, low enough for penalties to count
    double maxVoltage = 0;
};

std::vector<FitCase> fitCases() {
    const TLCItem pc{ctParallel, xtCapacitor, 3e-10};
    const TLCItem sl{ctSeries, xtInductor, 2e-6};
    const TLCItem pl{ctParallel, xtInductor, 4e-6};
    const TLCItem sc{ctSeries, xtCapacitor, 6e-10};
    return {
        {"lossless L and C", {pc, sl, pl, sc}, 0, false, false},
        {"loss models and the loss residual", {pc, sl, pl, sc}, 0, true, true},
        {"a line whose length is fitted", {pc, line(ctSeries, 4, 0.6, 0.02), sl}, 0, true, true},
        {"a stub", {sl, line(ctParallel, 2.5, 0, 0), pc}, 0, false, false},
        {"in front of a lossy feed line",
         {line(ctSeries, 12, 1.1, 0.03, true), pl, sc, pc},
         1,
         false,
         true},
        {"stress penalties", {pc, sl, pl, sc, pc}, 0, false, false, 1.0, 60},
        {"stress penalties with loss models, a line and a feed line",
         {line(ctSeries, 8, 0.9, 0.02, true), pl, sc, line(ctSeries, 3, 0.5, 0.01), pc, sl},
         1,
         true,
         true,
         0.8,
         50},
    };
}

// The residuals' slopes from the walk's derivatives against central differences of the
// residuals themselves, on every fitted log-value: with the sum of squares and with the smooth
// maximum's high power, whose slopes are steep, and with stress penalties beyond their limits.
TEST(ValueFit, SlopesAgreeWithCentralDifferences) {
    const std::vector<TMatchPoint> points = {{3500000, {18, -45}},
                                             {3650000, {24, -12}},
                                             {3800000, {33, 20}},
                                             {3900000, {40, 41}},
                                             {4000000, {52, 66}}};
    constexpr double h = 1e-5;
    for (const FitCase& c : fitCases()) {
        for (const bool minimax : {false, true}) {
            SCOPED_TRACE(c.name + (minimax ? ", smooth maximum" : ", sum of squares"));
            TComponentSettings s;
            s.InductorPhysicalModel = c.lossyModels;
            s.CapacitorPhysicalModel = c.lossyModels;
            s.MaxCoilCurrent = c.maxCurrent;
            s.MaxCapacitorVoltage = c.maxVoltage;
            const std::span<const TLCItem> feed = std::span(c.shape).first(c.feed);
            Fitter fitter(points, 50, s, c.shape.size(), c.lossyFit, feed);
            const LadderShape shape{c.shape, true};
            std::vector<double> x;
            for (const TLCItem& e : c.shape)
                if (!e.locked)
                    x.push_back(std::log(e.value));
            std::vector<double> r, j, up, down, unused;
            fitter.slopesAt(shape, x, minimax, 0.4, 100, r, j);
            const std::size_t rows = fitter.residualCount();
            ASSERT_EQ(j.size(), rows * x.size());
            double largest = 0;
            int penalties = 0; // stress residuals that count, whose slopes are checked too
            for (std::size_t row = points.size() * (c.lossyFit ? 3 : 2); row < rows; ++row)
                penalties += r[row] > 0;
            if (c.maxCurrent > 0) {
                EXPECT_GT(penalties, 0);
            }
            for (std::size_t k = 0; k < x.size(); ++k) {
                std::vector<double> xu = x, xd = x;
                xu[k] += h;
                xd[k] -= h;
                fitter.slopesAt(shape, xu, minimax, 0.4, 100, up, unused);
                fitter.slopesAt(shape, xd, minimax, 0.4, 100, down, unused);
                for (std::size_t row = 0; row < rows; ++row) {
                    const double fd = (up[row] - down[row]) / (2 * h);
                    const double exact = j[k * rows + row];
                    largest = std::max(largest, std::fabs(exact));
                    EXPECT_NEAR(exact, fd, 1e-5 * std::max(std::fabs(fd), 1e-3 * r.size()))
                        << "value " << k << ", residual " << row;
                }
            }
            EXPECT_GT(largest, 0); // the slopes were taken, not left at zero
        }
    }
}

// From the same starts, the walk's slopes end where forward differences end (both come to the
// same best worst point of this shape), with fewer evaluations.
TEST(ValueFit, ExactSlopesFitAsWellAsDifferences) {
    const std::vector<TMatchPoint> points = {
        {7000000, {12, -30}}, {7100000, {13, -26}}, {7200000, {14, -22}}};
    const TComponentSettings s;
    const LadderShape shape{{{ctParallel, xtCapacitor, 1e-10},
                             {ctSeries, xtInductor, 1e-6},
                             {ctParallel, xtCapacitor, 1e-10}},
                            true};
    const auto never = [] { return false; };
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        const FitTask task{0, false, seed};
        FitResult exact, differences;
        Fitter a(points, 50, s, 3, false, {}, FitDerivatives::Exact);
        Fitter b(points, 50, s, 3, false, {}, FitDerivatives::ForwardDifferences);
        ASSERT_TRUE(a.fit(shape, shape.elements, task, 1e9, never, exact));
        ASSERT_TRUE(b.fit(shape, shape.elements, task, 1e9, never, differences));
        EXPECT_LT(differences.cost.worstSwr, 1.6);
        EXPECT_LE(exact.cost.worstSwr, differences.cost.worstSwr * 1.01);
        EXPECT_LT(exact.evaluations, differences.evaluations);
    }
}

} // namespace
