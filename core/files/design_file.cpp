#include "design_file.hpp"

#include "core/lines/transmission_line.hpp"
#include "core/model/errors.hpp"
#include "core/model/impossible_values.hpp"
#include "core/model/number_text.hpp"
#include "core/model/setting_table.hpp"
#include "core/model/text_fields.hpp"
#include "core/parts/winding.hpp"
#include "text_file.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

namespace {

// Takes the zero-based index into the lines and reports it one-based, as an editor counts. Being
// noreturn, it lets callers go on as if the checked condition held.
[[noreturn]] void lineError(std::size_t index, const std::string& what) {
    throw AppError("Line " + std::to_string(index + 1) + ": " + what);
}

// Each access to a line that a count promises goes through here, so a file that ends early gives
// an AppError instead of a read past the vector.
const std::string& lineAt(const std::vector<std::string>& lines, std::size_t index) {
    if (index >= lines.size())
        throw AppError("List index out of bounds (" + std::to_string(index) + ")");
    return lines[index];
}

// A count read on line `index`. The lines it calls for are read one at a time, so that an
// error in one of them is reported before a line missing further on, as a reader meets them.
std::size_t readCount(const std::vector<std::string>& lines, std::size_t index, const char* what,
                      std::optional<std::string_view> text = std::nullopt) {
    // With text given, as for a count behind a key, the line itself is not read and index serves
    // only the error message.
    const std::int32_t n = StrToInt(text ? *text : std::string_view(lineAt(lines, index)));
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
    // A count of 2000000000 on the first line of a ten-line file reserves 9 records at most. The
    // index must be that of an existing line, or the unsigned subtraction wraps around; callers
    // read the count from that line first.
    v.reserve(std::min(count, lines.size() - index - 1));
}

// Checks the range before the value is cast to an enum or a flag, so that a number such as 2 is
// reported instead of becoming an unnamed connection type.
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
    // Fields 0 and 1, connection and kind, are already read by the caller; the nine include them,
    // so the stub's end is f[8].
    if (f.size() < 9)
        lineError(index, "a line needs nine fields, found " + std::to_string(f.size()));
    e.value = StrToFloat(f[2]);
    e.locked = StrToInt(f[3]) != 0;
    e.line.r0 = StrToFloat(f[4]);
    e.line.vf = StrToFloat(f[5]);
    e.line.k1 = StrToFloat(f[6]);
    e.line.k2 = StrToFloat(f[7]);
    e.line.shortEnd = readOrdinal(f[8], index, "stub end") != 0;
    // The negated comparison also refuses NaN, which is neither above nor below zero.
    if (!(e.value > 0) || !std::isfinite(e.value))
        lineError(index, "a line's length must be more than 0 m, not " + FloatToStr(e.value));
    try {
        // Runs after r0, vf, k1, k2 and the stub's end are all filled in, as it judges the cable
        // as a whole. Its error knows no line, so it is raised again with the number in front.
        CheckLineCable(e.line);
    } catch (const AppError& err) {
        lineError(index, err.what());
    }
}

// A line far longer than Options lets a search make one is most likely a length typed in the
// wrong unit; it is read as it stands, and the user is told where it is.
void warnOfLongLines(TDesign& d) {
    const double longest =
        d.options ? d.options->settings.MaxLineLength : TComponentSettings{}.MaxLineLength;
    std::vector<DesignWarning> warnings;
    for (std::size_t i = 0; i < d.network.size(); ++i) {
        const TLCItem& e = d.network[i];
        if (!e.isLine() || !(e.value > 10 * longest))
            continue;
        std::string why = "the line of " + FloatToStr(e.value) + " m is more than ten times ";
        why += "the longest line in Options (" + FloatToStr(longest) + " m): ";
        warnings.push_back({2 + i, why + "check that its length is in metres"});
    }
    d.readWarnings.insert(d.readWarnings.begin(), warnings.begin(), warnings.end());
}

const char* const goalKey = "goal";
const char* const sourceKey = "measured-source";
const char* const samplesKey = "measured-samples";
const char* const windingsKey = "windings";
const char* const asBuiltSourceKey = "as-built-source";
const char* const asBuiltSamplesKey = "as-built-samples";
// The design's tuner: each key of its own file after this.
constexpr std::string_view tunerPrefix = "tuner.";

