// The tuner a design uses, kept in the design file's block under the keys of the tuner's own
// file with a "tuner." prefix, so that the design opens with the tuner it was charted for.
#pragma once

#include "tuner.hpp"

#include "core/files/design_file.hpp"

#include <optional>
#include <string>

// The tuner of the block's tuner lines; none when the block has none. Refuses what the
// tuner's reader refuses, each line named "SOURCE:LINE: tuner.KEY" by its line in the design
// file ("antenna.kelt:14: tuner.c1: the range's minimum 3e-10 is above its maximum 2.5e-10").
std::optional<TTuner> DesignTuner(const TDesignOptions& options, const std::string& source);

// Puts the tuner's file lines in the block in place of any it had; none removes them.
void SetDesignTuner(TDesignOptions& options, const std::optional<TTuner>& tuner);
