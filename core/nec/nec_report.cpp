#include "core/nec/nec_report.hpp"

#include "core/model/errors.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr std::string_view tableHeading = "ANTENNA INPUT PARAMETERS";
constexpr std::string_view frequencyLabel = "FREQUENCY :";

class Lines {
public:
    explicit Lines(std::string_view text) : m_text(text) {}
    bool next(std::string_view& line) {
        if (m_pos >= m_text.size())
            return false;
        const std::size_t end = m_text.find('\n', m_pos);
        const std::size_t stop = end == std::string_view::npos ? m_text.size() : end;
        line = m_text.substr(m_pos, stop - m_pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        m_pos = stop + 1;
        ++m_number;
        return true;
    }
    int number() const { return m_number; }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_number = 0;
};

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The numbers of a line, read one after another (the engine may write a minus sign right
// after the number before it); false when something else is in the way.
template <std::size_t N>
bool readNumbers(std::string_view text, std::array<double, N>& out, std::size_t& count) {
    count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (true) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p == end)
            return true;
        double v = 0;
        const auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc{} || count == N)
            return false;
        out[count++] = v;
        p = next;
    }
}

[[noreturn]] void fail(int line, const std::string& what) {
    throw AppError("Report line " + std::to_string(line) + ": " + what);
}

double frequencyOf(std::string_view line, int number) {
    std::string_view rest = line.substr(line.find(frequencyLabel) + frequencyLabel.size());
    const std::size_t unit = rest.find("MHz");
    if (unit == std::string_view::npos)
        fail(number, "expected a frequency in MHz after 'FREQUENCY :'");
    std::array<double, 1> value{};
    std::size_t count = 0;
    if (!readNumbers(rest.substr(0, unit), value, count) || count != 1 ||
        !std::isfinite(value[0]) || !(value[0] > 0))
        fail(number, "expected a frequency in MHz after 'FREQUENCY :'");
    return value[0] * 1e6;
}

} // namespace

std::vector<NecInput> ReadNecReport(std::string_view report) {
    std::vector<NecInput> inputs;
    Lines lines(report);
    std::string_view line;
    double freq = 0;
    while (lines.next(line)) {
        const std::size_t headingAt = line.find(tableHeading);
        const bool isHeading = headingAt != std::string_view::npos;
        if (isHeading && line.find(tableHeading, headingAt + 1) != std::string_view::npos)
            fail(lines.number(), "two table headings on one line");
        if (line.find(frequencyLabel) != std::string_view::npos) {
            if (isHeading)
                fail(lines.number(), "a frequency and a table heading on one line");
            freq = frequencyOf(line, lines.number());
            continue;
        }
        if (!isHeading)
            continue;
        const int heading = lines.number();
        if (freq == 0)
            fail(heading, "an input-parameter table with no frequency above it");
        // Two lines of column names, then one data line per source up to a blank line. A
        // heading where the names belong is a table cut short.
        for (int i = 0; i < 2; ++i) {
            std::string_view names;
            if (!lines.next(names) || names.find(tableHeading) != std::string_view::npos)
                fail(heading, "the input-parameter table ends in its heading");
        }
        int sources = 0;
        while (lines.next(line) && !blank(line)) {
            std::array<double, 11> v{};
            std::size_t count = 0;
            if (!readNumbers(line, v, count) || count != 11)
                fail(lines.number(), "expected the eleven numbers of a source (tag, segment, "
                                     "voltage, current, impedance, admittance, power)");
            if (++sources > 1)
                fail(lines.number(), "the model has more than one source; Korvane reads the "
                                     "impedance of one");
            const TRectComplex z{v[6], v[7]};
            if (!std::isfinite(z.Re) || !std::isfinite(z.Im))
                fail(lines.number(), "the engine gives no finite impedance");
            inputs.push_back({freq, z});
        }
        if (sources == 0)
            fail(heading, "the input-parameter table has no source line");
        freq = 0; // the next table has its own frequency heading
    }
    return inputs;
}

std::size_t CountInputTables(std::string_view report, std::size_t& from) {
    std::size_t count = 0;
    for (std::size_t at = report.find(tableHeading, from); at != std::string_view::npos;
         at = report.find(tableHeading, from)) {
        ++count;
        from = at + tableHeading.size();
    }
    return count;
}

std::string NecReportFault(std::string_view report) {
    Lines lines(report);
    std::string_view line;
    std::string paragraph;
    bool ended = true; // the last line read was blank
    while (lines.next(line)) {
        if (blank(line)) {
            ended = true;
            continue;
        }
        if (ended)
            paragraph.clear();
        ended = false;
        for (const char c : line) {
            const bool space = c == ' ' || c == '\t';
            if (space && (paragraph.empty() || paragraph.back() == ' '))
                continue;
            paragraph += space ? ' ' : c;
        }
        if (!paragraph.empty() && paragraph.back() != ' ')
            paragraph += ' ';
    }
    while (!paragraph.empty() && paragraph.back() == ' ')
        paragraph.pop_back();
    return paragraph;
}
