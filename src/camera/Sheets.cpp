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
// The bar a ruler checks the print's scale against, in centimetres it is marked in.
constexpr double kScaleBarLength = 100.0;
constexpr double kScaleBarHeight = 2.5;
constexpr double kNoteSize = 3.6;
// The arrow to the screen: its length and its head's width.
constexpr double kArrowLength = 12.0;
constexpr double kArrowHead = 6.0;

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Centres the ink, not the advance width: x_bearing is the gap from the pen to the ink's left
// edge. With width 10 and bearing 1 the pen starts at cx - 6 and the ink runs from cx - 5 to cx +
// 5. The colour is the caller's to set first.
void centredText(cairo_t* cr, const std::string& text, double cx, double baseline, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, baseline);
  cairo_show_text(cr, text.c_str());
}

// Alternate black and white centimetres in a black frame, so that a ruler laid
// along it shows at once whether the print kept its scale.
void scaleBar(cairo_t* cr, double left, double top) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int cm = 0; cm < static_cast<int>(kScaleBarLength / 10); cm += 2) {
    cairo_rectangle(cr, left + cm * 10.0, top, 10.0, kScaleBarHeight);
  }
  cairo_fill(cr);
  cairo_set_line_width(cr, 0.3);
  cairo_rectangle(cr, left, top, kScaleBarLength, kScaleBarHeight);
  cairo_stroke(cr);
  centredText(cr, "0", left, top - 1, 2.8, false);
  centredText(cr, "10 cm", left + kScaleBarLength, top - 1, 2.8, false);
}

// An arrow pointing up the sheet, to the edge that faces the screen, and its words.
void screenArrow(cairo_t* cr, double cx, double tip) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, cx, tip);
  cairo_line_to(cr, cx + kArrowHead / 2, tip + kArrowHead * 0.8);
  cairo_line_to(cr, cx + kArrowHead / 6, tip + kArrowHead * 0.8);
  cairo_line_to(cr, cx + kArrowHead / 6, tip + kArrowLength);
  cairo_line_to(cr, cx - kArrowHead / 6, tip + kArrowLength);
  cairo_line_to(cr, cx - kArrowHead / 6, tip + kArrowHead * 0.8);
  cairo_line_to(cr, cx - kArrowHead / 2, tip + kArrowHead * 0.8);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 4.2);
  cairo_move_to(cr, cx + kArrowHead, tip + kArrowLength * 0.6);
  cairo_show_text(cr, "Este borde, hacia la pantalla");
}

}  // namespace

void drawTag(cairo_t* cr, const TagFamily& family, int id, double cx, double cy, double side, double angle) {
  const int total = family.totalCells();
  // The side measures the black square alone, so the ring goes beyond it: a side of 40 over 8
  // cells gives cells of 5, and 10 cells make the whole tag 50 wide.
  const double cell = side / family.borderCells();
  // Asked for before cairo_save, so an id the family lacks throws before this function has changed
  // the context.
  const auto black = family.cells(id);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  // Half the full width back from the centre, along the turned axes: the tag turns about (cx, cy)
  // and the cells can be laid out from a corner at 0, 0.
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
  screenArrow(cr, sheet.pageWidth / 2, layout::kPrintableMargin + 2);
  // Below the table, between the bottom corner tags: the bar, and how to check it.
  const double below = sheet.tableTop() + sheet.tableHeight;
  const double barTop = below + cornerSize / 2 + 1;
  scaleBar(cr, (sheet.pageWidth - kScaleBarLength) / 2, barTop);
  cairo_set_source_rgb(cr, 0, 0, 0);
  centredText(cr, "Imprime al 100 % (tamaño real, sin ajustar a la página) y mide la barra con una regla: 10 cm",
              sheet.pageWidth / 2, barTop + kScaleBarHeight + kNoteSize + 1.5, kNoteSize, false);
  cairo_restore(cr);
}

void drawCard(cairo_t* cr, const TagFamily& family, int figure, double cx, double cy, double angle, bool cutLines) {
  using namespace layout;
  // Checked before figure - 1 is used as an index into the colours, where 0 would wrap to a huge
  // unsigned value.
  if (!isFigure(figure)) throw std::out_of_range("no figure " + std::to_string(figure));
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // Turning before the shift to the card's corner makes the tag's centre the pivot, so the angle
  // does not move the tag off (cx, cy).
  cairo_rotate(cr, angle);
  // Card coordinates from here on: origin at the card's top-left corner.
  cairo_translate(cr, -kCardWidth / 2, -kCardTagCentreFromTop);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, kCardWidth, kCardHeight);
  cairo_fill(cr);
  // The figure's number is also the tag's id. The context is already turned, so the tag gets no
  // angle of its own.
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

void drawCardsPage(cairo_t* cr, const TagFamily& family, const layout::MatSheet& sheet) {
  using namespace layout;
  // Portrait: the landscape sheet's height across.
  const double left = (sheet.pageHeight - 3 * kCardWidth - 2 * kCardGap) / 2;
  const double top = (sheet.pageWidth - 3 * kCardHeight - 2 * kCardGap) / 2;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, sheet.pageHeight, sheet.pageWidth);
  cairo_fill(cr);
  for (int figure = kFirstFigure; figure <= kLastFigure; ++figure) {
    const int col = (figure - 1) % 3;
    const int row = (figure - 1) / 3;
    drawCard(cr, family, figure, left + col * (kCardWidth + kCardGap) + kCardWidth / 2,
             top + row * (kCardHeight + kCardGap) + kCardTagCentreFromTop, 0, true);
  }
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
  centredText(cr, "Recorta por las líneas de puntos", sheet.pageHeight / 2, top - 8, 5, false);
}

void writeSheetsPdf(const std::string& path, const TagFamily& family, const layout::MatSheet& sheet) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_pdf_surface_create(path.c_str(), sheet.pageWidth * kPointsPerMm, sheet.pageHeight * kPointsPerMm),
      cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_scale(cr.get(), kPointsPerMm, kPointsPerMm);
  drawMat(cr.get(), family, sheet);
  cairo_show_page(cr.get());

  // The cards on a portrait page, three by three.
  cairo_pdf_surface_set_size(surface.get(), sheet.pageHeight * kPointsPerMm, sheet.pageWidth * kPointsPerMm);
  drawCardsPage(cr.get(), family, sheet);
  cairo_show_page(cr.get());
  cr.reset();
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
  }
}

}  // namespace mesarion::camera
