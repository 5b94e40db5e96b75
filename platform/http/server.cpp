/*
 * Runs an HTTP server on libsoup on its own thread and main context, giving each incoming message
 * an Exchange that carries a Connection made by the settings' factory. The message's signals drive
 * it in order. request-started attaches the Exchange; got-headers checks Host, origin and stop
 * state and asks the connection about the method and body. got-chunk passes body pieces on, and
 * the handler turns the connection's Response into status, headers and body. start, stop and
 * waitUntilStopped run on other threads and share the Impl, its ServerState and the finished flag
 * with the server thread.
 */
#include "platform/http/server.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/dispatch/queue.h"
#include "platform/http/request_origin.h"
#include "platform/http/server_state.h"
#include "platform/http/service_announcer.h"

namespace http {

namespace {

// Keys under which the Exchange and an open file are attached to each message, so they live and
// die with it.
constexpr const char* kExchangeKey = "tomelet-http-exchange";
constexpr const char* kFileStreamKey = "tomelet-http-file-stream";
// Each read of a streamed file takes at most this many bytes, and written pieces are not kept.
constexpr std::size_t kFileChunkSize = 256 * 1024;

// One request on its way through the server: its connection and how far its body got.
struct Exchange {
  std::unique_ptr<Connection> connection;
  bool expectsBody = false;
  bool bodyComplete = false;
  // Set by the handler before it asks for a response, or by abort. It keeps requestDidAbort from
  // being called after an answer, or twice.
  bool ended = false;  // the connection has had its answer or its abort

  void abort() {
    if (connection && !ended) connection->requestDidAbort();
    ended = true;
  }
  // A message freed without a finished signal still tells its connection once.
  ~Exchange() { abort(); }
};

Exchange* exchangeOf(SoupServerMessage* msg) { return static_cast<Exchange*>(g_object_get_data(G_OBJECT(msg), kExchangeKey)); }

// A file answered in pieces: the next piece is read when the previous one has been written.
struct FileStream {
  int fd = -1;
  ~FileStream() {
    if (fd >= 0) ::close(fd);
  }
};

void appendNextPiece(SoupServerMessage* msg, FileStream* stream) {
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  // Allocated with g_malloc because append_take hands the buffer to the message body, which frees
  // it.
  auto* buffer = static_cast<char*>(g_malloc(kFileChunkSize));
  ssize_t n = ::read(stream->fd, buffer, kFileChunkSize);
  if (n > 0) {
    soup_message_body_append_take(body, reinterpret_cast<guchar*>(buffer), static_cast<gsize>(n));
  } else {
    g_free(buffer);
    soup_message_body_complete(body);
  }
}

// No page of the server may be shown inside another site's page (clickjacking).
void forbidFraming(SoupServerMessage* msg) {
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  // Set with replace rather than append, so applying twice (apply, then setPlainStatus) leaves one
  // value of each header.
  soup_message_headers_replace(headers, "X-Frame-Options", "DENY");
  soup_message_headers_replace(headers, "Content-Security-Policy", "frame-ancestors 'none'");
}

void setPlainStatus(SoupServerMessage* msg, int code) {
  forbidFraming(msg);
  soup_server_message_set_status(msg, code, nullptr);
  // Example: 404 gives the body "404 Not Found\n".
  std::string text = std::to_string(code) + " " + soup_status_get_phrase(code) + "\n";
  soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

// Refuses before the body is read; the connection is closed so that no unread body follows.
void refuse(SoupServerMessage* msg, int code) {
  setPlainStatus(msg, code);
  // With the connection closed, an unread request body is never read as the next request on the
  // socket.
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Connection", "close");
}

void applyFile(SoupServerMessage* msg, const std::filesystem::path& path, const std::string& contentType) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  // fstat on the opened descriptor checks the very file that will be read; a directory or device
  // gets 404.
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    setPlainStatus(msg, 404);
    return;
  }
  auto* stream = new FileStream{fd};
  // The message owns the FileStream, so the descriptor is closed when the message is freed,
  // whether or not the whole body was sent.
  g_object_set_data_full(G_OBJECT(msg), kFileStreamKey, stream, [](gpointer p) { delete static_cast<FileStream*>(p); });
  soup_server_message_set_status(msg, 200, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_set_content_type(headers, contentType.c_str(), nullptr);
  soup_message_headers_set_content_length(headers, info.st_size);
  // The Content-Length taken from fstat lets the client know the size before the first piece
  // arrives.
  soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
  // Each written piece triggers the read of the next one; the first is read here to start the
  // chain.
  g_signal_connect(msg, "wrote-chunk", G_CALLBACK(+[](SoupServerMessage* m, gpointer s) {
                     appendNextPiece(m, static_cast<FileStream*>(s));
                   }),
                   stream);
  appendNextPiece(msg, stream);
}

void apply(SoupServerMessage* msg, const Response& response) {
  forbidFraming(msg);
  switch (response.kind()) {
    case Response::Kind::Status:
      setPlainStatus(msg, response.statusCode());
      break;
    case Response::Kind::Redirect:
      setPlainStatus(msg, response.statusCode());
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Location", response.body().c_str());
      break;
    case Response::Kind::Content:
      soup_server_message_set_status(msg, response.statusCode(), nullptr);
      soup_server_message_set_response(msg, response.contentType().c_str(), SOUP_MEMORY_COPY, response.body().data(),
                                       response.body().size());
      break;
    case Response::Kind::File:
      applyFile(msg, response.filePath(), response.contentType());
      break;
  }
}

}  // namespace

struct Server::Impl {
  ServerSettings settings;
  std::shared_ptr<ServerState> state = std::make_shared<ServerState>();
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  SoupServer* soup = nullptr;
  int port = 0;
  bool started = false;

