// korvane-cli import: the match points of a measured Touchstone file, sampled over bands or
// taken sample by sample, into a new design or one that already has a network.
#include "band_option.hpp"
#include "cli_args.hpp"
#include "commands.hpp"

#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/response/curve_points.hpp"

#include <iostream>

int ImportCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv, {"-o", "--design", "--band"}, {"--replace"});
    args.expectPositional(1, "one measured file");
    const std::string& output = args.output("OUT.kelt");
    std::vector<SampleRange> ranges;
    for (const std::string& band : args.all("--band"))
        ranges.push_back(ParseBandOption(band));

    const LoadCurve curve = ReadTouchstone(args.positional()[0]);
    TDesign design;
    if (args.has("--design"))
        design = ReadDesignFile(args.value("--design"));
    const std::vector<std::string> bands = args.all("--band");
    std::vector<TMatchPoint> points =
        MatchPointsFromCurve(curve, ranges, bands.empty() ? Hertz : BandOptionUnit(bands.front()));
    const std::size_t imported = points.size();
    if (args.has("--replace"))
        design.points = std::move(points);
    else
        design.points.insert(design.points.end(), points.begin(), points.end());
    // The curve goes with the design, as an import in the window keeps it.
    TDesignOptions& options = design.options.emplace(design.options.value_or(TDesignOptions{}));
    options.measured = curve;
    WriteDesignFile(output, design);
    std::cout << "Imported " << imported << " match points from " << curve.source << "; wrote "
              << design.points.size() << " match points and " << design.network.size()
              << " elements to " << output << "\n";
    return 0;
}
