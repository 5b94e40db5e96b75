/*
 * Runs a bare libsoup server on its own GMainContext and thread, and streams each request body to
 * a new numbered file. The constructor builds the context, loop and server with that context
 * pushed as thread default, listens on a free local IPv4 port, reads the port back, and then hands
 * the loop to a thread. For each request, requestStarted opens the file and turns off body
 * accumulation, gotChunk writes the chunks, and the handler closes the file and answers 200. The
 * destructor quits the loop on its own context and joins the thread before freeing anything.
 */
#include "bench/upload/bare_sink.h"

#include <cstdio>
#include <libsoup/soup.h>
#include <unistd.h>

#include <thread>

// Every callback gets a pointer to this one State. `file` holds only the body being received now,
// so requestStarted replaces it on each request.
struct BareSink::State {
  std::filesystem::path folder;
  int requests = 0;
  std::FILE* file = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  SoupServer* server = nullptr;
  std::thread thread;
};

namespace {

// A short write aborts the whole process, so a run can never report a time for a body it did not
// store.
void gotChunk(SoupServerMessage*, GBytes* chunk, gpointer userdata) {
  gsize size = 0;
  const void* data = g_bytes_get_data(chunk, &size);
  if (std::fwrite(data, 1, size, static_cast<BareSink::State*>(userdata)->file) != size) std::abort();
}

void requestStarted(SoupServer*, SoupServerMessage* msg, gpointer userdata) {
  // Each body goes to a new file, as the server's uploads do.
  auto* state = static_cast<BareSink::State*>(userdata);
  // Files are named by count: the third request goes to "3". The glibc "e" flag opens the file
  // close-on-exec.
  state->file = std::fopen((state->folder / std::to_string(++state->requests)).c_str(), "wbe");
  // Written the way the server writes its staging files, so that only the layers above differ.
  std::setvbuf(state->file, nullptr, _IOFBF, 1 << 20);
  // Once accumulation is off, the body's chunks reach only got-chunk and are not also kept in
  // memory.
  g_signal_connect(msg, "got-headers", G_CALLBACK(+[](SoupServerMessage* m, gpointer) {
                     soup_message_body_set_accumulate(soup_server_message_get_request_body(m), FALSE);
                   }),
                   nullptr);
  g_signal_connect(msg, "got-chunk", G_CALLBACK(gotChunk), state);
}

}  // namespace

BareSink::BareSink(std::filesystem::path folder) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.folder = std::move(folder);
  s.context = g_main_context_new();
  s.loop = g_main_loop_new(s.context, FALSE);
  // The server's sources attach to the thread-default context. Pushing it here makes listening
  // bind them to s.context rather than the caller's context.
  g_main_context_push_thread_default(s.context);
  s.server = soup_server_new(nullptr, nullptr);
  g_signal_connect(s.server, "request-started", G_CALLBACK(requestStarted), &s);
  soup_server_add_handler(
      s.server, nullptr,
      [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer state) {
        std::fclose(static_cast<State*>(state)->file);
        static_cast<State*>(state)->file = nullptr;
        soup_server_message_set_status(msg, 200, nullptr);
      },
      &s, nullptr);
  soup_server_listen_local(s.server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
  g_main_context_pop_thread_default(s.context);
  GSList* uris = soup_server_get_uris(s.server);
  // port_ stays 0 when the server lists no URI.
  if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  // The lambda captures State by reference. State lives behind state_, so its address stays valid
  // until the destructor joins this thread.
  s.thread = std::thread([&s] {
    g_main_context_push_thread_default(s.context);
    g_main_loop_run(s.loop);
    g_main_context_pop_thread_default(s.context);
  });
}

BareSink::~BareSink() {
  State& s = *state_;
  // The quit runs in the loop's own context, and the join waits for it before the server is freed.
  g_main_context_invoke(s.context, [](gpointer loop) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
  }, s.loop);
  s.thread.join();
  g_object_unref(s.server);
  g_main_loop_unref(s.loop);
  g_main_context_unref(s.context);
  // A file is still open here only if a request started but its handler never ran.
  if (s.file) std::fclose(s.file);
}