  mutable base::Mutex announcerMutex;
  // Written by start and stop on their threads and read by acceptedHostNames on the server thread,
  // hence the lock.
  std::unique_ptr<ServiceAnnouncer> announcer GUARDED_BY(announcerMutex);

  base::Mutex finishMutex;
  base::ConditionVariable finishChanged;
  // Set by serve once everything is freed; waitUntilStopped waits on it.
  bool finished GUARDED_BY(finishMutex) = false;

  std::vector<std::string> acceptedHostNames() const {
    std::string host = localHostName();
    base::MutexLock lock(announcerMutex);
    // Example: with localHostName() "books", the list holds systemHostName(), "books",
    // "books.local", and the announcer's name or an empty string.
    return {systemHostName(), host, host + ".local", announcer ? announcer->hostName() : std::string()};
  }

  static void requestStarted(SoupServer*, SoupServerMessage* msg, gpointer userdata) {
    // The Exchange is attached before any other signal can look for it, and the message deletes it
    // when freed.
    g_object_set_data_full(G_OBJECT(msg), kExchangeKey, new Exchange, [](gpointer p) { delete static_cast<Exchange*>(p); });
    g_signal_connect(msg, "got-headers", G_CALLBACK(&Impl::gotHeaders), userdata);
    g_signal_connect(msg, "got-chunk", G_CALLBACK(&Impl::gotChunk), userdata);
    g_signal_connect(msg, "got-body", G_CALLBACK(+[](SoupServerMessage* m, gpointer) {
                       if (Exchange* ex = exchangeOf(m)) ex->bodyComplete = true;
                     }),
                     nullptr);
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer) {
                       if (Exchange* ex = exchangeOf(m)) {
                         ex->abort();  // nothing when it was answered
                         // Dropping the connection here frees it on the server thread as soon as
                         // the message is done.
                         ex->connection.reset();
                       }
                     }),
                     nullptr);
  }

  static void gotHeaders(SoupServerMessage* msg, gpointer userdata) {
    auto* self = static_cast<Impl*>(userdata);
    Exchange* ex = exchangeOf(msg);
    if (!ex) return;
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
    // Nothing of any body is ever collected by the library: pieces go to the connection or are dropped.
    soup_message_body_set_accumulate(soup_server_message_get_request_body(msg), FALSE);

    Request request;
    request.method = soup_server_message_get_method(msg);
    request.path = g_uri_get_path(soup_server_message_get_uri(msg));
    soup_message_headers_foreach(
        headers, [](const char* name, const char* value, gpointer fields) { static_cast<HeaderFields*>(fields)->add(name, value); },
        &request.headers);
    // A chunked body leaves contentLength empty, and prepareForBodyWithSize then gets 0.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
      request.contentLength = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    if (const char* remote = soup_server_message_get_remote_host(msg)) request.clientAddress = remote;

    // A request naming two hosts is malformed (RFC 9112, 3.2): which one it meant cannot be told.
    if (request.headers.count("Host") > 1) return refuse(msg, 400);
    std::optional<std::string> host = request.headers.value("Host");
    // A request without Host skips this test; a Host that fails to parse or names a foreign host
    // gets 421.
    if (host && !isAcceptedHost(*host, self->acceptedHostNames())) return refuse(msg, 421);
    // Without a Host the empty string fails to parse, so such a POST passes only when it sends
    // neither Origin nor Referer.
    if (request.method == "POST" &&
        !isSameOriginPost(host.value_or(""), request.headers.value("Origin"), request.headers.value("Referer")))
      return refuse(msg, 403);
    // The checks run in this order, so a stopping server still answers 400, 421 or 403 first.
    if (self->state->stopping) return refuse(msg, 503);

    std::unique_ptr<Connection> connection = self->settings.connectionFactory ? self->settings.connectionFactory() : nullptr;
    // A missing factory, or one that returns null, falls back to the base Connection.
    if (!connection) connection = std::make_unique<Connection>();
    connection->server_ = self->state;
    connection->request_ = std::move(request);
    const Request& r = connection->request();
    if (!connection->supportsMethod(r.method, r.path)) return refuse(msg, 405);
    ex->expectsBody = connection->expectsRequestBody(r.method, r.path);
    if (ex->expectsBody) connection->prepareForBodyWithSize(r.contentLength.value_or(0));
    // Only now is the connection stored, so a refused request leaves the Exchange without one and
    // its chunks are dropped.
    ex->connection = std::move(connection);
  }

  static void gotChunk(SoupServerMessage* msg, GBytes* chunk, gpointer userdata) {
    auto* self = static_cast<Impl*>(userdata);
    Exchange* ex = exchangeOf(msg);
    if (!ex || !ex->connection || ex->ended) return;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
    ex->connection->request_.bodyBytesReceived += size;
    // A stop aborts the connection mid-body. ended then drops any later pieces and makes the
    // handler answer 503.
    if (self->state->stopping) return ex->abort();
    if (ex->expectsBody) ex->connection->processBodyData(std::string_view(data, size));
  }

  static void handle(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
    Exchange* ex = exchangeOf(msg);
    if (!ex || !ex->connection) return setPlainStatus(msg, 500);
    if (ex->ended) return setPlainStatus(msg, 503);  // aborted by a stop
    // Marked before responseForMethod, so the finished signal's abort does not reach a connection
    // that was answered.
    ex->ended = true;
    Connection& connection = *ex->connection;
    // The connection raises this flag itself, as the default processBodyData does beyond
    // kMaxAccumulatedBody.
    if (connection.accumulatedBodyTooLarge()) return setPlainStatus(msg, 413);
    apply(msg, connection.responseForMethod(connection.request().method, connection.request().path));
  }

  // The server's thread: serves until stopped, then closes every client and frees the library's objects.
  static void serve(const std::shared_ptr<Impl>& self) {
    // Makes this thread the one whose loop dispatches the server's sources.
    g_main_context_push_thread_default(self->context);
    g_main_loop_run(self->loop);
    soup_server_disconnect(self->soup);
    // Pending work, such as the finished signals of disconnected clients, runs before the server
    // object is freed. A second drain afterwards runs what freeing it queued.
    while (g_main_context_iteration(self->context, FALSE)) {
    }
    g_object_unref(self->soup);
    self->soup = nullptr;
    while (g_main_context_iteration(self->context, FALSE)) {
    }
    g_main_context_pop_thread_default(self->context);
    g_main_loop_unref(self->loop);
    g_main_context_unref(self->context);
    self->loop = nullptr;
    self->context = nullptr;
    // Set last and under the mutex, so a waiter sees finished only when nothing of the library
    // remains.
    base::MutexLock lock(self->finishMutex);
    self->finished = true;
    self->finishChanged.notifyAll();
  }
};

