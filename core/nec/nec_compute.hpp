// A load curve computed by the engine from a deck: the deck goes to an engine the caller
// supplies (the process runner beside the analyzer code, or a stand-in in a test), and its
// report comes back as the impedance at the source over the frequencies asked for.
#pragma once

#include "core/model/errors.hpp"
#include "core/nec/nec_deck.hpp"
#include "core/response/load_curve.hpp"

#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

// The curve's source, as the window and the design file name it.
inline constexpr const char* ModelCurveSource = "model";

// What one run of the engine left: its exit status (0 when it ended well; a signal that ended
// it as 128 plus the signal's number), its report and what it wrote on standard error.
struct NecEngineRun {
    int exitStatus = 0;
    std::string report;
    std::string errorOutput;
};

// Called by the engine, while it runs, with its report so far (it grows between calls).
using NecReportWatch = std::function<void(std::string_view reportSoFar)>;

// Runs the engine once on a deck. Throws AppError when the engine cannot be started or runs out
// of its time, and NecStopped when `stop` was requested; in both cases it has ended.
using NecEngine = std::function<NecEngineRun(const std::string& deck, std::stop_token stop,
                                             const NecReportWatch&)>;

// The engine was stopped on request: no curve, and nothing to tell the user.
class NecStopped : public AppError {
public:
    NecStopped() : AppError("The computation was stopped") {}
};

// The frequencies computed so far and in all, called as the report grows and once at the end.
using NecProgress = std::function<void(std::size_t done, std::size_t total)>;

// Runs the deck and reads its report: the impedance at `freqsHz[i]` is the i-th input-parameter
// table's (a deck made with DeckText or DeckWithBands gives them in that order; tables after
// them, which a deck's own RP card may add, are not read). The curve holds the samples in
// increasing frequency, one per frequency, and its source is ModelCurveSource. Throws AppError
// in one sentence with the engine's own words when it ended with an error status or wrote fewer
// tables than frequencies, and when a table's frequency is not the one asked for; NecStopped
// when stopped (`stop` is also handed to the engine).
LoadCurve ComputeNecCurve(const std::string& deck, std::span<const double> freqsHz,
                          const NecEngine& engine, std::stop_token stop,
                          const NecProgress& progress = {});

// The sentence for an engine that ended with an error: the status, and its own message from
// standard error, else from the report; "nec2c ended with status 255: CARD'S MNEMONIC ...".
std::string NecFailureSentence(const NecEngineRun& run);
