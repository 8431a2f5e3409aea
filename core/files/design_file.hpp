// The design file ("VNA match network", *.kelt): the network and all match points as
// TAB-separated text; and the delimited-text export of the match points (*.csv).
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// What besides the network and the points decides a design's numbers: the goal, the component
// settings (their keys are the settings table's, core/model/setting_table.hpp) and the measured
// curve of the last import. A reader that stops at the last point line never sees them; they
// follow it as a block:
//
//   [korvane design]                      the marker line
//   goal=50                               the goal field's text
//   min-capacitance=5E-12                 farads
//   max-capacitance=1E-8
//   min-inductance=2E-7                   henries
//   max-inductance=3E-5
//   allow-change-lc=1                     0 or 1
//   allow-change-series-parallel=1
//   max-inductor-count=0                  0: no limit
//   inductor-physical-model=0             0 or 1
//   inductor-q=200
//   inductor-q-frequency=0                hertz; 0: the same Q at every frequency
//   capacitor-physical-model=0
//   capacitor-q=500
//   capacitor-q-frequency=0
//   swr-weight=2
//   use-estimated-coil-q=0                0 or 1: coils' Q from their windings
//   rating-margin=2                       capacitors' working voltage over their peak
//   search-method=classic                 classic or thorough
//   min-line-length=0.01                  metres, the lengths a search may give a line;
//   max-line-length=100                   written only when not the default
//   windings=0 toroid T-130-2 1; 2 air 50.8 2.54   per inductor (by element index) its
//                                         winding: a core of the table (or "toroid T-130 1
//                                         al 110" with a typed AL) or an air coil, diameters
//                                         in mm; written only when a coil has one
//   tuner.topology=t                      the tuner the design uses: the keys of its own
//   tuner.c1=10p:250p                     file (core/tuner/tuner_file.hpp) after "tuner.",
//                                         kept as lines here and read by the tuner's reader
//   measured-source=antenna.s1p           where the curve came from (may be empty)
//   measured-samples=2                    the count of sample lines that follow
//   3500000<TAB>42.5<TAB>-12              frequency in hertz, R and X in ohms
//   3600000<TAB>47<TAB>-3.25
//   as-built-source=input.s1p             the curve measured at the network's input (the Tx
//   as-built-samples=2                    side) of the box as built, beside the antenna's;
//   3500000<TAB>51.2<TAB>4.5              the same sample lines; written only when there is one
//   3600000<TAB>49.8<TAB>-1.25
//
// The marker is found however it was typed: with spaces around or inside the brackets, in any
// case, after blank lines; lines that are not blank between the last point and the marker
// (a point the count leaves out) are warnings, are kept as they stand (passedOver) and written
// back before the marker, and the block is still read.
// Every other line of the block is key=value, and a line without "=" (such as a sample line)
// belongs to the key above it. A key this version does not know is kept with its lines and
// written back as it was read, so that a newer program's additions survive an older one's
// save; one that looks like a slip for a known key is a warning. Keys may come in any order, a
// known key that is missing keeps its default, a known key given again is a warning and its
// last value holds, and blank lines are skipped. Known keys with a value they cannot take are
// refused, naming the line, except a winding: one that cannot be read, or that names an element
// which is no inductor, is a warning and the coil is read without it. A number no setting can
// have (a Q of 0, a margin below 1: SettingValueProblem) is read as it stands and is a warning.
// A block that holds nothing but windings gives a design without options, as a file without
// the block.
struct TDesignOptions {
    std::string goal = "50";
    TComponentSettings settings;
    std::optional<LoadCurve> measured;
    // The input impedance of the built network measured at its input, as the transmitter sees
    // it; it does not replace the load.
    std::optional<LoadCurve> asBuilt;
    // Keys this version does not know, each with the lines that followed it, in file order.
    struct OtherKey {
        std::string line; // "key=value"
        std::vector<std::string> data;
        friend bool operator==(const OtherKey&, const OtherKey&) = default;
    };
    std::vector<OtherKey> otherKeys;
    // The tuner the design uses, as its file's lines without the "tuner." prefix, in file
    // order; empty for a design without one. The tuner's reader reads them (DesignTuner in
    // core/tuner/design_tuner.hpp), naming each by its line in the design file (0: not read
    // from a file).
    struct TunerLine {
        std::string keyValue;
        std::size_t line = 0;
        friend bool operator==(const TunerLine&, const TunerLine&) = default;
    };
    std::vector<TunerLine> tunerLines;
    // Lines that stood between the last point and the marker, not blank, in file order (a point
    // the count leaves out, most often). They are written back there, so that a save keeps them
    // until the user mends the count.
    std::vector<std::string> passedOver;
};

// The marker line that opens the block.
inline constexpr const char* DesignOptionsMarker = "[korvane design]";

// Whether the options hold exactly the defaults: the goal and every setting as in `defaults`,
// no measured or as-built curve, no tuner, no other keys and no lines passed over. Such a design is
// written without the block.
bool DesignOptionsAtDefaults(const TDesignOptions& options,
                             const TDesignOptions& defaults = TDesignOptions{});

// A problem with a line of a design file that does not keep the design from being read.
struct DesignWarning {
    std::size_t line; // one-based, in the design file's layout
    std::string problem;
    friend bool operator==(const DesignWarning&, const DesignWarning&) = default;
};

struct TDesign {
    TLCNetwork network; // with each inductor's winding from the block's windings key
    std::vector<TMatchPoint> points;
    // The block after the points; none when the file has none (then the built-in defaults hold).
    std::optional<TDesignOptions> options;
    // What the reader passed over or doubts, in file order: a line more than ten times the
    // longest line in Options, lines before the block's marker, windings it could not take, keys
    // given twice, unknown keys that look like known ones and settings with a value nothing real
    // has.
    std::vector<DesignWarning> readWarnings = {};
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
// The same, followed by the block when the design has options or a coil has a winding.
std::vector<std::string> DesignFileLines(const TDesign& design);

// The delimited text's lines: "freq;re;im" per point, no header.
std::vector<std::string> CsvLines(std::span<const TMatchPoint> points);

// Writes a design file or the delimited text, replacing the file only once the new text is
// completely on disk.
void WriteDesignFile(const std::string& fileName, std::span<const TLCItem> network,
                     std::span<const TMatchPoint> points);
void WriteDesignFile(const std::string& fileName, const TDesign& design);
void WriteCsvFile(const std::string& fileName, std::span<const TMatchPoint> points);
