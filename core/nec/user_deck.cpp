#include "core/nec/user_deck.hpp"

#include "core/files/text_file.hpp"
#include "core/model/errors.hpp"

#include <cctype>
#include <vector>

std::vector<DeckLine> SplitDeckCards(std::string_view deck) {
    std::vector<DeckLine> lines;
    std::size_t pos = 0;
    while (pos < deck.size()) {
        const std::size_t end = deck.find('\n', pos);
        const std::size_t stop = end == std::string_view::npos ? deck.size() : end + 1;
        DeckLine line{deck.substr(pos, stop - pos), {}};
        const std::size_t first = line.text.find_first_not_of(" \t");
        if (first != std::string_view::npos && first + 1 < line.text.size())
            for (std::size_t i = first; i < first + 2; ++i)
                line.name +=
                    static_cast<char>(std::toupper(static_cast<unsigned char>(line.text[i])));
        lines.push_back(line);
        pos = stop;
    }
    return lines;
}

namespace {

bool runsEngine(const std::string& name) {
    return name == "XQ" || name == "RP" || name == "NE" || name == "NH";
}

} // namespace

std::string DeckWithBands(std::string_view deck, std::span<const NecBand> bands) {
    if (bands.empty())
        throw AppError("No band to compute the deck over");
    const std::vector<DeckLine> lines = SplitDeckCards(deck);
    std::size_t end = lines.size();
    std::vector<std::size_t> sources;
    std::size_t firstFr = lines.size(), firstRun = lines.size();
    for (std::size_t i = 0; i < lines.size() && end == lines.size(); ++i) {
        const std::string& name = lines[i].name;
        if (name == "EN")
            end = i;
        else if (name == "EX")
            sources.push_back(i);
        else if (name == "FR" && firstFr == lines.size())
            firstFr = i;
        else if (runsEngine(name) && firstRun == lines.size())
            firstRun = i;
    }
    if (end == lines.size())
        throw AppError("The deck has no EN card, so the engine would not know where it ends");
    if (sources.empty())
        throw AppError("The deck has no EX card: it has no source whose impedance Korvane "
                       "could read");
    if (sources.size() > 1) {
        std::string where;
        for (std::size_t i = 0; i < sources.size(); ++i)
            where += (i == 0                    ? ""
                      : i + 1 == sources.size() ? " and "
                                                : ", ") +
                     std::to_string(sources[i] + 1);
        throw AppError("The deck has " + std::to_string(sources.size()) + " EX cards (lines " +
                       where + "): Korvane reads the impedance of one source");
    }
    const std::size_t insertAt = firstFr < end ? firstFr : firstRun < end ? firstRun : end;
    bool runAfter = false;
    for (std::size_t i = insertAt; i < end && !runAfter; ++i)
        runAfter = runsEngine(lines[i].name);
    const std::string eol = !lines.empty() && lines.front().text.ends_with("\r\n") ? "\r\n" : "\n";

    std::string out;
    out.reserve(deck.size() + 64 * bands.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == insertAt) {
            // A last line without its line end must not run into the first card put after it.
            if (!out.empty() && out.back() != '\n')
                out += eol;
            for (std::size_t b = 0; b < bands.size(); ++b) {
                out += FrequencyCard(bands[b]) + eol;
                if (b + 1 < bands.size() || !runAfter)
                    out += "XQ" + eol;
            }
        }
        if (i < end && lines[i].name == "FR")
            continue;
        out += lines[i].text;
    }
    return out;
}

std::string ReadDeckWithBands(const std::string& fileName, std::span<const NecBand> bands) {
    return DeckWithBands(ReadTextFile(fileName), bands);
}
