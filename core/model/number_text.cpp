#include "number_text.hpp"

#include "errors.hpp"
#include "text_fields.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace {

// The decimal digits of |value| (no leading zeros) with the position of the decimal point:
// value = 0.d1d2d3... * 10^pointPos. All of them: every finite double is a binary fraction
// with a finite decimal expansion, so every rounding that follows is decided exactly.
struct Digits {
    std::string d;
    int pointPos = 0;
};

Digits exactDigits(double value) {
    // |value| = f·2^e with 0.5 <= f < 1 has at most ceil(e·log10 2) integer digits and, its
    // lowest bit being at 2^(e-53) or 2^-1074, at most min(53 - e, 1074) decimals.
    int e = 0;
    std::frexp(value, &e);
    const int integerDigits = e > 0 ? e * 30103 / 100000 + 1 : 0;
    const int decimals = std::clamp(53 - e, 0, 1074);
    const int precision = std::max(integerDigits + decimals, 17);
    std::string buf(static_cast<std::size_t>(precision) + 16, '\0');
    std::snprintf(buf.data(), buf.size(), "%.*e", precision - 1, std::fabs(value));
    Digits r;
    const char* p = buf.c_str();
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            r.d.push_back(*p);
    r.pointPos = std::atoi(p + 1) + 1;
    return r;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit after them, or
// cutting the rest off when towardZero is set. Returns false when nothing is left (the value
// rounds to zero).
bool roundDigits(Digits& x, int keep, bool towardZero = false) {
    if (keep < 0)
        return false;
    if (keep >= static_cast<int>(x.d.size()))
        return true;
    const bool up = !towardZero && x.d[static_cast<std::size_t>(keep)] >= '5';
    x.d.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && x.d[static_cast<std::size_t>(i)] == '9'; --i)
            x.d[static_cast<std::size_t>(i)] = '0';
        if (i >= 0) {
            ++x.d[static_cast<std::size_t>(i)];
        } else {
            x.d.insert(x.d.begin(), '1');
            ++x.pointPos;
        }
    }
    while (!x.d.empty() && x.d.back() == '0')
        x.d.pop_back();
    return !x.d.empty();
}

char digitAt(const Digits& x, int i) {
    return i >= 0 && i < static_cast<int>(x.d.size()) ? x.d[static_cast<std::size_t>(i)] : '0';
}

[[noreturn]] void notAFloat(std::string_view text) {
    throw ConvertError(QuotedInput(text) + " is not a valid floating point value");
}

[[noreturn]] void notAnInteger(std::string_view text) {
    throw ConvertError(QuotedInput(text) + " is not a valid integer value");
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string FormatFloat(std::string_view pattern, double value) {
    int decimals = 0;
    if (pattern != "#0") {
        if (pattern.substr(0, 3) != "#0.")
            throw std::invalid_argument("unsupported number pattern");
        for (char c : pattern.substr(3)) {
            if (c != '0')
                throw std::invalid_argument("unsupported number pattern");
            ++decimals;
        }
    }
    std::string out;
    Digits x;
    bool nonZero = false;
    if (value != 0.0 && std::isfinite(value)) {
        x = exactDigits(value);
        nonZero = roundDigits(x, x.pointPos + decimals);
    }
    if (nonZero && value < 0)
        out.push_back('-');
    if (!nonZero || x.pointPos <= 0) {
        out.push_back('0');
    } else {
        for (int i = 0; i < x.pointPos; ++i)
            out.push_back(digitAt(x, i));
    }
    if (decimals > 0) {
        out.push_back('.');
        for (int i = 0; i < decimals; ++i)
            out.push_back(nonZero ? digitAt(x, x.pointPos + i) : '0');
    }
    return out;
}

namespace {

// The first `digits` significant digits of |value| (digits <= 17), rounded half away from zero
// as exactDigits and roundDigits round them, without the whole expansion of up to 767 digits:
// the value correctly rounded to two more digits decides the rounding unless those two are
// "50", where the exact value may lie on either side of the half (or on it). Returns false
// when the caller must take the exact route.
bool shortDigits(double value, int digits, Digits& x) {
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, digits + 1);
    const char* p = buf;
    x.d.clear();
    for (; p != res.ptr && *p != 'e'; ++p)
        if (isDigit(*p))
            x.d.push_back(*p);
    const std::size_t keep = static_cast<std::size_t>(digits);
    if (x.d[keep] == '5' && x.d[keep + 1] == '0')
        return false;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exponent);
    x.pointPos = exponent + 1;
    roundDigits(x, digits);
    return true;
}

// The text of rounded digits: fixed notation from 0.0001 up to below 1e15, else scientific.
std::string digitsText(double value, const Digits& x) {
    std::string out = value < 0 ? "-" : "";
    const int exponent = x.pointPos - 1; // of the first significant digit
    if (exponent >= -4 && exponent < 15) {
        if (x.pointPos <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-x.pointPos), '0');
            out += x.d;
        } else {
            for (int i = 0; i < x.pointPos; ++i)
                out.push_back(digitAt(x, i));
            if (static_cast<int>(x.d.size()) > x.pointPos) {
                out.push_back('.');
                out.append(x.d, static_cast<std::size_t>(x.pointPos));
            }
        }
    } else {
        out.push_back(x.d[0]);
        if (x.d.size() > 1) {
            out.push_back('.');
            out.append(x.d, 1);
        }
        out.push_back('E');
        out += std::to_string(exponent);
    }
    return out;
}

