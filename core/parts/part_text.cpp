#include "part_text.hpp"

#include "core/model/number_text.hpp"

#include <algorithm>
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
    return FormatFloat(decimals > 0 ? "#0." + std::string(static_cast<std::size_t>(decimals), '0')
                                    : std::string("#0"),
                       value);
}

std::vector<std::string> ElementNames(std::span<const TLCItem> network) {
    std::vector<std::string> names(network.size());
    for (std::size_t k = 0; k < network.size(); ++k)
        names[k] = ElementName(network, k);
    return names;
}
