// korvane-cli parts, snap and tolerance: the questions of building a design with real parts
// (what each part carries at a power, which standard values to buy, what part tolerances do
// to the SWR), answered by the same core functions the "Parts" window calls.
#include "cli_args.hpp"
#include "commands.hpp"
#include "design_input.hpp"
#include "network_text.hpp"
#include "setting_options.hpp"
#include "winding_option.hpp"

#include "core/files/design_file.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/e_series.hpp"
#include "core/parts/parts_list.hpp"
#include "core/parts/stress.hpp"
#include "core/parts/tolerance.hpp"
#include "workers/thread_pool.hpp"

#include <charconv>
#include <cmath>
#include <iostream>

namespace {

TDesign readDesignWithPoints(const std::string& fileName) {
    TDesign d = ReadDesignWithWarnings(fileName);
    if (d.points.empty())
        throw AppError("The design " + fileName + " has no match points");
    return d;
}

std::string swrText(double swr) {
    return std::isfinite(swr) ? FormatFloat("#0.000", swr) : "failed";
}

} // namespace

int PartsCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv,
                       WithWindingOptions(WithSettingOptions({"--power", "--goal"},
                                                             TCliGroup::Loss | TCliGroup::Parts)),
                       {});
    args.expectPositional(1, "one design file");
    if (!args.has("--power"))
        throw UsageError("the power (--power W) is missing");
    const double power = PositiveOption(args, "--power", 0, "number of watts");
    GoalOption(args); // checked like everywhere; the power entering the network needs no goal
    const TWindingChoice winding = WindingOption(args);
    // The margin, as the goal, is refused before the design is read.
    TComponentSettings given;
    ApplySettingOptions(args, TCliGroup::Parts, given);
    TDesign d = readDesignWithPoints(args.positional()[0]);
    TComponentSettings settings = DesignSettings(d);
    ApplySettingOptions(args, TCliGroup::Loss | TCliGroup::Parts, settings);
    ApplyWindingOption(winding, d.network);
    const TPartsList list =
        MakePartsList(d.network, d.points, power, NetworkWindingChoices(d.network), settings,
                      settings.RatingMargin);
    const TStressReport& r = list.stress;

    const auto field = [](const TPointStress& s, auto member, std::size_t k) {
        return s.valid ? FloatToStr(s.elements[k].*member) : std::string();
    };
    // The winding and the rating hold for the element at every point: they repeat on its rows.
    const auto build = [](const TPartRow& row) {
        std::string text;
        if (row.winding.given)
            text += std::to_string(row.winding.turns) + ';' + row.winding.core + ';' +
                    FloatToStr(row.winding.wireM);
        else
            text += ";;";
        text += ';';
        if (row.rating)
            text += FloatToStr(row.rating->ratingV);
        text += ';';
        if (row.winding.given && row.winding.lengthM > 0)
            text += FloatToStr(row.winding.lengthM);
        return text;
    };
    // The index counts from the antenna, as the design file does, for scripts; the name is the
    // one the window, the schematic and the build sheet give the part ("C1" from "Tx").
    std::cout << "element;name;freq_hz;current_rms_a;voltage_peak_v;reactive_var;dissipated_w;"
                 "turns;core;wire_m;rating_v;length_m\n";
    for (std::size_t k = 0; k < d.network.size(); ++k)
        for (std::size_t p = 0; p < d.points.size(); ++p) {
            const TPointStress& s = r.points[p];
            std::cout << k << ';' << list.rows[k].name << ';' << d.points[p].freq << ';'
                      << field(s, &TElementStress::currentRms, k) << ';'
                      << field(s, &TElementStress::voltagePeak, k) << ';'
                      << field(s, &TElementStress::reactiveVar, k) << ';'
                      << field(s, &TElementStress::dissipatedW, k) << ';' << build(list.rows[k])
                      << '\n';
        }
    for (std::size_t p = 0; p < d.points.size(); ++p) {
        const TPointStress& s = r.points[p];
        std::cout << "load;;" << d.points[p].freq << ";;;;"
                  << (s.valid ? FloatToStr(s.loadW) : std::string()) << ";;;;;\n";
        if (!s.valid)
            std::cerr << d.points[p].freq << " Hz: " << s.error << '\n';
    }
    for (const TPartRow& row : list.rows)
        for (const std::string& w : row.winding.warnings)
            std::cerr << row.name << ": " << w << '\n';
    return 0;
}

