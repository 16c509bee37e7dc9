// What is printed, in millimetres: the mat (a landscape A4 or US Letter sheet,
// with a reserved tag at each corner of the table) and the nine cards, each
// carrying the tag of its figure. The tracker, the printed sheets and the
// synthetic desk pictures all read their geometry from here.
#pragma once

#include <array>

#include "camera/Geometry.h"

namespace mesarion::camera::layout {

// Figure N carries the tag with id N; the game's figure objects follow marker N.
constexpr int kFirstFigure = 1;
constexpr int kLastFigure = 9;
constexpr bool isFigure(int id) { return id >= kFirstFigure && id <= kLastFigure; }

// A card: its tag at the top, its figure's big number below.
constexpr double kCardWidth = 38.0;
constexpr double kCardHeight = 54.0;
constexpr double kCardTagSize = 26.0;
// The tag's centre from the card's top edge; a card's position is its tag's centre.
constexpr double kCardTagCentreFromTop = 4.0 + kCardTagSize / 2 + kCardTagSize / 8;

// Side of a corner tag's black square (its outer white ring is one cell more each
// side): as large as a card's, so that whatever distance still reads the cards
// reads the mat too.
constexpr double kCornerTagSize = kCardTagSize;
// The first A4 mats carried smaller corner tags at the same centres; they still work.
constexpr double kFirstCornerTagSize = 24.0;

// Ink stays this far inside the paper's edge: the widest margin common printers
// leave unprinted (a quarter inch).
constexpr double kPrintableMargin = 6.35;

// One printed mat. The table is the rectangle between the centres of the four
// corner tags: 16:9, as the game's window, so a card's place on the mat is its
// place on screen.
struct MatSheet {
  const char* name;
  double pageWidth;  // landscape
  double pageHeight;
  double tableWidth;
  double tableHeight;
  // The corner tags, clockwise from the top left as the sheet is read.
  std::array<int, 4> cornerIds;
  // The sides its corner tags may have been printed at, the current one first.
  std::array<double, 2> cornerSizes;

  constexpr double tableLeft() const { return (pageWidth - tableWidth) / 2; }
  constexpr double tableTop() const { return (pageHeight - tableHeight) / 2; }
  // Where the centre of the corner tag `i` (0 top left, clockwise) lies on the sheet.
  constexpr Point cornerCentre(int i) const {
    const double x = (i == 1 || i == 2) ? tableLeft() + tableWidth : tableLeft();
    const double y = (i >= 2) ? tableTop() + tableHeight : tableTop();
    return {x, y};
  }
  constexpr int corner(int id) const {
    for (int i = 0; i < 4; ++i) {
      if (cornerIds[static_cast<unsigned>(i)] == id) return i;
    }
    return -1;
  }
  // Table coordinates (0 to 1, y down) of a point of the sheet, and back.
  constexpr Point sheetToTable(Point mm) const {
    return {(mm.x - tableLeft()) / tableWidth, (mm.y - tableTop()) / tableHeight};
  }
  constexpr Point tableToSheet(Point t) const {
    return {tableLeft() + t.x * tableWidth, tableTop() + t.y * tableHeight};
  }
};

// A4 keeps the first mat's ids and centres, so sheets printed before still work.
constexpr MatSheet kA4Mat{"A4", 297.0, 210.0, 256.0, 144.0, {10, 11, 12, 13}, {kCornerTagSize, kFirstCornerTagSize}};
// Letter is narrower: a smaller table, and ids of its own, so that the tracker
// always knows which sheet it sees.
constexpr MatSheet kLetterMat{"carta", 279.4, 215.9, 240.0, 135.0, {14, 15, 16, 17}, {kCornerTagSize, kCornerTagSize}};
constexpr std::array<const MatSheet*, 2> kMats{&kA4Mat, &kLetterMat};

// The mat whose corner tag has id `id`, or none.
constexpr const MatSheet* matOf(int id) {
  for (const MatSheet* m : kMats) {
    if (m->corner(id) >= 0) return m;
  }
  return nullptr;
}
// The corner (0 top left, clockwise) that tag `id` marks on its mat, or -1.
constexpr int matCorner(int id) {
  const MatSheet* m = matOf(id);
  return m != nullptr ? m->corner(id) : -1;
}

// The A4 mat's figures, for what is drawn and measured on it.
constexpr std::array<int, 4> kMatCornerIds = kA4Mat.cornerIds;
constexpr double kPageWidth = kA4Mat.pageWidth;
constexpr double kPageHeight = kA4Mat.pageHeight;
constexpr double kTableWidth = kA4Mat.tableWidth;
constexpr double kTableHeight = kA4Mat.tableHeight;
constexpr double kTableLeft = kA4Mat.tableLeft();
constexpr double kTableTop = kA4Mat.tableTop();
constexpr Point matCornerCentre(int i) { return kA4Mat.cornerCentre(i); }
constexpr Point sheetToTable(Point mm) { return kA4Mat.sheetToTable(mm); }
constexpr Point tableToSheet(Point t) { return kA4Mat.tableToSheet(t); }

}  // namespace mesarion::camera::layout
