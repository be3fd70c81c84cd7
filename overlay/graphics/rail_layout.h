#pragma once
// Where the seat rail's plates stand: the one place that turns the rail's seat
// count and the surface into plate positions, shared by the animator's rail
// targets and the seat pass, so a plate lands exactly where it is drawn. A
// landscape surface has one column down the left (the seat row layout with no
// margins); a portrait one has two columns above the board (the two-column
// grid). Everything is in the surface's logical pixels.
#include <array>
#include <string_view>

struct RailLayout {
    float originY = 0;  // top of the first plate (landscape) or first row (portrait)
    float spacing = 0;  // from one plate, or row, to the next
    float scale = 1;    // plate units to pixels
    int columns = 1;
    std::array<float, 2> columnX{0, 0};  // left edge of each column

    // Target of rail index i: column i % columns, row i / columns.
    float yAt(int railIndex) const { return originY + float(railIndex / columns) * spacing; }
    float xAt(int railIndex) const { return columnX[railIndex % columns]; }
};

// `lead` is the room (units) above the first plate for a second equity badge
// (twoCardSeatOffset); the game mode sets the plate width of the portrait grid.
// The scale is 1 with no seats.
RailLayout railLayout(int seatCount, float width, float height, std::string_view gameMode, float lead);
