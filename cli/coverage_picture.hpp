// The picture of `korvane-cli tuner --coverage`: the Smith chart with the tuner's coverage
// layer. It draws with the desktop program's library, which only some builds have, so the
// tuner command reaches it through a writer that main installs where it exists.
#pragma once

#include "core/tuner/coverage_map.hpp"

#include <string>
#include <vector>

using CoveragePictureWriter = void (*)(const std::string& fileName, const TCoverageMap& map,
                                       const std::vector<TCoverageLoad>& loads);

// Installs the writer; without one a .png or .svg map is a usage error.
void SetCoveragePictureWriter(CoveragePictureWriter writer);

// The writer of the picture builds: PNG or SVG by the name's extension.
void WriteCoveragePicture(const std::string& fileName, const TCoverageMap& map,
                          const std::vector<TCoverageLoad>& loads);
