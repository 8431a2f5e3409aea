#include "part_text.hpp"

#include <charconv>
#include <cmath>

std::string ThreeSignificant(double value) {
    if (!std::isfinite(value))
        return "—";
    if (value == 0)
        return "0";
    // Rounding may carry into the next decade (999.6 → 1000), so the decimals follow the
    // rounded magnitude.
    const int decade = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int decimals = std::max(0, 2 - decade);
    const double scale = std::pow(10.0, decimals);
    if (std::fabs(std::round(value * scale) / scale) >= std::pow(10.0, decade + 1) && decimals > 0)
        --decimals;
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

std::string PartValueText(TXType type, double value) {
    struct Unit {
        double scale;
        const char* name;
    };
    static const Unit henries[] = {{1e-6, "µH"}, {1e-9, "nH"}};
    static const Unit farads[] = {{1e-6, "µF"}, {1e-9, "nF"}, {1e-12, "pF"}};
    const std::span<const Unit> units =
        type == xtInductor ? std::span<const Unit>(henries) : std::span<const Unit>(farads);
    for (const Unit& u : units)
        // The unit is chosen on the rounded figure, so 999.7 nH is shown as 1.00 µH.
        if (std::fabs(value / u.scale) >= 0.9995 || &u == &units.back())
            return ThreeSignificant(value / u.scale) + " " + u.name;
    return {};
}

std::vector<std::string> ElementNames(std::span<const TLCItem> network) {
    std::vector<std::string> names(network.size());
    for (std::size_t k = 0; k < network.size(); ++k)
        names[k] = (network[k].isLine()              ? "TL"
                    : network[k].xtype == xtInductor ? "L"
                                                     : "C") +
                   std::to_string(network.size() - k);
    return names;
}
