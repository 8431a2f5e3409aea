#include "element_names.hpp"

#include "part_text.hpp"

#include "core/model/number_text.hpp"

#include <algorithm>
#include <cmath>

std::string PartValueText(TXType type, double value) {
    // A line is cut to a length: henries would be a misreading a builder cannot act on.
    if (type == xtLine)
        return FormatFloat(value < 10 ? "#0.00" : "#0.0", value) + " m";
    // Prefixes from femto up; a capacitor's smallest is pico, an inductor's nano.
    static const char* const prefixes[] = {"f", "p", "n", "\u00B5", "m", "", "k", "M", "G"};
    constexpr int femto = -15;
    const int smallest = type == xtCapacitor ? 1 : 2;
    const char* unit = type == xtCapacitor ? "F" : "H";
    const double magnitude = std::fabs(value);
    if (magnitude == 0 || !std::isfinite(value))
        return (magnitude == 0 ? std::string("0") : FloatToStr(value)) + " " + prefixes[smallest] +
               unit;
    // Round to three digits first: 999.7 pF is "1.00 nF", not "1000 pF".
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    const double quantum = std::pow(10.0, exponent - 2);
    const double rounded = std::round(magnitude / quantum) * quantum;
    if (rounded >= std::pow(10.0, exponent + 1))
        ++exponent;
    const int last = static_cast<int>(std::size(prefixes)) - 1;
    const int group =
        std::clamp(static_cast<int>(std::floor((exponent - femto) / 3.0)), smallest, last);
    return ThreeSignificant(value / std::pow(10.0, femto + 3 * group)) + " " + prefixes[group] +
           unit;
}

std::string ElementLabel(std::span<const TLCItem> network, std::size_t k) {
    const TLCItem& e = network[k];
    // A line's value is its length in metres.
    return ElementName(network, k) + " " +
           (e.isLine() ? FormatFloat("#0.00", e.value) + " m" : PartValueText(e.xtype, e.value));
}
