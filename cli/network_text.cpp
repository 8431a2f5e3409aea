#include "network_text.hpp"

#include "core/lines/cables.hpp"
#include "core/model/number_text.hpp"

#include <iomanip>

void PrintNetwork(std::ostream& out, std::span<const TLCItem> network) {
    if (network.empty()) {
        out << "(no elements)\n";
        return;
    }
    for (std::size_t i = 0; i < network.size(); ++i) {
        const TLCItem& e = network[i];
        const bool inductor = e.xtype == xtInductor;
        const char* kind = e.isLine() ? (e.conn == ctSeries ? "line"
                                         : e.line.shortEnd  ? "stub-short"
                                                            : "stub-open")
                           : inductor ? "inductor"
                                      : "capacitor";
        out << std::setw(3) << i << "  " << std::left << std::setw(10)
            << (e.conn == ctSeries ? "series" : "parallel") << std::setw(11) << kind << std::right
            << FloatToStr(e.value)
            << (e.isLine() ? " m"
                : inductor ? " H"
                           : " F");
        if (e.isLine())
            out << "  (" << CableText(e.line) << ')';
        const std::string label = e.isLine() ? std::string() : e.AsStringValue();
        if (!label.empty())
            out << "  (" << label << ')';
        if (e.locked)
            out << "  locked";
        out << '\n';
    }
}
