// What is printed is what is decoded: each tag drawn from its code matches
// libapriltag's own picture of it, and the cards' numbers keep the figures' colours;
// on A4 and on US Letter every mark lies inside the printable area, the scale bar
// is 10 cm, and the cards on the printed mat are read.
#include <apriltag/apriltag.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>

#include "camera/DeskFrames.h"
#include "camera/SheetLayout.h"
#include "camera/Sheets.h"
#include "camera/TagFamily.h"

namespace mesarion::camera {
namespace {

// Compares cell by cell for the four kinds of use together: the ids of the mat's corners and those
// of all the figures.
TEST(Sheets, EveryTagWeDrawIsTheLibrarysOwnPicture) {
  TagFamily family;
  std::vector<int> ids(layout::kMatCornerIds.begin(), layout::kMatCornerIds.end());
  for (int n = layout::kFirstFigure; n <= layout::kLastFigure; ++n) ids.push_back(n);
  for (int id : ids) {
    image_u8_t* reference = apriltag_to_image(family.get(), id);
    const auto cells = family.cells(id);
    const int total = family.totalCells();
    // The size must agree before the loops start, as they index the library's buffer by our own
    // total.
    ASSERT_EQ(reference->width, total);
    for (int y = 0; y < total; ++y) {
      for (int x = 0; x < total; ++x) {
        // Rows in the library's picture are stride bytes apart, which can be more than its width;
        // the value 0 is black.
        const bool black = reference->buf[y * reference->stride + x] == 0;
        EXPECT_EQ(cells[static_cast<std::size_t>(y * total + x)], black) << "tag " << id << " cell " << x << "," << y;
      }
    }
    // The library does not export image_u8_destroy; its picture is two plain allocations.
    std::free(reference->buf);
    std::free(reference);
  }
  // Ids count from 0, so codeCount is the first one past the end.
  EXPECT_THROW(family.cells(family.codeCount()), std::out_of_range);
}

TEST(Sheets, CardNumbersHaveTheirFiguresColours) {
  for (int n = 1; n <= 9; ++n) {
    std::ifstream in(std::filesystem::path(MESARION_SOURCE_ASSETS) / "art" / ("figura-" + std::to_string(n) + ".svg"));
    std::stringstream svg;
    svg << in.rdbuf();
    // Figures count from 1 and the colours from 0: figure 1 takes entry 0.
    const Rgb c = kFigureColours[static_cast<unsigned>(n - 1)];
    char hex[16];
    // Two upper-case digits for each part, so 10 becomes 0A; the drawings must write their fills
    // the same way for the search to match.
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", c.r, c.g, c.b);
    EXPECT_NE(svg.str().find(std::string("fill=\"") + hex + "\""), std::string::npos) << "figure " << n << " " << hex;
  }
}

TEST(Sheets, ThePdfHasTheMatPageAndTheCardsPage) {
  testing::TempFolder folder;
  const auto pdf = folder.path() / "tarjetas.pdf";
  writeSheetsPdf(pdf.string(), TagFamily());
  std::ifstream in(pdf, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // file begins with the PDF mark.
  ASSERT_EQ(text.rfind("%PDF", 0), 0U);
  EXPECT_NE(text.find("/Count 2"), std::string::npos);
  // The folder in this path does not exist, so the file cannot be created and the writer must
  // throw.
  EXPECT_THROW(writeSheetsPdf((folder.path() / "no-such-folder" / "x.pdf").string(), TagFamily()), std::runtime_error);
}

// A page drawn by `draw` at `pixelsPerMm`, as grey levels.
template <class Draw>
GreyImage rendered(double width, double height, double pixelsPerMm, Draw draw) {
  const int w = static_cast<int>(std::lround(width * pixelsPerMm));
  const int h = static_cast<int>(std::lround(height * pixelsPerMm));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), pixelsPerMm, pixelsPerMm);
  draw(cr.get());
  cairo_surface_flush(surface.get());
  GreyImage grey(w, h);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) grey.at(x, y) = static_cast<std::uint8_t>((row[x] >> 8) & 0xFF);
  }
  return grey;
}

constexpr double kPixelsPerMm = 4;
// Anything darker than this is ink.
constexpr int kInk = 235;

// The number of pixels of ink within `margin` millimetres of the page's edge.
int inkNearTheEdge(const GreyImage& page, double margin) {
  const int m = static_cast<int>(std::ceil(margin * kPixelsPerMm));
  int ink = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const bool edge = x < m || y < m || x >= page.width - m || y >= page.height - m;
      if (edge && page.at(x, y) < kInk) ++ink;
    }
  }
  return ink;
}

struct PaperCase {
  const char* name;
  const layout::MatSheet* sheet;
  double widthPoints;  // the landscape page, as the PDF states it
  double heightPoints;
};

class Paper : public ::testing::TestWithParam<PaperCase> {};

