#include "camera/CameraThread.h"

#include <algorithm>
#include <cstdio>

namespace mesarion::camera {

namespace {
constexpr std::chrono::milliseconds kFrameWait{200};

// Seconds with one decimal, the Spanish way: "2,5".
std::string spanishSeconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", s);
  std::string out = text;
  std::replace(out.begin(), out.end(), '.', ',');
  return out;
}
}  // namespace

void CameraThread::reportEnd(const CameraSession& session) {
  if (const auto early = session.endedEarly()) {
    char detail[96];
    std::snprintf(detail, sizeof detail, ": ended early, at %.1f s of its %.1f s", early->gave, early->declared);
    report(source_.path + detail, "el vídeo se ha terminado antes de tiempo, a los " + spanishSeconds(early->gave) +
                                      " s de " + spanishSeconds(early->declared) + " s");
    return;
  }
  report(source_.path + ": the input ended", "el vídeo se ha terminado");
}

CameraThread::CameraThread(CaptureSource source, std::function<std::int32_t()> port, ProblemTold problem)
    : source_(std::move(source)), port_(std::move(port)), problem_(std::move(problem)) {
  status_.problem = "starting";
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

// thread_ is the last member, so it is destroyed, and joined, before the members that run() uses.
CameraThread::~CameraThread() {
  thread_.request_stop();
  wake_.notify_all();
}

CameraStatus CameraThread::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void CameraThread::report(const std::string& problem, const std::string& said) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    changed = status_.problem != problem;
    status_ = CameraStatus{};
    status_.problem = problem;
    status_.said = said;
  }
  if (changed && problem_) problem_(said, problem);
}

void CameraThread::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    try {
      CameraSession session(source_, std::make_unique<CardSender>("127.0.0.1", port_));
      report("", "");
      while (!stop.stop_requested() && !session.ended()) {
        session.step(kFrameWait);
        CameraStatus s = session.status();
        std::lock_guard lock(mutex_);
        status_ = std::move(s);
      }
      if (session.ended()) reportEnd(session);
    } catch (const CaptureError& e) {
      report(e.what(), inSpanish(e.reason()));
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, stop, kRetryInterval, [] { return false; });
  }
}

}  // namespace mesarion::camera
