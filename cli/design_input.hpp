// A design file as the commands read it.
#pragma once

#include "core/files/design_file.hpp"

#include <optional>
#include <string>

class CliArgs;

// Reads a design file. Each value no real part or load can have is reported on stderr with the
// file's line ("d.kelt:3: warning: ..."); the command goes on with the values as read, as the
// window does.
TDesign ReadDesignWithWarnings(const std::string& fileName);

// The measured curve a command works on: the file --load names, else the one saved with the
// design (by an import), as the window takes it; none when neither is.
std::optional<LoadCurve> MeasuredCurve(const CliArgs& args, const TDesign& design);
