// korvane-cli tuner and what its PDF chart needs from the desktop program's library, which
// draws it: the command runs with a writer for the page where that library is built, and
// refuses -o CHART.pdf without one.
#pragma once

#include "core/tuner/tuner_chart.hpp"

#include <span>
#include <string>
#include <vector>

struct TunerPdfRequest {
    std::string fileName;
    std::string designName; // empty: loads given on the command line
    const TTuner& tuner;
    const TTunerJob& job;
    std::span<const TTunerResult> rows;
    std::span<const TTunerPlacementRow> placements; // empty without a feed line
};
using TunerPdfWriter = void (*)(const TunerPdfRequest& request);

// TunerCommand with pdf writing -o CHART.pdf; null: a .pdf output is a usage error.
int RunTunerCommand(const std::vector<std::string>& args, TunerPdfWriter pdf);
