// What is printed is what is decoded: each tag drawn from its code matches
// libapriltag's own picture of it, and the cards' numbers keep the figures' colours.
#include <apriltag/apriltag.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

}  // namespace
}  // namespace mesarion::camera
