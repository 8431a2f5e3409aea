// korvane-cli import: the match points of a measured Touchstone file, sampled over bands or
// taken sample by sample, into a new design or one that already has a network.
#include "cli_args.hpp"
#include "commands.hpp"

#include "core/curve_points.hpp"
#include "core/design_file.hpp"
#include "core/touchstone.hpp"

#include <charconv>
#include <iostream>

namespace {

// "FROM-TO:N" or "FROM-TO" (every sample in the band). The dash between the two frequencies
// is the first one that neither starts the text nor follows an exponent's "e".
SampleRange parseBand(const std::string& text) {
    const auto bad = [&]() -> UsageError {
        return UsageError("--band: '" + text +
                          "' is not FROM-TO:N in hertz (for example 3.5M-3.8M:5)");
    };
    std::string span = text;
    int points = 0;
    if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        span = text.substr(0, colon);
        const std::string n = text.substr(colon + 1);
        const auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), points);
        if (n.empty() || ec != std::errc() || ptr != n.data() + n.size() || points < 0)
            throw bad();
    }
    std::size_t dash = std::string::npos;
    for (std::size_t i = 1; i < span.size(); ++i)
        if (span[i] == '-' && span[i - 1] != 'e' && span[i - 1] != 'E') {
            dash = i;
            break;
        }
    if (dash == std::string::npos)
        throw bad();
    return {ParseFrequency("--band", span.substr(0, dash)),
            ParseFrequency("--band", span.substr(dash + 1)), points};
}

} // namespace

int ImportCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv, {"-o", "--design", "--band"}, {"--replace"});
    args.expectPositional(1, "one measured file");
    const std::string& output = args.output("OUT.kelt");
    std::vector<SampleRange> ranges;
    for (const std::string& band : args.all("--band"))
        ranges.push_back(parseBand(band));

    const LoadCurve curve = ReadTouchstone(args.positional()[0]);
    TDesign design;
    if (args.has("--design"))
        design = ReadDesignFile(args.value("--design"));
    std::vector<TMatchPoint> points = MatchPointsFromCurve(curve, ranges);
    const std::size_t imported = points.size();
    if (args.has("--replace"))
        design.points = std::move(points);
    else
        design.points.insert(design.points.end(), points.begin(), points.end());
    WriteDesignFile(output, design.network, design.points);
    std::cout << "Imported " << imported << " match points from " << curve.source << "; wrote "
              << design.points.size() << " match points and " << design.network.size()
              << " elements to " << output << "\n";
    return 0;
}
