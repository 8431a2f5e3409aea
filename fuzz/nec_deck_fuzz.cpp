// Feeds arbitrary bytes as a user's deck to the FR replacement: it may refuse them with an
// AppError, but must never crash or hang. A deck it takes keeps its one EX card and every card
// but FR in order, has one FR card per band before its EN, and everything after EN as it was.
#include "fuzz_check.hpp"

#include "core/model/errors.hpp"
#include "core/nec/user_deck.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The deck's cards up to EN, named as the card reader names them; `rest` gets what follows.
std::vector<DeckLine> cards(std::string_view deck, std::string_view& rest) {
    std::vector<DeckLine> lines = SplitDeckCards(deck);
    rest = {};
    std::size_t used = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        used += lines[k].text.size();
        if (lines[k].name == "EN") {
            rest = deck.substr(used);
            lines.resize(k + 1);
            break;
        }
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view deck(reinterpret_cast<const char*>(data), size);
    const NecBand bands[] = {{7.0e6, 7.3e6, 31}, {14.0e6, 14.35e6, 8}};
    std::string run;
    try {
        run = DeckWithBands(deck, bands);
    } catch (const AppError&) {
        return 0;
    }
    std::string_view inRest, outRest;
    const std::vector<DeckLine> in = cards(deck, inRest);
    const std::vector<DeckLine> out = cards(run, outRest);
    check(!out.empty() && out.back().name == "EN");
    check(inRest == outRest);
    std::size_t sources = 0, frequencies = 0, next = 0;
    for (const DeckLine& line : out) {
        sources += line.name == "EX";
        frequencies += line.name == "FR";
        // The input's cards but FR come in order; only FR and XQ cards are added between them.
        while (next < in.size() && in[next].name == "FR")
            ++next;
        if (next < in.size() && line.text.substr(0, in[next].text.size()) == in[next].text &&
            (line.text.size() == in[next].text.size() || in[next].text.back() != '\n'))
            ++next;
        else
            check(line.name == "FR" || line.name == "XQ");
    }
    check(next == in.size());
    check(sources == 1);
    check(frequencies == std::size(bands));
    return 0;
}
