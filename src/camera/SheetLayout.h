// What is printed, in millimetres: the mat (an A4 sheet, landscape, with a
// reserved tag at each corner) and the nine cards, each carrying the tag of its
// figure. The tracker, the printed sheets and the synthetic desk pictures all
// read their geometry from here.
#pragma once

#include <array>

#include "camera/Geometry.h"

namespace mesarion::camera::layout {

// Figure N carries the tag with id N; the game's figure objects follow marker N.
constexpr int kFirstFigure = 1;
constexpr int kLastFigure = 9;
constexpr bool isFigure(int id) { return id >= kFirstFigure && id <= kLastFigure; }

// The mat's corner tags, clockwise from the top left as the sheet is read.
constexpr std::array<int, 4> kMatCornerIds{10, 11, 12, 13};
constexpr int matCorner(int id) {
  for (int i = 0; i < 4; ++i) {
    if (kMatCornerIds[static_cast<unsigned>(i)] == id) return i;
  }
  return -1;
}

constexpr double kPageWidth = 297.0;  // A4, landscape for the mat
constexpr double kPageHeight = 210.0;

// The table is the rectangle between the centres of the four corner tags: 16:9,
// as the game's window, so a card's place on the mat is its place on screen.
constexpr double kTableWidth = 256.0;
constexpr double kTableHeight = 144.0;
constexpr double kTableLeft = (kPageWidth - kTableWidth) / 2;
constexpr double kTableTop = (kPageHeight - kTableHeight) / 2;
// Side of a tag's black square (its outer white ring is one cell more each side).
constexpr double kCornerTagSize = 24.0;

// A card: its tag at the top, its figure's big number below.
constexpr double kCardWidth = 38.0;
constexpr double kCardHeight = 54.0;
constexpr double kCardTagSize = 26.0;
// The tag's centre from the card's top edge; a card's position is its tag's centre.
constexpr double kCardTagCentreFromTop = 4.0 + kCardTagSize / 2 + kCardTagSize / 8;

// Where the centre of the corner tag `i` (0 top left, clockwise) lies on the mat sheet.
constexpr Point matCornerCentre(int i) {
  const double x = (i == 1 || i == 2) ? kTableLeft + kTableWidth : kTableLeft;
  const double y = (i >= 2) ? kTableTop + kTableHeight : kTableTop;
  return {x, y};
}

// Table coordinates (0 to 1, y down) of a point of the mat sheet, and back.
constexpr Point sheetToTable(Point mm) {
  return {(mm.x - kTableLeft) / kTableWidth, (mm.y - kTableTop) / kTableHeight};
}
constexpr Point tableToSheet(Point t) { return {kTableLeft + t.x * kTableWidth, kTableTop + t.y * kTableHeight}; }

}  // namespace mesarion::camera::layout
