// Feeds arbitrary bytes as a user's deck to the FR replacement: it may refuse them with an
// AppError, but must never crash or hang. A deck it takes keeps its one EX card and every card
// but FR in order, has one FR card per band before its EN, and everything after EN as it was.
#include "fuzz_check.hpp"

#include "core/model/errors.hpp"
#include "core/nec/user_deck.hpp"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Line {
    std::string_view text;
    std::string name;
};

// The deck's lines, named as the card reader names them, up to EN; `rest` gets what follows.
std::vector<Line> cards(std::string_view deck, std::string_view& rest) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    rest = {};
    while (pos < deck.size()) {
        const std::size_t end = deck.find('\n', pos);
        const std::size_t stop = end == std::string_view::npos ? deck.size() : end + 1;
        Line line{deck.substr(pos, stop - pos), {}};
        const std::size_t first = line.text.find_first_not_of(" \t");
        if (first != std::string_view::npos && first + 1 < line.text.size())
            for (std::size_t i = first; i < first + 2; ++i)
                line.name +=
                    static_cast<char>(std::toupper(static_cast<unsigned char>(line.text[i])));
        lines.push_back(line);
        pos = stop;
        if (line.name == "EN") {
            rest = deck.substr(pos);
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
    const std::vector<Line> in = cards(deck, inRest);
    const std::vector<Line> out = cards(run, outRest);
    check(!out.empty() && out.back().name == "EN");
    check(inRest == outRest);
    std::size_t sources = 0, frequencies = 0, next = 0;
    for (const Line& line : out) {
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
