// `escuela = auto`: the table looks for the school's server on the school's network
// through the Avahi daemon, as the server announces itself. Only the sync thread
// waits for the answer, a few seconds at most.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace mesarion::school {

// The value of `escuela` that asks for the server to be found.
inline constexpr const char* kDiscoverAddress = "auto";
// What F3 and `mesarion escuela estado` say when no server answered.
inline constexpr const char* kNotFoundProblem = "No se encuentra el servidor de la escuela en la red";

// The address a found service is reached at, as `escuela` would be typed; nothing
// when what the network said cannot be one.
std::optional<std::string> serviceUrl(const std::string& address, int port, const std::vector<std::string>& text);

// The first server found within `wait`; nothing when none (or no daemon) answered, or
// as soon as `cancelled` turns true.
std::optional<std::string> discoverServer(std::chrono::milliseconds wait, const std::atomic<bool>& cancelled);

}  // namespace mesarion::school
