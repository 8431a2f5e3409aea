#include "cli_runner.hpp"
#include "cli_temp_dir.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/search/goal_standing.hpp"
#include "core/search/optimizer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Cli : public CliTempDirTest {
protected:
    fs::path path(const std::string& name) const { return dir() / name; }

    fs::path writeDesign(const std::string& name, const TLCNetwork& network,
                         const std::vector<TMatchPoint>& points) const {
        WriteDesignFile(path(name).string(), network, points);
        return path(name);
    }

    // Starts korvane-cli with stdout and stderr going to files of the test directory.
    pid_t start(const std::vector<std::string>& args) const {
        const pid_t pid = StartCli(args, path("stdout"), path("stderr"));
        EXPECT_GT(pid, 0) << "cannot start " << KORVANE_CLI;
        return pid;
    }

    int run(const std::vector<std::string>& args) const { return WaitCli(start(args)); }
    std::string out() const { return readAll(path("stdout")); }
    std::string err() const { return readAll(path("stderr")); }
};

const std::vector<TMatchPoint> onePoint25 = {{1000000, {25, 0}}};

// Match points that no lossless ladder can match: the second load takes no real power.
const std::vector<TMatchPoint> unmatchable = {{7000000, {30, 20}}, {14000000, {0, 50}}};

TEST_F(Cli, BuildLpfGivesTheLSectionValues) {
    const fs::path in = writeDesign("in.kelt", {}, onePoint25);
    ASSERT_EQ(run({"build", "lpf", in.string(), "-o", path("out.kelt").string()}), 0) << err();
    const TDesign d = ReadDesignFile(path("out.kelt").string());
    ASSERT_EQ(d.network.size(), 2u);
    EXPECT_EQ(d.network[0].conn, ctSeries);
    EXPECT_EQ(d.network[0].xtype, xtInductor);
    EXPECT_NEAR(d.network[0].value, 3.97887e-6, 5e-12);
    EXPECT_EQ(d.network[1].conn, ctParallel);
    EXPECT_EQ(d.network[1].xtype, xtCapacitor);
    EXPECT_NEAR(d.network[1].value, 3.18310e-9, 5e-15);
    EXPECT_EQ(d.points, onePoint25);
    EXPECT_NE(out().find("3.97887357729738E-6 H"), std::string::npos) << out();
}

TEST_F(Cli, BuildCommandsAndTheirEnds) {
    const TLCItem held{ctSeries, xtCapacitor, 4.7e-10, true};
    const TLCItem free{ctSeries, xtCapacitor, 4.7e-10, false};
    const fs::path in = writeDesign("in.kelt", {free, held, free, free}, onePoint25);
    const std::string out = path("out.kelt").string();

    // The fixed shape keeps the locked flag of position 1.
    ASSERT_EQ(run({"build", "classic-pi", in.string(), "-o", out}), 0) << err();
    TDesign d = ReadDesignFile(out);
    ASSERT_EQ(d.network.size(), 3u);
    EXPECT_EQ(d.network[1], (TLCItem{ctSeries, xtInductor, 1e-6, true}));
    EXPECT_FALSE(d.network[0].locked);

    // HPF against a goal of 100.
    ASSERT_EQ(run({"build", "hpf", in.string(), "-o", out, "--goal", "100"}), 0) << err();
    d = ReadDesignFile(out);
    ASSERT_EQ(d.network.size(), 2u);
    EXPECT_EQ(d.network[0].xtype, xtCapacitor);
    EXPECT_EQ(d.network[1].xtype, xtInductor);

    // No points: nothing changes and the design is written as it was.
    const fs::path bare = writeDesign("bare.kelt", {held, free}, {});
    ASSERT_EQ(run({"build", "2stage-hpf", bare.string(), "-o", out}), 0) << err();
    EXPECT_NE(this->out().find("unchanged"), std::string::npos) << this->out();
    EXPECT_EQ(readAll(out), readAll(bare));

    // A goal that is not a whole number fails for the L-sections, and nothing is written.
    fs::remove(out);
    EXPECT_EQ(run({"build", "lpf", in.string(), "-o", out, "--goal", "50.5"}), 1);
    EXPECT_EQ(err(), "'50.5' is not a valid integer value\n");
    EXPECT_FALSE(fs::exists(out));

    // A goal saved with a space after it, as the window may write it, is the goal eval takes.
    TDesign spaced{{}, onePoint25, TDesignOptions{}};
    spaced.options->goal = "100 ";
    WriteDesignFile(path("spaced.kelt").string(), spaced);
    ASSERT_EQ(run({"build", "hpf", path("spaced.kelt").string(), "-o", out}), 0) << err();
    const TDesign fromSaved = ReadDesignFile(out);
    ASSERT_EQ(run({"build", "hpf", in.string(), "-o", out, "--goal", "100"}), 0) << err();
    EXPECT_EQ(fromSaved.network, ReadDesignFile(out).network);
    ASSERT_EQ(run({"eval", path("spaced.kelt").string()}), 0) << err();
    fs::remove(out);

    // The L-section's own fault.
    const fs::path shorted = writeDesign("short.kelt", {}, {{1000000, {0, 20}}});
    EXPECT_EQ(run({"build", "lpf", shorted.string(), "-o", out}), 1);
    EXPECT_EQ(err(), "Floating point division by zero\n");
    EXPECT_FALSE(fs::exists(out));

    EXPECT_EQ(run({"build", "bandpass", in.string(), "-o", out}), 2);
    EXPECT_EQ(run({"build", "lpf", in.string()}), 2);
}

