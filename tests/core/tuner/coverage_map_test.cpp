#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/tuner/coverage_map.hpp"
#include "core/tuner/relay_search.hpp"

#include "tests/fixtures/tuners.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

int matchedCells(const TCoverageMap& map) {
    int n = 0;
    for (const TCoverageCell& c : map.cells)
        n += c.inside && c.matched;
    return n;
}

// Splits each batch over two threads, so that the map is filled as it is in the window.
class TwoThreads final : public WorkerPool {
public:
    unsigned size() const override { return 2; }
    void run(std::size_t count, const Job& job) override {
        std::thread other([&] {
            for (std::size_t i = 1; i < count; i += 2)
                job(i, 1);
        });
        for (std::size_t i = 0; i < count; i += 2)
            job(i, 0);
        other.join();
    }
};

// A nearly lossless L matches a load exactly where the L network's closed form has a solution
// whose coil and capacitor lie inside the tuner's ranges, at one end or the other.
TEST(CoverageMap, LTunersMatchedRegionIsTheLNetworksExistenceCondition) {
    const double f = 7e6, w = TwoPi * f, r0 = 50, y0 = 1 / r0;
    TTuner t;
    t.topology = TTunerTopology::L;
    t.c1 = {5e-12, 500e-12, {}};
    t.l = {0.05e-6, 5e-6, {}};
    t.qLMin = t.qLMax = 1e7;
    const auto inL = [&](double x) { return x >= w * t.l.min && x <= w * t.l.max; };
    const auto inC = [&](double b) { return b >= w * t.c1.min && b <= w * t.c1.max; };
    SerialPool pool;
    const TCoverageMap map = CoverageMap(t, {f, 14, r0, 100}, pool);
    int inside = 0;
    for (const TCoverageCell& c : map.cells) {
        if (!c.inside)
            continue;
        ++inside;
        const double r = c.load.Re, x = c.load.Im;
        const double g = r / (r * r + x * x), b = -x / (r * r + x * x);
        // Capacitor at Tx: the coil takes the load onto the circle G = 1/R0, which needs
        // R < R0, at the reactance +√(R(R0 − R)) (the other root wants a negative C); the
        // capacitor then cancels the susceptance √(R(R0 − R))/(R0·R). At Ant, the same in
        // admittances: G < 1/R0, the capacitor √(G(1/R0 − G)) − B, the coil √(G(1/R0 − G))·R0/G.
        const bool tx =
            r < r0 && inL(std::sqrt(r * (r0 - r)) - x) && inC(std::sqrt(r * (r0 - r)) / (r0 * r));
        const bool ant =
            g < y0 && inC(std::sqrt(g * (y0 - g)) - b) && inL(std::sqrt(g * (y0 - g)) * r0 / g);
        EXPECT_EQ(c.matched, tx || ant) << CplxToStr(c.load);
        if (c.matched) {
            EXPECT_LT(c.lossDb, 0.01);
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(matchedCells(map), inside / 4);
    EXPECT_LT(matchedCells(map), inside - 10);
}

// A T covers less of the chart when its C maximum is lowered: every load the small T matches
// the big one matches too, and some more.
TEST(CoverageMap, TsMapShrinksWhenItsCMaximumIsLowered) {
    TTuner small = ManualTTuner();
    small.c1.max = small.c2.max = 40e-12;
    TwoThreads pool;
    const TCoverageRequest request{3.6e6, 10, 50, 100};
    const TCoverageMap big = CoverageMap(ManualTTuner(), request, pool);
    const TCoverageMap little = CoverageMap(small, request, pool);
    ASSERT_EQ(big.cells.size(), little.cells.size());
    for (std::size_t i = 0; i < big.cells.size(); ++i)
        if (little.cells[i].matched) {
            EXPECT_TRUE(big.cells[i].matched) << CplxToStr(big.cells[i].load);
            EXPECT_LE(big.cells[i].lossDb, little.cells[i].lossDb + 1e-6);
        }
    EXPECT_GT(matchedCells(big), matchedCells(little) + 3);
    EXPECT_GT(matchedCells(little), 0);
}

// A three-knob tuner's map, found by the closed-form walk, against the grid walk's best setting
// at every cell: wherever the grid walk matches, the map matches too and loses at most 0.01 dB
// more, with the capacitor voltage of a setting that loses the same within 5 %. Where the map
// does better (a branch of the family the grid walk does not follow), its cell is the closed-form
// search's own answer, a real setting that matches. Among the cases, a T whose C1 is fixed
// matches only at the family's ends, where C1 is held at its limit.
TEST(CoverageMap, ClosedFormMapAgainstThePlainSearch) {
    TTuner lossy = ManualTTuner();
    lossy.qLMin = 30;
    lossy.qLMax = 150;
    lossy.qC = 3000;
    TTuner pi = ManualTTuner();
    pi.topology = TTunerTopology::Pi;
    pi.c1.max = pi.c2.max = 1000e-12;
    pi.l = {0.1e-6, 20e-6, {}};
    TTuner spc = ManualTTuner();
    spc.topology = TTunerTopology::Spc;
    TTuner fixedC1 = ManualTTuner();
    fixedC1.c1 = {100e-12, 100e-12, {}};
    struct Case {
        const char* name;
        TTuner tuner;
        double freq;
    };
    const Case cases[] = {
        {"T 3.6 MHz", ManualTTuner(), 3.6e6},
        {"T 28.5 MHz", ManualTTuner(), 28.5e6},
        {"lossy T 1.85 MHz", lossy, 1.85e6},
        {"Pi 3.6 MHz", pi, 3.6e6},
        {"Pi 28.5 MHz", pi, 28.5e6},
        {"SPC 28.5 MHz", spc, 28.5e6},
        {"T with C1 fixed 7.1 MHz", fixedC1, 7.1e6},
    };
    const TTunerJob job{{}, TTunerPlace::Shack, 50, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoThreads two;
        SerialPool one;
        const TCoverageMap map = CoverageMap(c.tuner, {c.freq, 10, 50, 100}, two);
        const TCoverageMap serial = CoverageMap(c.tuner, {c.freq, 10, 50, 100}, one);
        const auto freq = static_cast<std::int32_t>(c.freq);
        int matched = 0;
        for (std::size_t i = 0; i < map.cells.size(); ++i) {
            const TCoverageCell& cell = map.cells[i];
            if (!cell.inside)
                continue;
            SCOPED_TRACE(CplxToStr(cell.load));
            // The same map whichever worker fills which row.
            EXPECT_EQ(cell.lossDb, serial.cells[i].lossDb);
            const TTunerResult plain =
                BestTunerSetting(c.tuner, job, {freq, cell.load}, TFamilyStart::Grid);
            matched += plain.matched;
            if (plain.matched) {
                EXPECT_TRUE(cell.matched);
                EXPECT_LE(cell.lossDb, plain.lossDb + 0.01);
            }
            if (plain.matched && std::fabs(cell.lossDb - plain.lossDb) <= 0.01) {
                const double v = std::max(plain.c1VPeak, plain.c2VPeak);
                EXPECT_NEAR(cell.cVPeak, v, 0.05 * v);
            } else if (cell.matched) {
                const TTunerResult own =
                    BestTunerSetting(c.tuner, job, {freq, cell.load}, TFamilyStart::ClosedForm);
                EXPECT_TRUE(own.matched);
                EXPECT_LE(own.swr, TunerMatchedSwr);
                EXPECT_DOUBLE_EQ(cell.lossDb, own.lossDb);
                EXPECT_DOUBLE_EQ(cell.cVPeak, std::max(own.c1VPeak, own.c2VPeak));
            }
            if (c.tuner.c1.min == c.tuner.c1.max && cell.matched) {
                const TTunerResult own =
                    BestTunerSetting(c.tuner, job, {freq, cell.load}, TFamilyStart::ClosedForm);
                EXPECT_DOUBLE_EQ(own.setting.c1, 100e-12);
            }
        }
        EXPECT_GT(matched, 0);
    }
}

// The cache gives the same map back for the same tuner and request, rescales the voltages for
// a new power alone, and computes anew for a new part value or frequency; a relay tuner's map
// carries the figures of its best setting.
TEST(CoverageMap, CacheRecomputesOnlyOnChange) {
    CoverageMapCache cache;
    SerialPool pool;
    TTuner t = RelayTuner(5, 5);
    TCoverageRequest request{14.2e6, 6, 50, 100};
    const TCoverageMap first = cache.get(t, request, pool);
    EXPECT_EQ(cache.computed(), 1);
    cache.get(t, request, pool);
    EXPECT_EQ(cache.computed(), 1);
    request.powerW = 400;
    const TCoverageMap louder = cache.get(t, request, pool);
    EXPECT_EQ(cache.computed(), 1);
    for (std::size_t i = 0; i < first.cells.size(); ++i) {
        EXPECT_EQ(louder.cells[i].matched, first.cells[i].matched);
        EXPECT_NEAR(louder.cells[i].cVPeak, 2 * first.cells[i].cVPeak, 1e-9);
    }
    // The louder map's voltages are those a fresh one at 400 W has.
    const TCoverageMap fresh = CoverageMap(t, request, pool);
    for (std::size_t i = 0; i < first.cells.size(); ++i)
        EXPECT_NEAR(louder.cells[i].cVPeak, fresh.cells[i].cVPeak, 1e-9 * fresh.cells[i].cVPeak);
    t.cStray = 30e-12;
    cache.get(t, request, pool);
    EXPECT_EQ(cache.computed(), 2);
    request.freq = 21.2e6;
    cache.get(t, request, pool);
    EXPECT_EQ(cache.computed(), 3);
    // Each relay cell is its load's best setting as the chart finds it.
    const TTunerJob job{{}, TTunerPlace::Shack, 50, 400};
    int inside = 0;
    for (const TCoverageCell& c : fresh.cells) {
        if (!c.inside)
            continue;
        ++inside;
        const TTunerResult r =
            BestTunerSetting(t.cStray == 5e-12 ? t : RelayTuner(5, 5), job, {14200000, c.load});
        EXPECT_EQ(c.matched, r.matched);
        EXPECT_NEAR(c.swr, r.swr, 1e-6 * r.swr);
        EXPECT_NEAR(c.lossDb, r.lossDb, 1e-6);
        EXPECT_NEAR(c.cVPeak, r.c1VPeak, 1e-6 * r.c1VPeak);
    }
    EXPECT_GT(inside, 20);
    // A stop before the start leaves the map marked, and the cache does not keep it.
    std::stop_source stop;
    stop.request_stop();
    request.freq = 7.1e6;
    EXPECT_TRUE(cache.get(t, request, pool, stop.get_token()).stopped);
    EXPECT_EQ(cache.computed(), 4);
    cache.get(t, request, pool);
    EXPECT_EQ(cache.computed(), 5);
    EXPECT_THROW(CoverageMap(t, {7e6, 1, 50, 100}, pool), AppError);
}

} // namespace
