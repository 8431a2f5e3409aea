// How to wind an inductor of the network: turns on a powdered-iron toroid, or a single-layer air
// coil, with the inductance the whole turns give, the wire it takes and, for the air coil, the
// Q it may reach. Lengths are metres, inductances henries, frequencies hertz.
#pragma once

#include "core/model/elements.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

// A powdered-iron toroid: its AL value and the dimensions the wire goes around.
struct TToroidCore {
    std::string name; // "T-130-2"; a typed AL value keeps the size's name ("T-130")
    double al = 0;    // µH per 100 turns
    int mix = 0;      // 2 or 6; 0 when the AL value was typed and the mix is unknown
    double outerM = 0, innerM = 0, heightM = 0;
};

// The cores of the table in the order of size, each in mix 2 and mix 6.
std::span<const TToroidCore> ToroidCores();

// "T-130-2" or "t130-6" from the table; nothing when there is no such core.
std::optional<TToroidCore> FindToroidCore(const std::string& name);

// The size "T-130" (any mix) with a typed AL value instead of the table's, whose mix is not
// known; nothing when there is no such size. Throws AppError when al is not positive.
std::optional<TToroidCore> ToroidCoreWithAl(const std::string& size, double al);

// The frequencies (hertz) a mix is commonly used over; {0, 0} for an unknown mix.
struct TFrequencyRange {
    double from = 0, to = 0;
};
TFrequencyRange MixFrequencyRange(int mix);

struct TToroidWinding {
    int turns = 0;         // the nearest whole number of turns, at least 1
    double inductance = 0; // H, what those turns give with the core's AL
    double wireM = 0;      // wire on the core plus the two leads
    bool fits = true;      // the turns fit side by side on the inner edge
    int maxTurns = 0;      // how many turns of the wire fit there
    std::vector<std::string>
        warnings; // plain sentences: the mix's range, a winding that does not fit
};

// The wire diameter a winding assumes unless told otherwise: 1 mm (18 AWG), right for the
// currents of a 100 W network's coils.
inline constexpr double DefaultWireM = 1e-3;
// Wire left at each end of a coil to solder it in.
inline constexpr double LeadM = 0.025;

// The winding of an inductance on a core with a wire of that diameter; freqs are the match
// points', for the warning about the mix's range. Throws AppError for an inductance or a wire
// that is not positive.
TToroidWinding WindToroid(double inductance, const TToroidCore& core, double wireM,
                          std::span<const double> freqs);

// Wheeler's inductance (H) of a single-layer air coil: diameter from wire centre to wire
// centre and winding length in metres.
double WheelerInductance(double diameterM, double turns, double lengthM);

// Medhurst's estimate of an air coil's Q with turns spaced about one wire diameter apart.
double MedhurstQ(double diameterM, double freq);

// One way of winding an air coil: whole turns at a pitch, what they give, and how far to
// stretch them for the inductance asked for.
struct TAirWinding {
    double pitchM = 0;     // from one turn to the next: the wire diameter close-wound, twice spaced
    int turns = 0;         // the fewest whole turns that reach the inductance at that pitch
    double lengthM = 0;    // turns × pitch
    double inductance = 0; // H, by Wheeler, what the turns give over lengthM: at least the value
    double stretchedM = 0; // the length the turns give the value asked for over, ≥ lengthM
    double wireM = 0;      // of the coil stretched, with the leads
};

struct TAirCoil {
    TAirWinding closeWound;
    TAirWinding spaced;    // one wire diameter between turns
    std::vector<double> q; // Medhurst's Q of the spaced coil at each given frequency
    std::vector<std::string> warnings;
};

// An air coil of that diameter (wire centre to wire centre) and wire for an inductance; freqs
// for the Q. Throws AppError for dimensions or an inductance that are not positive, or a wire
// not thinner than the coil.
TAirCoil WindAirCoil(double inductance, double diameterM, double wireM,
                     std::span<const double> freqs);

// The RMS current (A) a bare copper wire of that diameter (metres) carries at a frequency
// (hertz) before it runs hot in free air, the skin effect taken into account.
double WireCurrentLimit(double wireM, double freq);

// The warning for a coil's wire that carries more than WireCurrentLimit at some point at
// powerW: the worst point's current, frequency and current density, the limit there and the
// thinnest wire that carries every point's current; nothing when the wire copes. currents are
// A RMS at each of freqs, negative where not known.
std::optional<std::string> WireCurrentWarning(double wireM, std::span<const double> freqs,
                                              std::span<const double> currents, double powerW);

// The per-inductor choice: a core from the table (or with a typed AL), or an air coil.
struct TWindingChoice {
    enum class Kind { None, Toroid, Air };
    Kind kind = Kind::None;
    TToroidCore core;
    double diameterM = 0; // air coil, wire centre to wire centre
    double wireM = DefaultWireM;
};

// What a choice gives for one inductance: turns, core and wire as the parts CSV writes them, a
// short text for a table cell, the warnings, and the estimated Q at each frequency (empty for
// a toroid, whose Q depends on more than its winding).
struct TWindingSummary {
    bool given = false; // false for Kind::None
    int turns = 0;
    std::string core; // "T-130-2", "air 50.8 mm"
    double wireM = 0;
    double lengthM = 0; // an air coil's as built, its turns stretched to the value; 0 for a toroid
    bool fits = true;
    // "33 t on T-130-2, 1.32 m of 1.00 mm wire", "14 t over 71.1 mm: 5.30 µH, stretched to
    // 71.7 mm: 5.26 µH (or 10 t close-wound, 25.4 mm: 5.26 µH), Ø 50.8 mm, 2.54 mm wire",
    // "does not fit on T-50-2"
    std::string text;
    std::vector<std::string> warnings;
    std::vector<double> q;
};
TWindingSummary SummarizeWinding(double inductance, const TWindingChoice& choice,
                                 std::span<const double> freqs);

// The choice an inductor's own winding (as the network and the design file carry it) stands
// for, and the winding a choice is kept as. A winding whose core index is not in the table
// stands for no choice.
TWindingChoice WindingChoiceOf(const TCoilWinding& winding);
TCoilWinding CoilWindingOf(const TWindingChoice& choice);
// Every element's own choice, in network order (Kind::None for all but wound inductors).
std::vector<TWindingChoice> NetworkWindingChoices(std::span<const TLCItem> network);

// A winding as the design file writes it, millimetres: "toroid T-130-2 1", with a typed AL
// "toroid T-130 1 al 110", "air 50.8 2.54" (coil diameter, then wire).
std::string CoilWindingText(const TCoilWinding& winding);
// Reads that text; AppError with the reason when it is not one.
TCoilWinding ParseCoilWinding(const std::string& text);
