// analyzer-emulator: an emulated pocket analyzer on a pseudo-terminal, so that the measure
// command and dialog can be tried without a device. Prints the device name and answers until
// interrupted.
#include "analyzer_emulator.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Written by the signal handler and read by the loop in main; a volatile sig_atomic_t is a type
// that a handler may portably store to.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag, because calls such as printf are not allowed in a signal handler; main
// removes the link afterwards.
void onSignal(int) {
    stopRequested = 1;
}

int usage() {
    std::fputs("usage: analyzer-emulator [--points N] [--no-scan] [--delay MS] [--link PATH]\n"
               "  --points N   the most points one sweep takes (default 101)\n"
               "  --no-scan    an older firmware without the scan command\n"
               "  --delay MS   milliseconds before each data line, to watch a slow sweep\n"
               "  --link PATH  also reach the device through a symbolic link PATH\n"
               "The load is a series RLC antenna (35 ohms, 10 uH, 190 pF) behind 5 m of\n"
               "50-ohm line with velocity factor 0.66.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    EmulatorConfig config;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value matches no branch and ends in the usage text, so
        // argv[++i] stays within argc.
        const bool hasValue = i + 1 < argc;
        if (a == "--points" && hasValue)
            config.maxPoints = std::atoi(argv[++i]);
        else if (a == "--no-scan")
            config.hasScan = false;
        else if (a == "--delay" && hasValue)
            config.lineDelay = std::chrono::milliseconds(std::atoi(argv[++i]));
        else if (a == "--link" && hasValue)
            link = argv[++i];
        else
            return usage();
    }
    // atoi gives 0 for text that is no number, so "--points abc" is refused here along with zero
    // and negative counts.
    if (config.maxPoints < 1)
        return usage();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    AnalyzerEmulator emulator(config);
    if (!link.empty()) {
        // symlink fails when the path exists, so a link left by an earlier run has to go first.
        unlink(link.c_str());
        if (symlink(emulator.portName().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "Cannot create %s: %s\n", link.c_str(), std::strerror(errno));
            return 1;
        }
    }
    std::printf("Analyzer emulator on %s%s%s\n", emulator.portName().c_str(),
                link.empty() ? "" : " and ", link.c_str());
    // Stdout into a pipe or file is fully buffered, and the device name would stay unseen while
    // the loop waits.
    std::fflush(stdout);
    while (!stopRequested)
        pause();
    if (!link.empty())
        unlink(link.c_str());
    return 0;
}
