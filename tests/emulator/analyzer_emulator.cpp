/*
 * Plays an antenna analyzer on a pseudo-terminal, which a client opens by name like a serial port.
 * A background thread gathers incoming bytes into a line, echoes them, records the finished
 * command and answers with output lines and a prompt. Reflection values come from a modelled
 * antenna behind a feed line, and a configured fault can strike one chosen use of one command. The
 * thread's waits also watch a stop pipe, through which the destructor ends it. A false result from
 * send, sendLines or handle travels up to run and ends the thread as well.
 */
#include "analyzer_emulator.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr double SpeedOfLight = 299792458.0;
constexpr double Reference = 50.0;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// A whole decimal number, or false.
bool wholeNumber(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so it is zeroed first. The end
    // pointer rejects trailing text such as 12x; a minus sign is accepted, so callers must check
    // the range.
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

} // namespace

std::complex<double> EmulatedLoad::impedance(double freq) const {
    const double w = 2 * std::numbers::pi * freq;
    const std::complex<double> antenna(r, w * l - 1 / (w * c));
    // Input impedance of a line of length d ending in the antenna.
    const double t = std::tan(w * lineLength / (velocityFactor * SpeedOfLight));
    const std::complex<double> j(0, 1);
    // With 50 Ω line an eighth of a wavelength long, t = 1 and a 100 Ω antenna gives
    // 50·(100+j50)/(50+j100) = 40-j30 Ω. A length of zero gives t = 0 and leaves the antenna's
    // impedance unchanged.
    return lineZ0 * (antenna + j * lineZ0 * t) / (lineZ0 + j * antenna * t);
}

std::complex<double> EmulatedLoad::reflection(double freq) const {
    const std::complex<double> z = impedance(freq);
    return (z - Reference) / (z + Reference);
}

AnalyzerEmulator::AnalyzerEmulator(EmulatorConfig config) : m_config(std::move(config)) {
    termios raw{};
    // Raw mode turns off the terminal's own echo and line-end translation; run does the echoing
    // itself.
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    m_portName = name;
    // Non-blocking, so the thread waits only in poll, where it can also see the stop pipe.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (pipe(m_stopPipe) != 0) {
        closePort();
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    m_thread = std::thread([this] { run(); });
}

AnalyzerEmulator::~AnalyzerEmulator() {
    const char stop = 's';
    // The byte is never read, so the pipe stays readable and later polls see the stop too. The
    // descriptors may be closed only after the join, because the thread uses them until then.
    [[maybe_unused]] const ssize_t n = write(m_stopPipe[1], &stop, 1);
    m_thread.join();
    closePort();
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
}

