// The camera tracker, one core, on the same synthetic desk frames as bare
// libapriltag over the whole frame: nine cards on the mat, slowly moving and
// turning, a camera tilted 20°, blur, noise and uneven light. Ours is the whole way
// from a frame in memory (as the capture hands it over) to the TUIO datagram sent.
// Counters: share of card sightings found, wrong ids, worst centre error (share of
// the mat's width) and worst angle error (degrees) against the truth.
#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "camera/CardSender.h"
#include "camera/CardTracker.h"
#include "camera/SheetLayout.h"
#include "camera/SyntheticDesk.h"
#include "osc/OSCReceiver.h"

namespace {

using namespace mesarion::camera;

constexpr int kFrames = 60;
constexpr double kFps = 60;
constexpr double kDeg = std::numbers::pi / 180;

struct Sequence {
  std::vector<GreyImage> frames;
  std::vector<std::vector<DeskCard>> truth;
};

std::vector<DeskCard> cardsAt(int frame, bool moving) {
  static const std::vector<DeskCard> base{
      {1, {0.17, 0.2}, 180 * kDeg},  {2, {0.5, 0.2}, 30 * kDeg},  {3, {0.83, 0.2}, 355 * kDeg},
      {4, {0.17, 0.52}, 90 * kDeg},  {5, {0.5, 0.52}, 12 * kDeg}, {6, {0.83, 0.52}, 270 * kDeg},
      {7, {0.17, 0.84}, 350 * kDeg}, {8, {0.5, 0.84}, 45 * kDeg}, {9, {0.83, 0.84}, 300 * kDeg}};
  std::vector<DeskCard> cards = base;
  if (!moving) return cards;
  // A slow drift and turn, a few millimetres over the second.
  const double t = frame / kFps;
  for (DeskCard& c : cards) {
    c.table.x += 0.01 * std::sin(2 * std::numbers::pi * t + c.figure);
    c.table.y += 0.015 * std::cos(2 * std::numbers::pi * t + c.figure);
    c.angle += 10 * kDeg * std::sin(2 * std::numbers::pi * t);
  }
  return cards;
}

const Sequence& sequence(int width, int height, bool moving = true) {
  static std::map<std::pair<int, bool>, Sequence> made;
  auto [it, added] = made.try_emplace(std::pair{width, moving});
  if (added) {
    TagFamily family;
    SyntheticDesk desk(family);
    DeskCamera camera;
    camera.width = width;
    camera.height = height;
    camera.tiltDegrees = 20;
    camera.matShare = 0.75;
    for (int i = 0; i < kFrames; ++i) {
      DeskLook look;
      look.blurSigma = 1.0;
      look.noiseSigma = 3;
      look.lightGradient = 0.2;
      look.seed = static_cast<std::uint32_t>(i + 1);
      it->second.truth.push_back(cardsAt(i, moving));
      it->second.frames.push_back(desk.picture(it->second.truth.back(), camera, look));
    }
  }
  return it->second;
}

struct Score {
  std::uint64_t present = 0;
  std::uint64_t found = 0;
  std::uint64_t wrong = 0;
  double worstPosition = 0;
  double worstAngle = 0;
  // Per figure, the lowest and highest x and y reported (still cards only).
  std::map<int, std::array<double, 4>> range;

  void report(benchmark::State& state) const {
    state.counters["found_%"] = present > 0 ? 100.0 * static_cast<double>(found) / static_cast<double>(present) : 0;
    state.counters["wrong_ids"] = static_cast<double>(wrong);
    if (worstPosition > 0) state.counters["worst_centre_%"] = 100 * worstPosition;
    if (worstAngle > 0) state.counters["worst_angle_deg"] = worstAngle / kDeg;
    double jitter = 0;
    for (const auto& [figure, r] : range) {
      jitter = std::max({jitter, r[1] - r[0], (r[3] - r[2]) * layout::kTableHeight / layout::kTableWidth});
    }
    if (!range.empty()) state.counters["still_jitter_%"] = 100 * jitter;
  }

