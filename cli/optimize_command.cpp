// korvane-cli optimize: the optimizer over every match point of a design, ended by the goal, a
// timeout, Ctrl+C, SIGTERM or SIGHUP, with the progress window's text on standard error.
#include "cli_args.hpp"
#include "commands.hpp"
#include "design_input.hpp"
#include "interrupt_guard.hpp"
#include "network_text.hpp"
#include "setting_options.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/model/impossible_values.hpp"
#include "core/model/number_text.hpp"
#include "core/response/bandwidth_bound.hpp"
#include "core/search/goal_standing.hpp"
#include "core/search/optimizer.hpp"
#include "core/search/run_end.hpp"
#include "core/search/run_search.hpp"
#include "core/search/search_points.hpp"
#include "workers/thread_pool.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MaxAlternatives = 100;

std::string elapsedText(Clock::duration elapsed) {
    return ElapsedTimeText(std::chrono::duration_cast<std::chrono::seconds>(elapsed));
}

std::uint64_t parseSeed(const std::string& text) {
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw UsageError("--seed: '" + text + "' is not a whole number from 0 to 2^64-1");
    return seed;
}

// OUT.kelt for the first alternative, OUT-2.kelt, OUT-3.kelt ... for the others.
std::string alternativeFileName(const std::string& output, std::size_t index) {
    if (index == 0)
        return output;
    const std::size_t slash = output.find_last_of('/');
    std::size_t dot = output.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        dot = output.size();
    return output.substr(0, dot) + "-" + std::to_string(index + 1) + output.substr(dot);
}

// The names of alternatives from an earlier run that asked for more than this run wrote: files
// OUT-k.kelt beyond the `written` ones, up to the most a run may ask for; the input, which may
// well have been one of them, aside.
std::vector<std::string> leftoverAlternatives(const std::string& output, std::size_t written,
                                              const std::string& input) {
    std::vector<std::string> left;
    for (std::size_t i = std::max<std::size_t>(written, 1); i < MaxAlternatives; ++i) {
        const std::string name = alternativeFileName(output, i);
        std::error_code ec;
        if (std::filesystem::exists(name, ec) && !SameFile(name, input))
            left.push_back(name);
    }
    return left;
}

int parseAlternatives(const CliArgs& args, bool thorough) {
    if (!args.has("--alternatives"))
        return 1;
    if (!thorough)
        throw UsageError("--alternatives: only the thorough method offers alternatives");
    return static_cast<int>(args.whole("--alternatives", 1, 1, MaxAlternatives));
}

} // namespace

