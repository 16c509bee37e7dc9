#include "camera/Capture.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

namespace mesarion::camera {

namespace fs = std::filesystem;

namespace {

// How long the pipeline may take to start (a camera waking up).
constexpr GstClockTime kStartTimeout = 5 * GST_SECOND;

// Called by both the constructor and list(), since either may be the first use of the library.
void initGstreamer() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for letters outside
  // ASCII, hence the unsigned char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isPicture(const fs::path& p) {
  const std::string ext = lower(p.extension().string());
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// A size is asked for only when both sides are given, as in
// video/x-raw,format=GRAY8,width=1280,height=720. Otherwise the source's own size passes through.
std::string capsFilter(const CaptureSource& s) {
  std::string caps = "video/x-raw,format=GRAY8";
  if (s.width > 0 && s.height > 0) caps += ",width=" + std::to_string(s.width) + ",height=" + std::to_string(s.height);
  return caps;
}

struct GstFree {
  void operator()(GstElement* e) const { gst_object_unref(e); }
  void operator()(GstBus* b) const { gst_object_unref(b); }
  void operator()(GstMessage* m) const { gst_message_unref(m); }
  void operator()(GstSample* s) const { gst_sample_unref(s); }
};
template <class T>
using GstPtr = std::unique_ptr<T, GstFree>;

}  // namespace

struct Capture::Pipeline {
  GstPtr<GstElement> pipeline;
  GstElement* sink = nullptr;  // owned by the pipeline
  std::vector<fs::path> pictures;
  std::size_t nextPicture = 0;
  int folderFps = kDefaultFolderFps;
  bool png = true;
  // Pictures that were not whole, counted on the streaming thread.
  std::atomic<std::uint64_t> brokenPictures{0};
  std::string what;  // the source, for messages

  // Setting the state to NULL stops the streaming threads while the members are still alive;
  // needPicture holds a bare pointer to this struct.
  ~Pipeline() {
    if (pipeline) gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  }
};

namespace {

// A decoder that meets a broken picture stops the whole stream, so a folder's
// pictures are checked whole before they go in: the signature at the start and the
// end marker at the end.
bool wholePicture(const std::vector<char>& b, bool png) {
  auto byte = [&b](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  if (png) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The closing chunk is 12 bytes: length, name and checksum, 4 each. Its name therefore starts
    // 8 bytes from the end, at 92 in a file of 100. The size test also keeps the subtraction from
    // going below zero.
    if (b.size() < 8 + 12 || std::memcmp(b.data(), kSignature, 8) != 0) return false;
    return std::memcmp(b.data() + b.size() - 8, "IEND", 4) == 0;
  }
  // Only the two ends are looked at, so extra bytes after the end marker make a picture count as
  // broken.
  return b.size() >= 4 && byte(0) == 0xFF && byte(1) == 0xD8 && byte(b.size() - 2) == 0xFF &&
         byte(b.size() - 1) == 0xD9;
}

// Feeds a folder's pictures to the appsrc one by one, each stamped with its time.
void needPicture(GstAppSrc* src, guint /*length*/, gpointer data) {
  auto* p = static_cast<Capture::Pipeline*>(data);
  while (p->nextPicture < p->pictures.size()) {
    // The index advances for broken pictures too, so the others keep their times: at 10 pictures
    // per second, index 3 is stamped 0.3 s whether or not index 2 was whole.
    const std::size_t index = p->nextPicture++;
    std::ifstream in(p->pictures[index], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if ((!in.good() && !in.eof()) || !wholePicture(bytes, p->png)) {
      ++p->brokenPictures;
      continue;
    }
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes.size(), nullptr);
    gst_buffer_fill(buffer, 0, bytes.data(), bytes.size());
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(index, GST_SECOND, static_cast<guint64>(p->folderFps));
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, static_cast<guint64>(p->folderFps));
    GST_BUFFER_OFFSET(buffer) = index;
    // The push takes over the buffer, so it is not released here. One picture answers one request;
    // the next waits until the appsrc asks again.
    gst_app_src_push_buffer(src, buffer);
    return;
  }
  gst_app_src_end_of_stream(src);
}

CaptureError::Reason reasonOf(const GError* error) {
  using Reason = CaptureError::Reason;
  if (error == nullptr) return Reason::Other;
  if (error->domain == GST_RESOURCE_ERROR) {
    switch (error->code) {
      case GST_RESOURCE_ERROR_NOT_FOUND: return Reason::NotFound;
      case GST_RESOURCE_ERROR_BUSY: return Reason::Busy;
      case GST_RESOURCE_ERROR_OPEN_READ:
      case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
      case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
      case GST_RESOURCE_ERROR_SETTINGS: return Reason::CannotOpen;
      case GST_RESOURCE_ERROR_READ:
      case GST_RESOURCE_ERROR_FAILED:
      case GST_RESOURCE_ERROR_SEEK: return Reason::Stopped;
      default: return Reason::Other;
    }
  }
  if (error->domain == GST_STREAM_ERROR) return Reason::Unreadable;
  return Reason::Other;
}

// The error a bus message carries, in GStreamer's words, with its kind.
CaptureError busError(const std::string& what, GstMessage* m) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(m, &error, &debug);
  const std::string text = error != nullptr ? error->message : "unknown error";
  const CaptureError::Reason reason = reasonOf(error);
  if (error != nullptr) g_error_free(error);
  g_free(debug);
  return CaptureError(what + ": " + text, reason);
}