TEST_F(Cli, OptimizeSolvesTheThreeBandExample) {
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const std::string out = path("out.kelt").string();
    ASSERT_EQ(run({"optimize", example, "-o", out, "--seed", "1"}), 0) << err();
    const TDesign start = ReadDesignFile(example);
    const TDesign d = ReadDesignFile(out);
    EXPECT_EQ(d.points, start.points);
    EXPECT_EQ(d.network.size(), start.network.size());
    EXPECT_LE(MatchCost(d.network, d.points, 50, defaults).worstSwr, OptimizeGoalSwr);
    const std::string progress = err();
    EXPECT_EQ(progress.rfind("Found solution 1. Total try 0. Elapsed time 00:00:00\n", 0), 0)
        << progress;
    EXPECT_NE(progress.find("Goal reached"), std::string::npos) << progress;

    // The seed repeats the run exactly.
    const std::string again = path("again.kelt").string();
    ASSERT_EQ(run({"optimize", example, "-o", again, "--seed", "1"}), 0) << err();
    EXPECT_EQ(readAll(again), readAll(out));
}

TEST_F(Cli, OptimizeUsesAndWritesTheSavedGoalAndOptions) {
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const std::string out = path("out.kelt").string();
    // At the defaults the output is a plain design file, as it always was.
    ASSERT_EQ(run({"optimize", example, "-o", out, "--seed", "1"}), 0) << err();
    EXPECT_FALSE(ReadDesignFile(out).options);
    EXPECT_EQ(readAll(out), JoinCrLf(DesignFileLines(ReadDesignFile(out))));

    // A design that carries its goal, limits and Q: the run takes them, and the
    // output carries them on, with what the command line changed.
    TDesign in = ReadDesignFile(example);
    in.options.emplace();
    in.options->goal = "25";
    in.options->settings.InductorQ = 150; // kept for a lossy run, though the model is off
    in.options->settings.MaxCapacitance = 5e-9;
    in.options->measured = LoadCurve{{{3.5e6, {20, -40}}, {3.6e6, {25, -30}}}, "a.s1p"};
    WriteDesignFile(path("saved.kelt").string(), in);
    ASSERT_EQ(run({"optimize", path("saved.kelt").string(), "-o", out, "--seed", "1", "--timeout",
                   "60", "--min-l", "3E-7"}),
              0)
        << err();
    const TDesign d = ReadDesignFile(out);
    ASSERT_TRUE(d.options);
    EXPECT_EQ(d.options->goal, "25");
    EXPECT_EQ(d.options->settings.InductorQ, 150);
    EXPECT_EQ(d.options->settings.MaxCapacitance, 5e-9);
    EXPECT_EQ(d.options->settings.MinInductance, 3e-7);
    ASSERT_TRUE(d.options->measured);
    EXPECT_EQ(d.options->measured->source, "a.s1p");
    // Tuned against the saved goal of 25 ohms and within the saved limit.
    EXPECT_LE(MatchCost(d.network, d.points, 25, d.options->settings).worstSwr, OptimizeGoalSwr);
    for (const TLCItem& e : d.network) {
        if (e.xtype == xtCapacitor) {
            EXPECT_LE(e.value, 5e-9 * (1 + 1e-12));
        }
    }
    // --goal overrides the saved one, and is what is written.
    ASSERT_EQ(run({"optimize", path("saved.kelt").string(), "-o", out, "--seed", "1", "--timeout",
                   "60", "--goal", "50"}),
              0)
        << err();
    EXPECT_EQ(ReadDesignFile(out).options->goal, "50");
}

TEST_F(Cli, OptimizeProgressLinesKeepTheirFormat) {
    const fs::path in = writeDesign("in.kelt", {{ctSeries, xtInductor, 1e-6, false}}, unmatchable);
    ASSERT_EQ(run({"optimize", in.string(), "-o", path("out.kelt").string(), "--timeout", "0.8"}),
              3);
    const std::regex line(R"(Found solution \d+\. Total try \d+\. Elapsed time 00:00:0\d)");
    std::istringstream lines(err());
    std::string l;
    int progressLines = 0;
    while (std::getline(lines, l)) {
        if (l.rfind("Found", 0) != 0)
            continue;
        EXPECT_TRUE(std::regex_match(l, line)) << l;
        ++progressLines;
    }
    // One line at the start and at most one per 300 ms after it.
    EXPECT_GE(progressLines, 1);
    EXPECT_LE(progressLines, 4);
}

TEST_F(Cli, OptimizeStoppedByTimeoutWritesTheBestNetwork) {
    const TLCNetwork start = {{ctSeries, xtInductor, 1e-6, false},
                              {ctParallel, xtCapacitor, 1e-9, false}};
    const fs::path in = writeDesign("in.kelt", start, unmatchable);
    const std::string out = path("out.kelt").string();
    ASSERT_EQ(run({"optimize", in.string(), "-o", out, "--timeout", "0.5", "--seed", "3"}), 3);
    EXPECT_NE(err().find("Timed out"), std::string::npos) << err();
    EXPECT_NE(err().find("worst SWR 1999999.000"), std::string::npos) << err();
    const TDesign d = ReadDesignFile(out);
    EXPECT_EQ(d.network.size(), 2u);
    EXPECT_EQ(d.points, unmatchable);
    // The points above the goal, as the plots name them after a stopped run.
    const std::string standing =
        GoalStandingText(GoalStanding(d.network, d.points, 50, defaults), d.points);
    EXPECT_NE(standing.find("14000 kHz"), std::string::npos) << standing;
    EXPECT_NE(err().find("\nBest reached: " + standing + "\n"), std::string::npos) << err();
}

