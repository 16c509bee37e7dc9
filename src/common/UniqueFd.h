// One POSIX file descriptor, owned: closed when its owner goes or is given
// another. -1 is none. Move-only; one thread at a time.
#pragma once

#include <unistd.h>

#include <utility>

namespace mesarion {

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Hands the descriptor over; this owner holds none afterwards.
  int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the one held, if any, and holds `fd` from now on.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now, so that a failing close (a delayed write error) is seen: close()'s result.
  int close() noexcept { return ::close(release()); }

 private:
  int fd_ = -1;
};

}  // namespace mesarion