int SnapCommand(const std::vector<std::string>& argv) {
    const CliArgs args(
        argv, WithSettingOptions({"-o", "--goal", "--c-series", "--l-series"}, TCliGroup::Loss),
        {"--no-retune"});
    args.expectPositional(1, "one design file");
    const std::string& output = args.output("OUT.kelt");
    if (!args.has("--c-series"))
        throw UsageError("the capacitors' series (--c-series E12) is missing");
    const TPartSeries series{SeriesOption(args, "--c-series", ESeries::E12),
                             SeriesOption(args, "--l-series", ESeries::Continuous)};
    GoalOption(args);
    TDesign d = readDesignWithPoints(args.positional()[0]);
    TComponentSettings settings = DesignSettings(d);
    ApplySettingOptions(args, TCliGroup::Loss, settings);
    const double r0 = DesignGoal(args, d);
    const bool retune = !args.has("--no-retune");
    TSnapOutcome o = SnapAndRetune(d.network, d.points, r0, settings, series, retune);
    d.network = std::move(o.network);
    WriteDesignFile(output, d);
    PrintNetwork(std::cout, d.network);
    std::cout << "Worst SWR before snapping: " << swrText(o.swrBefore) << '\n'
              << "Worst SWR after a plain snap: " << swrText(o.swrPlainSnap) << '\n';
    if (retune)
        std::cout << "Worst SWR after snap and retune: " << swrText(o.swrRetuned) << '\n';
    return 0;
}

int ToleranceCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv,
                       WithSettingOptions({"--goal", "--tol-c", "--tol-l", "--trials", "--seed",
                                           "--swr", "--distribution", "--threads"},
                                          TCliGroup::Loss),
                       {"--csv"});
    args.expectPositional(1, "one design file");
    TToleranceOptions o;
    for (const char* option : {"--tol-c", "--tol-l"}) {
        if (!args.has(option))
            throw UsageError(std::string("the tolerance ") + option + " PCT is missing");
        const double pct = args.number(option, 0);
        if (!(pct >= 0 && pct < 100))
            throw UsageError(std::string(option) + ": give a percentage from 0 to below 100");
        (std::string(option) == "--tol-c" ? o.tolC : o.tolL) = pct / 100;
    }
    o.trials = static_cast<std::int64_t>(args.whole("--trials", 10000, 1, 100000000));
    o.seed = args.whole("--seed", 1, 0, UINT64_MAX);
    ThreadPool pool(static_cast<unsigned>(args.whole("--threads", 0, 0, 1024)));
    o.swrThreshold = args.number("--swr", 2.0);
    if (!(o.swrThreshold >= 1 && std::isfinite(o.swrThreshold)))
        throw UsageError("--swr: give an SWR of 1 or more");
    const std::string distribution = args.valueOr("--distribution", "uniform");
    if (distribution == "normal")
        o.distribution = TToleranceDistribution::Normal;
    else if (distribution != "uniform")
        throw UsageError("--distribution: '" + distribution + "' is neither uniform nor normal");
    GoalOption(args);
    const TDesign d = readDesignWithPoints(args.positional()[0]);
    TComponentSettings settings = DesignSettings(d);
    ApplySettingOptions(args, TCliGroup::Loss, settings);
    const double r0 = DesignGoal(args, d);
    const TToleranceResult r = ToleranceYield(d.network, d.points, r0, settings, o, pool);

    std::cout << "Trials: " << r.trials << " (seed " << o.seed << ", " << distribution << ", C ±"
              << FloatToStr(o.tolC * 100) << " %, L ±" << FloatToStr(o.tolL * 100) << " %)\n"
              << "Nominal worst SWR: " << swrText(r.nominalSwr) << '\n'
              << "Yield at SWR " << FloatToStr(o.swrThreshold) << ": "
              << FormatFloat("#0.0", r.yield * 100) << " %\n"
              << "Worst SWR percentiles: 50th " << swrText(r.p50) << ", 90th " << swrText(r.p90)
              << ", 99th " << swrText(r.p99) << '\n'
              << "Worst SWR with one element at -tol / +tol:\n";
    for (std::size_t k = 0; k < d.network.size(); ++k) {
        const TLCItem& e = d.network[k];
        std::cout << "  " << k << ' ' << (e.conn == ctSeries ? "series" : "parallel") << ' '
                  << (e.isLine()              ? "line"
                      : e.xtype == xtInductor ? "inductor"
                                              : "capacitor")
                  << ": " << swrText(r.sensitivity[k].swrMinus) << " / "
                  << swrText(r.sensitivity[k].swrPlus) << '\n';
    }
    if (args.has("--csv")) {
        std::cout << "\nswr_from;swr_to;trials\n";
        const double width = (r.histogramTop - 1) / static_cast<double>(r.histogram.size());
        for (std::size_t b = 0; b < r.histogram.size(); ++b)
            std::cout << FloatToStr(1 + width * static_cast<double>(b)) << ';'
                      << FloatToStr(b + 1 == r.histogram.size()
                                        ? r.histogramTop
                                        : 1 + width * static_cast<double>(b + 1))
                      << ';' << r.histogram[b] << '\n';
        std::cout << FloatToStr(r.histogramTop) << ";;" << r.above << '\n';
    }
    return 0;
}