// Shorter than declared by more than this (seconds, or share of the length) is cut short;
// less is a container's rounding.
constexpr double kShortEndSeconds = 0.5;
constexpr double kShortEndShare = 0.05;

}  // namespace

// A path that does not exist counts as a file, and the constructor then reports it as missing.
CaptureSource::Kind Capture::kindOfInput(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec) ? CaptureSource::Kind::Folder : CaptureSource::Kind::File;
}

namespace {

// The pipeline's text for the source, and what it reads in `p.what`; a folder's
// pictures are listed into `p` too. The path itself is never part of the text.
std::string describePipeline(Capture::Pipeline& p, const CaptureSource& source) {
  const std::string tail = " ! videoconvert ! videoscale ! " + capsFilter(source) + " ! appsink name=sink";
  std::string description;
  switch (source.kind) {
    case CaptureSource::Kind::Device:
      p.what = "camera " + source.path;
      description = "v4l2src name=source ! decodebin" + tail;
      if (source.fps > 0) {
        description = "v4l2src name=source ! decodebin ! videorate drop-only=true ! video/x-raw,framerate=" +
                      std::to_string(source.fps) + "/1" + tail;
      }
      break;
    case CaptureSource::Kind::File:
      p.what = source.path;
      if (!fs::is_regular_file(source.path)) {
        throw CaptureError(source.path + ": no such file", CaptureError::Reason::NotFound);
      }
      description = "filesrc name=source ! decodebin" + tail;
      break;
    case CaptureSource::Kind::Folder: {
      p.what = source.path;
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(source.path, ec)) {
        if (entry.is_regular_file() && isPicture(entry.path())) p.pictures.push_back(entry.path());
      }
      if (ec) throw CaptureError(source.path + ": " + ec.message(), CaptureError::Reason::NotFound);
      std::sort(p.pictures.begin(), p.pictures.end());
      if (p.pictures.empty()) {
        throw CaptureError(source.path + ": no PNG or JPEG pictures in the folder", CaptureError::Reason::NoPictures);
      }
      // One decoder for the folder: the first picture's kind; pictures of another kind are skipped.
      const std::string ext = lower(p.pictures.front().extension().string());
      const bool png = ext == ".png";
      p.png = png;
      std::erase_if(p.pictures, [png](const fs::path& f) { return (lower(f.extension().string()) == ".png") != png; });
      p.folderFps = source.fps > 0 ? source.fps : Capture::kDefaultFolderFps;
      description = std::string("appsrc name=source format=time caps=") + (png ? "image/png" : "image/jpeg") + " ! " +
                    (png ? "pngdec" : "jpegdec") + tail;
      break;
    }
  }
  return description;
}

