// korvane-cli tuner: the settings chart of a tuner the user owns, from a .ktuner file or flags
// for its keys, for a design's bands and points or for loads given on the command line.
#include "tuner_command.hpp"
#include "cli_args.hpp"
#include "commands.hpp"
#include "coverage_picture.hpp"
#include "design_input.hpp"

#include "core/files/text_file.hpp"
#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/model/text_fields.hpp"
#include "core/synthesis/topologies.hpp"
#include "core/tuner/coverage_map.hpp"
#include "core/tuner/design_tuner.hpp"
#include "core/tuner/tuner_chart.hpp"
#include "core/tuner/tuner_file.hpp"
#include "workers/thread_pool.hpp"

#include <complex>
#include <iostream>
#include <iterator>
#include <optional>

namespace {

// The .ktuner keys a flag may give, "--q-l" for q_l.
constexpr const char* tunerKeys[] = {"name", "topology", "c1",      "l",           "c2",
                                     "q_l",  "q_c",      "l_turns", "c1_rating_v", "c2_rating_v"};
// A relay tuner's keys, "--relay-l" for relay_l.
constexpr const char* relayTunerKeys[] = {"relay_l", "relay_c", "l_residual", "c_stray",
                                          "target_swr"};

std::string flagOf(std::string key) {
    for (char& c : key)
        if (c == '_')
            c = '-';
    return "--" + key;
}

bool anyTunerFlag(const CliArgs& args) {
    for (const char* key : tunerKeys)
        if (args.has(flagOf(key)))
            return true;
    return false;
}

// The tuner of the file (when given) with every key a flag gives in place of the file's.
TTuner tunerOf(const CliArgs& args, const std::string* file) {
    std::vector<std::string> lines;
    if (file)
        lines = ReadTextFileLines(*file);
    std::vector<std::string> names(lines.size());
    bool anyFlag = false;
    std::vector<const char*> keys(std::begin(tunerKeys), std::end(tunerKeys));
    keys.insert(keys.end(), std::begin(relayTunerKeys), std::end(relayTunerKeys));
    for (const char* key : keys) {
        const std::string flag = flagOf(key);
        if (!args.has(flag))
            continue;
        anyFlag = true;
        // The file's line of that key goes; the numbering of the others stays.
        for (std::string& line : lines) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos && Trim(std::string_view(line).substr(0, eq), " \t") == key)
                line.clear();
        }
        lines.push_back(std::string(key) + "=" + args.value(flag));
        names.push_back(flag);
    }
    if (!file && !anyFlag)
        throw UsageError("give TUNER.ktuner, or the tuner as --topology, --c1, --l and --c2, or "
                         "a design that keeps its tuner");
    try {
        return ParseTunerLines(lines, file ? *file : std::string("the tuner flags"), names);
    } catch (const AppError& e) {
        const std::string what = e.what();
        if (!file || what.starts_with("--"))
            throw UsageError(what);
        throw;
    }
}

double numberOf(const std::string& option, std::string_view text) {
    try {
        return StrToFloat(text);
    } catch (const ConvertError& e) {
        throw UsageError(option + ": " + e.what());
    }
}

std::vector<TMatchPoint> loadsOf(const CliArgs& args) {
    if (!args.has("--freq"))
        throw UsageError("--load needs --freq F[,F...]");
    const std::vector<std::string_view> rx = SplitFields(args.value("--load"), ',');
    if (rx.size() != 2)
        throw UsageError("--load: give R,X in ohms, not '" + args.value("--load") + "'");
    const TRectComplex z{numberOf("--load", rx[0]), numberOf("--load", rx[1])};
    if (!(z.Re > 0))
        throw UsageError("--load: a load takes power only with a resistance R above 0");
    std::vector<TMatchPoint> loads;
    for (const std::string_view f : SplitFields(args.value("--freq"), ',')) {
        const double hz = ParseFrequency("--freq", std::string(f));
        if (!(hz >= 1 && hz <= 2147483647))
            throw UsageError("--freq: a frequency from 1 Hz to 2147483647 Hz, not '" +
                             std::string(f) + "'");
        loads.push_back({static_cast<std::int32_t>(std::llround(hz)), z});
    }
    return loads;
}

CoveragePictureWriter pictureWriter = nullptr;

