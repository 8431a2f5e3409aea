// korvane-cli: the matching core without a window, for scripts and batch work.
#include "cli_args.hpp"
#include "commands.hpp"

#include "core/errors.hpp"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>

namespace {

const CliCommandInfo commands[] = {
    {"eval", EvalCommand,
     "eval DESIGN.kelt [--goal R0] [--csv] [--inductor-q Q] [--inductor-q-freq HZ]\n"
     "       [--capacitor-q Q] [--capacitor-q-freq HZ]\n"
     "    Shows every match point of the design with the network's input impedance, SWR\n"
     "    against R0 (default 50) and, with a lossy model, the efficiency."},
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
     "       [--method classic|thorough] [--alternatives N]\n"
     "    Searches for a network that brings every point to SWR 1.1 or better against R0,\n"
     "    starting from the design's network and never changing locked elements. Ctrl+C or\n"
     "    the timeout stop it with the best network so far. Limits in farads and henries\n"
     "    (defaults 5e-12..1e-8 F, 2e-7..3e-5 H); --seed repeats a run exactly.\n"
     "    --method thorough searches the ladder shapes systematically and may change the\n"
     "    element count; with --alternatives N it goes on to N shapes at the goal, writes\n"
     "    OUT.kelt, OUT-2.kelt ... OUT-N.kelt and prints their table."},
#ifdef KORVANE_CLI_PNG
    {"export-png", ExportPngCommand,
     "export-png DESIGN.kelt -o OUT.png\n"
     "    Draws the design's schematic as the window shows it and writes it as a PNG picture\n"
     "    (74 pixels per element plus 40 wide, 153 high). Needs no display."},
#endif
    {"export-csv", ExportCsvCommand,
     "export-csv DESIGN.kelt -o OUT.csv\n"
     "    Writes the design's match points as delimited text: freq;re;im per line."},
};

void printUsage(std::ostream& out) {
    out << "usage: korvane-cli COMMAND ARGS...\n\ncommands:\n";
    for (const CliCommandInfo& c : commands)
        out << "  " << c.usage << "\n\n";
    out << "Exit codes: 0 success, 1 error, 2 usage error, 3 optimize stopped before its goal.\n";
}

} // namespace

int main(int argc, char** argv) {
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