// The source given its path (or, for a folder, its pictures) and the sink its pace.
void connectEnds(Capture::Pipeline& p, const CaptureSource& source) {
  GstPtr<GstElement> src(gst_bin_get_by_name(GST_BIN(p.pipeline.get()), "source"));
  // The path goes in as a property, never into the pipeline's text.
  if (source.kind == CaptureSource::Kind::Device) g_object_set(src.get(), "device", source.path.c_str(), nullptr);
  if (source.kind == CaptureSource::Kind::File) g_object_set(src.get(), "location", source.path.c_str(), nullptr);
  if (source.kind == CaptureSource::Kind::Folder) {
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = needPicture;
    gst_app_src_set_callbacks(GST_APP_SRC(src.get()), &callbacks, &p, nullptr);
  }
  p.sink = gst_bin_get_by_name(GST_BIN(p.pipeline.get()), "sink");
  gst_object_unref(p.sink);  // the pipeline keeps it
  const bool live = source.kind == CaptureSource::Kind::Device;
  // A camera's old frames are worth nothing: keep the newest only.
  g_object_set(p.sink, "sync", source.realTime && !live ? TRUE : FALSE, "max-buffers", live ? 1U : 4U, "drop",
               live ? TRUE : FALSE, nullptr);
}

}  // namespace

Capture::Capture(const CaptureSource& source) : p_(std::make_unique<Pipeline>()) {
  initGstreamer();
  const std::string description = describePipeline(*p_, source);
  GError* error = nullptr;
  p_->pipeline.reset(gst_parse_launch(description.c_str(), &error));
  if (error != nullptr) {
    const std::string text = error->message;
    g_error_free(error);
    throw CaptureError(p_->what + ": " + text);
  }
  connectEnds(*p_, source);

  if (gst_element_set_state(p_->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) drainBus();
  GstState state = GST_STATE_NULL;
  if (gst_element_get_state(p_->pipeline.get(), &state, nullptr, kStartTimeout) == GST_STATE_CHANGE_FAILURE) {
    drainBus();
    throw CaptureError(p_->what + ": cannot start", CaptureError::Reason::CannotOpen);
  }
  gint64 duration = 0;
  if (source.kind == CaptureSource::Kind::File &&
      gst_element_query_duration(p_->pipeline.get(), GST_FORMAT_TIME, &duration) && duration > 0) {
    declared_ = static_cast<double>(duration) / GST_SECOND;
  }
}

std::string inSpanish(CaptureError::Reason reason) {
  using Reason = CaptureError::Reason;
  switch (reason) {
    case Reason::NotFound: return "no se encuentra";
    case Reason::Busy: return "la está usando otro programa";
    case Reason::CannotOpen: return "no se puede abrir";
    case Reason::Stopped: return "ha dejado de dar imágenes";
    case Reason::Unreadable: return "no se puede leer";
    case Reason::NoPictures: return "la carpeta no tiene fotos PNG ni JPEG";
    case Reason::Other: break;
  }
  return "no funciona";
}

std::optional<Capture::ShortEnd> Capture::endedEarly() const {
  if (!ended_ || !declared_) return std::nullopt;
  if (*declared_ - reached_ <= std::max(kShortEndSeconds, kShortEndShare * *declared_)) return std::nullopt;
  return ShortEnd{reached_, *declared_};
}

// Defined here because destroying the unique_ptr needs the complete Pipeline type, which the
// header does not have.
Capture::~Capture() = default;

// Adds two separate counts: warnings seen by drainBus, and folder pictures refused before the
// decoder, which the streaming thread counts atomically.
std::uint64_t Capture::decodeFailures() const { return decodeFailures_ + p_->brokenPictures.load(); }

// Errors end the capture with the library's own words; decoder warnings are
// frames that could not be read, counted and skipped.
void Capture::drainBus() {
  GstPtr<GstBus> bus(gst_element_get_bus(p_->pipeline.get()));
  while (GstMessage* raw = gst_bus_pop(bus.get())) {
    GstPtr<GstMessage> m(raw);
    switch (GST_MESSAGE_TYPE(raw)) {
      case GST_MESSAGE_ERROR: throw busError(p_->what, raw);
      case GST_MESSAGE_WARNING: ++decodeFailures_; break;
      case GST_MESSAGE_EOS: ended_ = true; break;
      default: break;
    }
  }
}

std::optional<CapturedFrame> Capture::next(std::chrono::milliseconds timeout) {
  drainBus();
  if (ended_) return std::nullopt;
  GstPtr<GstSample> sample(
      gst_app_sink_try_pull_sample(GST_APP_SINK(p_->sink), static_cast<GstClockTime>(timeout.count()) * GST_MSECOND));
  if (!sample) {
    if (gst_app_sink_is_eos(GST_APP_SINK(p_->sink))) ended_ = true;
    drainBus();
    return std::nullopt;
  }
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample.get());
  if (buffer == nullptr || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get()))) return std::nullopt;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return std::nullopt;
  CapturedFrame frame;
  const int w = GST_VIDEO_INFO_WIDTH(&info);
  const int h = GST_VIDEO_INFO_HEIGHT(&info);
  const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
  if (w > 0 && h > 0 && stride >= w &&
      map.size >= static_cast<gsize>(stride) * static_cast<gsize>(h - 1) + static_cast<gsize>(w)) {
    frame.image = GreyImage(w, h);
    for (int y = 0; y < h; ++y)
      std::memcpy(&frame.image.at(0, y), map.data + static_cast<std::ptrdiff_t>(y) * stride,
                  static_cast<std::size_t>(w));
  }
  gst_buffer_unmap(buffer, &map);
  if (frame.image.pixels.empty()) return std::nullopt;

  const GstClockTime pts = GST_BUFFER_PTS(buffer);
  if (GST_CLOCK_TIME_IS_VALID(pts)) {
    if (!firstPts_) firstPts_ = pts;
    frame.time = static_cast<double>(pts - std::min<GstClockTime>(pts, *firstPts_)) / GST_SECOND;
    const GstClockTime length = GST_BUFFER_DURATION(buffer);
    reached_ = static_cast<double>(pts + (GST_CLOCK_TIME_IS_VALID(length) ? length : 0)) / GST_SECOND;
  }
  const std::uint64_t offset = GST_BUFFER_OFFSET(buffer);
  if (offset != GST_BUFFER_OFFSET_NONE) {
    if (lastOffset_ && offset > *lastOffset_ + 1) dropped_ += offset - *lastOffset_ - 1;
    lastOffset_ = offset;
  }
  return frame;
}