// tuner --coverage FREQ: the map of the loads the tuner matches, with a design's loads on its
// picture where the tuner sees them.
int coverageCommand(const CliArgs& args) {
    for (const char* option : {"--load", "--freq", "--step", "--compare"})
        if (args.has(option))
            throw UsageError(std::string(option) + " is for the chart; --coverage draws a map");
    const std::vector<std::string>& pos = args.positional();
    if (pos.size() > 2)
        throw UsageError("give at most TUNER.ktuner and DESIGN.kelt beside --coverage");
    // One name alone is the tuner when it ends in .ktuner, else the design.
    const std::string* tunerFile = nullptr;
    const std::string* designFile = nullptr;
    if (pos.size() == 2) {
        tunerFile = &pos[0];
        designFile = &pos[1];
    } else if (pos.size() == 1) {
        (pos[0].ends_with(".ktuner") ? tunerFile : designFile) = &pos[0];
    }
    TCoverageRequest request;
    request.freq = ParseFrequency("--coverage", args.value("--coverage"));
    if (!(request.freq >= 1 && request.freq <= 2147483647))
        throw UsageError("--coverage: a frequency from 1 Hz to 2147483647 Hz");
    request.grid = static_cast<int>(args.whole("--grid", 60, 2, 1000));
    request.powerW = PositiveOption(args, "--power", 100, "power in watts");
    const std::string at = args.valueOr("--at", "shack");
    if (at != "shack" && at != "antenna")
        throw UsageError("--at: give shack or antenna, not '" + at + "'");
    const std::string output = args.valueOr("-o", "");
    const bool picture = output.ends_with(".png") || output.ends_with(".svg");
    if (!output.empty() && !picture && !output.ends_with(".csv"))
        throw UsageError("-o: the map is written as .csv, .png or .svg, not '" + output + "'");
    if (picture && !pictureWriter)
        throw UsageError("-o: this build draws no pictures; write the map as .csv");
    if (!output.empty()) {
        if (tunerFile)
            RefuseOverwrite("-o", output, *tunerFile, "tuner file");
        if (designFile)
            RefuseOverwrite("-o", output, *designFile, "design");
    }
    const TTuner tuner = tunerOf(args, tunerFile);
    std::vector<TCoverageLoad> loads;
    if (designFile) {
        const TDesign design = ReadDesignWithWarnings(*designFile);
        request.r0 = DesignGoal(args, design);
        const std::span<const TLCItem> line(design.network.data(), FeedLineLength(design.network));
        loads = CoverageLoads(design.points, line, at == "shack", request);
    } else {
        request.r0 = GoalOption(args);
    }
    if (!output.empty())
        CheckFileCanBeCreated(output);
    ThreadPool pool;
    const TCoverageMap map = CoverageMap(tuner, request, pool);
    if (picture) {
        pictureWriter(output, map, loads);
        std::cout << "Wrote the coverage map at " << FloatToStr(request.freq / 1e6) << " MHz to "
                  << output << "\n";
        return 0;
    }
    std::string csv = CoverageCsvHeader() + '\n';
    for (const TCoverageCell& c : map.cells)
        if (c.inside)
            csv += CoverageCsvRow(c) + '\n';
    if (output.empty())
        std::cout << csv;
    else
        WriteTextFileAtomically(output, csv);
    return 0;
}

} // namespace

void SetCoveragePictureWriter(CoveragePictureWriter writer) {
    pictureWriter = writer;
}

int TunerCommand(const std::vector<std::string>& argv) {
    return RunTunerCommand(argv, nullptr);
}

