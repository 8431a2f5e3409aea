// The engine's text report: the impedance at the source of every frequency it computed, read
// from its "ANTENNA INPUT PARAMETERS" tables, and the engine's own words when it stopped on a
// fault.
#pragma once

#include "core/model/complex_math.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct NecInput {
    double freqHz = 0; // as the report prints it: five significant digits
    TRectComplex z{0.0, 0.0};
};

// Every input-parameter table in report order, each under the frequency printed above it.
// Throws AppError naming the report's line for a table with no frequency above it, a table
// whose data line does not read as eleven numbers or gives a non-finite impedance, and a table
// with more than one source (Korvane reads one load). A report with no table gives none.
std::vector<NecInput> ReadNecReport(std::string_view report);

// How many input-parameter headings the report text holds from `from` on, for a report that is
// still growing: `from` is moved past the last one found, so that the next call counts only
// new ones. Allocates nothing.
std::size_t CountInputTables(std::string_view report, std::size_t& from);

// What the engine wrote last: the report's last paragraph (its last lines up to a blank one),
// joined by spaces, with runs of blanks made single. When the engine stops on a faulty deck it
// ends its report with the fault ("FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION"); empty for
// a report with nothing in it.
std::string NecReportFault(std::string_view report);