// The windings key's value: "INDEX WINDING" entries separated by ";". An entry that cannot be
// taken is a warning on line `index`; the others still hold. `wound` keeps the line each coil's
// winding came from, so that a coil wound twice says which one holds.
void readWindings(std::string_view value, std::size_t index, TDesign& d,
                  std::map<std::size_t, std::size_t>& wound) {
    for (const std::string_view field : SplitFields(value, ';')) {
        const std::string entry(Trim(field, " \t"));
        if (entry.empty())
            continue;
        const std::size_t space = entry.find(' ');
        const std::string element = entry.substr(0, space);
        try {
            std::int32_t k = -1;
            try {
                k = StrToInt(element);
            } catch (const ConvertError&) {
            }
            if (k < 0 || static_cast<std::size_t>(k) >= d.network.size() ||
                d.network[static_cast<std::size_t>(k)].xtype != xtInductor)
                throw AppError("element " + InputText(element) + " is no inductor of the network");
            if (space == std::string::npos)
                throw AppError("element " + InputText(element) + " has no winding");
            d.network[static_cast<std::size_t>(k)].winding = ParseCoilWinding(
                std::string(Trim(std::string_view(entry).substr(space + 1), " \t")));
            const auto [first, fresh] = wound.try_emplace(static_cast<std::size_t>(k), index);
            if (!fresh)
                d.readWarnings.push_back({index + 1, "element " + InputText(element) +
                                                         " is wound again (first on line " +
                                                         std::to_string(first->second + 1) +
                                                         "); the winding on this line is used"});
        } catch (const AppError& e) {
            d.readWarnings.push_back({index + 1, "the winding " + QuotedInput(entry, '"') +
                                                     " is not used: " + e.what()});
        }
    }
}

// The index counts all elements, not just inductors: a capacitor followed by an inductor with
// winding W gives "1 W". This matches how readWindings looks the element up. An empty result means
// that no inductor has a winding to write.
std::string windingsText(std::span<const TLCItem> network) {
    std::string text;
    for (std::size_t k = 0; k < network.size(); ++k) {
        if (network[k].xtype != xtInductor)
            continue;
        const std::string w = CoilWindingText(network[k].winding);
        if (w.empty())
            continue;
        if (!text.empty())
            text += "; ";
        text += std::to_string(k) + ' ' + w;
    }
    return text;
}

// Tells the lines that belong to the key above them from the next key: whatever holds no "=" is
// data. Data written into the block must therefore never contain one.
bool isDataLine(std::string_view line) {
    return line.find('=') == std::string_view::npos;
}

// A value as one line: a line end inside it would end the key early.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// A known key of the block: a setting the design file keeps.
const TSettingEntry* savedSetting(std::string_view key) {
    const TSettingEntry* e = FindSetting(key);
    return e && e->saving != TSettingSaving::Never ? e : nullptr;
}