int RunTunerCommand(const std::vector<std::string>& argv, TunerPdfWriter pdf) {
    std::vector<std::string> valueOptions = {"--power", "--step", "--at",       "-o",    "--load",
                                             "--freq",  "--goal", "--coverage", "--grid"};
    for (const char* key : tunerKeys)
        valueOptions.push_back(flagOf(key));
    for (const char* key : relayTunerKeys)
        valueOptions.push_back(flagOf(key));
    const CliArgs args(argv, valueOptions, {"--compare"});
    if (args.has("--coverage"))
        return coverageCommand(args);
    if (args.has("--grid"))
        throw UsageError("--grid goes with --coverage");
    const std::vector<std::string>& pos = args.positional();
    const bool loadsGiven = args.has("--load");
    if (args.has("--freq") && !loadsGiven)
        throw UsageError("--freq needs --load R,X");
    if (pos.size() > (loadsGiven ? 1u : 2u) || (!loadsGiven && pos.empty()))
        throw UsageError(loadsGiven ? "give at most TUNER.ktuner beside --load"
                                    : "give [TUNER.ktuner] DESIGN.kelt");
    if (loadsGiven && args.has("--step"))
        throw UsageError("--step: steps go over a design's bands; --load gives one row per --freq");
    const std::string* tunerFile = nullptr;
    if (!pos.empty() && (loadsGiven || pos.size() == 2))
        tunerFile = &pos[0];
    const std::string* designFile = loadsGiven ? nullptr : &pos.back();

    TTunerJob job;
    job.powerW = PositiveOption(args, "--power", 100, "power in watts");
    const double step =
        args.has("--step") ? ParseFrequency("--step", args.value("--step")) : DefaultTunerStepHz;
    if (!(step > 0))
        throw UsageError("--step: give a step of more than 0 Hz");
    if (args.has("--compare") && args.has("--at"))
        throw UsageError("--compare gives both places; leave out --at");
    const std::string at = args.valueOr("--at", "shack");
    if (at != "shack" && at != "antenna")
        throw UsageError("--at: give shack or antenna, not '" + at + "'");
    job.place = at == "shack" ? TTunerPlace::Shack : TTunerPlace::Antenna;
    std::string output;
    if (args.has("-o")) {
        output = args.value("-o");
        if (!output.ends_with(".csv") && !(pdf && output.ends_with(".pdf")))
            throw UsageError(pdf ? "-o: the chart is written as CSV or PDF; give a .csv or .pdf "
                                   "name, not '" +
                                       output + "'"
                                 : "-o: the chart is written as CSV (PDF needs the desktop "
                                   "program's library); give a .csv name, not '" +
                                       output + "'");
        if (args.has("--compare") && output.ends_with(".pdf"))
            throw UsageError("--compare: the PDF chart has the comparison below the chart when "
                             "the design has a feed line; leave out --compare");
        if (tunerFile)
            RefuseOverwrite("-o", output, *tunerFile, "tuner file");
        if (designFile)
            RefuseOverwrite("-o", output, *designFile, "design");
    }

    // Without a file or a flag, the tuner is the one the design keeps.
    std::optional<TTuner> tuner;
    if (tunerFile || anyTunerFlag(args) || !designFile)
        tuner = tunerOf(args, tunerFile);
    TDesign design;
    std::vector<TMatchPoint> loads;
    if (designFile) {
        design = ReadDesignWithWarnings(*designFile);
        job.r0 = DesignGoal(args, design);
        if (design.points.empty())
            throw AppError("The design " + *designFile + " has no match points");
        if (!tuner) {
            if (design.options)
                tuner = DesignTuner(*design.options, *designFile);
            if (!tuner)
                throw UsageError("give TUNER.ktuner, or the tuner as --topology, --c1, --l and "
                                 "--c2: the design " +
                                 *designFile + " keeps no tuner");
        }
        job.feedLine =
            std::span<const TLCItem>(design.network.data(), FeedLineLength(design.network));
        try {
            loads = TunerChartLoads(design.points, {}, step);
        } catch (const AppError& e) {
            throw UsageError(std::string("--step: ") + e.what());
        }
    } else {
        job.r0 = GoalOption(args);
        loads = loadsOf(args);
    }
    if (!output.empty())
        CheckFileCanBeCreated(output);

    std::string csv;
    bool allMatched = true;
    if (args.has("--compare")) {
        csv = TunerPlacementHeader() + '\n';
        for (const TTunerPlacementRow& row : CompareTunerPlacements(*tuner, job, loads)) {
            csv += TunerPlacementCsvRow(row) + '\n';
            allMatched = allMatched && row.shack.matched && row.antenna.matched;
        }
    } else {
        csv = TunerChartHeader(*tuner) + '\n';
        const std::vector<TTunerResult> rows = TunerChart(*tuner, job, loads);
        if (tuner->relay() && !rows.empty()) {
            const TTunerRipple ripple = TunerRipple(rows);
            std::cerr << "The relay steps leave SWR " << FormatFloat("#0.000", ripple.lowestSwr)
                      << " to " << FormatFloat("#0.000", ripple.highestSwr) << " (at "
                      << FloatToStr(ripple.highestAtHz / 1e6) << " MHz)\n";
        }
        for (const TTunerResult& r : rows) {
            csv += TunerChartRow(*tuner, r) + '\n';
            allMatched = allMatched && r.matched;
            for (const std::string& w : TunerRowWarnings(*tuner, r))
                std::cerr << w << '\n';
        }
        if (output.ends_with(".pdf")) {
            // Below the chart, where a feed line makes the place matter, both places.
            const std::vector<TTunerPlacementRow> placements =
                job.feedLine.empty() ? std::vector<TTunerPlacementRow>{}
                                     : CompareTunerPlacements(*tuner, job, loads);
            pdf({output, designFile ? *designFile : std::string(), *tuner, job, rows, placements});
            return allMatched ? 0 : 3;
        }
    }
    if (output.empty())
        std::cout << csv;
    else
        WriteTextFileAtomically(output, csv);
    return allMatched ? 0 : 3;
}