// Rounded to 15 digits, a magnitude above the largest 15-digit number of the double range
// would name a number beyond that range, which no reader takes back; it is cut instead.
bool cutToStayInRange(double value) {
    return std::fabs(value) > 1.79769313486231e308;
}

std::string significantText(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value))
        return "0";
    const bool cut = cutToStayInRange(value);
    Digits x;
    if (cut || !shortDigits(value, digits, x)) {
        x = exactDigits(value);
        roundDigits(x, digits, cut);
    }
    return digitsText(value, x);
}

} // namespace

std::string FloatToStrThroughAllDigits(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value))
        return "0";
    Digits x = exactDigits(value);
    roundDigits(x, digits, cutToStayInRange(value));
    return digitsText(value, x);
}

std::string FloatToStr(double value) {
    return significantText(value, 15);
}

std::string FloatToStrExact(double value) {
    std::string text = significantText(value, 15);
    // 17 significant digits name every double exactly; most need fewer.
    for (int digits = 16; digits <= 17 && StrToFloat(text) != value; ++digits)
        text = significantText(value, digits);
    return text;
}

namespace {

// StrToFloat, telling in `underflow` whether a number that is not zero came out as zero.
double readReal(std::string_view text, bool& underflow) {
    underflow = false;
    std::string_view s = Trim(text, " ");
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t numberStart = i;
    std::size_t mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0)
        notAFloat(text);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            notAFloat(text);
    }
    if (i != s.size())
        notAFloat(text);
    // from_chars takes neither a leading "+" nor a lone leading "."; hand it the plain form.
    std::string plain(s.substr(numberStart));
    if (plain.front() == '.')
        plain.insert(plain.begin(), '0');
    double v = 0;
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow is silent (the value becomes zero); only a magnitude beyond the double
        // range fails. The first significant digit's decimal exponent tells which one it is.
        const std::size_t e = plain.find_first_of("eE");
        const std::string_view mant = std::string_view(plain).substr(0, e);
        const std::size_t point = std::min(mant.find('.'), mant.size());
        const std::size_t first = mant.find_first_of("123456789");
        long exp10 =
            e == std::string::npos
                ? 0
                : std::clamp(std::strtol(plain.c_str() + e + 1, nullptr, 10), -100000L, 100000L);
        exp10 += first < point ? static_cast<long>(point - first) - 1
                               : -static_cast<long>(first - point);
        if (exp10 > 0)
            notAFloat(text);
        v = 0.0;
        underflow = true;
    } else if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) {
        notAFloat(text);
    }
    return negative ? -v : v;
}

} // namespace

double StrToFloat(std::string_view text) {
    bool underflow = false;
    return readReal(text, underflow);
}

double StrToPrefixedFloat(std::string_view text, char unit, double plainScale) {
    static constexpr struct {
        std::string_view prefix;
        double multiplier;
    } prefixes[] = {{"p", 1e-12}, {"n", 1e-9}, {"u", 1e-6}, {"\u00B5", 1e-6}, {"\u03BC", 1e-6},
                    {"m", 1e-3},  {"k", 1e3},  {"M", 1e6},  {"G", 1e9}};
    std::string_view number = Trim(text, " ");
    bool scaled = false;
    if (!number.empty() && number.back() == unit) {
        number = Trim(number.substr(0, number.size() - 1), " ");
        scaled = true;
    }
    double multiplier = 1.0;
    for (const auto& p : prefixes)
        if (number.ends_with(p.prefix)) {
            number = Trim(number.substr(0, number.size() - p.prefix.size()), " ");
            multiplier = p.multiplier;
            scaled = true;
            break;
        }
    // The prefix or unit must follow a number of its own: "n" or "F" alone is none.
    if (scaled && number.empty())
        notAFloat(text);
    double typed = 0;
    bool underflow = false;
    try {
        typed = readReal(number, underflow);
    } catch (const ConvertError&) {
        notAFloat(text);
    }
    const double value = typed * (scaled ? multiplier : plainScale);
    // A part typed as a value that is not zero must not become one: "1e-320p" would be 0 F.
    if (!std::isfinite(value) || underflow || (value == 0 && typed != 0))
        notAFloat(text);
    return value;
}

std::int32_t StrToInt(std::string_view text) {
    // Spaces may lead, not trail: "5 " is no integer.
    std::string_view s = TrimStart(text, " ");
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        notAnInteger(text);
    std::int64_t v = 0;
    for (char c : s) {
        if (!isDigit(c))
            notAnInteger(text);
        v = v * 10 + (c - '0');
        if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            notAnInteger(text);
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max() ||
        v < std::numeric_limits<std::int32_t>::min())
        notAnInteger(text);
    return static_cast<std::int32_t>(v);
}