std::vector<CameraInfo> Capture::list() {
  initGstreamer();
  std::vector<CameraInfo> cameras;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  if (!gst_device_monitor_start(monitor)) {
    gst_object_unref(monitor);
    return cameras;
  }
  GList* devices = gst_device_monitor_get_devices(monitor);
  for (GList* d = devices; d != nullptr; d = d->next) {
    auto* device = static_cast<GstDevice*>(d->data);
    CameraInfo info;
    gchar* name = gst_device_get_display_name(device);
    info.name = name != nullptr ? name : "";
    g_free(name);
    if (GstStructure* props = gst_device_get_properties(device)) {
      if (const gchar* path = gst_structure_get_string(props, "device.path")) info.device = path;
      gst_structure_free(props);
    }
    // Sorted by area and then width, largest first, and a size offered in several formats appears
    // once.
    std::set<std::pair<int, int>, std::greater<>> sizes;
    if (GstCaps* caps = gst_device_get_caps(device)) {
      for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        int w = 0;
        int h = 0;
        // Only fixed sizes are listed; a width or height given as a range or a list is not an int
        // and is passed over.
        if (gst_structure_get_int(s, "width", &w) && gst_structure_get_int(s, "height", &h)) sizes.insert({w * h, w});
      }
      gst_caps_unref(caps);
    }
    // The height comes back from the area: 307200 / 640 = 480 gives 640x480.
    for (const auto& [area, w] : sizes) info.sizes.push_back(std::to_string(w) + "x" + std::to_string(area / w));
    cameras.push_back(std::move(info));
  }
  // Frees the list together with the reference it holds on each device.
  g_list_free_full(devices, gst_object_unref);
  gst_device_monitor_stop(monitor);
  gst_object_unref(monitor);
  return cameras;
}

}  // namespace mesarion::camera
