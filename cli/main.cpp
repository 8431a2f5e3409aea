// korvane-cli: the matching core without a window, for scripts and batch work.
#include "cli_args.hpp"
#include "commands.hpp"
#include "coverage_picture.hpp"

#include "core/model/errors.hpp"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>

namespace {

// The tuner's chart is printed with the desktop program's library where that is built.
#ifdef KORVANE_CLI_PNG
constexpr CliCommand tunerCommand = TunerPdfCommand;
#else
constexpr CliCommand tunerCommand = TunerCommand;
#endif

const CliCommandInfo commands[] = {
    {"eval", EvalCommand,
     "eval DESIGN.kelt [--goal R0] [--csv] [--inductor-q Q] [--inductor-q-freq HZ]\n"
     "       [--capacitor-q Q] [--capacitor-q-freq HZ] [--coil-q estimated|fixed]\n"
     "    Shows every match point of the design with the network's input impedance, SWR\n"
     "    against R0 (default 50) and, with a lossy model, the efficiency. --coil-q\n"
     "    estimated takes each air coil's Q from its saved winding (Medhurst), the inductor Q\n"
     "    for the other coils; fixed the inductor Q for all. Every command with the loss\n"
     "    options takes it."},
    {"build", BuildCommand,
     "build TOPOLOGY DESIGN.kelt -o OUT.kelt [--goal R0]\n"
     "    Replaces the design's network by a topology: lpf or hpf (the L network matching the\n"
     "    first point to the whole-number goal R0, default 50), classic-pi, 2stage-pi or\n"
     "    2stage-hpf (fixed shapes that keep the locked flags of surviving positions)."},
    {"optimize", OptimizeCommand,
     "optimize DESIGN.kelt -o OUT.kelt [--goal R0] [--seed N] [--timeout SECONDS]\n"
     "       [--min-c F] [--max-c F] [--min-l H] [--max-l H] [--fixed-kinds]\n"
     "       [--fixed-connections] [--max-inductors N] [--swr-weight W]\n"
     "       [--inductor-q Q] [--inductor-q-freq HZ] [--capacitor-q Q] [--capacitor-q-freq HZ]\n"
     "       [--method classic|thorough] [--alternatives N] [--min-line M] [--max-line M]\n"
     "       [--over points|band]\n"
     "       [--power W] [--max-current A] [--max-voltage V] [--tolerant|--no-tolerant]\n"
     "       [--max-elements N]\n"
     "    Searches for a network that brings every point to SWR 1.1 or better against R0,\n"
     "    starting from the design's network and never changing locked elements. Ctrl+C or\n"
     "    the timeout stop it with the best network so far. Limits in farads and henries\n"
     "    (defaults 5e-12..1e-8 F, 2e-7..3e-5 H; an unlocked line's length 0.01..100 m);\n"
     "    --seed repeats a run exactly.\n"
     "    --method thorough searches the ladder shapes systematically and may change the\n"
     "    element count; with --alternatives N it goes on to N shapes at the goal, writes\n"
     "    OUT.kelt, OUT-2.kelt ... OUT-N.kelt and prints their table with each one's\n"
     "    estimated worst SWR with 5 % parts. It keeps every coil's rms current within\n"
     "    --max-current and every capacitor's peak voltage within --max-voltage when --power\n"
     "    (100 W by default) enters the network (0: no limit), and prefers, among networks\n"
     "    at the goal, the one whose SWR moves least with 5 % parts (--no-tolerant: the\n"
     "    first one). --max-elements N (default 10, at most 10) is the longest ladder it\n"
     "    tries; it grows the ladders while longer ones lower the worst SWR. The design\n"
     "    keeps these options.\n"
     "    --over band also matches the samples of the curve saved with the design that lie\n"
     "    within each band of the points; the goal is reached only when all are at it, and\n"
     "    without a curve nothing is known between the points, so a band is never reached."},
#ifdef KORVANE_CLI_PNG
    {"export-png", ExportPngCommand,
     "export-png DESIGN.kelt -o OUT.png\n"
     "    Draws the design's schematic as the window shows it and writes it as a PNG picture\n"
     "    (74 pixels per element plus 40 wide, 153 high; PNG readers take at most 1000000\n"
     "    pixels, so at most 13512 elements). Needs no display."},
    {"plot", PlotCommand,
     "plot DESIGN.kelt -o OUT.png|OUT.svg [--smith|--swr] [--from HZ --to HZ] [--points N]\n"
     "       [--load MEASURED.s1p] [--goal R0] [--size WxH] [loss options as eval]\n"
     "    Draws the response window's Smith chart (the default) or SWR plot of the design\n"
     "    as PNG or SVG (by the name's extension). The range is --from..--to with N\n"
     "    frequencies (default 1001), else the whole --load curve, else the bands of the\n"
     "    match points. Default size 720x800 (Smith), 900x500 (SWR). Needs no display."},
    {"buildsheet", BuildSheetCommand,
     "buildsheet DESIGN.kelt -o SHEET.pdf [--power W] [--core T-130-2 [--al AL] [--wire MM]\n"
     "       | --air-coil D_MM,WIRE_MM] [--margin X] [--paper a4|letter] [--pages 1|2]\n"
     "       [--c-series SERIES] [--l-series SERIES] [--goal R0] [loss options as eval]\n"
     "    The build sheet as a PDF: schematic, parts list with windings, capacitor kinds and\n"
     "    ratings and the worst stress at W watts (default 100), then the SWR per band and at\n"
     "    each point (with eta under a loss model), on a second page (the default) or below\n"
     "    on the first (--pages 1); a design with more than fits runs on to more pages.\n"
     "    Windings and margin as for parts (the design's saved ones unless given); standard\n"
     "    values from the series (E12 capacitors, continuous inductors by default). Needs no\n"
     "    display."},
#endif
    {"export-csv", ExportCsvCommand,
     "export-csv DESIGN.kelt -o OUT.csv\n"
     "    Writes the design's match points as delimited text: freq;re;im per line."},
    {"import", ImportCommand,
     "import MEASURED.s1p -o OUT.kelt [--design BASE.kelt] [--band FROM-TO:N]... [--replace]\n"
     "       [--same-freq replace|keep|refuse] [--deembed CABLE:METRES | --deembed "
     "Z0,VF,K1,K2:METRES]\n"
     "       import INPUT.s1p -o OUT.kelt --design BUILT.kelt --as-built\n"
     "    Makes match points of a measured Touchstone file (.s1p, .s2p: its S11): N points\n"
     "    evenly spaced over each band, ends included (FROM-TO alone: every sample in it), or\n"
     "    every sample without --band. Frequencies in hertz with an optional k, M or G suffix\n"
     "    (3.5M-3.8M:5). The points are added to BASE.kelt's, or replace them with --replace;\n"
     "    a point at the frequency of one of BASE.kelt's is refused (the default), replaces\n"
     "    the old one in its place (--same-freq replace), or is kept beside it (keep).\n"
     "    without --design the output has no network. --deembed: the file was measured at the\n"
     "    shack end of that feed line; each load is moved back through it to the feed point,\n"
     "    and a point that only a load with a negative resistance would give there is left\n"
     "    out with a warning. --as-built: the file was measured at the network's input (Tx\n"
     "    side) of the box built from BUILT.kelt; it is kept with the design as its as-built\n"
     "    curve beside the antenna's, and the points and the antenna's curve stay.\n"
     "    Cables: RG-58, RG-8X, RG-213, LMR-240, LMR-400, 9913, RG-6, 450-window, 300-twin,\n"
     "    600-open (k1, k2: dB per 100 ft at f MHz as k1*sqrt(f) + k2*f)."},
    {"antenna", AntennaCommand,
     "antenna (--dipole LEN --height H [--droop DEG] [--feed-offset M]\n"
     "        | --end-fed LEN --height H [--far-height H2] --counterpoise M\n"
     "        | --vertical H [--radials N --radial-length M] [--base-height H]\n"
     "        | --loop PERIMETER --height H) [--ground G] [--wire-mm D] [--lossless]\n"
     "       | --nec DECK.nec) --band FROM-TO:N [--band ...] -o OUT.s1p [--deck-only]\n"
     "       [--timeout SECONDS]\n"
     "    Computes the load of a wire antenna with nec2c (the Debian package) at N evenly\n"
     "    spaced frequencies of each band and writes it as a Touchstone file that import and\n"
     "    optimize --load read like a measurement. Lengths and heights in metres: a dipole or\n"
     "    inverted V (legs DEG below horizontal from the apex at H, fed M off centre for\n"
     "    OCF), an end-fed wire from H to H2 with its counterpoise, a vertical on the ground or\n"
     "    on N elevated radials at the base height, a square horizontal loop. G: free-space,\n"
     "    perfect, poor, average (the default), very-good or sea-water; copper wire of D mm\n"
     "    (default 2) unless --lossless. Segments follow the modelling rules at the highest\n"
     "    frequency; a model that breaks one is refused with the rule. --nec runs the user's\n"
     "    deck with its FR cards replaced by the bands and every other card kept; it needs\n"
     "    exactly one EX source. --deck-only writes the deck that would run to OUT and\n"
     "    computes nothing. The run is stopped after SECONDS (default 60) or by Ctrl+C."},
#ifdef KORVANE_CLI_MEASURE
    {"measure", MeasureCommand,
     "measure --port DEV --band FROM-TO:N [--band ...] -o OUT.s1p|OUT.kelt [--design BASE.kelt]\n"
     "       [--replace]\n"
     "    Sweeps each band in N points with a pocket analyzer on the serial device DEV\n"
     "    (/dev/ttyACM0) and writes the measured load as a Touchstone file, or as match points\n"
     "    (the N of each band) added to BASE.kelt's, or replacing them with --replace.\n"
     "    Frequencies as for import (3.5M-3.8M:31)."},
#endif
    {"sweep", SweepCommand,
     "sweep DESIGN.kelt [--from HZ --to HZ [--points N]] [--load MEASURED.s1p] [--goal R0]\n"
     "       [--s1p OUT.s1p] [--inductor-q Q] [--inductor-q-freq HZ] [--capacitor-q Q]\n"
     "       [--capacitor-q-freq HZ] [--as-built INPUT.s1p]\n"
     "    The network over frequency as CSV: load, input impedance, SWR and return loss\n"
     "    against R0 (default 50), efficiency with a lossy model. The load comes from the\n"
     "    measured file, else the curve saved with the design by an import, else from the\n"
     "    bands of the design's match points (points at most 15 % apart, and not in two\n"
     "    amateur bands). Frequencies: N (default 201) from HZ to HZ, else the curve's own,\n"
     "    else 201 across each band.\n"
     "    --s1p writes the input reflection the transmitter sees as a Touchstone file.\n"
     "    --as-built adds meas_re;meas_im;meas_swr: the built network measured at its input,\n"
     "    interpolated between its samples as a load curve is, empty outside them and in\n"
     "    their gaps."},
    {"asbuilt", AsBuiltCommand,
     "asbuilt DESIGN.kelt [--load ANTENNA.s1p] [--measured INPUT.s1p] [--free L2,C1]\n"
     "       [--strays] [--line] [--goal R0] [-o CORRECTED.kelt] [--tune C1,C3 --tuned\n"
     "       TUNED.kelt] [--inductor-q Q] [--inductor-q-freq HZ] [--capacitor-q Q]\n"
     "       [--capacitor-q-freq HZ]\n"
     "    Which part of the built box is off: fits the values of the design's free elements\n"
     "    (--free, default every coil and capacitor that is not locked), with --strays a\n"
     "    capacitance across each coil and with --line a 50 ohm line at the antenna end, so\n"
     "    that its input with the antenna's curve (--load, else the design's) matches the\n"
     "    box measured at its input (--measured, else the design's as-built curve), least\n"
     "    squares on the reflection against R0. CSV element;design;fitted;change_pct;\n"
     "    stderr_pct;action (SI units, percent; \"not determined\" where the measurement\n"
     "    cannot tell parts apart), then residual_swr;WORST;freq_hz;WHERE: the largest SWR\n"
     "    difference left. -o writes the corrected design (the fitted values); --tuned\n"
     "    writes the built box re-tuned on the adjustable parts --tune names, the others\n"
     "    kept as fitted, matched over the measured frequencies."},
    {"bandwidth", BandwidthCommand,
     "bandwidth DESIGN.kelt [--load MEASURED.s1p]\n"
     "    For each band of the design's match points (as for sweep) the best SWR that any\n"
     "    lossless network can hold over the whole band (the Bode-Fano limit), from a\n"
     "    series or parallel RLC fitted to the load there: the points themselves, or the\n"
     "    samples within the band of the measured file (else of the curve saved with the\n"
     "    design by an import), taken through the design's feed line where it has one.\n"
     "    CSV band_from_hz;band_to_hz;samples;model;r_ohm;l_h;c_f;q;swr_bound; a band\n"
     "    where no model fits, or with fewer than 3 samples, has model none, empty numbers\n"
     "    and its reason on standard error."},
    {"parts", PartsCommand,
     "parts DESIGN.kelt --power W [--goal R0] [--inductor-q Q] [--inductor-q-freq HZ]\n"
     "       [--capacitor-q Q] [--capacitor-q-freq HZ] [--core T-130-2 [--al AL] [--wire MM]\n"
     "       | --air-coil D_MM,WIRE_MM] [--margin X]\n"
     "    The stress on every element at every point when W watts enter the network (forward\n"
     "    minus reflected, so R0 changes nothing): CSV element;name;freq_hz;current_rms_a;\n"
     "    voltage_peak_v;reactive_var;dissipated_w;turns;core;wire_m;rating_v with elements\n"
     "    numbered from 0 at the load and named as the Parts window and the build sheet name\n"
     "    them (C1, L2 ... from Tx), then load;;freq_hz;;;;load_w;;;; per point. Peak\n"
     "    voltage is sqrt(2) times RMS. Inductors get their winding on the toroid (T-50 to\n"
     "    T-200, mix 2 or 6; --al types the AL in uH per 100 turns; 1 mm wire unless --wire)\n"
     "    or as an air coil of D_MM between wire centres, spaced one wire apart, in place of\n"
     "    every winding the design saved; without either option each coil has its saved\n"
     "    winding. Capacitors get the working voltage to buy, X times their worst peak\n"
     "    voltage rounded up to a common rating (X: the design's saved margin, 2 by\n"
     "    default). Windings that do not fit or a core mix outside its range are told on\n"
     "    stderr."},
    {"snap", SnapCommand,
     "snap DESIGN.kelt -o OUT.kelt --c-series SERIES [--l-series SERIES] [--no-retune]\n"
     "       [--goal R0] [loss options as eval]\n"
     "    Brings the unlocked elements to standard values (SERIES: E6, E12, E24, E48, E96 or\n"
     "    continuous; inductors default to continuous), one at a time, retuning the free ones\n"
     "    after each snap unless --no-retune. Prints the worst SWR before, after a plain snap\n"
     "    and after snap and retune."},
    {"tolerance", ToleranceCommand,
     "tolerance DESIGN.kelt --tol-c PCT --tol-l PCT [--trials N] [--seed S] [--swr 2.0]\n"
     "       [--distribution uniform|normal] [--threads N] [--csv] [--goal R0]\n"
     "       [loss options as eval]\n"
     "    Monte Carlo over part tolerances (normal: sigma = tol/3), 10000 trials by default:\n"
     "    the yield at the SWR threshold, the 50th/90th/99th percentiles of the worst SWR and\n"
     "    each element's effect alone; --csv adds the histogram swr_from;swr_to;trials. The\n"
     "    same seed gives the same result on any number of threads."},
    {"line", LineCommand,
     "line (--cable NAME | --z0 R0 --vf VF [--k1 K1] [--k2 K2]) --length M --freq F[,F...]\n"
     "       --load R,X [--stub open|short] [--deembed]\n"
     "    One line between a generator and a load, as CSV freq_hz;load_re;load_im;zin_re;\n"
     "    zin_im;efficiency;matched_loss_db: the input impedance, the share of the input power\n"
     "    that reaches the load (empty for a negative resistance) and the matched loss\n"
     "    (k1*sqrt(f) + k2*f)*M/30.48 m. --stub puts the line across the load as a stub;\n"
     "    --deembed takes --load as measured at the input and gives the impedance at the far\n"
     "    end, refusing a frequency where only a negative resistance would give it. Cables as\n"
     "    for import --deembed."},
    {"tuner", tunerCommand,
     "tuner [TUNER.ktuner] DESIGN.kelt [--power W] [--step HZ] [--at shack|antenna]\n"
     "       [--compare] [-o CHART.csv|CHART.pdf] [--goal R0] [--topology t|pi|l|spc]\n"
     "       [--c1 MIN:MAX|V1,V2...] [--l MIN:MAX|V1,V2...] [--c2 ...] [--q-l Q|QMIN:QMAX]\n"
     "       [--q-c Q] [--l-turns N] [--c1-rating-v V] [--c2-rating-v V] [--name TEXT]\n"
     "   or: tuner [TUNER.ktuner] --load R,X --freq F[,F...] [options as above]\n"
     "    The settings chart of a tuner you own: for each band of the design's points a row\n"
     "    per --step (default 50 kHz) and one per point, each the setting inside the ranges\n"
     "    that matches with the least loss (or, when none matches, the lowest SWR, with the\n"
     "    limit that stops it on stderr), at W watts (default 100). CSV freq_hz;load_r_ohm;\n"
     "    load_x_ohm;matched;swr;loss_db;c1_f;l_h;c2_f;c_side;c1_dial;l_dial;c2_dial;\n"
     "    c1_vpeak;c2_vpeak;l_irms;line_loss_db;total_loss_db. The tuner sits in front of the\n"
     "    design's feed line (--at shack) or at the feed point (--at antenna). The tuner's\n"
     "    keys may be given as flags, which override the file's. A capacitor above its\n"
     "    rating is told on stderr. --compare gives, in place of the chart, both places\n"
     "    per row: freq_hz;load_r_ohm;load_x_ohm, then shack_ and antenna_ matched;loss_db;\n"
     "    line_loss_db;total_loss_db;line_vpeak, and better (the place that leaves more\n"
     "    power for the antenna). -o CHART.pdf prints the chart as a page to tape to the\n"
     "    tuner, with both places below it when the design has a feed line. Without a tuner\n"
     "    file or flag, the tuner the design keeps. Exit 3 when some load did not match.\n"
     "    --topology relay-l --relay-l L1,L2... --relay-c C1,C2... [--l-residual L]\n"
     "    [--c-stray C] [--target-swr S] (default 1.1) is an automatic L whose relays switch\n"
     "    in coils and capacitors (at most 8 each, smallest first; --q-l Q or Q1,Q2... one\n"
     "    per coil): every combination is tried, the lowest loss within S wins, else the\n"
     "    lowest SWR; its rows add l_mask;c_mask (the relays closed, bit 0 the smallest).\n"
     "   or: tuner [TUNER.ktuner] --coverage FREQ [--grid N] [DESIGN.kelt] [--at shack|antenna]\n"
     "       [--power W] [--goal R0] [-o MAP.csv|MAP.png|MAP.svg] [tuner flags]\n"
     "    The loads the tuner matches at FREQ: an N x N grid (default 60) over the Smith\n"
     "    chart out to |gamma| 0.99. CSV gamma_re;gamma_im;load_r_ohm;load_x_ohm;matched;\n"
     "    swr;loss_db, one row per load; a picture shades what it cannot match, draws loss\n"
     "    contours at 0.5, 1, 2 and 3 dB and the design's loads at the tuner (through the\n"
     "    feed line with --at shack, the antenna's own with --at antenna)."},
};

void printUsage(std::ostream& out) {
    out << "usage: korvane-cli COMMAND ARGS...\n\ncommands:\n";
    for (const CliCommandInfo& c : commands)
        out << "  " << c.usage << "\n\n";
    out << "Exit codes: 0 success, 1 error, 2 usage error, 3 optimize stopped before its goal\n"
           "or a tuner load that did not match.\n";
}

} // namespace

int main(int argc, char** argv) {
#ifdef KORVANE_CLI_PNG
    SetCoveragePictureWriter(WriteCoveragePicture);
#endif
    if (argc < 2) {
        printUsage(std::cerr);
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(std::cout);
        return 0;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            printUsage(std::cout);
            return 0;
        }
    for (const CliCommandInfo& c : commands) {
        if (name != c.name)
            continue;
        try {
            return c.run(args);
        } catch (const UsageError& e) {
            std::cerr << "korvane-cli " << name << ": " << e.what()
                      << "\nTry 'korvane-cli --help'.\n";
            return 2;
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    std::cerr << "korvane-cli: unknown command '" << name << "'\nTry 'korvane-cli --help'.\n";
    return 2;
}
