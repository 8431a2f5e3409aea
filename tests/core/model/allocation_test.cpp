// NetworkInputImpedance and NetworkEfficiency are the optimizer's inner loop: they must not
// touch the heap.
#include "core/model/evaluation.hpp"
#include "core/parts/tolerance.hpp"
#include "core/response/sweep.hpp"
#include "core/search/optimizer.hpp"
#include "tests/core/alloc_counter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

TEST(Allocation, EvaluationAllocatesNothing) {
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtCapacitor, 1e-10, false}};
    TComponentSettings settings;
    settings.InductorPhysicalModel = true;
    settings.CapacitorPhysicalModel = true;
    double sink = 0;
    EXPECT_EQ(CountAllocations([&] {
                  for (double f = 1e6; f < 3e7; f *= 1.5) {
                      sink += NetworkInputImpedance({25, -10}, net, f, settings).Re;
                      sink += NetworkEfficiency({25, -10}, net, f, settings);
                      sink += CalcSwr({25, -10}, 50, 0);
                  }
              }),
              0);
    EXPECT_GT(sink, 0);
    // The coils' estimated Q comes from their windings as they are evaluated.
    TLCItem wound[std::size(net)];
    std::copy(std::begin(net), std::end(net), wound);
    wound[1].winding.kind = TCoilWinding::Air;
    wound[1].winding.diameterM = 0.05;
    settings.UseEstimatedCoilQ = true;
    EXPECT_EQ(CountAllocations([&] {
                  for (double f = 1e6; f < 3e7; f *= 1.5)
                      sink += NetworkEfficiency({25, -10}, wound, f, settings);
              }),
              0);
    // The counter works: a node list does allocate.
    std::size_t nodes = 0;
    EXPECT_GT(CountAllocations([&] {
                  nodes = NodeImpedances({25, -10}, net, 1e6, settings).size();
              }),
              0);
    EXPECT_EQ(nodes, 5u);
}

// Lines too: a feed line, a stub, and a search's cost over them.
TEST(Allocation, LineEvaluationAllocatesNothing) {
    TLCItem feed{ctSeries, xtLine, 25, true};
    feed.line = {50, 0.66, 0.1896, 0.00139, false};
    TLCItem stub{ctParallel, xtLine, 2.5, false};
    stub.line = {75, 0.82, 0, 0, true};
    const TLCItem net[] = {
        feed, {ctSeries, xtInductor, 1e-6, false}, stub, {ctParallel, xtCapacitor, 1e-10, false}};
    const TMatchPoint points[] = {{7000000, {25, -10}}, {14000000, {60, 20}}};
    const TComponentSettings settings;
    double sink = 0;
    EXPECT_EQ(CountAllocations([&] {
                  for (double f = 1e6; f < 3e7; f *= 1.5) {
                      sink += NetworkInputImpedance({25, -10}, net, f, settings).Re;
                      sink += NetworkEfficiency({25, -10}, net, f, settings);
                      sink += NetworkResponse({25, -10}, net, f, settings).efficiency.value_or(0);
                  }
                  sink += MatchCost(net, points, 50, settings).cost;
              }),
              0);
    EXPECT_GT(sink, 0);
}

// The response plots sweep on every change: into the caller's buffer, without the heap.
TEST(Allocation, SweepAllocatesNothing) {
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtCapacitor, 1e-10, false}};
    const LoadSample curve[] = {{1e6, {25, -10}}, {2e6, {40, 5}}, {3e6, {80, 30}}};
    const std::vector<double> freqs = LinearGrid(1e6, 3e6, 101);
    std::vector<SweepPoint> out(freqs.size());
    TComponentSettings settings;
    settings.InductorPhysicalModel = true;
    EXPECT_EQ(CountAllocations([&] { Sweep(net, curve, freqs, 50, settings, out); }), 0);
    EXPECT_TRUE(out.back().efficiency.has_value());
}

// A tolerance run allocates its result and one network per worker, never per trial.
TEST(Allocation, ToleranceTrialsAllocateNothing) {
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtCapacitor, 1e-10, false}};
    const TMatchPoint points[] = {{7000000, {25, -10}}, {14000000, {60, 20}}};
    const TComponentSettings settings;
    TToleranceOptions o;
    SerialPool serial;
    const auto allocations = [&](std::int64_t trials) {
        o.trials = trials;
        return CountAllocations([&] { ToleranceYield(net, points, 50, settings, o, serial); });
    };
    EXPECT_GT(allocations(100), 0);
    EXPECT_EQ(allocations(100), allocations(5000));
}

} // namespace