int OptimizeCommand(const std::vector<std::string>& argv) {
    constexpr TCliGroup settingGroups = TCliGroup::Search | TCliGroup::Loss;
    const CliArgs args(
        argv, WithSettingOptions({"-o", "--goal", "--seed", "--alternatives"}, settingGroups),
        SettingFlags(settingGroups));
    args.expectPositional(1, "one design file");
    const std::string& output = args.output("OUT.kelt");
    GoalOption(args); // a malformed --goal is a usage error before the design is read
    TDesign d = ReadDesignWithWarnings(args.positional()[0]);
    // The design's own settings, then what the command line changes of them.
    // The design's saved method unless --method names one; its time limit only by --timeout,
    // since a design file keeps none.
    TComponentSettings settings = DesignSettings(d);
    ApplySettingOptions(args, settingGroups, settings);
    if (!(settings.MinLineLength <= settings.MaxLineLength)) {
        if (args.has("--min-line") || args.has("--max-line"))
            throw UsageError("--min-line and --max-line: give 0 < min <= max in metres");
        // Crossed in the file: the flags the user did not give are not what to blame.
        throw AppError(args.positional()[0] + ": the saved line lengths run from " +
                       FloatToStr(settings.MinLineLength) + " m down to " +
                       FloatToStr(settings.MaxLineLength) +
                       " m; correct them in the file, or give --min-line and --max-line");
    }
    const bool thorough = settings.SearchMethod == TSearchMethod::Thorough;
    const int alternatives = parseAlternatives(args, thorough);
    std::optional<std::uint64_t> seed;
    if (args.has("--seed"))
        seed = parseSeed(args.value("--seed"));
    const std::string goalText = DesignGoalText(args, d);
    const double r0 = DesignGoal(args, d);
    // A design may replace itself in place, but no alternative may take its name.
    for (int i = 1; i < alternatives; ++i)
        RefuseOverwrite("-o", alternativeFileName(output, static_cast<std::size_t>(i)),
                        args.positional()[0], "design to optimize");
    if (d.points.empty())
        throw AppError("You need check points for run optimization");
    if (const std::string nothing = NothingToSearchText(d.network, settings, settings.SearchMethod);
        !nothing.empty())
        throw AppError(nothing);
    // Rather now than after a search of an hour.
    CheckFileCanBeCreated(output);
    // The window's note on limits a run cannot tune with, before the wait as there.
    if (const std::string note = OptimizerLimitsNote(settings); !note.empty())
        std::cerr << note << '\n';
    // Told before the wait: over these bands no network reaches the goal.
    // The load comes from the curve saved with the design, as in the window.
    const std::optional<LoadCurve> measured = MeasuredCurve(args, d);
    for (const std::string& note : UnreachableGoalNotes(d.points, measured ? &*measured : nullptr,
                                                        OptimizeGoalSwr, d.network))
        std::cerr << note << '\n';
    // Over the whole band, the curve's samples between the points are searched as points too.
    const TSearchPoints searched =
        SearchPoints(d.points, measured ? &*measured : nullptr, settings.MatchOverBand);

    const Clock::time_point start = Clock::now();
    int solutions = 0;
    std::optional<Clock::time_point> lastPrint;
    std::stop_source stop;
    TSearchRequest request;
    request.method = settings.SearchMethod;
    request.start = d.network;
    request.points = searched.searched;
    request.r0 = r0;
    request.settings = settings;
    request.options.seed = seed;
    if (settings.RunTimeLimit > 0)
        request.options.deadline =
            TDeadline::After(std::chrono::duration<double>(settings.RunTimeLimit));
    request.alternatives = alternatives;
    request.stop = stop.get_token();
    request.callback = [&](const TLCNetwork* network, std::int32_t tries) {
        if (network && !network->empty())
            ++solutions;
        const Clock::time_point now = Clock::now();
        if (lastPrint && now - *lastPrint < std::chrono::milliseconds(300))
            return;
        lastPrint = now;
        std::cerr << OptimizeProgressText(
                         solutions, tries,
                         std::chrono::duration_cast<std::chrono::seconds>(now - start))
                  << std::endl;
    };

    // Until the command has written what it found: a signal during the save waits for it.
    const InterruptGuard guard(stop);
    TSearchResult found;
    {
        ThreadPool pool;
        try {
            found = RunSearch(request, pool);
        } catch (const MatchPointFault& fault) {
            const std::size_t i = fault.pointIndex();
            if (i >= searched.pointCount)
                throw AppError(SampleFaultText(fault, searched, i));
            throw AppError(OptimizeFaultText(fault, i + 1, d.points.at(i).freq));
        }
    }
    const bool closestOffered = !found.alternativesAtGoal && !found.alternatives.empty();
    const std::vector<TLCNetwork>& alternativeNetworks = found.alternatives;

    d.network = std::move(found.network);
    d.options = OptionsToWrite(goalText, d, settings);
    // Printed first, so that a save that fails after all loses nothing.
    PrintNetwork(std::cout, d.network);
    std::cout.flush();
    WriteDesignFile(output, d);
    if (alternatives > 1) {
        // The first alternative is the network written to OUT.kelt itself.
        std::cout << (closestOffered
                          ? "\nAlternatives, none at the goal: the closest of each shape:\n"
                          : "\nAlternatives:\n");
        for (std::size_t i = 0; i < alternativeNetworks.size(); ++i) {
            const std::string file = alternativeFileName(output, i);
            if (i > 0)
                WriteDesignFile(file, TDesign{alternativeNetworks[i], d.points, d.options});
            std::cout << i + 1 << "  " << file << "  "
                      << AlternativeText(SummarizeAlternative(alternativeNetworks[i],
                                                              searched.searched, r0, settings))
                      << '\n';
        }
        if (alternativeNetworks.empty())
            std::cout << "none reached the goal\n";
        const std::vector<std::string> left =
            leftoverAlternatives(output, alternativeNetworks.size(), args.positional()[0]);
        if (!left.empty()) {
            std::cout << "Left from an earlier run, not written by this one:";
            for (const std::string& name : left)
                std::cout << ' ' << name;
            std::cout << '\n';
        }
    }
    TRunEnd end;
    try {
        end = JudgeRunEnd(d.network, searched, r0, settings, measured ? &*measured : nullptr);
    } catch (const MatchPointFault& fault) {
        const std::size_t i = fault.pointIndex();
        throw AppError(i >= searched.pointCount
                           ? SampleFaultText(fault, searched, i)
                           : OptimizeFaultText(fault, i + 1, d.points.at(i).freq));
    }
    const std::string summary = " after " + std::to_string(found.tries) + " tries, " +
                                elapsedText(Clock::now() - start) + ": worst SWR " +
                                FormatFloat("#0.000", end.worstSwr);
    if (!found.noShapeText.empty())
        std::cerr << found.noShapeText << '\n';
    if (end.goalReached) {
        std::cerr << "Goal reached" << summary << '\n';
    } else if (!end.knownLead.empty()) {
        std::cerr << end.knownLead << summary << '\n';
    } else {
        // A search at its own goal whose network breaks a stress limit ended; it was not
        // stopped.
        std::cerr << (InterruptGuard::Interrupted() ? "Interrupted"
                      : found.timedOut              ? "Timed out"
                      : found.goalReached           ? "Ended"
                                                    : "Stopped")
                  << summary << '\n';
        // Over the whole band the notes below give the band's figures.
        std::cerr << (searched.overBand && !searched.bands.empty() ? "Best reached at the points: "
                                                                   : "Best reached: ")
                  << GoalStandingText(end.standing, d.points) << '\n';
    }
    if (const std::string counts = CountBestsText(found.countBests); !counts.empty())
        end.notes.push_back(counts);
    for (const std::string& note : end.notes)
        std::cerr << note << '\n';
    return end.goalReached ? 0 : 3;
}