// Whether a line opens the block. Read as a person would write it: spaces around the words and
// inside the brackets, and any case, are the same marker.
bool isMarker(std::string_view line) {
    line = Trim(line, " \t");
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    std::string words;
    for (const std::string_view word : SplitFields(line.substr(1, line.size() - 2), ' ')) {
        const std::string_view w = Trim(word, " \t");
        if (w.empty())
            continue;
        if (!words.empty())
            words += ' ';
        for (const char c : w)
            words += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string_view marker = DesignOptionsMarker;
    return words == marker.substr(1, marker.size() - 2);
}

// A line of nothing but spaces and tabs.
bool isBlank(std::string_view line) {
    return Trim(line, " \t").empty();
}

// The edits (insert, delete, change, swap of neighbours) that turn a into b.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// A key as a person may have meant it: no spaces around it, lower case, "_" and " " for "-".
std::string looseKey(std::string_view key) {
    std::string k;
    for (const char c : Trim(key, " \t"))
        k += c == '_' || c == ' ' ? '-'
                                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

// The known key an unknown one looks like a slip of (another case, spaces, one letter amiss or
// two swapped), or null. A newer program's own keys differ by more than that.
const char* knownKeyLike(std::string_view key) {
    if (key.size() > 64)
        return nullptr; // no key is nearly that long
    std::vector<const char*> known = {goalKey,     sourceKey,        samplesKey,
                                      windingsKey, asBuiltSourceKey, asBuiltSamplesKey};
    for (const TSettingEntry& e : SettingTable())
        if (e.saving != TSettingSaving::Never)
            known.push_back(e.key);
    const std::string loose = looseKey(key);
    for (const char* k : known)
        if (editDistance(loose, k) <= 1)
            return k;
    return nullptr;
}

// The `count` sample lines after the line `index` of a samples key, rising in frequency.
LoadCurve readSamples(const std::vector<std::string>& lines, std::size_t index, const char* key,
                      std::string_view value) {
    const std::size_t count = readCount(lines, index, key, value);
    LoadCurve curve;
    reserveFor(curve.samples, count, lines, index);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = index + 1 + k;
        const std::string& data = lineAt(lines, at);
        const auto f = SplitFields(data, '\t');
        if (f.size() < 3 || !isDataLine(data))
            lineError(at, "a measured sample needs three fields, frequency, R and X");
        LoadSample sample{StrToFloat(f[0]), {StrToFloat(f[1]), StrToFloat(f[2])}};
        if (!curve.samples.empty() && !(sample.freq > curve.samples.back().freq))
            lineError(at, "the measured samples must rise in frequency");
        if (!std::isfinite(sample.freq))
            lineError(at, "a measured sample needs a finite frequency");
        curve.samples.push_back(sample);
    }
    const std::size_t next = index + 1 + count;
    if (next < lines.size() && !lines[next].empty() && isDataLine(lines[next]))
        lineError(next, "more measured samples than the count " + std::to_string(count));
    return curve;
}

bool written(const TSettingEntry& e, const TComponentSettings& s) {
    return e.saving == TSettingSaving::Always ||
           (e.saving == TSettingSaving::WhenChanged && !SettingAtDefault(e, s));
}

// The block's lines from `first` (the line after the marker) to the end of the file, into d.
void readOptions(const std::vector<std::string>& lines, std::size_t first, TDesign& d) {
    TDesignOptions o;
    bool onlyWindings = true, sawWindings = false;
    std::optional<std::string> source, asBuiltSource;
    // The line each known key stood on first, each coil's winding, and the line whose value
    // each setting holds.
    std::map<std::string, std::size_t, std::less<>> seen;
    std::map<std::size_t, std::size_t> wound;
    std::vector<std::pair<const TSettingEntry*, std::size_t>> settingLines;
    std::size_t i = first;
    while (i < lines.size()) {
        const std::string& line = lines[i];
        const std::size_t index = i++;
        if (line.empty())
            continue;
        if (isDataLine(line))
            lineError(index, QuotedInput(line, '"') + " is neither key=value nor follows a key");
        const std::size_t eq = line.find('=');
        const std::string_view key = std::string_view(line).substr(0, eq);
        const std::string_view value = std::string_view(line).substr(eq + 1);
        if (key == windingsKey) {
            readWindings(value, index, d, wound);
            sawWindings = true;
            continue;
        }
        onlyWindings = false;
        if (key.starts_with(tunerPrefix)) {
            o.tunerLines.push_back({std::string(line.substr(tunerPrefix.size())), index + 1});
            continue;
        }
        const TSettingEntry* known = savedSetting(key);
        if (known || key == goalKey || key == sourceKey || key == samplesKey ||
            key == asBuiltSourceKey || key == asBuiltSamplesKey) {
            const auto [at, fresh] = seen.try_emplace(std::string(key), index);
            if (!fresh)
                d.readWarnings.push_back({index + 1, "\"" + std::string(key) +
                                                         "\" is given again (first on line " +
                                                         std::to_string(at->second + 1) +
                                                         "); the value on this line is used"});
        }
        if (key == goalKey) {
            o.goal = std::string(value);
        } else if (key == sourceKey) {
            source = std::string(value);
        } else if (key == samplesKey) {
            o.measured = readSamples(lines, index, samplesKey, value);
            i = index + 1 + o.measured->samples.size();
        } else if (key == asBuiltSourceKey) {
            asBuiltSource = std::string(value);
        } else if (key == asBuiltSamplesKey) {
            o.asBuilt = readSamples(lines, index, asBuiltSamplesKey, value);
            i = index + 1 + o.asBuilt->samples.size();
        } else if (known) {
            try {
                ReadSetting(*known, value, o.settings);
            } catch (const ConvertError&) {
                throw; // a number that is none says so in the reader's own words
            } catch (const AppError& e) {
                lineError(index, e.what());
            }
            std::erase_if(settingLines, [known](const auto& s) { return s.first == known; });
            settingLines.emplace_back(known, index);
        } else {
            if (const char* like = knownKeyLike(key))
                d.readWarnings.push_back(
                    {index + 1, "the key " + QuotedInput(key, '"') +
                                    " is not known and is kept as written; write \"" + like +
                                    "\" if that is meant"});
            TDesignOptions::OtherKey other{line, {}};
            while (i < lines.size() && !lines[i].empty() && isDataLine(lines[i]))
                other.data.push_back(lines[i++]);
            o.otherKeys.push_back(std::move(other));
        }
    }
    if (source) {
        if (!o.measured)
            lineError(lines.size() - 1, "a measured source without measured samples");
        o.measured->source = *source;
    }
    if (asBuiltSource) {
        if (!o.asBuilt)
            lineError(lines.size() - 1, "an as-built source without as-built samples");
        o.asBuilt->source = *asBuiltSource;
    }
    // A value the options dialog took as typed is read as it stands, as an element's value is,
    // and named with its line. Only now is it known whether a loss model is on.
    for (const auto& [entry, index] : settingLines)
        if (std::string why = SettingValueProblem(*entry, o.settings); !why.empty())
            d.readWarnings.push_back({index + 1, std::move(why)});
    std::stable_sort(
        d.readWarnings.begin(), d.readWarnings.end(),
        [](const DesignWarning& a, const DesignWarning& b) { return a.line < b.line; });
    if (!(sawWindings && onlyWindings))
        d.options = std::move(o);
}

void appendOptions(const TDesignOptions& o, const std::string& windings,
                   std::vector<std::string>& lines) {
    lines.emplace_back(DesignOptionsMarker);
    lines.push_back(std::string(goalKey) + "=" + oneLine(o.goal));
    for (const TSettingEntry& e : SettingTable())
        if (written(e, o.settings))
            lines.push_back(std::string(e.key) + "=" + SettingText(e, o.settings));
    if (!windings.empty())
        lines.push_back(std::string(windingsKey) + "=" + windings);
    const auto appendCurve = [&lines](const LoadCurve& curve, const char* source,
                                      const char* samples) {
        lines.push_back(std::string(source) + "=" + oneLine(curve.source));
        lines.push_back(std::string(samples) + "=" + std::to_string(curve.samples.size()));
        for (const LoadSample& s : curve.samples)
            lines.push_back(FloatToStrExact(s.freq) + "\t" + FloatToStrExact(s.z.Re) + "\t" +
                            FloatToStrExact(s.z.Im));
    };
    if (o.measured)
        appendCurve(*o.measured, sourceKey, samplesKey);
    if (o.asBuilt)
        appendCurve(*o.asBuilt, asBuiltSourceKey, asBuiltSamplesKey);
    for (const TDesignOptions::TunerLine& t : o.tunerLines)
        lines.push_back(std::string(tunerPrefix) + oneLine(t.keyValue));
    for (const TDesignOptions::OtherKey& other : o.otherKeys) {
        lines.push_back(other.line);
        lines.insert(lines.end(), other.data.begin(), other.data.end());
    }
}

} // namespace

