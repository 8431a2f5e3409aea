// Runs the NEC-2 engine (nec2c) as a child process for the window and korvane-cli alike: the
// deck and the report in a private temporary folder, the arguments as a list (no shell), a
// time limit, and Stop honoured by ending the child. This is the engine ComputeNecCurve is
// given; core/nec starts no process itself.
#pragma once

#include "core/nec/nec_compute.hpp"

#include <chrono>
#include <string>

struct NecRunnerOptions {
    // A name looked up on the search path, or a path to the program.
    std::string program = "nec2c";
    // The longest a run may take; the child is ended and the run refused after it.
    std::chrono::milliseconds timeLimit{std::chrono::seconds(60)};
    // How often a run looks at its report, the stop request and the clock while it waits.
    std::chrono::milliseconds pollInterval{10};
};

// Runs `program -i deck.nec -o report.out` in a new folder of mode 0700 under the system's
// temporary folder, which is removed afterwards whatever happens. Calls `watch` from the calling
// thread with the report so far whenever it has grown. Throws AppError in one sentence when
// the program is not installed or cannot be started, and when it runs past the time limit;
// NecStopped when `stop` is requested. In every case the child has been ended and reaped before
// the call returns or throws.
NecEngineRun RunNecEngine(const std::string& deck, std::stop_token stop,
                          const NecReportWatch& watch, const NecRunnerOptions& options = {});

// RunNecEngine with these options, as the NecEngine the computation takes.
NecEngine NecProcessEngine(NecRunnerOptions options = {});
