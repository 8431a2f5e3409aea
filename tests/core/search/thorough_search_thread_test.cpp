// The thorough search on the threads of a pool: its reports still come on the caller's thread and
// in order, its result does not depend on how many threads there are, and a stop from another
// thread ends it promptly. These run under ThreadSanitizer too.
#include "core/search/optimizer.hpp"
#include "core/search/stress_limits.hpp"
#include "core/search/thorough_search.hpp"
#include "tests/fixtures/match_problems.hpp"
#include "tests/support/search_support.hpp"
#include "workers/thread_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reports come on the calling thread, the tuned start first with count 0, each improvement
// ranking before the one before, and the run returns the last of them when stopped.
TEST(Thorough, ReportsComeInOrderOnTheCallersThread) {
    const TComponentSettings settings;
    ThreadPool pool;
    Recorder rec;
    const TLCNetwork start = twoStagePi(unmatchable);
    TLCNetwork net = start;
    const TThoroughOutcome o = ThoroughSearch(net, unmatchable, rec.callback(), 50, settings,
                                              rec.stop.get_token(), seeded(1), pool);
    EXPECT_FALSE(o.goalReached);
    ASSERT_GE(rec.improvements(), 2);
    EXPECT_FALSE(rec.networks.back().has_value()); // the progress report that stopped it
    ASSERT_TRUE(rec.networks.front().has_value());
    EXPECT_EQ(rec.counts.front(), 0);
    const TLCNetwork& first = *rec.networks.front();
    ASSERT_EQ(first.size(), start.size());
    for (std::size_t i = 0; i < start.size(); ++i) {
        EXPECT_EQ(first[i].conn, start[i].conn);
        EXPECT_EQ(first[i].xtype, start[i].xtype);
    }
    std::optional<TNetworkRank> previous;
    for (const TLCNetwork& n : rec.improved()) {
        const TAlternativeSummary s = SummarizeAlternative(n, unmatchable, 50, settings);
        const TNetworkRank rank{s.worstSwr, MatchCost(n, unmatchable, 50, settings).cost,
                                s.elements, s.inductors};
        if (previous) {
            EXPECT_TRUE(RanksBefore(rank, *previous, std::min(rank.worstSwr, previous->worstSwr)));
        }
        previous = rank;
    }
    for (std::size_t i = 1; i < rec.counts.size(); ++i)
        EXPECT_GE(rec.counts[i], rec.counts[i - 1]);
    for (const std::thread::id& id : rec.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(net, rec.improved().back());
    EXPECT_GT(o.tries, 0);
    EXPECT_GT(o.costEvaluations, o.tries);
}

// The same seed gives the same reports and result, whatever the number of threads: runs that
// end at the goal are the same throughout, runs stopped in time the same as far as both went.
TEST(Thorough, SameSeedRepeatsTheRunOnAnyNumberOfThreads) {
    const TComponentSettings settings;
    SerialPool one;
    ThreadPool two(2), three(3);
    auto run = [&settings](std::uint64_t seed, WorkerPool& pool,
                           std::span<const TMatchPoint> points, int alternatives) {
        Recorder rec;
        TLCNetwork net = twoStagePi(points);
        const TThoroughOutcome o =
            ThoroughSearch(net, points, rec.callback(), 50, settings, rec.stop.get_token(),
                           seeded(seed, alternatives), pool);
        return std::make_tuple(net, rec.improved(), o.alternatives, o.costEvaluations);
    };
    const TMatchProblem p = GenerateMatchProblem(1007);
    for (int alternatives : {1, 3}) {
        SCOPED_TRACE(alternatives);
        const auto serial = run(4, one, p.points, alternatives);
        ASSERT_LE(MatchCost(std::get<0>(serial), p.points, 50, settings).worstSwr, OptimizeGoalSwr);
        EXPECT_EQ(serial, run(4, two, p.points, alternatives));
        EXPECT_EQ(serial, run(4, three, p.points, alternatives));
    }
    const auto a = std::get<1>(run(9, one, unmatchable, 1));
    const auto b = std::get<1>(run(9, three, unmatchable, 1));
    const std::size_t common = std::min(a.size(), b.size());
    ASSERT_GE(common, 1u);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + common, b.begin()));
    // Another seed takes other starts (collecting, since the tuned start may solve it alone).
    EXPECT_NE(std::get<3>(run(5, two, p.points, 3)), std::get<3>(run(4, two, p.points, 3)));
}

// With stress limits and the tolerant choice, whose window of fits runs across chunks, the
// run is the same on any number of threads too.
TEST(Thorough, SameSeedRepeatsALimitedTolerantRunOnAnyNumberOfThreads) {
    TComponentSettings settings;
    settings.MaxCoilCurrent = 3;
    settings.MaxCapacitorVoltage = 250;
    ASSERT_TRUE(settings.PreferTolerant);
    const std::vector<TMatchPoint> points = {
        {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};
    SerialPool one;
    ThreadPool three(3);
    auto run = [&](WorkerPool& pool) {
        Recorder rec;
        rec.stopOnProgress = false;
        TLCNetwork net = twoStagePi(points);
        const TThoroughOutcome o = ThoroughSearch(net, points, rec.callback(), 50, settings,
                                                  rec.stop.get_token(), seeded(1), pool);
        EXPECT_TRUE(o.goalReached);
        return std::make_tuple(net, rec.improved(), o.tries, o.costEvaluations);
    };
    const auto serial = run(one);
    EXPECT_EQ(StressStanding(std::get<0>(serial), points, settings).overLimit(), 0);
    EXPECT_EQ(serial, run(three));
}

// Stop takes effect within 100 ms even in the middle of long fits: many points, many elements.
TEST(Thorough, StopTakesEffectWithin100Milliseconds) {
    const TComponentSettings settings;
    ThreadPool pool;
    std::vector<TMatchPoint> points;
    for (int i = 0; i < 60; ++i)
        points.push_back({1000000 + 450000 * i, {10.0 + i, i % 2 ? 300.0 : -200.0}});
    points.push_back({7000000, {0, 50}}); // never matched
    std::mutex mutex;
    std::condition_variable reported;
    bool anyReport = false;
    Clock::time_point returnedAt;
    TLCNetwork start(7, TLCItem{ctSeries, xtInductor, 1e-6, false});
    std::jthread worker([&](std::stop_token stop) {
        TLCNetwork net = start;
        ThoroughSearch(
            net, points,
            [&](const TLCNetwork*, std::int32_t) {
                const std::lock_guard lock(mutex);
                anyReport = true;
                reported.notify_all();
            },
            50, settings, stop, seeded(2), pool);
        const std::lock_guard lock(mutex);
        returnedAt = Clock::now();
    });
    {
        std::unique_lock lock(mutex);
        reported.wait(lock, [&] { return anyReport; });
    }
    const Clock::time_point asked = Clock::now();
    worker.request_stop();
    worker.join();
    EXPECT_LT(returnedAt - asked, std::chrono::milliseconds(100));
}

} // namespace
