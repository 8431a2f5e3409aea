// korvane-cli import: the match points of a measured Touchstone file, sampled over bands or
// taken sample by sample, into a new design or one that already has a network.
#include "band_option.hpp"
#include "cli_args.hpp"
#include "commands.hpp"
#include "design_input.hpp"
#include "line_options.hpp"

#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/lines/transmission_line.hpp"
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/response/curve_points.hpp"

#include <cstdint>
#include <iostream>
#include <optional>
#include <utility>

int ImportCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv, {"-o", "--design", "--band", "--deembed", "--same-freq"},
                       {"--replace", "--as-built"});
    args.expectPositional(1, "one measured file");
    const std::string& output = args.output("OUT.kelt");
    // A base design may take the new points in place; the measurement must stay.
    RefuseOverwrite("-o", output, args.positional()[0], "measured file");
    std::vector<SampleRange> ranges;
    for (const std::string& band : args.all("--band"))
        ranges.push_back(ParseBandOption(band));
    // What the window asks when an imported point meets one of the design's at its frequency.
    const std::string sameFreq = args.valueOr("--same-freq", "refuse");
    const TSameFrequency rule = sameFreq == "replace" ? TSameFrequency::Replace
                                : sameFreq == "keep"  ? TSameFrequency::Keep
                                                      : TSameFrequency::Refuse;
    if (rule == TSameFrequency::Refuse && sameFreq != "refuse")
        throw UsageError("--same-freq: give replace, keep or refuse");
    if (args.has("--same-freq") && args.has("--replace"))
        throw UsageError("--same-freq and --replace exclude each other: --replace drops the "
                         "design's points");

    std::optional<TLCItem> feedLine;
    if (args.has("--deembed")) {
        const LineSpec given = ParseLineSpec("--deembed", args.value("--deembed"));
        feedLine = TLCItem{ctSeries, xtLine, given.length, true};
        feedLine->line = given.cable;
    }
    const bool asBuilt = args.has("--as-built");
    if (asBuilt) {
        if (!args.has("--design"))
            throw UsageError("--as-built needs --design: the curve belongs to the built design");
        for (const char* other : {"--band", "--deembed", "--same-freq", "--replace"})
            if (args.has(other))
                throw UsageError(std::string("--as-built makes no match points; leave out ") +
                                 other);
    }
    const std::string& measuredName = args.positional()[0];
    const LoadCurve curve = ReadTouchstone(measuredName);
    const auto warn = [&measuredName](const std::string& what) {
        std::cerr << measuredName << ": warning: " << what << '\n';
    };
    if (const std::string active = ActiveSamplesWarning(curve.samples); !active.empty())
        warn(active);
    TDesign design;
    if (args.has("--design"))
        design = ReadDesignWithWarnings(args.value("--design"));
    if (asBuilt) {
        // Measured at the network's input, the curve is what the built box gives, not a load:
        // the points and the antenna's curve stay as they are.
        design.options.emplace(design.options.value_or(TDesignOptions{})).asBuilt = curve;
        WriteDesignFile(output, design);
        std::cout << "Kept " << curve.samples.size() << " samples from " << curve.source
                  << " as the as-built curve of " << output << "\n";
        return 0;
    }
    const std::vector<std::string> bands = args.all("--band");
    std::vector<TMatchPoint> points =
        MatchPointsFromCurve(curve, ranges, bands.empty() ? Hertz : BandOptionUnit(bands.front()));
    if (feedLine) {
        TDeembeddedPoints moved = DeembedPoints(*feedLine, std::move(points));
        for (const std::string& why : moved.leftOut)
            warn(why);
        points = std::move(moved.points);
    }
    const std::size_t imported = points.size();
    if (args.has("--replace")) {
        design.points = std::move(points);
    } else {
        try {
            design.points = MergeImportedPoints(design.points, points, rule);
        } catch (const AppError& e) {
            throw AppError(std::string(e.what()) +
                           "; give --same-freq replace or keep to say which load holds");
        }
    }
    // The curve goes with the design, as an import in the window keeps it: at the feed point,
    // like the points, so that the feed line in the design is not counted twice.
    TDesignOptions& options = design.options.emplace(design.options.value_or(TDesignOptions{}));
    std::vector<std::string> leftOut;
    options.measured = feedLine ? DeembedCurve(*feedLine, curve, &leftOut) : curve;
    if (!leftOut.empty())
        warn(CurveLeftOutNote(leftOut, curve.samples.size()));
    WriteDesignFile(output, design);
    std::cout << "Imported " << imported << " match points from " << curve.source << "; wrote "
              << design.points.size() << " match points and " << design.network.size()
              << " elements to " << output << "\n";
    return 0;
}
