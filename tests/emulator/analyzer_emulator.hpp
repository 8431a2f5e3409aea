// A pocket analyzer's text shell on a pseudo-terminal: the tests' stand-in for a device, and
// the analyzer-emulator program's engine for trying the measure command and dialog without one.
// It echoes, prompts, answers version, scan, sweep, frequencies and data from a known load, and
// can misbehave in the ways a real serial line does.
#pragma once

#include <chrono>
#include <complex>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A series RLC antenna at the end of a lossless feed line: a resonance the matching code knows
// how to handle, turned by the line into a curve that is not symmetric about it.
struct EmulatedLoad {
    double r = 35.0;              // ohms
    double l = 10e-6;             // henries
    double c = 190e-12;           // farads
    double lineZ0 = 50.0;         // ohms
    double lineLength = 5.0;      // metres
    double velocityFactor = 0.66; // of the speed of light

    std::complex<double> impedance(double freq) const;
    // Γ against 50 ohms, what the device prints as S11.
    std::complex<double> reflection(double freq) const;
};

enum class EmulatorFault {
    None,
    DropLine,      // the middle line of the struck command's output goes missing
    MalformedLine, // the middle line of the struck command's output arrives broken
    Hang,          // the struck command is echoed, then nothing ever comes again
    Close,         // the port goes away halfway through the struck command's output
};

struct EmulatorConfig {
    EmulatedLoad load;
    int maxPoints = 101; // the most points one sweep takes; more are refused
    bool hasScan = true; // false: older firmware that answers "scan?"
    std::string version = "1.2.27";
    std::string prompt = "ch> ";
    bool blankLines = false; // an empty line after every command's output
    int decimals = 6;        // of each printed S11 part
    bool exponent = false;   // S11 in exponent notation
    // Bytes that arrive as the host's first byte does, in front of everything else: the rest of
    // an earlier conversation.
    std::string garbage;
    std::chrono::milliseconds lineDelay{0}; // before each data line, to watch a slow sweep

    EmulatorFault fault = EmulatorFault::None;
    std::string faultCommand = "scan"; // the command word the fault strikes
    int faultOccurrence = 1;           // on its n-th use
};

class AnalyzerEmulator {
public:
    // Opens the pseudo-terminal and starts answering on a thread of its own. Throws
    // std::runtime_error when no pseudo-terminal can be had.
    explicit AnalyzerEmulator(EmulatorConfig config = {});
    ~AnalyzerEmulator();
    AnalyzerEmulator(const AnalyzerEmulator&) = delete;
    AnalyzerEmulator& operator=(const AnalyzerEmulator&) = delete;

    // The device name a serial port opens ("/dev/pts/7").
    const std::string& portName() const { return m_portName; }
    // Every command line received so far, in order, empty ones included.
    std::vector<std::string> commands() const;

private:
    void run();
    bool handle(const std::string& line); // false: stop answering
    bool send(const std::string& bytes);
    bool sendLines(const std::vector<std::string>& lines, bool dataLines, bool struck);
    std::vector<double> sweepFrequencies(long long start, long long stop, int points) const;
    std::string s11Text(double freq) const;
    void closePort();

    EmulatorConfig m_config;
    std::string m_portName;
    int m_master = -1;
    int m_slave = -1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex; // guards m_commands
    std::vector<std::string> m_commands;

    // The emulator thread's own state.
    std::string m_line;
    bool m_garbageSent = false;
    long long m_sweepStart = 50000;
    long long m_sweepStop = 900000000;
    int m_sweepPoints = 101;
    std::vector<std::pair<std::string, int>> m_uses; // command word, times used
};
