// A user's deck over the bands asked for: every card but FR stays as written, the bands' FR
// cards take the first FR's place, and a deck Korvane cannot read one load from is refused.
#include "core/model/errors.hpp"
#include "core/nec/user_deck.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// The deck's lines (with their ends) that are not FR cards.
std::vector<std::string> withoutFr(const std::string& deck) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < deck.size()) {
        const std::size_t end = deck.find('\n', pos);
        const std::size_t stop = end == std::string::npos ? deck.size() : end + 1;
        const std::string line = deck.substr(pos, stop - pos);
        const std::size_t first = line.find_first_not_of(" \t");
        const std::string name = first == std::string::npos ? "" : line.substr(first, 2);
        if (name != "FR" && name != "fr")
            out.push_back(line);
        pos = stop;
    }
    return out;
}

const NecBand twoBands[] = {{7.0e6, 7.3e6, 31}, {14.0e6, 14.35e6, 8}};

} // namespace

TEST(UserDeckTest, KeepsEveryCardButFrAsWritten) {
    // As a modelling program exports it: CR LF line ends, a tab, lower case, a card it knows
    // and Korvane does not, the last line without its end.
    const std::string deck = "CM 40 m inverted V, exported\r\n"
                             "CM second comment line\r\n"
                             "CE\r\n"
                             "GW\t1 9 0 -10 10 0 0 12 0.001\r\n"
                             "GW 2 9 0 0 12 0 10 10 0.001\r\n"
                             "GS 0 0 1\r\n"
                             "GE 1\r\n"
                             "LD 5 0 0 0 5.8E7\r\n"
                             "GN 2 0 0 0 13 .005\r\n"
                             "ex 0 1 9 0 1 0\r\n"
                             "fr 0 5 0 0 7.0 0.1\r\n"
                             "NT 1 1 2 1 0 0 0 0 0 0\r\n"
                             "RP 0 1 1 1000 90 0 0 0\r\n"
                             "EN\r\n"
                             "FR after the end is no card\r\n"
                             "trailing text";
    const std::string run = DeckWithBands(deck, twoBands);
    std::vector<std::string> kept = withoutFr(deck);
    // Korvane's own lines: the bands' FR cards, and the XQ that runs the first band (the deck's
    // RP runs the last).
    std::vector<std::string> expected = kept;
    const auto at = std::find(expected.begin(), expected.end(), "NT 1 1 2 1 0 0 0 0 0 0\r\n");
    expected.insert(at, {"FR 0 31 0 0 7 0.01\r\n", "XQ\r\n", "FR 0 8 0 0 14 0.05\r\n"});
    // Cards after EN are not the engine's and stay, FR or not.
    expected.insert(expected.end() - 1, "FR after the end is no card\r\n");
    std::vector<std::string> got;
    for (std::size_t pos = 0; pos < run.size();) {
        const std::size_t end = run.find('\n', pos);
        const std::size_t stop = end == std::string::npos ? run.size() : end + 1;
        got.push_back(run.substr(pos, stop - pos));
        pos = stop;
    }
    EXPECT_EQ(got, expected);
}

TEST(UserDeckTest, PutsTheBandsBeforeTheFirstRunOrTheEndAndRunsTheLastOne) {
    struct Case {
        const char* what;
        std::string deck;
        std::string expected;
    };
    const Case cases[] = {
        {"no FR, no run", "CE\nGW 1 9 0 0 1 0 0 6 0.001\nGE 1\nEX 0 1 1 0 1\nEN\n",
         "CE\nGW 1 9 0 0 1 0 0 6 0.001\nGE 1\nEX 0 1 1 0 1\nFR 0 31 0 0 7 0.01\nXQ\n"
         "FR 0 8 0 0 14 0.05\nXQ\nEN\n"},
        {"no FR, an XQ", "CE\nGW 1 9 0 0 1 0 0 6 0.001\nGE 1\nEX 0 1 1 0 1\nXQ\nEN\n",
         "CE\nGW 1 9 0 0 1 0 0 6 0.001\nGE 1\nEX 0 1 1 0 1\nFR 0 31 0 0 7 0.01\nXQ\n"
         "FR 0 8 0 0 14 0.05\nXQ\nEN\n"},
        {"two FR with runs between",
         "CE\nGE 0\nEX 0 1 1 0 1\nFR 0 1 0 0 3.6\nXQ\nFR 0 1 0 0 7.1\nRP 0 1 1\nEN\n",
         "CE\nGE 0\nEX 0 1 1 0 1\nFR 0 31 0 0 7 0.01\nXQ\nFR 0 8 0 0 14 0.05\nXQ\nRP 0 1 1\n"
         "EN\n"},
        {"a last line without its end", "CE\nEX 0 1 1 0 1\nFR 0 1 0 0 3.6\nEN",
         "CE\nEX 0 1 1 0 1\nFR 0 31 0 0 7 0.01\nXQ\nFR 0 8 0 0 14 0.05\nXQ\nEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeckWithBands(c.deck, twoBands), c.expected);
    }
}

TEST(UserDeckTest, RefusesADeckWithoutOneSourceOrAnEnd) {
    struct Case {
        const char* what;
        const char* deck;
        const char* reason;
    };
    const Case cases[] = {
        {"no source", "CE\nGW 1 9 0 0 1 0 0 6 0.001\nGE 1\nFR 0 1 0 0 7\nXQ\nEN\n",
         "The deck has no EX card: it has no source whose impedance Korvane could read"},
        {"two sources", "CE\nGW 1 9 0 0 1 0 0 6 0.001\nGE 1\nEX 0 1 1 0 1\nex 0 1 2 0 1\nEN\n",
         "The deck has 2 EX cards (lines 4 and 5): Korvane reads the impedance of one source"},
        {"three sources", "CE\nEX 0 1 1 0 1\nEX 0 1 2 0 1\nEX 0 1 3 0 1\nEN\n",
         "The deck has 3 EX cards (lines 2, 3 and 4): Korvane reads the impedance of one source"},
        {"no end", "CE\nGW 1 9 0 0 1 0 0 6 0.001\nGE 1\nEX 0 1 1 0 1\nXQ\n",
         "The deck has no EN card, so the engine would not know where it ends"},
        {"an empty file", "",
         "The deck has no EN card, so the engine would not know where it ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            DeckWithBands(c.deck, twoBands);
            ADD_FAILURE() << "the deck was taken";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
    }
    // A source after EN is no card of the deck's.
    EXPECT_NO_THROW(DeckWithBands("CE\nEX 0 1 1 0 1\nEN\nEX 0 1 2 0 1\n", twoBands));
}
