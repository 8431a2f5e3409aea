// The design file ("VNA match network", *.kelt): the network and all match points as
// TAB-separated text; and the delimited-text export of the match points (*.csv).
#pragma once

#include "core/model/elements.hpp"

#include <span>
#include <string>
#include <vector>

struct TDesign {
    TLCNetwork network;
    std::vector<TMatchPoint> points;
};

// Parses the lines of a design file into a new design. Nothing is handed back unless every
// line was read, so a failed load cannot leave half a design behind. Errors, the first one in
// file order: "List index out of bounds (%d)" with the zero-based index of the first missing
// line, the two conversion messages, and messages naming the line for malformed lines.
TDesign ParseDesignLines(const std::vector<std::string>& lines);

// Reads and parses a design file (see ParseDesignLines; file errors as ReadTextFileLines).
TDesign ReadDesignFile(const std::string& fileName);

// The design file's lines: counts, elements in index order, points in array order.
std::vector<std::string> DesignFileLines(std::span<const TLCItem> network,
                                         std::span<const TMatchPoint> points);

// The delimited text's lines: "freq;re;im" per point, no header.
std::vector<std::string> CsvLines(std::span<const TMatchPoint> points);

// Writes a design file or the delimited text, replacing the file only once the new text is
// completely on disk.
void WriteDesignFile(const std::string& fileName, std::span<const TLCItem> network,
                     std::span<const TMatchPoint> points);
void WriteCsvFile(const std::string& fileName, std::span<const TMatchPoint> points);
