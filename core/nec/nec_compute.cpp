#include "core/nec/nec_compute.hpp"

#include "core/model/number_text.hpp"
#include "core/nec/nec_report.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The last line of text that says something, its runs of blanks made single.
std::string lastWords(std::string_view text) {
    std::string line, last;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\n';
        if (c == '\n' || c == '\r') {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            if (!line.empty())
                last = line;
            line.clear();
        } else if (c == ' ' || c == '\t') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    return last;
}

// The report prints frequencies to five significant digits.
bool sameFrequency(double printed, double asked) {
    return std::fabs(printed - asked) <= 6e-5 * asked;
}

} // namespace

std::string NecFailureSentence(const NecEngineRun& run) {
    std::string words = lastWords(run.errorOutput);
    if (words.empty())
        words = NecReportFault(run.report);
    std::string sentence = run.exitStatus == 0
                               ? std::string("nec2c computed no input impedance")
                               : "nec2c ended with status " + std::to_string(run.exitStatus);
    if (!words.empty())
        sentence += ": " + InputText(words);
    return sentence;
}

LoadCurve ComputeNecCurve(const std::string& deck, std::span<const double> freqsHz,
                          const NecEngine& engine, std::stop_token stop,
                          const NecProgress& progress) {
    if (freqsHz.empty())
        throw AppError("No frequency to compute");
    const std::size_t total = freqsHz.size();
    std::size_t scanned = 0, done = 0;
    const NecReportWatch watch = [&](std::string_view report) {
        const std::size_t before = done;
        done += CountInputTables(report, scanned);
        if (progress && done != before)
            progress(std::min(done, total), total);
    };
    const NecEngineRun run = engine(deck, stop, watch);
    if (stop.stop_requested())
        throw NecStopped();
    if (run.exitStatus != 0)
        throw AppError(NecFailureSentence(run));
    const std::vector<NecInput> inputs = ReadNecReport(run.report);
    if (inputs.empty())
        throw AppError(NecFailureSentence(run));
    if (inputs.size() < total)
        throw AppError("nec2c computed " + std::to_string(inputs.size()) + " of the " +
                       std::to_string(total) + " frequencies asked for");
    LoadCurve curve;
    curve.source = ModelCurveSource;
    curve.samples.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        if (!sameFrequency(inputs[i].freqHz, freqsHz[i]))
            throw AppError("nec2c's table " + std::to_string(i + 1) + " is for " +
                           FloatToStr(inputs[i].freqHz / 1e6) + " MHz, not the " +
                           FloatToStr(freqsHz[i] / 1e6) + " MHz asked for");
        curve.samples.push_back({freqsHz[i], inputs[i].z});
    }
    // Bands may be given in any order and may share an end.
    std::stable_sort(curve.samples.begin(), curve.samples.end(),
                     [](const LoadSample& a, const LoadSample& b) { return a.freq < b.freq; });
    curve.samples.erase(
        std::unique(curve.samples.begin(), curve.samples.end(),
                    [](const LoadSample& a, const LoadSample& b) { return a.freq == b.freq; }),
        curve.samples.end());
    if (progress)
        progress(total, total);
    return curve;
}
