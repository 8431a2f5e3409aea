/*
 * Computes line numbers from element and point positions, since the design keeps none.
 */
#include "design_warnings.hpp"

#include "core/model/impossible_values.hpp"

std::vector<DesignWarning> DesignValueWarnings(const TDesign& design) {
    std::vector<DesignWarning> warnings;
    const std::size_t n = design.network.size();
    for (std::size_t i = 0; i < n; ++i)
        if (std::string why = ElementValueProblem(design.network[i]); !why.empty())
            warnings.push_back({2 + i, std::move(why)});
    for (std::size_t j = 0; j < design.points.size(); ++j)
        if (std::string why = MatchPointProblem(design.points[j]); !why.empty())
            warnings.push_back({n + 3 + j, std::move(why)});
    // Windings follow the points, so appending keeps file order.
    warnings.insert(warnings.end(), design.readWarnings.begin(), design.readWarnings.end());
    return warnings;
}
