// A deck written by a modelling program, run over the bands asked for: its FR cards give way to
// the bands' and every other card stays as written.
#pragma once

#include "core/nec/nec_deck.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The deck with every FR card taken out and the bands' FR cards put where the first one was
// (before the first card that runs the engine, or before EN, when it has none), each but the
// last followed by XQ; the last is run by the deck's own XQ, RP, NE or NH card after it, or an
// XQ added after it when there is none. Cards are named by their first two letters, in any
// case; everything after EN is left as it is. Throws AppError when the deck has no EX card
// (no source whose impedance could be read) or more than one (naming their lines), when it has
// no EN card, and when no band is given.
std::string DeckWithBands(std::string_view deck, std::span<const NecBand> bands);

// A deck's lines as the card reader above sees them, each named by its card.
struct DeckLine {
    std::string_view text; // with its line end
    std::string name;      // the card's two letters in upper case; empty for a blank line
};
std::vector<DeckLine> SplitDeckCards(std::string_view deck);

// Reads a deck file and does DeckWithBands; throws FileError for a file that cannot be read.
std::string ReadDeckWithBands(const std::string& fileName, std::span<const NecBand> bands);
