/*
 * Publishes one mDNS service through an Avahi client whose callbacks run on an Avahi threaded
 * poll. announce fills a State, creates the client under the poll's lock and then starts the
 * poll's thread. clientChanged adds the service once the daemon reports running, and withdraws it
 * while the host name itself is unsettled. groupChanged renames the service and adds it again
 * after a collision. Only the host name is read from other threads, so only it sits behind the
 * mutex. Failures are printed at most once per process and never reach the caller.
 */
#include "platform/http/service_announcer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/base/mutex.h"

namespace http {

namespace {

// Each complaint is made once per process: a server started again and again says it only once.
void sayOnce(std::once_flag& flag, const std::string& text) {
  // call_once is per flag, so a later message on the same flag is dropped even when its text
  // differs; noDaemon serves both the connecting and the failure state.
  std::call_once(flag, [&] { std::fprintf(stderr, "tomelet: %s\n", text.c_str()); });
}
// noDaemon covers trouble with the client or the daemon, announceFailed covers trouble with the
// entry group.
std::once_flag noDaemon, announceFailed;

}  // namespace

struct ServiceAnnouncer::State {
  std::string type;
  int port = 0;
  AvahiThreadedPoll* poll = nullptr;
  AvahiClient* client = nullptr;
  AvahiEntryGroup* group = nullptr;

  std::string name;  // the service name; only Avahi's thread touches it once announcing has begun

  mutable base::Mutex mutex;
  std::string hostName GUARDED_BY(mutex);  // read from other threads

  // Takes Avahi's next alternative after a collision ("Name" → "Name #2").
  void takeAlternativeName() {
    // Avahi hands back a freshly allocated string, so it is copied into name and released with
    // avahi_free.
    char* alternative = avahi_alternative_service_name(name.c_str());
    name = alternative;
    avahi_free(alternative);
  }

  void addService() {
    // The group is made on first use and kept. groupChanged also stores it, because Avahi may call
    // back before avahi_entry_group_new returns.
    if (!group) group = avahi_entry_group_new(client, &State::groupChanged, this);
    if (!group) {
      sayOnce(announceFailed, std::string("the server is not announced on the network: ") + avahi_strerror(avahi_client_errno(client)));
      return;
    }
    // A group that already holds the service is left alone, so a repeated running state does not
    // add it twice. After a reset the group is empty and the service goes in again.
    if (!avahi_entry_group_is_empty(group)) return;
    // Each collision picks the next name and empties the group before retrying, bounded at 100
    // tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
      int error = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                name.c_str(), type.c_str(), nullptr, nullptr,
                                                static_cast<uint16_t>(port), nullptr);
      if (error == AVAHI_ERR_COLLISION) {
        takeAlternativeName();
        avahi_entry_group_reset(group);
        continue;
      }
      // The service becomes visible only once committed. A negative code from either adding or
      // committing is reported.
      if (error >= 0) error = avahi_entry_group_commit(group);
      if (error < 0) sayOnce(announceFailed, std::string("the server is not announced on the network: ") + avahi_strerror(error));
      return;
    }
  }

  static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
    auto* self = static_cast<State*>(userdata);
    self->group = group;
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
      self->takeAlternativeName();
      avahi_entry_group_reset(group);
      // The reset left the group empty, so addService passes its emptiness check and adds the
      // service under the new name.
      self->addService();
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
      sayOnce(announceFailed, std::string("the server is not announced on the network: ") +
                                  avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
    }
  }

  static void clientChanged(AvahiClient* client, AvahiClientState state, void* userdata) {
    auto* self = static_cast<State*>(userdata);
    // Stored here because this callback runs inside avahi_client_new before its result is
    // assigned, and addService needs the client.
    self->client = client;
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        if (const char* fqdn = avahi_client_get_host_name_fqdn(client)) {
          // Taken because hostName() reads this field from other threads.
          base::MutexLock lock(self->mutex);
          self->hostName = fqdn;
        }
        self->addService();
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        // The host name itself collided or is being registered again: withdraw until it is settled.
        if (self->group) avahi_entry_group_reset(self->group);
        break;
      case AVAHI_CLIENT_CONNECTING:
        sayOnce(noDaemon, "the Avahi daemon is not running; the server is announced once it starts");
        break;
      case AVAHI_CLIENT_FAILURE:
        sayOnce(noDaemon, std::string("the server is not announced on the network: ") + avahi_strerror(avahi_client_errno(client)));
        break;
    }
  }
};

std::string systemHostName() {
  char name[256] = {};
  // The buffer is zero-filled and one byte is held back, so the name stays terminated even when
  // truncated. On failure the name is "localhost".
  if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

std::string localHostName() {
  std::string host = systemHostName();
  // "box.example.org" gives "box". Without a dot, find yields npos and substr keeps the whole
  // name.
  return host.substr(0, host.find('.'));
}

std::unique_ptr<ServiceAnnouncer> ServiceAnnouncer::announce(const std::string& type, const std::string& name, int port) {
  auto announcer = std::unique_ptr<ServiceAnnouncer>(new ServiceAnnouncer);
  auto state = std::make_unique<State>();
  state->type = type;
  // "_http._tcp." becomes "_http._tcp".
  if (!state->type.empty() && state->type.back() == '.') state->type.pop_back();  // Avahi writes types without the root dot
  state->port = port;
  state->name = name.empty() ? localHostName() : name;
  {
    base::MutexLock lock(state->mutex);
    // Provisional until clientChanged stores the daemon's fully qualified name.
    state->hostName = localHostName() + ".local";
  }
  // Without a poll nothing is announced, and the destructor returns early.
  state->poll = avahi_threaded_poll_new();
  if (state->poll) {
    int error = 0;
    // The client's callbacks run on the poll's thread once it starts (and during creation, here).
    avahi_threaded_poll_lock(state->poll);
    // AVAHI_CLIENT_NO_FAIL keeps the client alive when the daemon is absent. It waits in the
    // connecting state, so a daemon started later still leads to announcing.
    state->client = avahi_client_new(avahi_threaded_poll_get(state->poll), AVAHI_CLIENT_NO_FAIL, &State::clientChanged,
                                     state.get(), &error);
    avahi_threaded_poll_unlock(state->poll);
    if (!state->client) sayOnce(noDaemon, std::string("the server is not announced on the network: ") + avahi_strerror(error));
    else avahi_threaded_poll_start(state->poll);
  }
  announcer->state_ = std::move(state);
  return announcer;
}

ServiceAnnouncer::~ServiceAnnouncer() {
  if (!state_ || !state_->poll) return;
  // Stopping the thread first means no callback runs while the client and its group are freed.
  avahi_threaded_poll_stop(state_->poll);
  if (state_->client) avahi_client_free(state_->client);  // frees the entry group, withdrawing the service
  avahi_threaded_poll_free(state_->poll);
}

std::string ServiceAnnouncer::hostName() const {
  base::MutexLock lock(state_->mutex);
  return state_->hostName;
}

}  // namespace http
