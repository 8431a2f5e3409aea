// korvane-cli sweep: the design's network over a range of frequencies as CSV, with the load
// from a measured file or from the bands of the design's match points; and the input
// reflection the transmitter sees, as a Touchstone file for analyzer software.
#include "cli_args.hpp"
#include "commands.hpp"
#include "design_input.hpp"
#include "setting_options.hpp"

#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/response/design_sweep.hpp"

#include <filesystem>
#include <iostream>
#include <optional>

namespace {

// Frequencies per band of match points when no range is given.
constexpr int defaultBandPoints = 201;
constexpr int maxPoints = 1000000;

// Lists the known ranges for the error message, with commas and a final "and": three bands might
// read "1 to 2 Hz, 5 Hz and 8 to 9 Hz". A band of a single frequency is given as one number.
std::string knownRanges(const std::vector<LoadCurve>& bands, bool measured) {
    std::string text = measured ? "the measured curve covers " : "the match points cover ";
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (i > 0)
            text += i + 1 == bands.size() ? " and " : ", ";
        const LoadCurve& b = bands[i];
        text += b.minFreq() == b.maxFreq()
                    ? FloatToStr(b.minFreq())
                    : FloatToStr(b.minFreq()) + " to " + FloatToStr(b.maxFreq());
        text += " Hz";
    }
    return text;
}

// A missing value becomes an empty cell, so the row keeps its number of columns.
std::string field(const std::optional<double>& v) {
    return v ? FloatToStr(*v) : std::string();
}

} // namespace

int SweepCommand(const std::vector<std::string>& argv) {
    const CliArgs args(argv,
                       WithSettingOptions({"--from", "--to", "--points", "--load", "--goal",
                                           "--s1p", "--as-built"},
                                          TCliGroup::Loss),
                       {});
    args.expectPositional(1, "one design file");
    if (args.has("--from") != args.has("--to"))
        throw UsageError("--from and --to go together");
    if (args.has("--points") && !args.has("--from"))
        throw UsageError("--points needs --from and --to");
    std::vector<double> freqs;
    if (args.has("--from")) {
        const double from = ParseFrequency("--from", args.value("--from"));
        const double to = ParseFrequency("--to", args.value("--to"));
        if (!(from <= to))
            throw UsageError("--from is above --to");
        freqs = LinearGrid(
            from, to, static_cast<int>(args.whole("--points", defaultBandPoints, 1, maxPoints)));
    }
    GoalOption(args);

    const std::string& designFile = args.positional()[0];
    if (args.has("--s1p")) {
        RefuseOverwrite("--s1p", args.value("--s1p"), designFile, "design");
        if (args.has("--load"))
            RefuseOverwrite("--s1p", args.value("--s1p"), args.value("--load"), "measured file");
        if (args.has("--as-built"))
            RefuseOverwrite("--s1p", args.value("--s1p"), args.value("--as-built"),
                            "as-built file");
    }
    const TDesign design = ReadDesignWithWarnings(designFile);
    // The built box measured at its input, beside the prediction; without it the columns stay
    // as they were.
    std::optional<LoadCurve> asBuilt;
    if (args.has("--as-built"))
        asBuilt = ReadTouchstone(args.value("--as-built"));
    TComponentSettings settings = DesignSettings(design);
    ApplySettingOptions(args, TCliGroup::Loss, settings);
    const double r0 = DesignGoal(args, design);
    std::optional<LoadCurve> curve = MeasuredCurve(args, design);
    const bool measured = curve.has_value();
    std::vector<LoadCurve> bands;
    if (curve)
        bands.push_back(std::move(*curve));
    else
        bands = MatchPointBands(design.points);
    if (bands.empty())
        throw AppError("The design has no match points to take the load from; give --load "
                       "MEASURED.s1p");
    if (freqs.empty()) {
        if (measured)
            for (const LoadSample& s : bands.front().samples)
                freqs.push_back(s.freq);
        else
            freqs = BandsGrid(bands, defaultBandPoints);
    }
    for (const double f : freqs)
        if (!BandHolding(bands, f))
            throw AppError("No load is known at " + FloatToStr(f) +
                           " Hz: " + knownRanges(bands, measured));
    // A measured curve has no load inside its gaps; those rows keep only their frequency.
    const std::vector<SweepPoint> points =
        SweepDesign(design.network, design.points, measured ? &bands.front() : nullptr, freqs, r0,
                    settings, SweepGaps::Rows);

    std::string csv = "freq_hz;load_re;load_im;zin_re;zin_im;swr;return_loss_db;efficiency";
    csv += asBuilt ? ";meas_re;meas_im;meas_swr\n" : "\n";
    // Between two as-built samples the measurement is interpolated as a load curve is (linear
    // in its reflection); outside its range and inside its gaps nothing was measured, and the
    // row keeps those columns empty.
    std::optional<LoadInterpolator> measuredInput;
    if (asBuilt)
        measuredInput.emplace(asBuilt->samples);
    std::vector<LoadSample> reflection;
    for (const SweepPoint& p : points) {
        csv += FloatToStr(p.freq);
        for (const auto& v : {p.load, p.zin}) {
            csv += ';' + (v ? FloatToStr(v->Re) : std::string()) + ';' +
                   (v ? FloatToStr(v->Im) : std::string());
        }
        csv += ';' + field(p.swr) + ';' + field(p.returnLossDb) + ';' + field(p.efficiency);
        if (measuredInput) {
            const std::optional<TRectComplex> m = measuredInput->at(p.freq);
            csv += ';' + (m ? FloatToStr(m->Re) : std::string()) + ';' +
                   (m ? FloatToStr(m->Im) : std::string()) + ';' +
                   (m ? FloatToStr(CalcSwr(*m, r0, 0)) : std::string());
        }
        csv += '\n';
        if (p.zin)
            reflection.push_back({p.freq, *p.zin});
    }
    if (args.has("--s1p")) {
        const std::string& out = args.value("--s1p");
        const std::string name = std::filesystem::path(designFile).filename().string();
        WriteTouchstone(out, reflection, r0,
                        "input reflection of " + name + " through its network");
        std::cerr << "Wrote the input reflection at " << reflection.size() << " frequencies to "
                  << out;
        if (reflection.size() < points.size())
            std::cerr << " (" << points.size() - reflection.size() << " without a value left out)";
        std::cerr << "\n";
    }
    std::cout << csv;
    return 0;
}
