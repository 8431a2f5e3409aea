// korvane-cli asbuilt: which part of a built box is off, from its input measured on the bench,
// as CSV; and the design with the fitted values, or the built box re-tuned on the parts that
// can be adjusted.
#include "cli_args.hpp"
#include "commands.hpp"
#include "design_input.hpp"
#include "setting_options.hpp"

#include "core/asbuilt/as_built_fit.hpp"
#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/model/number_text.hpp"
#include "core/model/text_fields.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace {

std::string lower(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The elements an option names, "L2,C1" as the schematic names them (any case).
std::vector<std::size_t> namedElements(const CliArgs& args, const std::string& option,
                                       const TLCNetwork& network) {
    std::vector<std::size_t> found;
    for (const std::string_view field : SplitFields(args.value(option), ',')) {
        const std::string name = lower(Trim(field, " \t"));
        if (name.empty())
            continue;
        std::size_t k = 0;
        while (k < network.size() && lower(ElementName(network, k)) != name)
            ++k;
        if (k == network.size()) {
            std::string names;
            for (std::size_t i = network.size(); i-- > 0;)
                names += (names.empty() ? "" : ", ") + ElementName(network, i);
            throw UsageError(option + ": the design has no element " + std::string(field) +
                             (names.empty() ? "" : " (it has " + names + ")"));
        }
        found.push_back(k);
    }
    if (found.empty())
        throw UsageError(option + ": name the elements, such as L2,C1");
    return found;
}

LoadCurve curveFrom(const CliArgs& args, const std::string& option,
                    const std::optional<LoadCurve>& kept, const char* missing) {
    if (args.has(option))
        return ReadTouchstone(args.value(option));
    if (kept)
        return *kept;
    throw AppError(missing);
}

std::string percent(const std::optional<double>& v) {
    return v ? FormatFloat("#0.000", *v) : std::string();
}

} // namespace

int AsBuiltCommand(const std::vector<std::string>& argv) {
    const CliArgs args(
        argv,
        WithSettingOptions({"--load", "--measured", "--free", "--goal", "-o", "--tune", "--tuned"},
                           TCliGroup::Loss),
        {"--strays", "--line"});
    args.expectPositional(1, "one design file");
    if (args.has("--tune") != args.has("--tuned"))
        throw UsageError("--tune and --tuned go together: the parts to turn and the file");
    GoalOption(args);
    const std::string& designFile = args.positional()[0];
    for (const char* out : {"-o", "--tuned"})
        if (args.has(out))
            RefuseOverwrite(out, args.value(out), designFile, "design");
    const TDesign design = ReadDesignWithWarnings(designFile);
    TComponentSettings settings = DesignSettings(design);
    ApplySettingOptions(args, TCliGroup::Loss, settings);
    const double r0 = DesignGoal(args, design);
    const std::optional<TDesignOptions>& kept = design.options;
    const LoadCurve load = curveFrom(args, "--load", kept ? kept->measured : std::nullopt,
                                     "The design keeps no antenna curve; give --load ANTENNA.s1p");
    const LoadCurve measured =
        curveFrom(args, "--measured", kept ? kept->asBuilt : std::nullopt,
                  "The design keeps no as-built curve; give --measured INPUT.s1p");

    AsBuiltOptions options;
    if (args.has("--free"))
        options.free = namedElements(args, "--free", design.network);
    options.strays = args.has("--strays");
    options.extraLine = args.has("--line");
    const AsBuiltFit fit = FitAsBuilt(design.network, load, measured, r0, settings, options);

    std::string csv = "element;design;fitted;change_pct;stderr_pct;action\n";
    for (const AsBuiltRow& row : fit.rows) {
        csv += row.name + ';' + FloatToStr(row.design) + ';';
        csv += row.determined ? FloatToStr(row.fitted) + ';' + percent(row.changePct()) + ';' +
                                    percent(row.stderrPct)
                              : std::string("not determined;;");
        csv += ';' + row.action + '\n';
    }
    csv += "residual_swr;" + FormatFloat("#0.0000", fit.residualSwr) + ";freq_hz;" +
           FloatToStr(fit.residualFreq) + '\n';

    const std::optional<TDesignOptions> written =
        OptionsToWrite(DesignGoalText(args, design), design, settings);
    if (args.has("-o")) {
        TDesign corrected = design;
        corrected.network = fit.corrected;
        corrected.options = written;
        WriteDesignFile(args.value("-o"), corrected);
        std::cerr << "Wrote the corrected design (the fitted values) to " << args.value("-o")
                  << "\n";
    }
    if (args.has("--tune")) {
        const std::vector<std::size_t> knobs = namedElements(args, "--tune", design.network);
        std::vector<double> freqs;
        for (const LoadSample& s : measured.samples)
            freqs.push_back(s.freq);
        const TunedBox tuned = TuneBuiltBox(fit.built, knobs, load, freqs, r0, settings);
        TDesign out = design;
        out.network = tuned.network;
        out.options = written;
        WriteDesignFile(args.value("--tuned"), out);
        std::cerr << "Tuned for the built box:";
        for (const std::string& a : tuned.actions)
            std::cerr << ' ' << a << ';';
        std::cerr << " worst SWR " << FormatFloat("#0.00", tuned.worstSwrBefore) << " \u2192 "
                  << FormatFloat("#0.00", tuned.worstSwrAfter) << "; wrote "
                  << args.value("--tuned") << "\n";
    }
    std::cout << csv;
    return 0;
}
