// The engine's process runner against stand-in engines, shell scripts written by each test: the
// arguments and the private folder the engine gets, its report watched as it grows, and each
// way a run ends (a failing engine, a missing one, a signal, the time limit, Stop), with the
// child reaped and the folder gone every time.
#include "analyzer/nec_runner.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A folder of the test's own that also stands in for the system's temporary folder, so that the
// runner's private folders are made, and must be removed, inside it.
class NecRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvane-runner-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::create_directory(m_dir / "tmp");
        const char* old = std::getenv("TMPDIR");
        m_oldTmp = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", (m_dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (m_oldTmp)
            setenv("TMPDIR", m_oldTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(m_dir);
    }

    // An executable script standing in for nec2c.
    NecRunnerOptions engine(const std::string& body) {
        const fs::path script = m_dir / "engine.sh";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        NecRunnerOptions options;
        options.program = script.string();
        return options;
    }

    // The runner's private folders left behind.
    bool nothingLeft() const { return fs::is_empty(m_dir / "tmp"); }

private:
    fs::path m_dir;
    std::optional<std::string> m_oldTmp;
};

std::string thrown(const std::function<void()>& run) {
    try {
        run();
    } catch (const AppError& e) {
        return e.what();
    }
    return "no error";
}

// Whether a process of that id is still there, zombies included.
bool processExists(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

TEST_F(NecRunnerTest, TheEngineGetsTheDeckInAPrivateFolderAndItsReportComesBack) {
    // The report says what the engine saw: its arguments, the folder's mode, the deck.
    const NecRunnerOptions options =
        engine("[ \"$1\" = -i ] && [ \"$3\" = -o ] || exit 9\n"
               "printf 'mode %s\\n' \"$(stat -c %a \"$(dirname \"$2\")\")\" > \"$4\"\n"
               "[ \"$(dirname \"$2\")\" = \"$(dirname \"$4\")\" ] && echo 'same folder' >> \"$4\"\n"
               "cat \"$2\" >> \"$4\"\n"
               "echo 'a warning' >&2");
    const NecEngineRun run = RunNecEngine("CE\nEX 0 1 1 0 1 0\nEN\n", {}, {}, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.report, "mode 700\nsame folder\nCE\nEX 0 1 1 0 1 0\nEN\n");
    EXPECT_EQ(run.errorOutput, "a warning\n");
    EXPECT_TRUE(nothingLeft());
}

TEST_F(NecRunnerTest, WatchesTheReportGrowWhileTheEngineRuns) {
    const NecRunnerOptions options = engine("for i in 1 2 3; do echo \"table $i\" >> \"$4\"; "
                                            "sleep 0.1; done");
    std::vector<std::string> seen;
    const NecEngineRun run = RunNecEngine(
        "deck", {}, [&](std::string_view report) { seen.emplace_back(report); }, options);
    EXPECT_EQ(run.report, "table 1\ntable 2\ntable 3\n");
    // Seen before the end (the engine took 0.3 s), each time a longer start of the report,
    // and whole at the end.
    ASSERT_GE(seen.size(), 2u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].rfind(seen[i - 1], 0), 0u);
    EXPECT_LT(seen.front().size(), run.report.size());
    EXPECT_EQ(seen.back(), run.report);
}

TEST_F(NecRunnerTest, HandsOnAFailingEnginesStatusAndWords) {
    struct Case {
        const char* what;
        const char* body;
        int status;
        const char* sentence; // as the computation tells it
    };
    const Case cases[] = {
        {"an error status", "echo 'nec2c: cannot read the deck' >&2; exit 3", 3,
         "nec2c ended with status 3: nec2c: cannot read the deck"},
        {"a fault in the report", "printf '\\n  FAULTY DATA CARD\\n' > \"$4\"; exit 255", 255,
         "nec2c ended with status 255: FAULTY DATA CARD"},
        {"a signal", "kill -SEGV $$", 128 + SIGSEGV,
         "nec2c ended with status 139: ended by signal 11 (Segmentation fault)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NecRunnerOptions options = engine(c.body);
        const NecEngineRun run = RunNecEngine("deck", {}, {}, options);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(thrown([&] {
                      ComputeNecCurve("deck", std::vector<double>{7e6}, NecProcessEngine(options),
                                      {});
                  }),
                  c.sentence);
        EXPECT_TRUE(nothingLeft());
    }
}

TEST_F(NecRunnerTest, AMissingEngineIsToldInOneSentence) {
    NecRunnerOptions options;
    options.program = "korvane-no-such-engine";
    EXPECT_EQ(thrown([&] { RunNecEngine("deck", {}, {}, options); }),
              "korvane-no-such-engine is not installed: no program of that name is on the search "
              "path (Debian and Ubuntu have it in the package nec2c)");
    options.program = "/nonexistent/nec2c";
    EXPECT_EQ(thrown([&] { RunNecEngine("deck", {}, {}, options); }),
              "Cannot start the NEC-2 engine /nonexistent/nec2c: No such file or directory");
    EXPECT_TRUE(nothingLeft());
}

TEST_F(NecRunnerTest, EndsAnEngineThatRunsPastTheTimeLimit) {
    // The script's child (sleep) is ended with it: the run does not wait the 30 s out.
    NecRunnerOptions options = engine("echo $$ > \"$4\"; sleep 30; echo late >> \"$4\"");
    options.timeLimit = std::chrono::milliseconds(300);
    std::string report;
    const auto t0 = Clock::now();
    EXPECT_EQ(thrown([&] {
                  RunNecEngine(
                      "deck", {}, [&](std::string_view r) { report = r; }, options);
              }),
              options.program + " did not finish within 0.3 s and was stopped: ask for "
                                "fewer frequencies or a model with fewer segments");
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    ASSERT_FALSE(report.empty());
    EXPECT_FALSE(processExists(std::stoi(report)));
    EXPECT_TRUE(nothingLeft());
}

TEST_F(NecRunnerTest, StopEndsTheEngineAndReapsIt) {
    const NecRunnerOptions options = engine("echo $$ > \"$4\"; sleep 30");
    std::stop_source stop;
    std::string report;
    const auto t0 = Clock::now();
    EXPECT_THROW(RunNecEngine(
                     "deck", stop.get_token(),
                     [&](std::string_view r) {
                         report = r;
                         stop.request_stop(); // the user presses Stop once the engine is running
                     },
                     options),
                 NecStopped);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    ASSERT_FALSE(report.empty());
    EXPECT_FALSE(processExists(std::stoi(report)));
    EXPECT_TRUE(nothingLeft());
    // A stop asked for before the run starts no engine at all.
    EXPECT_THROW(RunNecEngine("deck", stop.get_token(), {}, engine("touch started")), NecStopped);
}
