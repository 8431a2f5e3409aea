/*
 * Reads a design for a command, with warnings on stderr so that stdout keeps only the command's
 * own output, and picks its measured curve.
 */
#include "design_input.hpp"

#include "cli_args.hpp"

#include "core/files/design_warnings.hpp"
#include "core/files/touchstone.hpp"

#include <iostream>

TDesign ReadDesignWithWarnings(const std::string& fileName) {
    TDesign design = ReadDesignFile(fileName);
    for (const DesignWarning& w : DesignValueWarnings(design))
        std::cerr << fileName << ':' << w.line << ": warning: " << w.problem << '\n';
    return design;
}

std::optional<LoadCurve> MeasuredCurve(const CliArgs& args, const TDesign& design) {
    if (args.has("--load"))
        return ReadTouchstone(args.value("--load"));
    // An options block may carry no curve, hence both tests.
    if (design.options && design.options->measured)
        return design.options->measured;
    return std::nullopt;
}
