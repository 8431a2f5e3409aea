// The line options korvane-cli shares between `line` and `import --deembed`.
#pragma once

#include "core/model/elements.hpp"

#include <string>

// A cable and a length: "CABLE:METRES" with a cable of the table, or "Z0,VF,K1,K2:METRES".
struct LineSpec {
    TLineCable cable;
    double length = 0;
};

// Parses the value of `option`; a usage error naming it when the text is no such line, and the
// line's own error when the numbers are out of range.
LineSpec ParseLineSpec(const std::string& option, const std::string& text);