  void keepRange(const CardPose& c) {
    auto [it, added] = range.try_emplace(c.figure, std::array<double, 4>{c.x, c.x, c.y, c.y});
    auto& r = it->second;
    r = {std::min(r[0], c.x), std::max(r[1], c.x), std::min(r[2], c.y), std::max(r[3], c.y)};
  }
};

void BM_BareLibapriltag(benchmark::State& state) {
  const auto& seq = sequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  apriltag_family_t* family = tag36h11_create();
  apriltag_detector_t* detector = apriltag_detector_create();
  apriltag_detector_add_family(detector, family);
  detector->quad_decimate = static_cast<float>(state.range(2));
  detector->nthreads = 1;
  Score score;
  int i = 0;
  for (auto _ : state) {
    const GreyImage& frame = seq.frames[static_cast<std::size_t>(i)];
    image_u8_t view{frame.width, frame.height, frame.stride, const_cast<std::uint8_t*>(frame.pixels.data())};
    zarray_t* detections = apriltag_detector_detect(detector, &view);
    state.PauseTiming();
    std::map<int, bool> seen;
    for (int k = 0; k < zarray_size(detections); ++k) {
      apriltag_detection_t* d = nullptr;
      zarray_get(detections, k, &d);
      if (layout::isFigure(d->id))
        seen[d->id] = true;
      else if (layout::matCorner(d->id) < 0)
        ++score.wrong;
    }
    score.present += seq.truth[static_cast<std::size_t>(i)].size();
    score.found += seen.size();
    apriltag_detections_destroy(detections);
    i = (i + 1) % kFrames;
    state.ResumeTiming();
  }
  score.report(state);
  apriltag_detector_destroy(detector);
  tag36h11_destroy(family);
}

void BM_OursFrameToDatagram(benchmark::State& state) {
  const bool moving = state.range(2) != 0;
  const auto& seq = sequence(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), moving);
  mesarion::osc::OSCReceiver receiver(0);
  CardSender sender("127.0.0.1", receiver.LocalPort());
  CardTracker tracker;
  GreyImage frame(seq.frames.front().width, seq.frames.front().height);
  Score score;
  int i = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    // The capture's copy out of the pipeline's buffer is part of the way.
    std::copy(seq.frames[static_cast<std::size_t>(i)].pixels.begin(),
              seq.frames[static_cast<std::size_t>(i)].pixels.end(), frame.pixels.begin());
    tracker.process(frame.view(), static_cast<double>(n) / kFps);
    sender.send(tracker.cards());
    state.PauseTiming();
    // The first frames find the mat and then the cards band by band.
    if (n >= 10) {
      const auto& truth = seq.truth[static_cast<std::size_t>(i)];
      score.present += truth.size();
      for (const CardPose& c : tracker.cards()) {
        const DeskCard* t = nullptr;
        for (const DeskCard& d : truth) {
          if (d.figure == c.figure) t = &d;
        }
        if (t == nullptr) {
          ++score.wrong;
          continue;
        }
        if (!c.seen) continue;
        ++score.found;
        // Past the filter's settling, a still card's spread is its jitter.
        if (!moving && n >= 30) score.keepRange(c);
        const double dx = c.x - t->table.x;
        const double dy = (c.y - t->table.y) * layout::kTableHeight / layout::kTableWidth;
        score.worstPosition = std::max(score.worstPosition, std::hypot(dx, dy));
        score.worstAngle =
            std::max(score.worstAngle, std::abs(std::remainder(c.angle - t->angle, 2 * std::numbers::pi)));
      }
    }
    ++n;
    i = (i + 1) % kFrames;
    state.ResumeTiming();
  }
  score.report(state);
}