bool DesignOptionsAtDefaults(const TDesignOptions& options, const TDesignOptions& defaults) {
    if (options.goal != defaults.goal || options.measured || options.asBuilt ||
        !options.otherKeys.empty() || !options.passedOver.empty() || !options.tunerLines.empty())
        return false;
    // Compared as written: what writes as the default text reads back as the default.
    for (const TSettingEntry& e : SettingTable())
        if (e.saving != TSettingSaving::Never &&
            SettingText(e, options.settings) != SettingText(e, defaults.settings))
            return false;
    return true;
}

TDesign ParseDesignLines(const std::vector<std::string>& lines) {
    TDesign d;
    const std::size_t n = readCount(lines, 0, "element");
    reserveFor(d.network, n, lines, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = 1 + i;
        const auto f = SplitFields(lineAt(lines, index), '\t');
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
        const auto f = SplitFields(lineAt(lines, index), '\t');
        if (f.size() < 3)
            lineError(index, "a match point needs three fields, found " + std::to_string(f.size()));
        TMatchPoint& p = d.points.emplace_back();
        p.freq = StrToInt(f[0]);
        p.z.Re = StrToFloat(f[1]);
        p.z.Im = StrToFloat(f[2]);
    }
    // Lines after the last point line are ignored up to the block's marker. A line there that
    // is not blank was most likely meant as a point that the count leaves out; it is named, and
    // the block after it is still read.
    const std::size_t after = 2 + n + m;
    std::size_t marker = after;
    while (marker < lines.size() && !isMarker(lines[marker]))
        ++marker;
    if (marker < lines.size()) {
        std::vector<std::string> passedOver;
        for (std::size_t k = after; k < marker; ++k)
            if (!isBlank(lines[k])) {
                d.readWarnings.push_back(
                    {k + 1, "the line is not read: the count on line " + std::to_string(after - m) +
                                " ends the match points before it; if it is a match point, "
                                "correct the count"});
                passedOver.push_back(lines[k]);
            }
        readOptions(lines, marker + 1, d);
        if (!passedOver.empty()) {
            if (!d.options)
                d.options.emplace(); // a block of windings only: the lines still need a keeper
            d.options->passedOver = std::move(passedOver);
        }
    }
    warnOfLongLines(d);
    return d;
}

