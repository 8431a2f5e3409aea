#include "design_input.hpp"

#include "core/files/design_warnings.hpp"

#include <iostream>

TDesign ReadDesignWithWarnings(const std::string& fileName) {
    TDesign design = ReadDesignFile(fileName);
    for (const DesignWarning& w : DesignValueWarnings(design))
        std::cerr << fileName << ':' << w.line << ": warning: " << w.problem << '\n';
    return design;
}
