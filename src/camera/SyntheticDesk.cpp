#include "camera/SyntheticDesk.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "camera/SheetLayout.h"
#include "camera/Sheets.h"

namespace mesarion::camera {

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;
// The mat's surface is drawn at twice the picture's resolution, then sampled.
constexpr double kSurfaceOversampling = 2.0;
constexpr std::uint8_t kSkinGrey = 168;

using Matrix3 = std::array<double, 9>;

// Both rotations are stored row by row, the entry at (row, column) in element row * 3 + column,
// which is how sheetToPicture() picks them apart.
Matrix3 rotationX(double a) { return {1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)}; }
Matrix3 rotationZ(double a) { return {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1}; }

// Gaussian blur in two passes, along the rows and then along the columns, which equals the full
// square kernel for far less work. The first pass is kept in doubles, so grey levels are rounded
// only once. Beyond an edge the edge pixel is repeated, so the borders do not darken.
void blur(GreyImage& image, double sigma) {
  // A kernel this narrow would leave the picture as it was, and a sigma of 0 would divide by zero
  // below.
  if (sigma <= 0.05) return;
  // Three sigmas each way hold nearly the whole curve: sigma 1.2 gives radius 4 and a kernel of 9
  // weights.
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[static_cast<std::size_t>(i + radius)] = std::exp(-(i * i) / (2 * sigma * sigma));
    sum += kernel[static_cast<std::size_t>(i + radius)];
  }
  // The weights must add up to 1, or a flat area would change its grey.
  for (double& k : kernel) k /= sum;
  const int w = image.width;
  const int h = image.height;
  std::vector<double> row(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double v = 0;
      for (int i = -radius; i <= radius; ++i)
        v += kernel[static_cast<std::size_t>(i + radius)] * image.at(std::clamp(x + i, 0, w - 1), y);
      row[static_cast<std::size_t>(y * w + x)] = v;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double v = 0;
      for (int i = -radius; i <= radius; ++i) {
        v += kernel[static_cast<std::size_t>(i + radius)] *
             row[static_cast<std::size_t>(std::clamp(y + i, 0, h - 1) * w + x)];
      }
      image.at(x, y) = static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
    }
  }
}

// Draws all the hands into one coverage mask and then mixes the skin grey in by it, so overlapping
// palm, fingers and arm count once and the edges are smooth.
void drawHands(GreyImage& image, const std::vector<Hand>& hands) {
  if (hands.empty()) return;
  // An A8 surface starts fully clear and keeps only alpha, so cairo's default opaque source is
  // enough and no colour is set.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask(
      cairo_image_surface_create(CAIRO_FORMAT_A8, image.width, image.height), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(mask.get()), cairo_destroy);
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
  for (const Hand& hand : hands) {
    cairo_save(cr.get());
    cairo_translate(cr.get(), hand.palm.x, hand.palm.y);
    cairo_rotate(cr.get(), hand.angle);
    // The squash holds only while the circle is traced: the path survives the restore, and the
    // strokes after it keep an even width.
    cairo_save(cr.get());
    cairo_scale(cr.get(), 1.0, 0.85);
    cairo_arc(cr.get(), 0, 0, hand.size, 0, 2 * std::numbers::pi);
    cairo_restore(cr.get());
    cairo_fill(cr.get());
    // Four fingers ahead of the palm and a thumb to the side; the arm behind it.
    cairo_set_line_width(cr.get(), hand.size * 0.36);
    for (int f = 0; f < 4; ++f) {
      // With size 60 the fingers start 37.8 and 12.6 pixels to either side of the palm's axis; the
      // inner two reach 109.5 pixels ahead, the outer two 100.5.
      const double across = (f - 1.5) * hand.size * 0.42;
      cairo_move_to(cr.get(), hand.size * 0.5, across);
      cairo_line_to(cr.get(), hand.size * (1.9 - 0.15 * std::abs(f - 1.5)), across * 1.15);
    }
    cairo_move_to(cr.get(), 0, -hand.size * 0.6);
    cairo_line_to(cr.get(), hand.size * 0.9, -hand.size * 1.35);
    // Stroked before the width changes, since cairo applies the width in force at the stroke to
    // the whole path.
    cairo_stroke(cr.get());
    cairo_set_line_width(cr.get(), hand.size * 1.3);
    cairo_move_to(cr.get(), 0, 0);
    cairo_line_to(cr.get(), -hand.size * 6, 0);
    cairo_stroke(cr.get());
    cairo_restore(cr.get());
  }
  cairo_surface_flush(mask.get());
  const unsigned char* alpha = cairo_image_surface_get_data(mask.get());
  // Rows may be padded, so they are stepped by the stride and not by the width.
  const int stride = cairo_image_surface_get_stride(mask.get());
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const double a = alpha[y * stride + x] / 255.0;
      image.at(x, y) = static_cast<std::uint8_t>(std::lround(image.at(x, y) * (1 - a) + kSkinGrey * a));
    }
  }
}

}  // namespace

