#include "tuner_file.hpp"

#include "core/files/text_file.hpp"
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/model/text_fields.hpp"

#include <cmath>
#include <set>
#include <utility>

namespace {

// The keys this program reads, in the order it writes them.
constexpr std::string_view knownKeys[] = {
    "name", "topology", "c1", "l", "c2", "q_l", "q_c", "l_turns", "c1_rating_v", "c2_rating_v"};

// A relay tuner's keys, written after the others.
constexpr std::string_view relayKeys[] = {"relay_l", "relay_c", "l_residual", "c_stray",
                                          "target_swr"};

bool isKnown(std::string_view key) {
    for (const std::string_view k : knownKeys)
        if (k == key)
            return true;
    for (const std::string_view k : relayKeys)
        if (k == key)
            return true;
    return false;
}

class LineReader {
public:
    // where: "FILE:LINE", or the name a line has of its own (a command-line flag), which then
    // stands for its key in the messages too.
    LineReader(std::string where, bool named) : m_where(std::move(where)), m_named(named) {}

    [[noreturn]] void fail(const std::string& what) const { throw AppError(m_where + ": " + what); }
    [[noreturn]] void failKey(const std::string& key, const std::string& what) const {
        fail(m_named ? what : key + ": " + what);
    }

    double number(std::string_view text, char unit, const std::string& key) const {
        try {
            return StrToPrefixedFloat(text, unit, 1.0);
        } catch (const ConvertError&) {
            failKey(key, QuotedInput(Trim(text, " ")) + " is no number");
        }
    }

    double positive(std::string_view text, char unit, const std::string& key,
                    const char* what) const {
        const double v = number(text, unit, key);
        if (!(v > 0))
            failKey(key,
                    std::string(what) + " of 0 or less (" + QuotedInput(Trim(text, " ")) + ")");
        return v;
    }

    TTunerPart part(std::string_view text, char unit, const std::string& key) const {
        TTunerPart p;
        if (text.find(':') != std::string_view::npos) {
            const std::vector<std::string_view> f = SplitFields(text, ':');
            if (f.size() != 2)
                failKey(key, "a range is MIN:MAX");
            p.min = positive(f[0], unit, key, "a value");
            p.max = positive(f[1], unit, key, "a value");
            if (p.min > p.max)
                failKey(key, "the range's minimum " + FloatToStr(p.min) + " is above its maximum " +
                                 FloatToStr(p.max));
            return p;
        }
        for (const std::string_view v : SplitFields(text, ',')) {
            const double x = positive(v, unit, key, "a value");
            if (!p.positions.empty() && !(x > p.positions.back()))
                failKey(key, "switch positions must increase (" + FloatToStr(x) + " after " +
                                 FloatToStr(p.positions.back()) + ")");
            p.positions.push_back(x);
        }
        return p;
    }

    // A bank: at most MaxRelays values above 0, none below the one before it (bit 0 of a mask
    // is the first, the smallest); two equal parts are allowed.
    std::vector<double> bank(std::string_view text, char unit, const std::string& key) const {
        std::vector<double> values;
        for (const std::string_view v : SplitFields(text, ',')) {
            const double x = positive(v, unit, key, "a value");
            if (!values.empty() && x < values.back())
                failKey(key, "a bank lists its parts from the smallest up (" + FloatToStr(x) +
                                 " after " + FloatToStr(values.back()) + ")");
            values.push_back(x);
        }
        if (values.size() > MaxRelays)
            failKey(key, "a bank has at most " + std::to_string(MaxRelays) + " relays, not " +
                             std::to_string(values.size()));
        return values;
    }

