// Touchstone files (*.s1p, *.s2p, versions 1.x, 2.0 and 2.1): the measured load they hold, read as
// a load curve, and the input reflection of a design written back for analyzer software.
#pragma once

#include "core/response/load_curve.hpp"

#include <span>
#include <string>
#include <string_view>

// The load of a Touchstone text: N11 of every frequency as an impedance in ohms, in file order.
// ports is the number of ports the file name says (the N of .sNp), 0 when it says none: a
// version 1 file then shows it by its first data line, a version 2.0 file by its keyword.
// Throws AppError naming the line ("Line 7: expected 3 numbers, found 2"); the text is read
// into a new curve, so a failed read hands nothing back. The curve's source is left empty.
LoadCurve ParseTouchstone(std::string_view text, int ports = 0);

// Reads and parses a file; the curve's source is the file's name without its folder.
// Throws FileError for a file that cannot be opened or read.
LoadCurve ReadTouchstone(const std::string& fileName);

// The ports an .sNp name gives (case does not matter), 0 for any other name.
int TouchstonePortsFromName(std::string_view fileName);

// A version 1.1 one-port text "# Hz S RI R <r0>": a comment line naming Korvane and
// `comment`, then one "freq re im" line per sample with Γ = (Z − r0)/(Z + r0), numbers in
// general real-number text. Throws AppError for what would not read back as written: a
// negative or non-finite frequency, two frequencies equal at 15 digits, an impedance whose
// reflection is infinite or rounds to the open circuit 1 + j0, a reference that is not positive.
std::string TouchstoneText(std::span<const LoadSample> impedances, double r0,
                           std::string_view comment);

// Writes TouchstoneText to a file, replacing it only once the new text is completely on disk.
void WriteTouchstone(const std::string& fileName, std::span<const LoadSample> impedances, double r0,
                     const std::string& comment);
