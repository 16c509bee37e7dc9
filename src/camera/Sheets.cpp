#include "camera/Sheets.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "camera/SheetLayout.h"

namespace mesarion::camera {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kCutDash = 2.0;
constexpr double kCardGap = 8.0;
// The figure's number, its cap height about 14 mm, below the tag.
constexpr double kNumberSize = 19.0;

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void centredText(cairo_t* cr, const std::string& text, double cx, double baseline, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, baseline);
  cairo_show_text(cr, text.c_str());
}

}  // namespace

void drawTag(cairo_t* cr, const TagFamily& family, int id, double cx, double cy, double side, double angle) {
  const int total = family.totalCells();
  const double cell = side / family.borderCells();
  const auto black = family.cells(id);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_translate(cr, -cell * total / 2, -cell * total / 2);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, cell * total, cell * total);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int y = 0; y < total; ++y) {
    for (int x = 0; x < total; ++x) {
      if (black[static_cast<std::size_t>(y * total + x)]) cairo_rectangle(cr, x * cell, y * cell, cell, cell);
    }
  }
  // One fill for every cell, so neighbouring cells leave no hairline between them.
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawMat(cairo_t* cr, const TagFamily& family, const layout::MatSheet& sheet, double cornerSize) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, sheet.pageWidth, sheet.pageHeight);
  cairo_fill(cr);
  // The table's edge, faint: the cards are read anywhere between the four tags.
  cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
  cairo_set_line_width(cr, 0.5);
  cairo_rectangle(cr, sheet.tableLeft(), sheet.tableTop(), sheet.tableWidth, sheet.tableHeight);
  cairo_stroke(cr);
  for (int i = 0; i < 4; ++i) {
    const Point c = sheet.cornerCentre(i);
    drawTag(cr, family, sheet.cornerIds[static_cast<unsigned>(i)], c.x, c.y, cornerSize);
  }
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  centredText(cr, "Mesarion: pon las tarjetas entre las cuatro esquinas", sheet.pageWidth / 2, sheet.tableTop() - 6, 5,
              false);
  cairo_restore(cr);
}

void drawCard(cairo_t* cr, const TagFamily& family, int figure, double cx, double cy, double angle, bool cutLines) {
  using namespace layout;
  if (!isFigure(figure)) throw std::out_of_range("no figure " + std::to_string(figure));
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  // Card coordinates from here on: origin at the card's top-left corner.
  cairo_translate(cr, -kCardWidth / 2, -kCardTagCentreFromTop);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, kCardWidth, kCardHeight);
  cairo_fill(cr);
  drawTag(cr, family, figure, kCardWidth / 2, kCardTagCentreFromTop, kCardTagSize);
  setColour(cr, kFigureColours[static_cast<unsigned>(figure - 1)]);
  centredText(cr, std::to_string(figure), kCardWidth / 2, kCardHeight - 3, kNumberSize, true);
  if (cutLines) {
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_line_width(cr, 0.3);
    const double dash[] = {kCutDash, kCutDash};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_rectangle(cr, 0, 0, kCardWidth, kCardHeight);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void writeSheetsPdf(const std::string& path, const TagFamily& family) {
  using namespace layout;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_pdf_surface_create(path.c_str(), kPageWidth * kPointsPerMm, kPageHeight * kPointsPerMm),
      cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_scale(cr.get(), kPointsPerMm, kPointsPerMm);
  drawMat(cr.get(), family);
  cairo_show_page(cr.get());

  // The cards on a portrait page, three by three.
  cairo_pdf_surface_set_size(surface.get(), kPageHeight * kPointsPerMm, kPageWidth * kPointsPerMm);
  const double left = (kPageHeight - 3 * kCardWidth - 2 * kCardGap) / 2;
  const double top = (kPageWidth - 3 * kCardHeight - 2 * kCardGap) / 2;
  for (int figure = kFirstFigure; figure <= kLastFigure; ++figure) {
    const int col = (figure - 1) % 3;
    const int row = (figure - 1) / 3;
    drawCard(cr.get(), family, figure, left + col * (kCardWidth + kCardGap) + kCardWidth / 2,
             top + row * (kCardHeight + kCardGap) + kCardTagCentreFromTop, 0, true);
  }
  cairo_set_source_rgb(cr.get(), 0.5, 0.5, 0.5);
  centredText(cr.get(), "Recorta por las líneas de puntos", kPageHeight / 2, top - 8, 5, false);
  cairo_show_page(cr.get());
  cr.reset();
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
  }
}

}  // namespace mesarion::camera
