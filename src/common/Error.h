// The shape of the game's own errors: the call that failed (what was being done,
// naming the file, statement or function) and the detail of why, shown together as
// "call: detail". Header only and free of the game's other modules, so that any of
// them may use it. Copies share the texts; any thread.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace mesarion {

class Error : public std::runtime_error {
 public:
  Error(std::string call, std::string detail)
      : std::runtime_error(compose(call, detail)),
        parts_(std::make_shared<const Parts>(Parts{std::move(call), std::move(detail)})) {}

  // What was being done; empty when the catcher adds it (see FieldError).
  const std::string& call() const noexcept { return parts_->call; }
  const std::string& detail() const noexcept { return parts_->detail; }

 private:
  // Shared, so that copying an error in flight cannot throw.
  struct Parts {
    std::string call;
    std::string detail;
  };

  static std::string compose(const std::string& call, const std::string& detail) {
    if (call.empty()) return detail;
    if (detail.empty()) return call;
    return call + ": " + detail;
  }

  std::shared_ptr<const Parts> parts_;
};

}  // namespace mesarion
