// Synthetic desk frames for the camera tests: made at test time, written as PNG
// pictures into a temporary folder and read back through the real GStreamer
// capture, as `mesarion-camera run --input FOLDER` reads them.
#pragma once

#include <cairo.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/Capture.h"
#include "camera/CardTracker.h"
#include "camera/GreyImage.h"
#include "camera/SyntheticDesk.h"
#include "support/TempDir.h"

namespace mesarion::camera::testing {

inline void writePng(const GreyImage& image, const std::filesystem::path& file) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height), cairo_surface_destroy);
  auto* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t v = image.at(x, y);
      row[x] = (v << 16) | (v << 8) | v;
    }
  }
  cairo_surface_mark_dirty(s.get());
  cairo_surface_write_to_png(s.get(), file.c_str());
}

// Grey pictures as a Motion-JPEG AVI file at `fps` (or in the container `muxer`
// makes), made by GStreamer as a camera's recording would be; false when the pipeline failed.
inline bool writeVideo(const std::vector<GreyImage>& frames, const std::filesystem::path& file, int fps,
                       const std::string& muxer = "avimux") {
  gst_init(nullptr, nullptr);
  const GreyImage& first = frames.front();
  const std::string description =
      "appsrc name=src format=time caps=video/x-raw,format=GRAY8,width=" + std::to_string(first.width) +
      ",height=" + std::to_string(first.height) + ",framerate=" + std::to_string(fps) +
      "/1 ! videoconvert ! jpegenc ! " + muxer + " ! filesink name=sink";
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  if (pipeline == nullptr) return false;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  g_object_set(sink, "location", file.c_str(), nullptr);
  gst_object_unref(sink);
  GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const GreyImage& f = frames[i];
    // GStreamer's GRAY8 rows are padded to four bytes.
    const int stride = (f.width + 3) / 4 * 4;
    GstBuffer* buffer =
        gst_buffer_new_allocate(nullptr, static_cast<gsize>(stride) * static_cast<gsize>(f.height), nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    for (int y = 0; y < f.height; ++y)
      std::memcpy(map.data + static_cast<std::ptrdiff_t>(y) * stride, &f.pixels[static_cast<std::size_t>(y * f.width)],
                  static_cast<std::size_t>(f.width));
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(i, GST_SECOND, static_cast<guint64>(fps));
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, static_cast<guint64>(fps));
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
  }
  gst_app_src_end_of_stream(GST_APP_SRC(src));
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* done = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = done != nullptr && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
  if (done != nullptr) gst_message_unref(done);
  gst_object_unref(bus);
  gst_object_unref(src);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return ok;
}

// A folder removed with everything in it when the test ends.
using TempFolder = mesarion::testing::TempDir;

// One frame of a sequence: the cards on the mat and what the picture looks like.
struct DeskFrame {
  std::vector<DeskCard> cards;
  DeskLook look;
  bool showMat = true;
};

inline std::string frameName(std::size_t i) {
  std::string n = std::to_string(i);
  return std::string(5 - std::min<std::size_t>(5, n.size()), '0') + n + ".png";
}

// What the tracker reported after each frame, read through the capture at `fps`.
inline std::vector<std::vector<CardPose>> track(const std::vector<DeskFrame>& frames, const DeskCamera& camera,
                                                int fps = 30, DeskMat mat = {}) {
  TagFamily family;
  SyntheticDesk desk(family, mat);
  TempFolder folder;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    writePng(desk.picture(frames[i].cards, camera, frames[i].look, frames[i].showMat), folder.path() / frameName(i));
  }
  CaptureSource source;
  source.kind = CaptureSource::Kind::Folder;
  source.path = folder.path().string();
  source.fps = fps;
  source.realTime = false;
  Capture capture(source);
  CardTracker tracker;
  std::vector<std::vector<CardPose>> reported;
  while (auto frame = capture.next(std::chrono::seconds(10))) {
    tracker.process(frame->image.view(), frame->time);
    reported.push_back(tracker.cards());
  }
  return reported;
}

inline const CardPose* findCard(const std::vector<CardPose>& cards, int figure) {
  for (const CardPose& c : cards) {
    if (c.figure == figure) return &c;
  }
  return nullptr;
}

}  // namespace mesarion::camera::testing
