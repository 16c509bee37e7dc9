#include "school/Announcement.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <cstdint>
#include <ostream>

#include "school/Service.h"

namespace mesarion::school {

namespace {

// A DNS label's limit, which a service's name must keep to.
constexpr std::size_t kMaxNameBytes = 63;
constexpr const char* kNamePrefix = "Mesarion escuela en ";

}  // namespace

std::string serviceName(const std::string& hostName) {
  std::string name = kNamePrefix + (hostName.empty() ? std::string("este servidor") : hostName);
  if (name.size() <= kMaxNameBytes) return name;
  // Cut between characters, never inside one.
  std::size_t end = kMaxNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::vector<std::string> serviceText(bool tls) { return {std::string(kSchemeKey) + "=" + (tls ? "https" : "http")}; }

bool isLoopback(const std::string& host) {
  return host.rfind("127.", 0) == 0 || host == "localhost" || host == "::1" || host == "[::1]";
}

struct Announcement::State {
  std::string name;
  std::uint16_t port = 0;
  std::vector<std::string> text;
  std::ostream& err;
  AvahiThreadedPoll* poll = nullptr;
  AvahiClient* client = nullptr;
  AvahiEntryGroup* group = nullptr;
  bool told = false;

  // A problem of the announcement is told once: the server goes on serving regardless.
  void tell(const std::string& what) {
    if (told) return;
    told = true;
    err << "mesarion-escuela: " << what << std::endl;
  }

  void rename() {
    char* other = avahi_alternative_service_name(name.c_str());
    if (other != nullptr) name = other;
    avahi_free(other);
  }

  void publish(AvahiClient* to);
};

namespace {

void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
  auto& s = *static_cast<Announcement::State*>(data);
  if (state == AVAHI_ENTRY_GROUP_COLLISION) {
    // Another machine took the name: the next free one, "… #2".
    s.rename();
    s.publish(avahi_entry_group_get_client(group));
  } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
    s.tell(std::string("no se pudo anunciar en la red: ") +
           avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
  } else if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
    s.err << "mesarion-escuela: anunciado en la red como «" << s.name << "»" << std::endl;
  }
}

void onClient(AvahiClient* client, AvahiClientState state, void* data) {
  auto& s = *static_cast<Announcement::State*>(data);
  switch (state) {
    case AVAHI_CLIENT_S_RUNNING: s.publish(client); break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
      // The machine's own name changes: announced again once it settles.
      if (s.group != nullptr) avahi_entry_group_reset(s.group);
      break;
    case AVAHI_CLIENT_FAILURE: s.tell("Avahi dejó de responder; el servidor sigue sirviendo sin anunciarse"); break;
    default: break;
  }
}

}  // namespace

void Announcement::State::publish(AvahiClient* to) {
  if (group == nullptr) group = avahi_entry_group_new(to, onGroup, this);
  if (group == nullptr) {
    tell(std::string("no se pudo anunciar en la red: ") + avahi_strerror(avahi_client_errno(to)));
    return;
  }
  avahi_entry_group_reset(group);
  AvahiStringList* txt = nullptr;
  for (const std::string& line : text) txt = avahi_string_list_add(txt, line.c_str());
  int error = AVAHI_ERR_COLLISION;
  // A bounded number of names: a network that refuses every one is told, not fought.
  constexpr int kNamesToTry = 20;
  for (int tries = 0; error == AVAHI_ERR_COLLISION && tries < kNamesToTry; ++tries) {
    if (tries > 0) rename();
    error = avahi_entry_group_add_service_strlst(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags{},
                                                 name.c_str(), kServiceType, nullptr, nullptr, port, txt);
  }
  avahi_string_list_free(txt);
  if (error >= 0) error = avahi_entry_group_commit(group);
  if (error < 0) tell(std::string("no se pudo anunciar en la red: ") + avahi_strerror(error));
}

Announcement::Announcement(const std::string& name, int port, bool tls, std::ostream& err)
    : state_(std::make_unique<State>(State{name, static_cast<std::uint16_t>(port), serviceText(tls), err})) {
  State& s = *state_;
  s.poll = avahi_threaded_poll_new();
  if (s.poll == nullptr) {
    s.tell("no se pudo anunciar en la red; las mesas necesitan la dirección del servidor");
    return;
  }
  int error = 0;
  // The daemon's first answers may come inside this call, before the poll's thread runs.
  s.client = avahi_client_new(avahi_threaded_poll_get(s.poll), AvahiClientFlags{}, onClient, &s, &error);
  if (s.client == nullptr) {
    s.tell(std::string("no hay Avahi en esta máquina (") + avahi_strerror(error) +
           "): el servidor no se anuncia y las mesas necesitan su dirección");
    avahi_threaded_poll_free(s.poll);
    s.poll = nullptr;
    return;
  }
  if (avahi_threaded_poll_start(s.poll) < 0) {
    s.tell("no se pudo anunciar en la red; las mesas necesitan la dirección del servidor");
    avahi_client_free(s.client);
    s.client = nullptr;
    avahi_threaded_poll_free(s.poll);
    s.poll = nullptr;
  }
}

Announcement::~Announcement() {
  if (state_->poll == nullptr) return;
  avahi_threaded_poll_stop(state_->poll);
  // The client takes its entry group with it: the service leaves the network.
  avahi_client_free(state_->client);
  avahi_threaded_poll_free(state_->poll);
}

bool Announcement::active() const { return state_->poll != nullptr; }

}  // namespace mesarion::school
