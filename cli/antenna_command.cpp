// korvane-cli antenna: the load of a wire antenna computed by nec2c over the bands asked for,
// from a template's few numbers or from the user's own deck, written as a Touchstone file that
// import and optimize --load read like a measurement; or, with --deck-only, the deck itself.
#include "band_option.hpp"
#include "cli_args.hpp"
#include "commands.hpp"
#include "interrupt_guard.hpp"

#include "analyzer/nec_runner.hpp"
#include "core/files/text_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/model/number_text.hpp"
#include "core/nec/antenna_templates.hpp"
#include "core/nec/user_deck.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <iterator>
#include <thread>

namespace {

// The options of each source of the model; one source is given, and only its options.
struct SourceOptions {
    const char* flag;
    std::vector<const char*> options;
};

const SourceOptions sources[] = {
    {"--dipole", {"--height", "--droop", "--feed-offset"}},
    {"--end-fed", {"--height", "--far-height", "--counterpoise"}},
    {"--vertical", {"--radials", "--radial-length", "--base-height"}},
    {"--loop", {"--height"}},
    {"--nec", {}},
};
const char* const templateOptions[] = {"--ground", "--wire-mm", "--lossless"};

double metres(const CliArgs& args, const char* name, double fallback) {
    const double v = args.number(name, fallback);
    if (!(v >= 0) || !std::isfinite(v))
        throw UsageError(std::string(name) + ": give a length in metres, 0 or more");
    return v;
}

double required(const CliArgs& args, const char* name, const char* what) {
    if (!args.has(name))
        throw UsageError(std::string(name) + ": give the " + what + " in metres");
    return metres(args, name, 0);
}

AntennaTemplate templateFrom(const CliArgs& args, const std::string& source) {
    AntennaTemplate antenna;
    if (source == "--dipole") {
        antenna.shape =
            DipoleTemplate{metres(args, "--dipole", 0), required(args, "--height", "apex height"),
                           args.number("--droop", 0), args.number("--feed-offset", 0)};
    } else if (source == "--end-fed") {
        const double feed = required(args, "--height", "feed end's height");
        antenna.shape =
            EndFedTemplate{metres(args, "--end-fed", 0), feed, metres(args, "--far-height", feed),
                           required(args, "--counterpoise", "counterpoise's length")};
    } else if (source == "--vertical") {
        const int radials = static_cast<int>(args.whole("--radials", 0, 0, 120));
        if (radials > 0 && !args.has("--radial-length"))
            throw UsageError("--radial-length: give the radials' length in metres");
        antenna.shape =
            VerticalTemplate{metres(args, "--vertical", 0), radials,
                             metres(args, "--radial-length", 0), metres(args, "--base-height", 0)};
    } else {
        antenna.shape =
            LoopTemplate{metres(args, "--loop", 0), required(args, "--height", "loop's height")};
    }
    const std::string groundName = args.valueOr("--ground", "average");
    const std::optional<NecGround> ground = GroundFromName(groundName);
    if (!ground)
        throw UsageError("--ground: give free-space, perfect, poor, average, very-good or "
                         "sea-water, not '" +
                         groundName + "'");
    antenna.ground = *ground;
    antenna.wireDiameter =
        PositiveOption(args, "--wire-mm", 2, "wire diameter in millimetres") / 1000;
    antenna.material = args.has("--lossless") ? WireMaterial::Lossless : WireMaterial::Copper;
    return antenna;
}

std::vector<NecBand> bandsFrom(const CliArgs& args) {
    const std::vector<std::string> given = args.all("--band");
    if (given.empty())
        throw UsageError("--band: give the frequencies to compute, FROM-TO:N (7M-7.3M:31)");
    std::vector<NecBand> bands;
    for (const std::string& text : given) {
        const SampleRange range = ParseBandOption(text);
        if (range.points < 1)
            throw UsageError("--band: '" + text + "' needs its number of frequencies, FROM-TO:N");
        if (!(range.from > 0))
            throw UsageError("--band: '" + text + "' starts at 0 Hz, where no antenna radiates");
        bands.push_back({range.from, range.to, range.points});
    }
    return bands;
}

std::string megahertz(double hz) {
    return FloatToStr(hz / 1e6) + " MHz";
}

} // namespace

int AntennaCommand(const std::vector<std::string>& argv) {
    std::vector<std::string> valueOptions = {
        "-o",           "--band",         "--dipole",  "--end-fed",       "--vertical",
        "--loop",       "--nec",          "--height",  "--droop",         "--feed-offset",
        "--far-height", "--counterpoise", "--radials", "--radial-length", "--base-height",
        "--ground",     "--wire-mm",      "--timeout"};
    const CliArgs args(argv, valueOptions, {"--deck-only", "--lossless"});
    args.expectPositional(0, "no file names but those of --nec and -o");
    const std::string& output = args.output(args.has("--deck-only") ? "DECK.nec" : "OUT.s1p");

    std::vector<const SourceOptions*> given;
    for (const SourceOptions& s : sources)
        if (args.has(s.flag))
            given.push_back(&s);
    if (given.size() != 1)
        throw UsageError("give one antenna: --dipole, --end-fed, --vertical, --loop or --nec");
    const SourceOptions& source = *given.front();
    for (const SourceOptions& s : sources)
        for (const char* option : s.options)
            if (args.has(option) &&
                std::find_if(source.options.begin(), source.options.end(), [&](const char* o) {
                    return std::string(o) == option;
                }) == source.options.end())
                throw UsageError(std::string(option) + " does not go with " + source.flag);
    const bool userDeck = std::string(source.flag) == "--nec";
    if (userDeck)
        for (const char* option : templateOptions)
            if (args.has(option))
                throw UsageError(std::string(option) +
                                 " does not go with --nec: the deck has its own");

    const std::vector<NecBand> bands = bandsFrom(args);
    double low = bands.front().fromHz, high = bands.front().toHz;
    for (const NecBand& b : bands) {
        low = std::min(low, b.fromHz);
        high = std::max(high, b.toHz);
    }
    std::string deck, description;
    if (userDeck) {
        const std::string& deckName = args.value("--nec");
        RefuseOverwrite("-o", output, deckName, "deck");
        deck = ReadDeckWithBands(deckName, bands);
        description = "deck " + deckName;
    } else {
        const AntennaTemplate antenna = templateFrom(args, source.flag);
        deck = DeckText(TemplateModel(antenna, low, high), bands);
        description = TemplateSummary(antenna);
    }
    if (args.has("--deck-only")) {
        WriteTextFileAtomically(output, deck);
        std::cout << "Wrote the deck of the " << description << " to " << output << "\n";
        return 0;
    }

    NecRunnerOptions runner;
    runner.timeLimit = std::chrono::milliseconds(static_cast<long long>(
        PositiveOption(args, "--timeout", 60, "time limit in seconds") * 1000));
    std::stop_source stop;
    LoadCurve curve;
    {
        const InterruptGuard guard(stop);
        const std::vector<double> freqs = BandFrequencies(bands);
        curve = ComputeNecCurve(deck, freqs, NecProcessEngine(runner), stop.get_token());
    }
    WriteTouchstone(output, curve.samples, LoadCurveReference, "model: " + description);
    std::cout << "Computed " << curve.samples.size() << " frequencies from "
              << megahertz(curve.minFreq()) << " to " << megahertz(curve.maxFreq())
              << " with nec2c; wrote " << output << "\n";
    return 0;
}