// Two loads at one frequency: out of reach. Stopped, a thorough run with alternatives offers
// the closest network of each shape, and says that none is at the goal.
TEST_F(Cli, OptimizeThoroughStoppedShortOffersTheClosestShapes) {
    const fs::path in = writeDesign(
        "in.kelt", {{ctSeries, xtInductor, 1e-6, false}, {ctParallel, xtCapacitor, 1e-10, false}},
        {{7100000, {10, 0}}, {7100000, {250, 0}}});
    const std::string out = path("out.kelt").string();
    ASSERT_EQ(run({"optimize", in.string(), "-o", out, "--method", "thorough", "--alternatives",
                   "3", "--timeout", "1", "--seed", "1"}),
              3);
    const std::string table = this->out();
    EXPECT_NE(table.find("\nAlternatives, none at the goal: the closest of each shape:\n1  "),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\n2  "), std::string::npos) << table;
    EXPECT_EQ(table.find("none reached the goal"), std::string::npos) << table;
}

// A run never writes a network worse than its input, not even over the input itself, as -o
// may name it: an L section outside the limits that nothing within them comes near, and a lossy
// coil at the goal whose tuning would trade the SWR for less loss. Both are at the goal, which
// ends the run at once.
TEST_F(Cli, OptimizeNeverWritesANetworkWorseThanItsInput) {
    const std::vector<TMatchPoint> one = {{1000000, {25, 0}}};
    const TLCNetwork exact = {{ctSeries, xtInductor, 3.97887357729738e-6, false},
                              {ctParallel, xtCapacitor, 3.18309886183791e-9, false}};
    const std::vector<std::string> tight = {"--min-c", "1e-12", "--max-c", "1e-11",
                                            "--min-l", "1e-9",  "--max-l", "1e-8"};
    const std::vector<TMatchPoint> two = {{7100000, {49.32, -55.41}}, {7171000, {53.94, -50.41}}};
    const TLCNetwork coil = {{ctSeries, xtInductor, 1.16044601942105e-6, false}};
    const std::vector<std::string> lossy = {"--inductor-q", "100", "--fixed-kinds",
                                            "--fixed-connections"};
    struct Case {
        const char* name;
        const TLCNetwork& start;
        const std::vector<TMatchPoint>& points;
        const std::vector<std::string>& options;
    };
    const Case cases[] = {{"outside the limits", exact, one, tight},
                          {"a lossy coil", coil, two, lossy}};
    for (const char* method : {"classic", "thorough"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method) + ", " + c.name);
            const std::string in = writeDesign("in.kelt", c.start, c.points).string();
            std::vector<std::string> args = {"optimize", in,          "-o", in,       "--method",
                                             method,     "--timeout", "20", "--seed", "1"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            EXPECT_EQ(run(args), 0) << err();
            const TDesign d = ReadDesignFile(in);
            ASSERT_TRUE(d.options);
            const double before = MatchCost(c.start, c.points, 50, d.options->settings).worstSwr;
            ASSERT_LE(before, OptimizeGoalSwr);
            EXPECT_LE(MatchCost(d.network, d.points, 50, d.options->settings).worstSwr, before);
        }
    }
}