Homography SyntheticDesk::sheetToPicture(const DeskCamera& camera, const layout::MatSheet& sheet) {
  const double f = camera.width / (2 * std::tan(camera.horizontalFovDegrees * kDegrees / 2));
  // Far enough that the table spans `matShare` of the picture when seen from straight above.
  const double distance = f * sheet.tableWidth / (camera.matShare * camera.width);
  const Matrix3 cameraToWorld =
      multiply(rotationZ(camera.yawDegrees * kDegrees), rotationX(camera.tiltDegrees * kDegrees));
  // World: x right and y down the sheet, z into the desk; the camera looks along its own +z.
  const Point centre{sheet.pageWidth / 2 + camera.offset.x, sheet.pageHeight / 2 + camera.offset.y};
  const std::array<double, 3> forward{cameraToWorld[2], cameraToWorld[5], cameraToWorld[8]};
  const std::array<double, 3> position{centre.x - distance * forward[0], centre.y - distance * forward[1],
                                       -distance * forward[2]};
  // World to camera is the transpose; a point (X, Y, 0) of the sheet lands at
  // R·(X, Y, 0) − R·position, so the homography's columns are R's first two and −R·position.
  Matrix3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r[i * 3 + j] = cameraToWorld[j * 3 + i];
  }
  std::array<double, 3> t{};
  for (int i = 0; i < 3; ++i)
    t[i] = -(r[i * 3] * position[0] + r[i * 3 + 1] * position[1] + r[i * 3 + 2] * position[2]);
  const Matrix3 extrinsic{r[0], r[1], t[0], r[3], r[4], t[1], r[6], r[7], t[2]};
  const Matrix3 k{f, 0, camera.width / 2.0, 0, f, camera.height / 2.0, 0, 0, 1};
  return Homography(multiply(k, extrinsic));
}

GreyImage SyntheticDesk::surface(const std::vector<DeskCard>& cards, bool showMat, double pixelsPerMm) const {
  const layout::MatSheet& sheet = *mat_.sheet;
  const int w = static_cast<int>((sheet.pageWidth + 2 * kDeskMargin) * pixelsPerMm);
  const int h = static_cast<int>((sheet.pageHeight + 2 * kDeskMargin) * pixelsPerMm);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(s.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), kDeskGrey / 255.0, kDeskGrey / 255.0, kDeskGrey / 255.0);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), pixelsPerMm, pixelsPerMm);
  cairo_translate(cr.get(), kDeskMargin, kDeskMargin);
  if (showMat) {
    drawMat(cr.get(), family_, sheet, mat_.cornerSize);
  } else {
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_rectangle(cr.get(), 0, 0, sheet.pageWidth, sheet.pageHeight);
    cairo_fill(cr.get());
  }
  for (const DeskCard& c : cards) {
    const Point mm = sheet.tableToSheet(c.table);
    drawCard(cr.get(), family_, c.figure, mm.x, mm.y, c.angle, false);
  }
  cairo_surface_flush(s.get());
  GreyImage grey(w, h);
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < h; ++y) {
    const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = px[x];
      const double lum = 0.299 * ((v >> 16) & 0xFF) + 0.587 * ((v >> 8) & 0xFF) + 0.114 * (v & 0xFF);
      grey.at(x, y) = static_cast<std::uint8_t>(std::lround(lum));
    }
  }
  return grey;
}

GreyImage SyntheticDesk::picture(const std::vector<DeskCard>& cards, const DeskCamera& camera, const DeskLook& look,
                                 bool showMat) const {
  const double pixelsPerMm = kSurfaceOversampling * camera.matShare * camera.width / mat_.sheet->tableWidth;
  const GreyImage desk = surface(cards, showMat, pixelsPerMm);
  const Homography toSheet = *sheetToPicture(camera, *mat_.sheet).inverse();
  GreyImage out(camera.width, camera.height, kDeskGrey);
  for (int y = 0; y < camera.height; ++y) {
    for (int x = 0; x < camera.width; ++x) {
      const Point mm = toSheet.apply({x + 0.5, y + 0.5});
      const double sx = (mm.x + kDeskMargin) * pixelsPerMm - 0.5;
      const double sy = (mm.y + kDeskMargin) * pixelsPerMm - 0.5;
      const int ix = static_cast<int>(std::floor(sx));
      const int iy = static_cast<int>(std::floor(sy));
      if (ix < 0 || iy < 0 || ix + 1 >= desk.width || iy + 1 >= desk.height) continue;
      const double fx = sx - ix;
      const double fy = sy - iy;
      const double v = (desk.at(ix, iy) * (1 - fx) + desk.at(ix + 1, iy) * fx) * (1 - fy) +
                       (desk.at(ix, iy + 1) * (1 - fx) + desk.at(ix + 1, iy + 1) * fx) * fy;
      out.at(x, y) = static_cast<std::uint8_t>(std::lround(v));
    }
  }
  drawHands(out, look.hands);
  blur(out, look.blurSigma);
  std::mt19937 random(look.seed);
  std::normal_distribution<double> noise(0.0, look.noiseSigma > 0 ? look.noiseSigma : 1.0);
  for (int y = 0; y < camera.height; ++y) {
    for (int x = 0; x < camera.width; ++x) {
      const double light = 1.0 - look.lightGradient * (0.5 * x / camera.width + 0.5 * y / camera.height);
      double v = out.at(x, y) * light;
      if (look.noiseSigma > 0) v += noise(random);
      out.at(x, y) = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return out;
}

}  // namespace mesarion::camera
