#include "school/table/Discovery.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>

#include <algorithm>
#include <cstdint>

#include "school/Service.h"

namespace mesarion::school {

namespace {

// How long one turn of the poll may sleep: a stop is noticed within it.
constexpr int kStepMillis = 100;
constexpr int kMaxPort = 65535;

struct Search {
  AvahiClient* client = nullptr;
  std::optional<std::string> found;
  bool failed = false;
};

std::vector<std::string> texts(AvahiStringList* list) {
  std::vector<std::string> out;
  for (AvahiStringList* at = list; at != nullptr; at = avahi_string_list_get_next(at)) {
    out.emplace_back(reinterpret_cast<const char*>(avahi_string_list_get_text(at)), avahi_string_list_get_size(at));
  }
  return out;
}

void onResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                const char*, const char*, const char*, const AvahiAddress* address, std::uint16_t port,
                AvahiStringList* txt, AvahiLookupResultFlags, void* data) {
  auto& search = *static_cast<Search*>(data);
  if (event == AVAHI_RESOLVER_FOUND && address != nullptr && !search.found) {
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, address);
    search.found = serviceUrl(text, port, texts(txt));
  }
  avahi_service_resolver_free(resolver);
}

void onBrowsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
               const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* data) {
  auto& search = *static_cast<Search*>(data);
  if (event == AVAHI_BROWSER_FAILURE) {
    search.failed = true;
  } else if (event == AVAHI_BROWSER_NEW && name != nullptr && type != nullptr && domain != nullptr) {
    // IPv4: an address a table's HTTP client reaches with no interface to name.
    avahi_service_resolver_new(search.client, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                               AvahiLookupFlags{}, onResolved, &search);
  }
}

void onClient(AvahiClient*, AvahiClientState state, void* data) {
  if (state == AVAHI_CLIENT_FAILURE) static_cast<Search*>(data)->failed = true;
}

}  // namespace

std::optional<std::string> serviceUrl(const std::string& address, int port, const std::vector<std::string>& text) {
  if (port <= 0 || port > kMaxPort || address.empty()) return std::nullopt;
  const bool clean = std::all_of(address.begin(), address.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
  });
  if (!clean) return std::nullopt;
  std::string scheme = "http";
  const std::string key = std::string(kSchemeKey) + "=";
  for (const std::string& line : text) {
    if (line.rfind(key, 0) != 0) continue;
    scheme = line.substr(key.size());
    // Anything else is not a server of ours, or one newer than this table.
    if (scheme != "http" && scheme != "https") return std::nullopt;
  }
  const bool v6 = address.find(':') != std::string::npos;
  return scheme + "://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::optional<std::string> discoverServer(std::chrono::milliseconds wait, const std::atomic<bool>& cancelled) {
  AvahiSimplePoll* poll = avahi_simple_poll_new();
  if (poll == nullptr) return std::nullopt;
  Search search;
  int error = 0;
  // No daemon: the client is refused at once, and nothing is found.
  search.client = avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags{}, onClient, &search, &error);
  if (search.client != nullptr &&
      avahi_service_browser_new(search.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType, nullptr,
                                AvahiLookupFlags{}, onBrowsed, &search) != nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!search.found && !search.failed && !cancelled && std::chrono::steady_clock::now() < deadline) {
      if (avahi_simple_poll_iterate(poll, kStepMillis) != 0) break;
    }
  }
  // The client takes its browser and resolvers with it.
  if (search.client != nullptr) avahi_client_free(search.client);
  avahi_simple_poll_free(poll);
  return search.found;
}

}  // namespace mesarion::school
