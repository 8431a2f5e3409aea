#include "design_file.hpp"

#include "core/lines/transmission_line.hpp"
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "text_file.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

[[noreturn]] void lineError(std::size_t index, const std::string& what) {
    throw AppError("Line " + std::to_string(index + 1) + ": " + what);
}

const std::string& lineAt(const std::vector<std::string>& lines, std::size_t index) {
    if (index >= lines.size())
        throw AppError("List index out of bounds (" + std::to_string(index) + ")");
    return lines[index];
}

// A count read on line `index`. The lines it calls for are read one at a time, so that an
// error in one of them is reported before a line missing further on, as a reader meets them.
std::size_t readCount(const std::vector<std::string>& lines, std::size_t index, const char* what) {
    const std::int32_t n = StrToInt(lineAt(lines, index));
    if (n < 0)
        lineError(index,
                  std::string("the ") + what + " count " + std::to_string(n) + " is negative");
    return static_cast<std::size_t>(n);
}

// Room for `count` records read from the lines after `index`; never more than those lines
// could hold, whatever the count claims.
template <class T>
void reserveFor(std::vector<T>& v, std::size_t count, const std::vector<std::string>& lines,
                std::size_t index) {
    v.reserve(std::min(count, lines.size() - index - 1));
}

std::uint8_t readOrdinal(std::string_view field, std::size_t index, const char* what) {
    const std::int32_t v = StrToInt(field);
    if (v != 0 && v != 1)
        lineError(index, std::string("the ") + what + " must be 0 or 1, not " + std::to_string(v));
    return static_cast<std::uint8_t>(v);
}

TXType readKind(std::string_view field, std::size_t index) {
    const std::int32_t v = StrToInt(field);
    if (v < 0 || v > 2)
        lineError(index, "the element kind must be 0, 1 or 2, not " + std::to_string(v));
    return static_cast<TXType>(v);
}

// A line's fields after the kind: length, locked, R0, VF, k1, k2 and the stub's end.
void readLine(TLCItem& e, const std::vector<std::string_view>& f, std::size_t index) {
    if (f.size() < 9)
        lineError(index, "a line needs nine fields, found " + std::to_string(f.size()));
    e.value = StrToFloat(f[2]);
    e.locked = StrToInt(f[3]) != 0;
    e.line.r0 = StrToFloat(f[4]);
    e.line.vf = StrToFloat(f[5]);
    e.line.k1 = StrToFloat(f[6]);
    e.line.k2 = StrToFloat(f[7]);
    e.line.shortEnd = readOrdinal(f[8], index, "stub end") != 0;
    if (!(e.value > 0) || !std::isfinite(e.value))
        lineError(index, "a line's length must be more than 0 m, not " + FloatToStr(e.value));
    try {
        CheckLineCable(e.line);
    } catch (const AppError& err) {
        lineError(index, err.what());
    }
}

} // namespace

TDesign ParseDesignLines(const std::vector<std::string>& lines) {
    TDesign d;
    const std::size_t n = readCount(lines, 0, "element");
    reserveFor(d.network, n, lines, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = 1 + i;
        const auto f = splitTabs(lineAt(lines, index));
        if (f.size() < 3)
            lineError(index,
                      "an element needs at least three fields, found " + std::to_string(f.size()));
        TLCItem& e = d.network.emplace_back();
        e.conn = static_cast<TConnectionType>(readOrdinal(f[0], index, "connection"));
        e.xtype = readKind(f[1], index);
        if (e.isLine()) {
            readLine(e, f, index);
            continue;
        }
        e.value = StrToFloat(f[2]);
        e.locked = f.size() >= 4 && StrToInt(f[3]) != 0;
    }
    const std::size_t m = readCount(lines, 1 + n, "match point");
    reserveFor(d.points, m, lines, 1 + n);
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t index = 2 + n + i;
        const auto f = splitTabs(lineAt(lines, index));
        if (f.size() < 3)
            lineError(index, "a match point needs three fields, found " + std::to_string(f.size()));
        TMatchPoint& p = d.points.emplace_back();
        p.freq = StrToInt(f[0]);
        p.z.Re = StrToFloat(f[1]);
        p.z.Im = StrToFloat(f[2]);
    }
    return d;
}

TDesign ReadDesignFile(const std::string& fileName) {
    return ParseDesignLines(ReadTextFileLines(fileName));
}

std::vector<std::string> DesignFileLines(std::span<const TLCItem> network,
                                         std::span<const TMatchPoint> points) {
    std::vector<std::string> lines;
    lines.reserve(network.size() + points.size() + 2);
    lines.push_back(std::to_string(network.size()));
    for (const TLCItem& e : network) {
        std::string line = std::to_string(static_cast<int>(e.conn)) + "\t" +
                           std::to_string(static_cast<int>(e.xtype)) + "\t" + FloatToStr(e.value) +
                           "\t" + (e.locked ? "1" : "0");
        if (e.isLine())
            line += "\t" + FloatToStr(e.line.r0) + "\t" + FloatToStr(e.line.vf) + "\t" +
                    FloatToStr(e.line.k1) + "\t" + FloatToStr(e.line.k2) + "\t" +
                    (e.line.shortEnd ? "1" : "0");
        lines.push_back(std::move(line));
    }
    lines.push_back(std::to_string(points.size()));
    for (const TMatchPoint& p : points)
        lines.push_back(std::to_string(p.freq) + "\t" + FloatToStr(p.z.Re) + "\t" +
                        FloatToStr(p.z.Im));
    return lines;
}

std::vector<std::string> CsvLines(std::span<const TMatchPoint> points) {
    std::vector<std::string> lines;
    lines.reserve(points.size());
    for (const TMatchPoint& p : points)
        lines.push_back(std::to_string(p.freq) + ";" + FloatToStr(p.z.Re) + ";" +
                        FloatToStr(p.z.Im));
    return lines;
}

void WriteDesignFile(const std::string& fileName, std::span<const TLCItem> network,
                     std::span<const TMatchPoint> points) {
    WriteTextFileAtomically(fileName, JoinCrLf(DesignFileLines(network, points)));
}

void WriteCsvFile(const std::string& fileName, std::span<const TMatchPoint> points) {
    WriteTextFileAtomically(fileName, JoinCrLf(CsvLines(points)));
}