    double notNegative(std::string_view text, char unit, const std::string& key) const {
        const double v = number(text, unit, key);
        if (!(v >= 0))
            failKey(key, "a value below 0 (" + QuotedInput(Trim(text, " ")) + ")");
        return v;
    }

private:
    std::string m_where;
    bool m_named;
};

// v as text that reads back to exactly v: with the SI prefix that suits it where that does,
// in 15 digits where they do (which is how the value was most likely typed: "250p", "0.3u"),
// else in as many as it takes.
std::string numberText(double v, char unit) {
    static constexpr struct {
        const char* prefix;
        double scale;
    } prefixes[] = {{"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"m", 1e-3}, {"", 1}, {"k", 1e3}};
    struct Pass {
        bool exact;
        double low, high;
    };
    for (const Pass pass : {Pass{false, 1, 1000}, Pass{false, 0.01, 1e5}, Pass{true, 1, 1000}})
        for (const auto& p : prefixes) {
            const double scaled = v / p.scale;
            if (std::fabs(scaled) < pass.low || std::fabs(scaled) >= pass.high)
                continue;
            const std::string text =
                (pass.exact ? FloatToStrExact(scaled) : FloatToStr(scaled)) + p.prefix;
            try {
                if (StrToPrefixedFloat(text, unit, 1.0) == v)
                    return text;
            } catch (const ConvertError&) {
            }
        }
    return FloatToStrExact(v);
}

std::string listText(const std::vector<double>& values, char unit) {
    std::string text;
    for (const double v : values) {
        if (!text.empty())
            text += ',';
        text += numberText(v, unit);
    }
    return text;
}

std::string partText(const TTunerPart& p, char unit) {
    if (!p.stepped())
        return numberText(p.min, unit) + ":" + numberText(p.max, unit);
    std::string text;
    for (const double v : p.positions) {
        if (!text.empty())
            text += ',';
        text += numberText(v, unit);
    }
    return text;
}

} // namespace

TTuner ParseTunerLines(const std::vector<std::string>& lines, const std::string& source,
                       const std::vector<std::string>& lineNames) {
    TTuner t;
    std::set<std::string> seen;
    bool hasTopology = false, hasC1 = false, hasL = false, hasC2 = false;
    bool hasRelayL = false, hasRelayC = false;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const bool named = n < lineNames.size() && !lineNames[n].empty();
        const LineReader r(named ? lineNames[n] : source + ":" + std::to_string(n + 1), named);
        const std::string_view line = Trim(lines[n], " \t");
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            r.fail("not a key=value line: " + QuotedInput(line));
        const std::string key(Trim(line.substr(0, eq), " \t"));
        const std::string_view value = Trim(line.substr(eq + 1), " \t");
        if (key.empty())
            r.fail("a line with no key: " + QuotedInput(line));
        if (!seen.insert(key).second)
            r.fail(key + " is given twice");
        if (!isKnown(key)) {
            t.otherKeys.emplace_back(key, std::string(value));
        } else if (key == "name") {
            t.name = value;
        } else if (key == "topology") {
            if (!TopologyFromKey(value, t.topology))
                r.failKey("topology", QuotedInput(value) + " is none of t, pi, l, spc, relay-l");
            hasTopology = true;
        } else if (key == "c1") {
            t.c1 = r.part(value, 'F', key);
            hasC1 = true;
        } else if (key == "l") {
            t.l = r.part(value, 'H', key);
            hasL = true;
        } else if (key == "c2") {
            t.c2 = r.part(value, 'F', key);
            hasC2 = true;
        } else if (key == "q_l") {
            if (value.find(':') != std::string_view::npos) {
                const std::vector<std::string_view> f = SplitFields(value, ':');
                if (f.size() != 2)
                    r.failKey("q_l", "one Q, or QMIN:QMAX");
                t.qLMin = r.positive(f[0], '\0', key, "a Q");
                t.qLMax = r.positive(f[1], '\0', key, "a Q");
            } else if (value.find(',') != std::string_view::npos) {
                // A relay tuner's coils, one Q each.
                for (const std::string_view q : SplitFields(value, ','))
                    t.relayQL.push_back(r.positive(q, '\0', key, "a Q"));
                t.qLMin = t.qLMax = t.relayQL.front();
            } else {
                t.qLMin = t.qLMax = r.positive(value, '\0', key, "a Q");
            }
        } else if (key == "q_c") {
            t.qC = r.positive(value, '\0', key, "a Q");
        } else if (key == "l_turns") {
            t.lTurns = r.positive(value, '\0', key, "a turns count");
        } else if (key == "c1_rating_v") {
            t.c1RatingV = r.positive(value, 'V', key, "a rating");
        } else if (key == "c2_rating_v") {
            t.c2RatingV = r.positive(value, 'V', key, "a rating");
        } else if (key == "relay_l") {
            t.relayL = r.bank(value, 'H', key);
            hasRelayL = true;
        } else if (key == "relay_c") {
            t.relayC = r.bank(value, 'F', key);
            hasRelayC = true;
        } else if (key == "l_residual") {
            t.lResidual = r.notNegative(value, 'H', key);
        } else if (key == "c_stray") {
            t.cStray = r.notNegative(value, 'F', key);
        } else if (key == "target_swr") {
            t.targetSwr = r.number(value, '\0', key);
            if (!(t.targetSwr > 1))
                r.failKey(key, "a target SWR above 1, not " + QuotedInput(value));
        }
    }
    if (hasTopology && t.relay()) {
        if (!hasRelayL || !hasRelayC)
            throw AppError(source + ": a relay tuner needs relay_l= and relay_c=");
        if (!t.relayQL.empty() && t.relayQL.size() != t.relayL.size())
            throw AppError(source + ": q_l= gives " + std::to_string(t.relayQL.size()) +
                           " Q values for " + std::to_string(t.relayL.size()) + " coils");
        return t;
    }
    if (!t.relayQL.empty())
        throw AppError(source + ": a list of Q values in q_l= is for a relay tuner's coils");
    if (!hasTopology)
        throw AppError(source + ": no topology= line");
    if (!hasC1 || !hasL || (t.hasC2() && !hasC2))
        throw AppError(source + ": the tuner needs " +
                       (t.hasC2() ? "c1=, l= and c2=" : "c1= (its capacitor) and l="));
    return t;
}

TTuner ReadTunerFile(const std::string& fileName) {
    return ParseTunerLines(ReadTextFileLines(fileName), fileName);
}

std::vector<std::string> TunerFileLines(const TTuner& t) {
    std::vector<std::string> lines;
    if (!t.name.empty())
        lines.push_back("name=" + t.name);
    lines.push_back(std::string("topology=") + TopologyKey(t.topology));
    // A relay tuner has no c1= or l=; ones its file gave anyway are kept.
    if (!t.relay() || t.c1 != TTunerPart{})
        lines.push_back("c1=" + partText(t.c1, 'F'));
    if (!t.relay() || t.l != TTunerPart{})
        lines.push_back("l=" + partText(t.l, 'H'));
    // An L has no C2; a c2= its file gave anyway is kept.
    if (t.hasC2() || t.c2 != TTunerPart{})
        lines.push_back("c2=" + partText(t.c2, 'F'));
    if (!t.relayQL.empty())
        lines.push_back("q_l=" + listText(t.relayQL, '\0'));
    else
        lines.push_back("q_l=" + numberText(t.qLMin, '\0') +
                        (t.qLMax != t.qLMin ? ":" + numberText(t.qLMax, '\0') : std::string()));
    if (t.qC > 0)
        lines.push_back("q_c=" + numberText(t.qC, '\0'));
    if (t.lTurns > 0)
        lines.push_back("l_turns=" + numberText(t.lTurns, '\0'));
    if (t.c1RatingV > 0)
        lines.push_back("c1_rating_v=" + numberText(t.c1RatingV, 'V'));
    if (t.c2RatingV > 0)
        lines.push_back("c2_rating_v=" + numberText(t.c2RatingV, 'V'));
    if (t.relay()) {
        lines.push_back("relay_l=" + listText(t.relayL, 'H'));
        lines.push_back("relay_c=" + listText(t.relayC, 'F'));
        if (t.lResidual > 0)
            lines.push_back("l_residual=" + numberText(t.lResidual, 'H'));
        if (t.cStray > 0)
            lines.push_back("c_stray=" + numberText(t.cStray, 'F'));
        lines.push_back("target_swr=" + numberText(t.targetSwr, '\0'));
    }
    for (const auto& [key, value] : t.otherKeys)
        lines.push_back(key + "=" + value);
    return lines;
}

void WriteTunerFile(const std::string& fileName, const TTuner& tuner) {
    WriteTextFileAtomically(fileName, JoinCrLf(TunerFileLines(tuner)));
}