std::shared_ptr<Server> Server::create(ServerSettings settings) {
  return std::shared_ptr<Server>(new Server(std::move(settings)));
}

Server::Server(ServerSettings settings) : settings_(std::move(settings)), impl_(std::make_shared<Impl>()) {
  // The Impl keeps its own copy of the settings because the server thread reads them through the
  // Impl, which can outlive the Server.
  impl_->settings = settings_;
  // The document root goes into the shared state that each connection reaches through server_.
  impl_->state->documentRoot = settings_.documentRoot;
  impl_->port = settings_.port;
}

// stop only asks the loop to quit; the destructor does not wait for the server thread.
Server::~Server() { stop(); }

bool Server::start(base::Error* error) {
  Impl& impl = *impl_;
  // A Server starts only once: a second start, or a start after stop, reports an error.
  if (impl.started || impl.state->stopping) {
    if (error) *error = {kServerErrorDomain, kServerErrorCannotListen, {{base::kLocalizedDescriptionKey, "the server cannot be started again"}}};
    return false;
  }
  // The listening sockets belong to the context they are made under: the server's own.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  SoupServer* soup = soup_server_new(nullptr, nullptr);
  g_signal_connect(soup, "request-started", G_CALLBACK(&Impl::requestStarted), &impl);
  soup_server_add_handler(soup, nullptr, &Impl::handle, &impl, nullptr);
  GError* gerror = nullptr;
  const guint port = static_cast<guint>(settings_.port);
  bool listening = settings_.loopbackOnly ? soup_server_listen_local(soup, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &gerror)
                                          : soup_server_listen_all(soup, port, SoupServerListenOptions(0), &gerror);
  g_main_context_pop_thread_default(context);
  // On failure, everything made here is released and no Impl field is set, so isRunning stays
  // false.
  if (!listening) {
    if (error) {
      bool inUse = g_error_matches(gerror, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE);
      *error = {kServerErrorDomain, inUse ? kServerErrorAddressInUse : kServerErrorCannotListen,
                {{base::kLocalizedDescriptionKey, gerror ? gerror->message : "cannot listen"}, {"port", settings_.port}}};
    }
    if (gerror) g_error_free(gerror);
    g_object_unref(soup);
    g_main_context_unref(context);
    return false;
  }
  GSList* uris = soup_server_get_uris(soup);
  // Reads back the bound port, so a requested port of 0 reports the one the system chose.
  if (uris) impl.port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  impl.context = context;
  impl.loop = g_main_loop_new(context, FALSE);
  impl.soup = soup;
  impl.started = true;
  if (!settings_.bonjourType.empty()) {
    // The announcement is made outside the lock; only the hand-over into the Impl is guarded.
    auto announcer = ServiceAnnouncer::announce(settings_.bonjourType, settings_.bonjourName, impl.port);
    base::MutexLock lock(impl.announcerMutex);
    impl.announcer = std::move(announcer);
  }
  std::shared_ptr<Impl> shared = impl_;
  // The task holds its own shared_ptr to the Impl. That keeps the Impl, and the userdata pointers
  // given to libsoup, alive until serve returns, even if the Server is destroyed first.
  dispatch::Queue::serial("tomelet.http.server").async([shared] { Impl::serve(shared); });
  return true;
}