TEST_P(Paper, EveryMarkLiesInsideThePrintableArea) {
  const layout::MatSheet& sheet = *GetParam().sheet;
  TagFamily family;
  const GreyImage mat =
      rendered(sheet.pageWidth, sheet.pageHeight, kPixelsPerMm, [&](cairo_t* cr) { drawMat(cr, family, sheet); });
  EXPECT_EQ(inkNearTheEdge(mat, layout::kPrintableMargin), 0);
  const GreyImage cards =
      rendered(sheet.pageHeight, sheet.pageWidth, kPixelsPerMm, [&](cairo_t* cr) { drawCardsPage(cr, family, sheet); });
  EXPECT_EQ(inkNearTheEdge(cards, layout::kPrintableMargin), 0);
}

TEST_P(Paper, TheScaleBarIsTenCentimetres) {
  const layout::MatSheet& sheet = *GetParam().sheet;
  TagFamily family;
  const GreyImage mat =
      rendered(sheet.pageWidth, sheet.pageHeight, kPixelsPerMm, [&](cairo_t* cr) { drawMat(cr, family, sheet); });
  // The widest run of ink across the page below the bottom corner tags is the bar.
  const double below = sheet.tableTop() + sheet.tableHeight + layout::kCornerTagSize / 2;
  double widest = 0;
  for (int y = static_cast<int>(below * kPixelsPerMm) + 2; y < mat.height; ++y) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < mat.width; ++x) {
      if (mat.at(x, y) >= kInk) continue;
      if (first < 0) first = x;
      last = x;
    }
    // A row of text has gaps between its words; the bar's frame has none.
    bool whole = first >= 0;
    for (int x = first; whole && x <= last; ++x) {
      if (y + 1 < mat.height && mat.at(x, y) >= kInk && mat.at(x, y + 1) >= kInk && mat.at(x, y - 1) >= kInk) {
        whole = false;
      }
    }
    if (whole) widest = std::max(widest, (last - first + 1) / kPixelsPerMm);
  }
  EXPECT_NEAR(widest, 100.0, 0.6);
}

TEST_P(Paper, ThePdfIsOnThatPaper) {
  testing::TempFolder folder;
  const auto pdf = folder.path() / "tarjetas.pdf";
  writeSheetsPdf(pdf.string(), TagFamily(), *GetParam().sheet);
  std::ifstream in(pdf, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  std::vector<std::pair<double, double>> pages;
  for (std::size_t at = text.find("/MediaBox"); at != std::string::npos; at = text.find("/MediaBox", at + 1)) {
    double x0 = 0;
    double y0 = 0;
    double w = 0;
    double h = 0;
    if (std::sscanf(text.c_str() + at, "/MediaBox [ %lf %lf %lf %lf", &x0, &y0, &w, &h) == 4) pages.emplace_back(w, h);
  }
  const double w = GetParam().widthPoints;
  const double h = GetParam().heightPoints;
  ASSERT_FALSE(pages.empty());
  for (const auto& [pw, ph] : pages) {
    const bool landscape = std::abs(pw - w) < 0.5 && std::abs(ph - h) < 0.5;
    const bool portrait = std::abs(pw - h) < 0.5 && std::abs(ph - w) < 0.5;
    EXPECT_TRUE(landscape || portrait) << pw << " x " << ph << " points";
  }
}

TEST_P(Paper, TheCardsOnThePrintedMatAreRead) {
  constexpr double kDeg = std::numbers::pi / 180;
  const std::vector<DeskCard> cards{
      {1, {0.17, 0.2}, 180 * kDeg},  {2, {0.5, 0.2}, 30 * kDeg},  {3, {0.83, 0.2}, 355 * kDeg},
      {4, {0.17, 0.52}, 90 * kDeg},  {5, {0.5, 0.52}, 12 * kDeg}, {6, {0.83, 0.52}, 270 * kDeg},
      {7, {0.17, 0.84}, 350 * kDeg}, {8, {0.5, 0.84}, 45 * kDeg}, {9, {0.83, 0.84}, 300 * kDeg}};
  DeskCamera camera;
  camera.width = 640;
  camera.height = 480;
  camera.tiltDegrees = 15;
  DeskLook look;
  look.blurSigma = 0.8;
  look.noiseSigma = 2;
  const std::vector<testing::DeskFrame> frames(3, testing::DeskFrame{cards, look, true});
  const auto reported = testing::track(frames, camera, 30, DeskMat{GetParam().sheet, layout::kCornerTagSize});
  ASSERT_EQ(reported.size(), frames.size());
  ASSERT_EQ(reported.back().size(), cards.size());
  const layout::MatSheet& sheet = *GetParam().sheet;
  for (const DeskCard& truth : cards) {
    const CardPose* seen = testing::findCard(reported.back(), truth.figure);
    ASSERT_NE(seen, nullptr) << "figure " << truth.figure;
    EXPECT_LT(std::hypot(seen->x - truth.table.x, (seen->y - truth.table.y) * sheet.tableHeight / sheet.tableWidth),
              0.005)
        << "figure " << truth.figure;
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, Paper,
                         ::testing::Values(PaperCase{"A4", &layout::kA4Mat, 841.89, 595.28},
                                           PaperCase{"Letter", &layout::kLetterMat, 792.0, 612.0}),
                         [](const auto& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace mesarion::camera
