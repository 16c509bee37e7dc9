/*
 * Copies the grey frame into 32-bit pixels and lets cairo draw over that same buffer: the mat's
 * outline first, then each sighted tag with its id, then the status text on top. Outlines come
 * from the tracker's latest state, so they fit the picture only when `frame` is the one it
 * processed last. When cairo cannot use the buffer's size or layout, the plain grey copy is
 * returned.
 */
#include "camera/PreviewPicture.h"

#include <cairo.h>

#include <cstdio>
#include <memory>
#include <string>

#include "camera/SheetLayout.h"

namespace mesarion::camera {

namespace {

// The alpha byte is ignored: the colour is set opaque.
void setColour(cairo_t* cr, std::uint32_t argb) {
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

void label(cairo_t* cr, const std::string& text, double x, double y, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Saved and restored around the dark box, so the text is drawn in the colour the caller set.
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  // y is the text's baseline, so the box reaches from 4 above the text to 4 below the baseline.
  cairo_rectangle(cr, x - 3, y - e.height - 4, e.x_advance + 6, e.height + 8);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Id 5 gives the card colour, 12 the corner colour and 20 the other.
std::uint32_t colourOf(int id) {
  if (layout::isFigure(id)) return PreviewColours::kCard;
  if (layout::matCorner(id) >= 0) return PreviewColours::kCorner;
  return PreviewColours::kOther;
}

}  // namespace

std::vector<std::uint32_t> previewPicture(const GreyImage& frame, const CardTracker& tracker,
                                          const CameraStatus& status) {
  const int w = frame.width;
  const int h = frame.height;
  std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = frame.at(x, y);
      // Grey 0x80 becomes 0xFF808080.
      out[static_cast<std::size_t>(y * w + x)] = 0xFF000000U | (v << 16) | (v << 8) | v;
    }
  }
  if (w <= 0 || h <= 0) return out;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
  // Cairo draws straight into `out`, whose rows are packed at 4 bytes a pixel, so its stride must
  // be exactly that.
  if (stride != w * 4) return out;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.data()), CAIRO_FORMAT_RGB24, w, h,
                                          stride),
      cairo_surface_destroy);
  // Declared after the surface, so the context is destroyed before it.
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> owner(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cr = owner.get();
  // Sizes follow the picture's width: at 1280 the line is 3.2 and the text about 28 pixels, with
  // lower limits for small pictures.
  const double line = std::max(1.5, w / 400.0);
  const double text = std::max(10.0, w / 45.0);
  cairo_set_line_width(cr, line);

  const MatTracker& mat = tracker.mat();
  if (mat.known()) {
    setColour(cr, PreviewColours::kMat);
    const auto& c = mat.corners();
    cairo_move_to(cr, c[0].x, c[0].y);
    for (unsigned i = 1; i < 4; ++i) cairo_line_to(cr, c[i].x, c[i].y);
    cairo_close_path(cr);
    cairo_stroke(cr);
  }
  for (const TagSighting& s : tracker.sightings()) {
    setColour(cr, colourOf(s.id));
    cairo_move_to(cr, s.corners[0].x, s.corners[0].y);
    for (unsigned i = 1; i < 4; ++i) cairo_line_to(cr, s.corners[i].x, s.corners[i].y);
    cairo_close_path(cr);
    cairo_stroke(cr);
    // Shifted a third of the text size left and down, which puts a single digit roughly on the
    // tag's centre.
    label(cr, std::to_string(s.id), s.centre.x - text / 3, s.centre.y + text / 3, text);
  }

  char status_line[160];
  std::snprintf(status_line, sizeof status_line, "%.0f fps   perdidos %llu   ilegibles %llu   tarjetas %zu",
                status.framesPerSecond, static_cast<unsigned long long>(status.dropped),
                static_cast<unsigned long long>(status.decodeFailures), status.cards.size());
  cairo_set_source_rgb(cr, 1, 1, 1);
  label(cr, status_line, 8, text + 8, text);
  if (!mat.known()) {
    setColour(cr, PreviewColours::kOther);
    char corners[160];
    std::snprintf(corners, sizeof corners, "No se ve el tapete (esquinas %d de 4): no se envía ninguna figura",
                  mat.cornersSeen());
    label(cr, corners, 8, 2 * text + 20, text);
  }
  // Finishes any pending drawing, so that `out` holds it before it is returned.
  cairo_surface_flush(surface.get());
  return out;
}

}  // namespace mesarion::camera