// Crossed limits, given as flags or saved with the design, start a run as in the window, and
// the command gives the window's note on them before the run's first line.
TEST_F(Cli, OptimizeWithCrossedLimitsGivesTheWindowsNoteFirst) {
    const std::string out = path("out.kelt").string();
    const fs::path plain =
        writeDesign("plain.kelt", {{ctSeries, xtInductor, 1e-6, false}}, unmatchable);
    std::ofstream(path("crossed.kelt"), std::ios::binary)
        << "1\r\n0\t0\t1E-6\t0\r\n2\r\n7000000\t30\t20\r\n14000000\t0\t50\r\n"
           "[korvane design]\r\ngoal=50\r\nmin-inductance=3E-5\r\nmax-inductance=2E-7\r\n";
    const struct {
        const char* name;
        std::string design;
        std::vector<std::string> options;
        std::string note; // empty: none
    } cases[] = {
        {"flags",
         plain.string(),
         {"--min-c", "1e-8", "--max-c", "1e-12"},
         "Min C is above max C: Optimize cannot tune values and runs until it is stopped.\n"},
        {"saved",
         path("crossed.kelt").string(),
         {},
         "Min L is above max L: Optimize cannot tune values and runs until it is stopped.\n"},
        // The Thorough fit bounds each value from both sides however the limits are given.
        {"thorough",
         plain.string(),
         {"--min-c", "1e-8", "--max-c", "1e-12", "--method", "thorough"},
         "Min C is above max C: the Thorough search takes each crossed pair the other way "
         "round.\n"},
        {"in order", plain.string(), {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"optimize", c.design, "-o", out, "--timeout", "0.3"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(run(args), 3) << err();
        // The note comes before anything the run says; what the run says first depends on how
        // far it got in its 0.3 s (a slow machine may end before its first solution).
        const std::string e = err();
        EXPECT_EQ(e.rfind(c.note, 0), 0u) << e;
        const std::string after = e.substr(std::min(c.note.size(), e.size()));
        EXPECT_TRUE(after.rfind("Found solution ", 0) == 0 || after.rfind("Timed out", 0) == 0 ||
                    after.rfind("Stopped", 0) == 0)
            << e;
    }
}

// A saved Q of 0 is read as it stands (with the reader's warning); the run's note says that the
// run ends at the first inductor, and it does, naming the point, with nothing written.
TEST_F(Cli, OptimizeWithASavedQOfZeroSaysItEndsAtTheFirstInductor) {
    const std::string out = path("out.kelt").string();
    std::ofstream(path("q0.kelt"), std::ios::binary)
        << "1\r\n0\t0\t1E-6\t0\r\n1\r\n7000000\t30\t20\r\n"
           "[korvane design]\r\ngoal=50\r\ninductor-physical-model=1\r\ninductor-q=0\r\n";
    for (const char* method : {"classic", "thorough"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(run({"optimize", path("q0.kelt").string(), "-o", out, "--timeout", "5",
                       "--method", method}),
                  1);
        const std::string e = err();
        const auto note = e.find("\nInductor Q is 0: the loss model divides by it, so a run ends "
                                 "at the first inductor it evaluates.\n");
        const auto fault = e.find("Floating point division by zero at match point 1 (7000 kHz)");
        EXPECT_NE(note, std::string::npos) << e;
        EXPECT_NE(fault, std::string::npos) << e;
        EXPECT_LT(note, fault) << e;
        EXPECT_FALSE(fs::exists(out));
    }
}

// Ctrl+C, and the SIGTERM of a kill or the SIGHUP of a closed session, end a run the same way:
// the best network is written and the exit code is 3 (the last two once ended the process with
// nothing written). A hangup that the command was started to ignore, as under nohup, leaves the
// run going.
TEST_F(Cli, OptimizeStoppedByCtrlCOrATerminationSignal) {
    const fs::path in = writeDesign("in.kelt", {{ctSeries, xtInductor, 1e-6, false}}, unmatchable);
    const std::string out = path("out.kelt").string();
    const struct {
        const char* name;
        int signal;
        const char* method;
        bool ignoredAtStart;
    } cases[] = {
        {"Ctrl+C", SIGINT, "classic", false},
        {"SIGTERM", SIGTERM, "classic", false},
        {"SIGHUP", SIGHUP, "classic", false},
        {"SIGTERM, thorough", SIGTERM, "thorough", false},
        {"SIGHUP under nohup", SIGHUP, "classic", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(out);
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        if (c.ignoredAtStart)
            sigaction(c.signal, &ignore, &previous);
        const pid_t pid = start({"optimize", in.string(), "-o", out, "--method", c.method});
        if (c.ignoredAtStart)
            sigaction(c.signal, &previous, nullptr);
        ASSERT_GT(pid, 0);
        // Wait for the first report, so the handler is in place.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (err().find("Found solution") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, c.signal);
        if (c.ignoredAtStart) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run goes on";
            EXPECT_FALSE(fs::exists(out));
            kill(pid, SIGINT);
        }
        EXPECT_EQ(WaitCli(pid), 3) << err();
        EXPECT_NE(err().find("\nInterrupted after "), std::string::npos) << err();
        EXPECT_NE(err().find("worst SWR"), std::string::npos) << err();
        ASSERT_TRUE(fs::exists(out));
        EXPECT_EQ(ReadDesignFile(out).points, unmatchable);
    }
}

TEST_F(Cli, OptimizeHonoursTheLimitsAndFixedShape) {
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const TDesign start = ReadDesignFile(example);
    const std::string out = path("out.kelt").string();
    const int rc = run({"optimize", example, "-o", out, "--seed", "2", "--timeout", "1",
                        "--fixed-kinds", "--fixed-connections", "--min-c", "2e-11", "--max-c",
                        "2e-9", "--min-l", "5e-7", "--max-l", "8e-6"});
    ASSERT_TRUE(rc == 0 || rc == 3) << rc << err();
    const TDesign d = ReadDesignFile(out);
    ASSERT_EQ(d.network.size(), start.network.size());
    for (std::size_t i = 0; i < d.network.size(); ++i) {
        const TLCItem& e = d.network[i];
        EXPECT_EQ(e.conn, start.network[i].conn) << i;
        EXPECT_EQ(e.xtype, start.network[i].xtype) << i;
        if (e.xtype == xtCapacitor) {
            EXPECT_GE(e.value, 2e-11) << i;
            EXPECT_LE(e.value, 2e-9) << i;
        } else {
            EXPECT_GE(e.value, 5e-7) << i;
            EXPECT_LE(e.value, 8e-6) << i;
        }
    }

    // At most one inductor from a start that has none.
    const fs::path capacitors = writeDesign("c.kelt",
                                            {{ctParallel, xtCapacitor, 1e-10, false},
                                             {ctSeries, xtCapacitor, 1e-10, false},
                                             {ctParallel, xtCapacitor, 1e-10, false},
                                             {ctSeries, xtCapacitor, 1e-10, false}},
                                            start.points);
    const int rc2 = run({"optimize", capacitors.string(), "-o", out, "--seed", "2", "--timeout",
                         "0.5", "--max-inductors", "1"});
    ASSERT_TRUE(rc2 == 0 || rc2 == 3) << rc2 << err();
    int inductors = 0;
    for (const TLCItem& e : ReadDesignFile(out).network)
        inductors += e.xtype == xtInductor;
    EXPECT_LE(inductors, 1);
}

// The thorough method with alternatives: OUT.kelt and OUT-2.kelt ... at the goal, each of its
// own shape, and the table of them on standard output.
TEST_F(Cli, OptimizeThoroughWritesTheAlternativesAndTheirTable) {
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const std::string outFile = path("out.kelt").string();
    ASSERT_EQ(run({"optimize", example, "-o", outFile, "--seed", "1", "--method", "thorough",
                   "--alternatives", "3"}),
              0)
        << err();
    const std::string table = out();
    std::vector<TLCNetwork> shapes;
    for (const std::string name : {"out.kelt", "out-2.kelt", "out-3.kelt"}) {
        SCOPED_TRACE(name);
        TDesign d = ReadDesignFile(path(name).string());
        EXPECT_LE(MatchCost(d.network, d.points, 50, defaults).worstSwr, OptimizeGoalSwr);
        for (TLCItem& e : d.network)
            e.value = 0;
        for (const TLCNetwork& other : shapes)
            EXPECT_NE(d.network, other);
        shapes.push_back(d.network);
        int inductors = 0;
        for (const TLCItem& e : d.network)
            inductors += e.xtype == xtInductor;
        const std::regex row(
            path(name).string() + "  " + std::to_string(d.network.size()) + " elements, " +
            std::to_string(inductors) +
            " inductors?, SWR 1\\.\\d\\d, with 5 % parts \u2264 (\\d+\\.\\d\\d|100)\n");
        EXPECT_TRUE(std::regex_search(table, row)) << table;
    }
    EXPECT_FALSE(fs::exists(path("out-4.kelt")));
    EXPECT_NE(table.find("\nAlternatives:\n1  "), std::string::npos) << table;

    // The classic method is the default and keeps the element count.
    ASSERT_EQ(run({"optimize", example, "-o", outFile, "--seed", "1", "--method", "classic"}), 0);
    EXPECT_EQ(ReadDesignFile(outFile).network.size(), ReadDesignFile(example).network.size());
    EXPECT_EQ(out().find("Alternatives"), std::string::npos);
}

TEST_F(Cli, OptimizeErrors) {
    const std::string out = path("out.kelt").string();
    const fs::path bare = writeDesign("bare.kelt", {{ctSeries, xtInductor, 1e-6, false}}, {});
    EXPECT_EQ(run({"optimize", bare.string(), "-o", out}), 1);
    EXPECT_EQ(err(), "You need check points for run optimization\n");

    // A capacitor at 0 Hz faults in the first evaluation: the message names the point, and
    // nothing is written. The reader has warned about that point's line before.
    const fs::path dc = writeDesign("dc.kelt", {{ctParallel, xtCapacitor, 1e-9, false}},
                                    {{7100000, {50, 0}}, {0, {50, 0}}});
    EXPECT_EQ(run({"optimize", dc.string(), "-o", out}), 1);
    EXPECT_EQ(err(), dc.string() +
                         ":5: warning: A frequency of 0 Hz or below is not physical: no load can "
                         "be measured there.\n"
                         "Optimization stopped: Floating point division by zero at match point 2 "
                         "(0 kHz)\n");
    EXPECT_FALSE(fs::exists(out));

    // The thorough method's fits meet the fault first; they name the point too.
    EXPECT_EQ(run({"optimize", dc.string(), "-o", out, "--method", "thorough", "--seed", "1"}), 1);
    EXPECT_EQ(err(), dc.string() +
                         ":5: warning: A frequency of 0 Hz or below is not physical: no load can "
                         "be measured there.\n"
                         "Optimization stopped: Floating point division by zero at match point 2 "
                         "(0 kHz)\n");
    EXPECT_FALSE(fs::exists(out));

    const fs::path in = writeDesign("in.kelt", {}, onePoint25);
    EXPECT_EQ(run({"optimize", in.string(), "-o", out, "--goal", "fifty"}), 2);
    EXPECT_EQ(err(), "korvane-cli optimize: --goal: 'fifty' is not a valid floating point value\n"
                     "Try 'korvane-cli --help'.\n");
    // Values no circuit can have: a classic run wrote negative capacitances with them.
    const std::vector<std::vector<std::string>> impossible = {
        {"--goal", "0"},       {"--goal", "-50"},         {"--goal", "nan"},
        {"--goal", "1e999"},   {"--min-c", "0"},          {"--max-c", "-1e-9"},
        {"--min-l", "-2e-7"},  {"--max-l", "0"},          {"--swr-weight", "-1"},
        {"--inductor-q", "0"}, {"--capacitor-q", "-100"}, {"--inductor-q-freq", "0"},
    };
    for (const auto& option : impossible) {
        std::vector<std::string> args = {"optimize", in.string(), "-o", out};
        args.insert(args.end(), option.begin(), option.end());
        EXPECT_EQ(run(args), 2) << option[0] << ' ' << option[1];
        EXPECT_NE(err().find(option[0] + ": "), std::string::npos) << err();
    }
    EXPECT_EQ(run({"optimize", in.string()}), 2);
    EXPECT_EQ(run({"optimize", in.string(), "-o", out, "--seed", "-1"}), 2);
    EXPECT_EQ(run({"optimize", in.string(), "-o", out, "--timeout", "0"}), 2);
    EXPECT_EQ(run({"optimize", in.string(), "-o", out, "--max-inductors", "1.5"}), 2);
    EXPECT_EQ(run({"optimize", in.string(), "-o", out, "--method", "fast"}), 2);
    EXPECT_EQ(run({"optimize", in.string(), "-o", out, "--alternatives", "3"}), 2);
    EXPECT_EQ(
        run({"optimize", in.string(), "-o", out, "--method", "thorough", "--alternatives", "0"}),
        2);
    EXPECT_FALSE(fs::exists(out));
}

// The line lengths a search may give, and its time limit, from the command line. The lengths
// go with the written design (the time limit does not), and the next run takes them from it.
TEST_F(Cli, OptimizeTakesLineLengthsAndATimeoutAndWritesTheLengths) {
    TLCItem line{ctSeries, xtLine, 2.2, false};
    line.line = {50, 0.66, 0, 0, false};
    const fs::path in = writeDesign(
        "in.kelt",
        {line, {ctSeries, xtInductor, 1e-6, false}, {ctParallel, xtCapacitor, 1e-10, false}},
        {{7100000, {25, -10}}});
    const std::string out = path("out.kelt").string();
    ASSERT_EQ(run({"optimize", in.string(), "-o", out, "--seed", "1", "--timeout", "30",
                   "--min-line", "2", "--max-line", "2.5"}),
              0)
        << err();
    const std::string text = readAll(out);
    EXPECT_NE(
        text.find("\r\nsearch-method=classic\r\nmin-line-length=2\r\nmax-line-length=2.5\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("run-time-limit"), std::string::npos) << text;
    const TDesign d = ReadDesignFile(out);
    ASSERT_TRUE(d.options);
    EXPECT_EQ(d.options->settings.MinLineLength, 2);
    EXPECT_EQ(d.options->settings.MaxLineLength, 2.5);
    ASSERT_EQ(d.network.size(), 3u);
    ASSERT_TRUE(d.network[0].isLine());
    EXPECT_GE(d.network[0].value, 2);
    EXPECT_LE(d.network[0].value, 2.5);

    // Run again on what was written, without the flags: the saved lengths hold and are kept.
    const std::string again = path("again.kelt").string();
    ASSERT_EQ(run({"optimize", out, "-o", again, "--seed", "2"}), 0) << err();
    const TDesign d2 = ReadDesignFile(again);
    ASSERT_TRUE(d2.options);
    EXPECT_EQ(d2.options->settings.MinLineLength, 2);
    EXPECT_EQ(d2.options->settings.MaxLineLength, 2.5);
    ASSERT_EQ(d2.network.size(), 3u);
    EXPECT_GE(d2.network[0].value, 2);
    EXPECT_LE(d2.network[0].value, 2.5);
    // A flag overrides one saved length and leaves the other.
    ASSERT_EQ(run({"optimize", out, "-o", again, "--seed", "2", "--max-line", "3"}), 0) << err();
    const TDesign d3 = ReadDesignFile(again);
    ASSERT_TRUE(d3.options);
    EXPECT_EQ(d3.options->settings.MinLineLength, 2);
    EXPECT_EQ(d3.options->settings.MaxLineLength, 3);
}

// What each setting flag tells of a value it does not take, word for word: scripts and users
// read these messages.
// The stress limits and the tolerant preference on the command line: the run keeps the limits
// the example's unlimited answer breaks, its end names the worst figures against them, and the
// output keeps what differs from the defaults for the window and the next run.
TEST_F(Cli, OptimizeKeepsStressLimitsAndWritesTheOptions) {
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const std::string out = path("out.kelt").string();
    ASSERT_EQ(run({"optimize", example, "-o", out, "--method", "thorough", "--seed", "1", "--power",
                   "100", "--max-current", "3", "--max-voltage", "250", "--no-tolerant"}),
              0)
        << err();
    const std::string end = err();
    EXPECT_NE(end.find("Goal reached"), std::string::npos) << end;
    EXPECT_NE(end.find(" A rms in L"), std::string::npos) << end;
    EXPECT_NE(end.find(" at 100 W, within the 3 A limit\n"), std::string::npos) << end;
    EXPECT_NE(end.find(" at 100 W, within the 250 V limit\n"), std::string::npos) << end;
    const TDesign d = ReadDesignFile(out);
    ASSERT_TRUE(d.options);
    const TComponentSettings& s = d.options->settings;
    EXPECT_EQ(s.MaxCoilCurrent, 3);
    EXPECT_EQ(s.MaxCapacitorVoltage, 250);
    EXPECT_FALSE(s.PreferTolerant);
    EXPECT_EQ(s.StressPower, 100);
    const std::string text = readAll(out);
    EXPECT_EQ(text.find("stress-power"), std::string::npos) << "the default power is not written";
    EXPECT_NE(text.find("prefer-tolerant=0"), std::string::npos) << text;
    // Read back, the saved limits hold without their flags; --tolerant and a new power change
    // what the file says.
    const std::string again = path("again.kelt").string();
    ASSERT_EQ(run({"optimize", out, "-o", again, "--seed", "1", "--tolerant", "--power", "50"}), 0)
        << err();
    EXPECT_NE(err().find(" at 50 W, within the 3 A limit"), std::string::npos) << err();
    const TComponentSettings back = ReadDesignFile(again).options->settings;
    EXPECT_TRUE(back.PreferTolerant);
    EXPECT_EQ(back.StressPower, 50);
    EXPECT_EQ(back.MaxCoilCurrent, 3);
}

TEST_F(Cli, SettingFlagsTellWhatAWrongValueNeeds) {
    const fs::path in = writeDesign("in.kelt", {{ctSeries, xtInductor, 1e-6, false}}, onePoint25);
    const std::string out = path("out.kelt").string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--min-c", "0"}, "--min-c: give a positive capacitance in farads"},
        {{"--max-c", "-1e-9"}, "--max-c: give a positive capacitance in farads"},
        {{"--min-l", "nan"}, "--min-l: 'nan' is not a valid floating point value"},
        {{"--max-l", "0"}, "--max-l: give a positive inductance in henries"},
        {{"--min-line", "0"}, "--min-line: give a positive length in metres"},
        {{"--max-line", "-3"}, "--max-line: give a positive length in metres"},
        {{"--min-line", "5", "--max-line", "1"},
         "--min-line and --max-line: give 0 < min <= max in metres"},
        {{"--max-line", "0.005"}, "--min-line and --max-line: give 0 < min <= max in metres"},
        {{"--swr-weight", "-1"}, "--swr-weight: give a weight of 0 or more"},
        {{"--max-inductors", "1.5"}, "--max-inductors: give a whole number, 0 for no limit"},
        {{"--max-inductors", "-1"}, "--max-inductors: give a whole number, 0 for no limit"},
        {{"--inductor-q", "0"}, "--inductor-q: give a positive quality factor"},
        {{"--capacitor-q", "-100"}, "--capacitor-q: give a positive quality factor"},
        {{"--inductor-q-freq", "0"}, "--inductor-q-freq: give a positive frequency in hertz"},
        {{"--capacitor-q-freq", "-7M"}, "--capacitor-q-freq: give a positive frequency in hertz"},
        {{"--coil-q", "auto"}, "--coil-q: 'auto' is neither estimated nor fixed"},
        {{"--method", "fast"}, "--method: give classic or thorough"},
        {{"--timeout", "0"}, "--timeout: give a positive number of seconds"},
        {{"--timeout", "1e9"}, "--timeout: give a positive number of seconds"},
        {{"--timeout", "soon"}, "--timeout: 'soon' is not a valid floating point value"},
        {{"--power", "0"}, "--power: give a positive number of watts"},
        {{"--max-current", "-1"}, "--max-current: give a current in amperes of 0 or more"},
        {{"--max-voltage", "-3000"}, "--max-voltage: give a peak voltage in volts of 0 or more"},
        {{"--tolerant", "--no-tolerant"}, "--tolerant and --no-tolerant: give one of them"},
    };
    for (const auto& [option, message] : cases) {
        std::vector<std::string> args = {"optimize", in.string(), "-o", out};
        args.insert(args.end(), option.begin(), option.end());
        EXPECT_EQ(run(args), 2) << message;
        EXPECT_EQ(err(), "korvane-cli optimize: " + message + "\nTry 'korvane-cli --help'.\n");
    }
    // Crossed lengths saved in the file are the file's fault, not that of flags not given.
    TDesign crossed = ReadDesignFile(in.string());
    crossed.options.emplace();
    crossed.options->settings.MinLineLength = 5;
    crossed.options->settings.MaxLineLength = 1;
    WriteDesignFile(path("crossed.kelt").string(), crossed);
    EXPECT_EQ(run({"optimize", path("crossed.kelt").string(), "-o", out}), 1);
    EXPECT_EQ(err(), path("crossed.kelt").string() +
                         ": the saved line lengths run from 5 m down to 1 m; correct them in the "
                         "file, or give --min-line and --max-line\n");
    // The parts' margin, on the commands that rate parts.
    EXPECT_EQ(run({"parts", in.string(), "--power", "100", "--margin", "0.5"}), 2);
    EXPECT_EQ(err(), "korvane-cli parts: --margin: give a factor of 1 or more\n"
                     "Try 'korvane-cli --help'.\n");
    // A flag of another group is no option of the command.
    EXPECT_EQ(run({"optimize", in.string(), "-o", out, "--margin", "3"}), 2);
    EXPECT_EQ(run({"eval", in.string(), "--min-line", "1"}), 2);
    EXPECT_FALSE(fs::exists(out));
}

// Locked inductors beyond --max-inductors leave the thorough search no shape: it writes the
// tuned start and says why at once, rather than run at full load with nothing to fit.
TEST_F(Cli, OptimizeThoroughWithoutAShapeStopsAtOnce) {
    std::ofstream(path("hang.kelt"), std::ios::binary)
        << "3\n0\t0\t1E-6\t1\n1\t0\t2E-6\t1\n0\t1\t1E-10\t0\n3\n3650000\t14.5\t-48\n"
           "7100000\t62\t35\n14200000\t118\t-95\n";
    const std::string out = path("out.kelt").string();
    ASSERT_EQ(run({"optimize", path("hang.kelt").string(), "-o", out, "--method", "thorough",
                   "--max-inductors", "1"}),
              3);
    EXPECT_NE(err().find("No ladder shape satisfies the settings: the network has 2 locked "
                         "inductors, and at most 1 is allowed\nStopped after 1 tries, "),
              std::string::npos)
        << err();
    const TDesign start = ReadDesignFile(path("hang.kelt").string());
    const TDesign d = ReadDesignFile(out);
    ASSERT_EQ(d.network.size(), 3u);
    EXPECT_EQ(d.network[0], start.network[0]);
    EXPECT_EQ(d.network[1], start.network[1]);
    EXPECT_LT(MatchCost(d.network, d.points, 50, defaults).cost,
              MatchCost(start.network, start.points, 50, defaults).cost);
}

// A run that could change nothing is not started: the command says why at once and writes
// nothing. The classic method once ran on an empty network until its timeout.
TEST_F(Cli, OptimizeWithNothingToChangeSaysSoAtOnce) {
    const std::string out = path("out.kelt").string();
    const TLCNetwork locked = {{ctSeries, xtInductor, 1e-6, true},
                               {ctParallel, xtCapacitor, 1e-10, true}};
    const struct {
        const char* name;
        TLCNetwork network;
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {"no element",
         {},
         {},
         "The network has no element to tune: add elements or a ladder shape first, or use the "
         "Thorough method\n"},
        {"no element, fixed kinds",
         {},
         {"--method", "thorough", "--fixed-kinds"},
         "The network has no element to tune: add elements or a ladder shape first\n"},
        {"all locked",
         locked,
         {"--method", "thorough"},
         "Every element of the network is locked, so Optimize has nothing to change: unlock an "
         "element or add one first\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = writeDesign("in.kelt", c.network, unmatchable);
        std::vector<std::string> args = {"optimize", in.string(), "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(run(args), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
        EXPECT_EQ(err(), c.message);
        EXPECT_FALSE(fs::exists(out));
    }
    // "Thorough" builds its ladders from nothing.
    const fs::path bare = writeDesign("bare.kelt", {}, onePoint25);
    ASSERT_EQ(run({"optimize", bare.string(), "-o", out, "--method", "thorough", "--seed", "1"}), 0)
        << err();
    EXPECT_FALSE(ReadDesignFile(out).network.empty());
}

// An output that cannot be created fails before the search, which here would never end; one
// that fails after all, its folder gone during the run, leaves the network on standard output.
TEST_F(Cli, OptimizeChecksItsOutputFirstAndPrintsTheNetworkWhenTheSaveFails) {
    const fs::path in = writeDesign("in.kelt", {{ctSeries, xtInductor, 1e-6, false}}, unmatchable);
    for (const char* method : {"classic", "thorough"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(run({"optimize", in.string(), "-o", path("nofolder/out.kelt").string(),
                       "--method", method}),
                  1);
        EXPECT_EQ(err(), "Cannot create file \"" + path("nofolder/out.kelt").string() +
                             "\". No such file or directory\n");
        EXPECT_EQ(out(), "");
    }
    EXPECT_EQ(run({"optimize", in.string(), "-o", dir().string()}), 1);
    EXPECT_NE(err().find("Is a directory"), std::string::npos) << err();

    fs::create_directory(path("gone"));
    const std::string target = path("gone/out.kelt").string();
    const pid_t pid = start({"optimize", in.string(), "-o", target, "--timeout", "3"});
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (err().find("Found solution") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::remove_all(path("gone"));
    EXPECT_EQ(WaitCli(pid), 1) << err();
    EXPECT_NE(err().find("Cannot create file \"" + target + "\""), std::string::npos) << err();
    EXPECT_EQ(out().rfind("  0  ", 0), 0u) << out();
}

// No output takes an input's place with something else: the measurement or the design would be
// gone. A design may still replace itself.
TEST_F(Cli, OptimizeAlternativesNeverTakeTheInputsNameAndLeftoversAreNamed) {
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const std::string outFile = path("out.kelt").string();
    const TDesign original = ReadDesignFile(example);
    writeDesign("out-2.kelt", original.network, original.points);
    const std::string before = readAll(path("out-2.kelt"));
    EXPECT_EQ(run({"optimize", path("out-2.kelt").string(), "-o", outFile, "--method", "thorough",
                   "--alternatives", "3", "--seed", "1"}),
              2);
    EXPECT_NE(err().find("-o: '" + path("out-2.kelt").string() + "' is the design to optimize"),
              std::string::npos)
        << err();
    EXPECT_EQ(readAll(path("out-2.kelt")), before);
    EXPECT_FALSE(fs::exists(outFile));

    // In place, and with alternatives left from a run that asked for more.
    writeDesign("d.kelt", original.network, original.points);
    writeDesign("d-5.kelt", original.network, original.points);
    ASSERT_EQ(run({"optimize", path("d.kelt").string(), "-o", path("d.kelt").string(), "--method",
                   "thorough", "--alternatives", "3", "--seed", "1"}),
              0)
        << err();
    EXPECT_LE(
        MatchCost(ReadDesignFile(path("d.kelt").string()).network, original.points, 50, defaults)
            .worstSwr,
        OptimizeGoalSwr);
    EXPECT_NE(out().find("\nLeft from an earlier run, not written by this one: " +
                         path("d-5.kelt").string() + "\n"),
              std::string::npos)
        << out();
}

} // namespace