// While the mat is unknown: every frame is one part of the hunt, never the whole
// picture at full resolution. The desk is 1280x720 with nine cards, the mat's
// table across `share`% of the width (0: no mat at all, so the hunt never ends;
// 14: so far that only a full-resolution detector reads the cards). Each found mat
// is forgotten and hunted again. Counters: the frames hunted, the mean and the worst
// frame time while hunting (ms), and the frames it took to find the mat.
void BM_OursMatUnknown(benchmark::State& state) {
  const double share = static_cast<double>(state.range(0)) / 100;
  TagFamily family;
  SyntheticDesk desk(family);
  DeskCamera camera;
  camera.width = 1280;
  camera.height = 720;
  camera.tiltDegrees = 20;
  camera.matShare = share > 0 ? share : 0.75;
  std::vector<GreyImage> frames;
  for (int i = 0; i < 8; ++i) {
    DeskLook look;
    look.blurSigma = 0.8;
    look.noiseSigma = 3;
    look.lightGradient = 0.2;
    look.seed = static_cast<std::uint32_t>(i + 1);
    frames.push_back(desk.picture(cardsAt(i, false), camera, look, share > 0));
  }
  auto tracker = std::make_unique<CardTracker>();
  std::uint64_t hunted = 0;
  std::uint64_t found = 0;
  std::uint64_t framesToFind = 0;
  std::uint64_t sinceLost = 0;
  double total = 0;
  double worst = 0;
  std::size_t i = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    const bool hunting = !tracker->mat().known();
    const auto start = std::chrono::steady_clock::now();
    tracker->process(frames[i].view(), static_cast<double>(n) / kFps);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (hunting) {
      ++hunted;
      ++sinceLost;
      total += ms;
      worst = std::max(worst, ms);
    }
    if (tracker->mat().known()) {
      ++found;
      framesToFind += sinceLost;
      sinceLost = 0;
      tracker = std::make_unique<CardTracker>();
    }
    i = (i + 1) % frames.size();
    ++n;
    state.ResumeTiming();
  }
  state.counters["hunted_frames"] = static_cast<double>(hunted);
  state.counters["mean_ms"] = hunted > 0 ? total / static_cast<double>(hunted) : 0;
  state.counters["worst_ms"] = worst;
  if (found > 0) state.counters["frames_to_mat"] = static_cast<double>(framesToFind) / static_cast<double>(found);
}

// How small a card's tag may be in the picture and still be found, the measure
// behind the printed cards' size: one card at a time on a 640x480 picture (tilt 20°,
// blur σ 1, noise), the mat's table across `share`% of the width. Counters: the
// tag's side in pixels and the share of pictures whose card was found.
void BM_FoundByTagSize(benchmark::State& state) {
  TagFamily family;
  SyntheticDesk desk(family);
  DeskCamera camera;
  camera.width = 640;
  camera.height = 480;
  camera.tiltDegrees = 20;
  camera.matShare = static_cast<double>(state.range(0)) / 100;
  std::vector<GreyImage> pictures;
  std::vector<int> figures;
  for (int s = 1; s <= 18; ++s) {
    DeskLook look;
    look.blurSigma = 1.0;
    look.noiseSigma = 3;
    look.lightGradient = 0.2;
    look.seed = static_cast<std::uint32_t>(s);
    figures.push_back(1 + s % 9);
    pictures.push_back(desk.picture({{figures.back(), {0.25 + 0.03 * s, 0.5}, 0.35 * s}}, camera, look));
  }
  // The side the tag has on this picture, from the layout.
  const Homography h = SyntheticDesk::sheetToPicture(camera);
  const Point a = h.apply(layout::tableToSheet({0.5, 0.5}));
  const Point b =
      h.apply({layout::tableToSheet({0.5, 0.5}).x + layout::kCardTagSize, layout::tableToSheet({0.5, 0.5}).y});
  TagDetector detector;
  std::uint64_t found = 0;
  std::uint64_t tried = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    for (const TagSighting& t : detector.detect(pictures[i].view())) found += t.id == figures[i] ? 1 : 0;
    ++tried;
    i = (i + 1) % pictures.size();
  }
  state.counters["tag_px"] = std::hypot(b.x - a.x, b.y - a.y);
  state.counters["found_%"] = 100.0 * static_cast<double>(found) / static_cast<double>(tried);
}

}  // namespace

// Beside bare libapriltag on 1280x720 (BM_BareLibapriltag below, same run).
BENCHMARK(BM_OursMatUnknown)->Arg(0)->Arg(14)->Arg(75)->Iterations(240)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoundByTagSize)->DenseRange(25, 45, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLibapriltag)
    ->Args({1280, 720, 2})
    ->Args({1280, 720, 1})
    ->Args({640, 480, 2})
    ->Unit(benchmark::kMillisecond);
// The third argument: 1 for cards moving and turning, 0 for still cards (their jitter).
BENCHMARK(BM_OursFrameToDatagram)
    ->Args({1280, 720, 1})
    ->Args({640, 480, 1})
    ->Args({1280, 720, 0})
    ->Args({640, 480, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
