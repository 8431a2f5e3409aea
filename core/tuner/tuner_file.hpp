// The tuner's own file (*.ktuner): one key=value per line, so that one tuner serves many
// designs. Values take the SI prefixes a typed part value takes ("250p", "28u"); a range is
// MIN:MAX, switch positions V1,V2,... in increasing order. Keys this program does not know are
// kept and written back; a line starting with '#' is a comment, and is not.
#pragma once

#include "tuner.hpp"

#include <string>
#include <vector>

// The tuner of a file's lines. Refuses, with AppError "SOURCE:LINE: ...": a line that is no
// key=value, a key given twice, an unknown topology, a value that is no number, a part value,
// rating or turns count of 0 or less, a range whose minimum is above its maximum, switch
// positions that do not increase, and a Q of 0 or less; "SOURCE: ..." when a part the topology
// needs has no key. A line with a name in lineNames (a command-line flag's, "--c1") is named
// by it instead of "SOURCE:LINE" ("--c1: '25x' is no number").
TTuner ParseTunerLines(const std::vector<std::string>& lines, const std::string& source,
                       const std::vector<std::string>& lineNames = {});

// Reads a .ktuner file (file errors as ReadTextFileLines).
TTuner ReadTunerFile(const std::string& fileName);

// The file's lines: the known keys in a fixed order, then the others as they were read. Each
// number is written with an SI prefix where that reads back to the same double, else in full.
std::vector<std::string> TunerFileLines(const TTuner& tuner);

// Writes the file, replacing an old one only once the new text is completely on disk.
void WriteTunerFile(const std::string& fileName, const TTuner& tuner);