std::vector<std::string> AnalyzerEmulator::commands() const {
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void AnalyzerEmulator::closePort() {
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
    // The -1 makes a second call do nothing: after a Close fault has shut the port from the
    // thread, the destructor calls this again.
    m_master = m_slave = -1;
}

void AnalyzerEmulator::run() {
    for (;;) {
        pollfd fds[2] = {{m_stopPipe[0], POLLIN, 0}, {m_master, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        char bytes[256];
        // One read may hold part of a command or several commands; m_line keeps an unfinished one
        // for the next round.
        const ssize_t n = read(m_master, bytes, sizeof bytes);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // Nobody holds the other side (it cannot happen while we keep m_slave open).
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char ch = bytes[i];
            if (!m_garbageSent) {
                m_garbageSent = true;
                if (!send(m_config.garbage))
                    return;
            }
            // Only the carriage return ends a command, so a client that sends \r\n does not
            // produce an extra empty one.
            if (ch == '\n')
                continue;
            if (ch != '\r') {
                m_line += ch;
                if (!send(std::string(1, ch)))
                    return;
                continue;
            }
            if (!send("\r\n"))
                return;
            const std::string line = std::exchange(m_line, {});
            {
                // Recorded before the answer goes out, so a client that has seen the reply finds
                // its command in commands(). The lock is released before handle, which may wait
                // long for the client to read.
                std::lock_guard lock(m_mutex);
                m_commands.push_back(line);
            }
            if (!handle(line))
                return;
        }
    }
}

bool AnalyzerEmulator::send(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (m_master < 0)
            return false;
        pollfd fds[2] = {{m_stopPipe[0], POLLIN, 0}, {m_master, POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[0].revents)
            return false;
        const ssize_t n = write(m_master, bytes.data() + at, bytes.size() - at);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Sends a command's output lines; a struck command suffers the configured fault on its middle
// line. False when the emulator is to stop answering.
bool AnalyzerEmulator::sendLines(const std::vector<std::string>& lines, bool dataLines,
                                 bool struck) {
    // Five lines are struck at index 2, and so are four. A command without output has no middle
    // line, so these faults do not show on it.
    const std::size_t middle = lines.size() / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (dataLines && m_config.lineDelay.count() > 0) {
            pollfd stop{m_stopPipe[0], POLLIN, 0};
            // A sleep that the stop byte cuts short; a result of 0 means the delay ran out.
            if (poll(&stop, 1, static_cast<int>(m_config.lineDelay.count())) > 0)
                return false;
        }
        std::string line = lines[i];
        if (struck && i == middle) {
            switch (m_config.fault) {
            case EmulatorFault::DropLine:
                continue;
            case EmulatorFault::MalformedLine:
                line = line.substr(0, line.size() / 2) + "#" + line.substr(line.size() / 2);
                break;
            case EmulatorFault::Close:
                closePort();
                return false;
            default:
                break;
            }
        }
        if (!send(line + "\r\n"))
            return false;
    }
    return true;
}

std::vector<double> AnalyzerEmulator::sweepFrequencies(long long start, long long stop,
                                                       int points) const {
    // Integer steps, as the firmware computes them.
    std::vector<double> f;
    // From 1000000 to 2000000 in 4 points this gives 1000000, 1333333, 1666666 and 2000000: the
    // division truncates, yet the last point is exactly stop. One point is handled apart, as
    // points - 1 would be zero.
    for (int i = 0; i < points; ++i)
        f.push_back(
            static_cast<double>(points == 1 ? start : start + (stop - start) * i / (points - 1)));
    return f;
}

std::string AnalyzerEmulator::s11Text(double freq) const {
    const std::complex<double> g = m_config.load.reflection(freq);
    char text[96];
    std::snprintf(text, sizeof text, m_config.exponent ? "%.*e %.*e" : "%.*f %.*f",
                  m_config.decimals, g.real(), m_config.decimals, g.imag());
    return text;
}

bool AnalyzerEmulator::handle(const std::string& line) {
    const std::vector<std::string> w = words(line);
    std::vector<std::string> out;
    bool dataLines = false;
    bool struck = false;
    if (!w.empty()) {
        int uses = 1;
        bool found = false;
        // Uses are counted per command word, including unknown and refused commands, and
        // faultOccurrence starts from 1.
        for (auto& [name, count] : m_uses)
            if (name == w[0]) {
                uses = ++count;
                found = true;
            }
        if (!found)
            m_uses.emplace_back(w[0], 1);
        struck = m_config.fault != EmulatorFault::None && w[0] == m_config.faultCommand &&
                 uses == m_config.faultOccurrence;
    }
    // The thread ends with the port still open, so after the echo the client meets silence, not a
    // hang-up.
    if (struck && m_config.fault == EmulatorFault::Hang)
        return false;

    // The sweep arguments of scan and sweep, or false when they are not acceptable.
    auto sweepArgs = [&](long long& start, long long& stop, long long& points) {
        // Parsing writes to the caller's variables even when the arguments are refused, so callers
        // pass locals and store them in the sweep state only on success.
        return w.size() >= 4 && wholeNumber(w[1], start) && wholeNumber(w[2], stop) &&
               wholeNumber(w[3], points) && start > 0 && stop >= start && points >= 1 &&
               points <= m_config.maxPoints;
    };

    if (w.empty()) {
    } else if (w[0] == "version") {
        out.push_back(m_config.version);
    } else if (w[0] == "info") {
        out = {"Board: emulated pocket analyzer", "Version: " + m_config.version};
    } else if (w[0] == "pause" || w[0] == "resume") {
    } else if (w[0] == "scan" && m_config.hasScan) {
        long long start = 0, stop = 0, points = 0, mask = 0;
        if (!sweepArgs(start, stop, points) || (w.size() > 4 && !wholeNumber(w[4], mask))) {
            out.push_back("usage: scan {start(Hz)} {stop(Hz)} [points] [outmask]");
        } else {
            dataLines = true;
            for (double f : sweepFrequencies(start, stop, static_cast<int>(points))) {
                std::string text;
                // Each mask bit adds a column, so 3 gives the frequency and the reflection.
                // Without a mask no lines are sent, but the range is still stored for later
                // frequencies and data commands.
                if (mask & 1)
                    text += std::to_string(static_cast<long long>(f));
                if (mask & 2)
                    text += (text.empty() ? "" : " ") + s11Text(f);
                if (mask & 4)
                    text += (text.empty() ? "" : " ") + std::string("0.000000 0.000000");
                if (!text.empty())
                    out.push_back(text);
            }
            m_sweepStart = start;
            m_sweepStop = stop;
            m_sweepPoints = static_cast<int>(points);
        }
    } else if (w[0] == "sweep") {
        long long start = 0, stop = 0, points = 0;
        if (w.size() == 1)
            out.push_back(std::to_string(m_sweepStart) + " " + std::to_string(m_sweepStop) + " " +
                          std::to_string(m_sweepPoints));
        else if (!sweepArgs(start, stop, points))
            out.push_back("usage: sweep {start(Hz)} [stop(Hz)] [points]");
        else {
            m_sweepStart = start;
            m_sweepStop = stop;
            m_sweepPoints = static_cast<int>(points);
        }
    } else if (w[0] == "frequencies") {
        dataLines = true;
        for (double f : sweepFrequencies(m_sweepStart, m_sweepStop, m_sweepPoints))
            out.push_back(std::to_string(static_cast<long long>(f)));
    } else if (w[0] == "data") {
        dataLines = true;
        const bool s21 = w.size() > 1 && w[1] == "1";
        for (double f : sweepFrequencies(m_sweepStart, m_sweepStop, m_sweepPoints))
            out.push_back(s21 ? "0.000000 0.000000" : s11Text(f));
    } else {
        // This also answers scan when the configuration has it switched off.
        out.push_back(w[0] + "?");
    }
    if (!sendLines(out, dataLines, struck))
        return false;
    // The prompt follows even a command without output, such as pause or an empty line, and so
    // marks the end of the answer.
    return send(std::string(m_config.blankLines ? "\r\n" : "") + m_config.prompt);
}