TDesign ReadDesignFile(const std::string& fileName) {
    return ParseDesignLines(ReadTextFileLines(fileName));
}

// Gives just the two counted sections. Windings and options are left out, so a caller who wants
// them kept must use the overload that takes a TDesign.
std::vector<std::string> DesignFileLines(std::span<const TLCItem> network,
                                         std::span<const TMatchPoint> points) {
    std::vector<std::string> lines;
    lines.reserve(network.size() + points.size() + 2);
    lines.push_back(std::to_string(network.size()));
    for (const TLCItem& e : network) {
        // Field by field: g++ 12 at -O2 warns falsely about a long chain of string sums here.
        std::string line = std::to_string(static_cast<int>(e.conn));
        const auto field = [&line](const std::string& text) {
            line.push_back('\t');
            line += text;
        };
        field(std::to_string(static_cast<int>(e.xtype)));
        field(FloatToStr(e.value));
        field(e.locked ? "1" : "0");
        // The five extra fields bring a line to the nine that readLine asks for, in the same
        // order.
        if (e.isLine()) {
            for (const double v : {e.line.r0, e.line.vf, e.line.k1, e.line.k2})
                field(FloatToStr(v));
            field(e.line.shortEnd ? "1" : "0");
        }
        lines.push_back(std::move(line));
    }
    lines.push_back(std::to_string(points.size()));
    for (const TMatchPoint& p : points)
        lines.push_back(std::to_string(p.freq) + "\t" + FloatToStr(p.z.Re) + "\t" +
                        FloatToStr(p.z.Im));
    return lines;
}

std::vector<std::string> DesignFileLines(const TDesign& design) {
    std::vector<std::string> lines = DesignFileLines(design.network, design.points);
    const std::string windings = windingsText(design.network);
    if (design.options) {
        lines.insert(lines.end(), design.options->passedOver.begin(),
                     design.options->passedOver.end());
        appendOptions(*design.options, windings, lines);
    } else if (!windings.empty()) {
        // Only the windings: the settings stay unwritten, so that the reader's defaults hold.
        lines.emplace_back(DesignOptionsMarker);
        lines.push_back(std::string(windingsKey) + "=" + windings);
    }
    return lines;
}

// One line per point, frequency;R;X, with neither a count nor a heading line.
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

// The lines are built completely before the write begins, so an exception while formatting leaves
// an existing file untouched.
void WriteDesignFile(const std::string& fileName, const TDesign& design) {
    WriteTextFileAtomically(fileName, JoinCrLf(DesignFileLines(design)));
}

void WriteCsvFile(const std::string& fileName, std::span<const TMatchPoint> points) {
    WriteTextFileAtomically(fileName, JoinCrLf(CsvLines(points)));
}
