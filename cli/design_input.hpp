// A design file as the commands read it.
#pragma once

#include "core/files/design_file.hpp"

#include <string>

// Reads a design file. Each value no real part or load can have is reported on stderr with the
// file's line ("d.kelt:3: warning: ..."); the command goes on with the values as read, as the
// window does.
TDesign ReadDesignWithWarnings(const std::string& fileName);