void Server::stop() {
  Impl& impl = *impl_;
  if (!impl.started || impl.state->stopping) return;
  {
    base::MutexLock lock(impl.state->mutex);
    // Set under the state's mutex and then signalled on its condition, so threads waiting on that
    // condition wake and see the stop.
    impl.state->stopping = true;
  }
  impl.state->changed.notifyAll();
  // Quit from inside the loop, so a stop that comes before the loop runs is not lost.
  GMainLoop* loop = g_main_loop_ref(impl.loop);
  // The quit runs inside the loop at high priority. The extra reference keeps the loop alive until
  // the callback has run, and g_main_loop_unref drops it afterwards.
  g_main_context_invoke_full(impl.context, G_PRIORITY_HIGH, [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop, reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
  // The announcer is moved out under the lock and destroyed when stop returns, with the lock no
  // longer held.
  std::unique_ptr<ServiceAnnouncer> announcer;
  {
    base::MutexLock lock(impl.announcerMutex);
    announcer = std::move(impl.announcer);
  }
}

bool Server::waitUntilStopped(double seconds) {
  Impl& impl = *impl_;
  if (!impl.started) return true;
  // Seconds given as a double become a steady-clock deadline: 0.5 waits at most half a second, and
  // 0 only checks.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  base::MutexLock lock(impl.finishMutex);
  // Waits again after each wake-up until finished is set or the wait reports the deadline reached.
  while (!impl.finished && impl.finishChanged.waitUntil(impl.finishMutex, deadline)) {
  }
  return impl.finished;
}

// Turns false the moment stop is called, even while the server thread is still winding down.
bool Server::isRunning() const { return impl_->started && !impl_->state->stopping; }

// Before start this is the configured port; after a successful start it is the bound one.
int Server::port() const { return impl_->port; }

}  // namespace http
