#pragma once
// The words of a finished hand as the result frames show them: the kicker
// pieces, badge, takers, pot, hand or note, hole cards and the parts of a
// divided pot. Fixed words are keys of the overlay text table; the drawing
// translates them. Also the takers' line (joinResultNames).
#include <string>
#include <vector>

struct HandResultWording {
    // One kicker piece: a text-table key, a text shown as it is, or a format
    // key whose "%@" takes the argument.
    struct Piece {
        enum class Kind { label, text, format };
        Kind kind = Kind::text;
        std::string value;
        std::string argument;  // format only

        static Piece label(std::string key) { return {Kind::label, std::move(key), {}}; }
        static Piece text(std::string words) { return {Kind::text, std::move(words), {}}; }
        static Piece format(std::string key, std::string argument) {
            return {Kind::format, std::move(key), std::move(argument)};
        }
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    // One separately awarded part of the pot.
    struct Segment {
        std::vector<std::string> labels;
        std::vector<std::string> names;
        std::string hand;
        bool handIsLow = false;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::vector<Piece> kicker;
    std::string badge;
    std::vector<std::string> names;
    double pot = 0;
    std::string hand;
    std::string note;
    std::vector<std::string> hole;
    std::vector<Segment> segments;

    friend bool operator==(const HandResultWording&, const HandResultWording&) = default;
};

// The names upper-cased and joined: "", "A", "A & B", "A, B & C".
std::string joinResultNames(const std::vector<std::string>& names);
