// korvane-cli export-csv: the design's match points as delimited text, as the window's "Save"
// writes them to a .csv name.
#include "cli_args.hpp"
#include "commands.hpp"

#include "core/files/design_file.hpp"

#include <iostream>

int ExportCsvCommand(const std::vector<std::string>& argv) {
    const DesignAndOutput files = ParseDesignAndOutput(argv, "OUT.csv");
    RefuseOverwrite("-o", files.output, files.design, "design");
    const TDesign design = ReadDesignFile(files.design);
    WriteCsvFile(files.output, design.points);
    std::cout << "Wrote " << design.points.size() << " match points to " << files.output << "\n";
    return 0;
}
