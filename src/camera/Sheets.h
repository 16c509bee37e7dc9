// Draws what is printed with cairo, in millimetres: the mat with its corner tags,
// and the cards with their tags, their figures' big numbers in the colours the
// game shows them in, and cut lines; and writes them as an A4 or US Letter PDF. One
// thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "camera/SheetLayout.h"
#include "camera/TagFamily.h"

using cairo_t = struct _cairo;

namespace mesarion::camera {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// The main colour of figure N's picture (assets/art/figura-N.svg), N from 1 to 9.
constexpr std::array<Rgb, 9> kFigureColours{{{0xE5, 0x39, 0x35},
                                             {0xFB, 0x8C, 0x00},
                                             {0xF4, 0xB4, 0x00},
                                             {0x43, 0xA0, 0x47},
                                             {0x00, 0xA9, 0x9D},
                                             {0x1E, 0x9B, 0xE8},
                                             {0x3F, 0x51, 0xB5},
                                             {0x9C, 0x3F, 0xC2},
                                             {0xEC, 0x40, 0x7A}}};

// Tag `id` with its black square `side` wide centred on (cx, cy), turned by `angle`
// radians (clockwise on the page), its white ring around it.
void drawTag(cairo_t* cr, const TagFamily& family, int id, double cx, double cy, double side, double angle = 0);
// The mat sheet, its top-left corner at the origin, its corner tags `cornerSize` wide.
void drawMat(cairo_t* cr, const TagFamily& family, const layout::MatSheet& sheet = layout::kA4Mat,
             double cornerSize = layout::kCornerTagSize);
// Card `figure` with its tag's centre at (cx, cy), turned by `angle`; with
// `cutLines`, the dashed outline to cut along.
void drawCard(cairo_t* cr, const TagFamily& family, int figure, double cx, double cy, double angle, bool cutLines);

// The nine cards with their cut lines on a portrait page of `sheet`'s paper, its
// top-left corner at the origin.
void drawCardsPage(cairo_t* cr, const TagFamily& family, const layout::MatSheet& sheet = layout::kA4Mat);

// The printable sheets on `sheet`'s paper: the mat on a landscape page, the nine
// cards on a portrait one. Throws std::runtime_error with cairo's message when the
// file cannot be written.
void writeSheetsPdf(const std::string& path, const TagFamily& family, const layout::MatSheet& sheet = layout::kA4Mat);

}  // namespace mesarion::camera
