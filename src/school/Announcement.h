// The server announces itself on the school's network through the Avahi daemon, so
// that a table set to `escuela = auto` finds it with no address typed. Without a
// daemon the server serves all the same: the tables then need its address.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace mesarion::school {

// The name the tables' browsers show: the machine's, so two servers of one school differ.
std::string serviceName(const std::string& hostName);
// The strings of the service's TXT record.
std::vector<std::string> serviceText(bool tls);
// An address only this machine reaches: announcing it would send the tables nowhere.
bool isLoopback(const std::string& host);

class Announcement {
 public:
  // Never fails: when no daemon answers it says so once on `err` and announces nothing.
  Announcement(const std::string& name, int port, bool tls, std::ostream& err);
  ~Announcement();
  Announcement(const Announcement&) = delete;
  Announcement& operator=(const Announcement&) = delete;

  // True while a daemon is being spoken to.
  bool active() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace mesarion::school
