/*
 * Serves one browser connection to the upload site: GET and HEAD browse Documents as listing pages
 * or files, a POST ending in "upload-file" streams a multipart body into staging files, and a POST
 * ending in "delete-file" removes an item. Each file part passes through
 * processStartOfPartWithHeader, processContent and processEndOfPartWithHeader, which share
 * staging_, partFileName_, partFailed_ and uploadFolder_; prepareForBodyWithSize sets up the
 * parser and folder before the body arrives. Results reach the app as notifications posted on the
 * main queue. They reach the browser as per-client tips in the shared context, which the next
 * listing page takes.
 */
#include "filelib/wpjfm_http_connection.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_http_notifications.h"
#include "filelib/wpjfm_listing_page.h"
#include "filelib/wpjfm_resources.h"
#include "filelib/user_selected_collection.h"
#include "platform/base/file_helpers.h"
#include "platform/base/notification_center.h"
#include "platform/base/path.h"
#include "platform/base/string_format.h"
#include "platform/base/strings.h"
#include "platform/base/url.h"
#include "platform/dispatch/queue.h"
#include "platform/http/path_resolution.h"
#include "toolkit/foundation/string_extensions.h"

namespace fs = std::filesystem;

namespace {

double secondsNow() {
  // A steady clock, so progress throttling is unaffected by changes to the wall clock.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string tipNamed(std::string_view format, std::string_view argument) {
  // The argument is HTML-escaped before it goes into the localized format, so a file name cannot
  // add markup to the tip.
  return base::stringWithFormat(WPJFMLocalizedString(format), {wpj_stringByEscapingHTML(argument)});
}

constexpr std::string_view kUnsupportedTip = "<div id='tips'>The <tt>.%@</tt> format is not supported!</div>";
constexpr std::string_view kExistsTip = "<div id='tips'><tt>%@</tt> already exists here and was left as it is.</div>";
constexpr std::string_view kFailedTip = "<div id='tips'><tt>%@</tt> could not be stored.</div>";

// order is -1 when the form field's name carries no number.
base::Dictionary uploadUserInfo(const fs::path& destination, std::int64_t order) {
  return {{kWPJFMHTTPConnectionFileUploadURLKey, base::URL::fileURLWithPath(destination.string()).absoluteString()},
          {kWPJFMHTTPConnectioFileCollectionOrderKey, order}};
}

// An upload that ends without its file: whoever shows its progress stops waiting for it.
void postUploadDidFail() {
  dispatch::Queue::main().async(
      [] { base::NotificationCenter::defaultCenter().post(kWPJFMHTTPConnectionFileDidFailUploadNotification); });
}

}  // namespace

WPJFMHTTPConnection::WPJFMHTTPConnection(std::shared_ptr<const WPJFMHTTPServerContext> context)
    : context_(std::move(context)) {}

WPJFMHTTPConnection::~WPJFMHTTPConnection() = default;

bool WPJFMHTTPConnection::isUploadFileForMethod(std::string_view method, std::string_view path) {
  // Suffix match, so a page in any folder qualifies, e.g. "/Books/upload-file".
  return method == "POST" && base::hasSuffix(path, "upload-file");
}

bool WPJFMHTTPConnection::isRemoveFileForMethod(std::string_view method, std::string_view path) {
  return method == "POST" && base::hasSuffix(path, "delete-file");
}

bool WPJFMHTTPConnection::isBackupFile(std::string_view filename) const {
  for (const std::string& name : context_->configuration.backupFileNames())
    if (name == filename) return true;
  return false;
}

std::string WPJFMHTTPConnection::fileNameOfPart(std::string_view filenameParameter) {
  // Browsers send a double quote, CR and LF of a file name as "%22", "%0D" and "%0A" (and nothing
  // else escaped, so a "%" stays as it is otherwise).
  const std::string name = base::path::lastPathComponent(std::string(filenameParameter));
  std::string decoded;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size()) {
      const std::string code = base::lowercased(std::string_view(name).substr(i + 1, 2));
      // Example: "a%22b.txt" gives a"b.txt, while "a%41.txt" stays as it is, since an unknown code
      // gives '\0' and the '%' is copied.
      const char byte = code == "22" ? '"' : code == "0d" ? '\r' : code == "0a" ? '\n' : '\0';
      if (byte) {
        decoded += byte;
        i += 2;
        continue;
      }
    }
    decoded += name[i];
  }
  return decoded;
}

// Finds the first "file" followed by digits, optionally after '-', and parses from just after
// "file"; e.g. "file12" gives 12, and "files" gives -1.
std::int64_t WPJFMHTTPConnection::collectionOrderForFieldName(std::string_view name) {
  for (std::size_t at = name.find("file"); at != std::string_view::npos; at = name.find("file", at + 1)) {
    std::size_t start = at + 4, digits = start;
    if (digits < name.size() && name[digits] == '-') ++digits;
    std::size_t end = digits;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    // A "file" without digits after it moves the search on to the next one.
    if (end == digits) continue;
    std::int64_t order = -1;
    auto [stop, ec] = std::from_chars(name.data() + start, name.data() + end, order);
    // A number too large for int64 gives -1.
    return ec == std::errc() ? order : -1;
  }
  return -1;
}

bool WPJFMHTTPConnection::supportsMethod(std::string_view method, std::string_view path) {
  if (isUploadFileForMethod(method, path) || isRemoveFileForMethod(method, path)) return true;
  return Connection::supportsMethod(method, path);
}

bool WPJFMHTTPConnection::expectsRequestBody(std::string_view method, std::string_view path) {
  // A delete always reads its body, the form that names the item.
  if (isRemoveFileForMethod(method, path)) return true;
  if (!isUploadFileForMethod(method, path)) return Connection::expectsRequestBody(method, path);
  http::HeaderFields& headers = request().headers;
  // Removed so that prepareForBodyWithSize only ever finds the boundary taken from Content-Type;
  // an upload without one is refused a body.
  headers.remove("boundary");  // only ever what the Content-Type says
  if (auto boundary = http::multipartBoundaryFromContentType(headers.value("Content-Type").value_or("")))
    headers.set("boundary", *boundary);
  return headers.value("boundary").has_value();
}

void WPJFMHTTPConnection::prepareForBodyWithSize(std::uint64_t size) {
  std::optional<std::string> boundary = request().headers.value("boundary");
  // Without a boundary there is no parser, and processBodyData hands the body to the base class.
  if (!boundary) return;
  parser_ = std::make_unique<http::MultipartParser>(*boundary, static_cast<http::MultipartParserDelegate&>(*this));
  // A size of 0 turns off progress posts in processContent.
  uploadFileSize_ = static_cast<double>(size);
  // The file lands in the folder whose page was shown: the request path without "upload-file".
  uploadFolder_ = http::resolvePathUnderRoot(documentRoot(), base::path::deletingLastPathComponent(request().path));
  std::error_code ec;
  if (uploadFolder_ && !fs::is_directory(*uploadFolder_, ec)) uploadFolder_.reset();
}

void WPJFMHTTPConnection::processBodyData(std::string_view data) {
  if (parser_) parser_->appendData(data);
  else Connection::processBodyData(data);
}

void WPJFMHTTPConnection::requestDidAbort() {
  // A body cut off midway stores nothing, and the part that was arriving ends here.
  if (staging_) postUploadDidFail();
  staging_.reset();
  parser_.reset();
}

// Keyed by client address, so only that browser's next listing page shows the tip.
void WPJFMHTTPConnection::setTip(std::string fragment) { context_->tips->set(request().clientAddress, std::move(fragment)); }

void WPJFMHTTPConnection::processStartOfPartWithHeader(const http::MultipartPartHeader& header) {
  // Per-part state is reset first, so nothing from the previous part leaks into this one.
  staging_.reset();
  partFileName_.clear();
  partFailed_ = false;
  std::optional<std::string> filename = header.dispositionParameter("filename");
  // A plain form field has no filename: nothing is staged and the part is not marked failed.
  if (!filename) return;
  partFileName_ = fileNameOfPart(*filename);
  if (partFileName_.empty()) return;
  const WPJFMConfiguration& configuration = context_->configuration;
  // An unsupported format returns without marking failure; processEndOfPartWithHeader gives it the
  // unsupported tip instead.
  if (!configuration.isSupportedFileFormat(base::path::pathExtension(partFileName_)) && !isBackupFile(partFileName_)) return;
  // Only a plain, visible name lands in Documents, and only in a folder under it.
  const bool acceptableName = partFileName_.front() != '.' && partFileName_.find('/') == std::string::npos &&
                              partFileName_.find('\0') == std::string::npos && base::isValidUTF8(partFileName_);
  if (acceptableName && uploadFolder_) staging_ = WPJFMUploadStaging::create(context_->stagingFolder);
  // Failed when the name or folder was refused or the staging file could not be made.
  partFailed_ = !staging_;
}

void WPJFMHTTPConnection::processContent(std::string_view data, const http::MultipartPartHeader&) {
  if (!staging_) return;
  // A failed write is only remembered; the part is judged at its end.
  if (!staging_->write(data)) partFailed_ = true;
  if (uploadFileSize_ > 0) postProgress();
}

void WPJFMHTTPConnection::postProgress() {
  // Coalesced: a post per percent, or per tenth of a second, not one per piece of data.
  const double fraction = std::min(1.0, static_cast<double>(request().bodyBytesReceived) / uploadFileSize_);
  const double now = secondsNow();
  // Example: after posting 0.40, a fraction of 0.405 within 0.1 s is skipped, 0.41 is posted, and
  // reaching 1 always posts once.
  if (fraction - lastProgress_ < 0.01 && now - lastProgressTime_ < 0.1 && !(fraction >= 1 && lastProgress_ < 1)) return;
  // A fraction that has not grown is never posted.
  if (fraction <= lastProgress_) return;
  lastProgress_ = fraction;
  lastProgressTime_ = now;
  dispatch::Queue::main().async([fraction] {
    base::Notification notification;
    notification.name = kWPJFMHTTPConnectionFileUploadProgressNotification;
    notification.payload = std::make_shared<double>(fraction);
    base::NotificationCenter::defaultCenter().post(notification);
  });
}

void WPJFMHTTPConnection::processEndOfPartWithHeader(const http::MultipartPartHeader& header) {
  // staging_ is left empty, so requestDidAbort and responseForMethod no longer count this part as
  // arriving.
  std::unique_ptr<WPJFMUploadStaging> staging = std::move(staging_);  // removed on every way out but the move
  std::optional<std::string> fieldName = header.dispositionParameter("name");
  if (!fieldName || !header.dispositionParameter("filename")) {
    if (staging) postUploadDidFail();
    return;
  }
  const std::string name = partFileName_;
  const std::string extension = base::path::pathExtension(name);
  if (!context_->configuration.isSupportedFileFormat(extension) && !isBackupFile(name)) {
    setTip(tipNamed(kUnsupportedTip, extension));
    return;
  }
  // No staging: the part was refused in processStartOfPartWithHeader, which recorded whether it
  // failed.
  if (!staging) {
    if (partFailed_) setTip(tipNamed(kFailedTip, name));
    return;
  }
  if (partFailed_ || !staging->closeAndHandOn()) {
    setTip(tipNamed(kFailedTip, name));
    postUploadDidFail();
    return;
  }
  const std::int64_t order = collectionOrderForFieldName(*fieldName);
  // uploadFolder_ is set here, since staging is made only with a folder.
  const fs::path destination = *uploadFolder_ / name;
  const fs::path staged = staging->path();
  staging.reset();  // handed on: the main queue moves it or removes it
  // Later file parts of this request report no progress.
  uploadFileSize_ = 0;

  // Everything is captured by value, and the tips store by shared pointer, so the work does not
  // depend on this connection staying alive.
  dispatch::Queue::main().async([staged, destination, order, name, tips = context_->tips, client = request().clientAddress] {
    base::Dictionary userInfo = uploadUserInfo(destination, order);
    auto& center = base::NotificationCenter::defaultCenter();
    // Observers get the same userInfo with the will-finish post, then with the did-finish or
    // did-fail post.
    center.post(kWPJFMHTTPConnectionFileWillFinishUploadNotification, nullptr, userInfo);
    std::error_code ec;
    // An existing file of that name is never replaced; whatever was not placed goes.
    const bool moved = base::files::moveItemWithoutReplacing(staged, destination, ec);
    // A taken name is told apart from other failures to choose the tip and the notification.
    const bool nameTaken = !moved && ec == std::errc::file_exists;
    if (!moved) {
      std::error_code ignored;
      fs::remove(staged, ignored);
      tips->set(client, tipNamed(nameTaken ? kExistsTip : kFailedTip, name));
    }
    // Finished only with a file in place: the upload, or the document that already had the name.
    center.post(moved || nameTaken ? kWPJFMHTTPConnectionFileDidFinishUploadNotification
                                   : kWPJFMHTTPConnectionFileDidFailUploadNotification,
                nullptr, userInfo);
  });
}

http::Response WPJFMHTTPConnection::responseForMethod(std::string_view method, std::string_view path) {
  // Reached once the whole body has been read; the browser is always sent to "/", not to the
  // folder it uploaded into.
  if (base::hasSuffix(path, "upload-file")) {
    // A body cut short leaves its last part unfinished: that part is not stored.
    if (parser_ && !parser_->isFinished() && staging_) {
      setTip(tipNamed(kFailedTip, partFileName_));
      postUploadDidFail();
    }
    staging_.reset();
    return http::Response::redirect("/");
  }
  if (method == "GET" || method == "HEAD") {
    // Outside the root, resolution gives none, and the empty status leads to the 404 page.
    std::optional<fs::path> target = http::resolvePathUnderRoot(documentRoot(), path);
    std::error_code ec;
    fs::file_status status = target ? fs::status(*target, ec) : fs::file_status();
    if (fs::is_directory(status)) {
      if (!path.empty() && path.back() == '/') return listingPage(*target);
      // e.g. "/Books" redirects to "/Books/", so the listing's relative links resolve inside that
      // folder.
      return http::Response::redirect(std::string(path) + "/");
    }
    if (fs::is_regular_file(status)) return http::Response::file(*target);
    return notFoundPage();
  }
  if (isRemoveFileForMethod(method, path)) {
    deleteRequestedFile();
    // e.g. "/Books/delete-file" redirects back to "/Books".
    return http::Response::redirect(base::path::deletingLastPathComponent(path));
  }
  return Connection::responseForMethod(method, path);
}

http::Response WPJFMHTTPConnection::listingPage(const fs::path& folder) {
  // Collections and the selected one are records: read on the main thread.
  struct MainThreadPart {
    WPJFMCollectionChoice choice;
    std::string tips;
  };
  auto part = std::make_shared<MainThreadPart>();
  // The connection's thread blocks until the main thread has filled part; false means it was not
  // read, answered with 503.
  bool read = performOnMainThreadAndWait([part, tips = context_->tips, client = request().clientAddress] {
    std::vector<WPJFMCollectionEntry> entries;
    std::optional<std::size_t> selectedIndex;
    std::shared_ptr<WPJFMCollection> selected = userSelectedCollection();
    for (const auto& collection : WPJFMCollection::collections()) {
      if (selected && collection == selected) selectedIndex = entries.size();
      entries.push_back({collection->order(), collection->name().value_or("")});
    }
    // A selected collection that is not among them leaves "All Documents" unmarked, as it leaves "order" at -1.
    part->choice = WPJFMCollectionOptions(entries, selected ? selectedIndex.value_or(entries.size()) : selectedIndex);
    // take clears the tips, so each is shown once.
    part->tips = tips->take(client);
  });
  if (!read) return http::Response::status(503);

  const std::string& serverTitle = context_->configuration.serverTitle();
  // Without a configured server title, the request path is the page title.
  const std::string title = serverTitle.empty() ? request().path : serverTitle;
  std::optional<fs::path> page = WPJFMResourcesBundle().pathForResource("file_list_tpl", "html");
  std::optional<http::Response> response =
      page ? http::Response::templateFile(
                 *page, "%%",
                 {{"list", WPJFMListingTable(documentRoot(), WPJFMListingItems(documentRoot(), folder))},
                  {"title", wpj_stringByEscapingHTML(title)},
                  {"crumbs", WPJFMListingCrumbs(request().path, title)},
                  {"order", std::to_string(part->choice.position)},
                  {"collections", part->choice.options},
                  {"tips", part->tips},
                  {"collection-option-tip", wpj_stringByEscapingHTML(WPJFMLocalizedString("Upload to Collection"))},
                  {"upload", wpj_stringByEscapingHTML(WPJFMLocalizedString("Upload"))}})
           : std::nullopt;
  // A missing template or a failed fill gives a bare 500.
  return response ? *response : http::Response::status(500);
}

http::Response WPJFMHTTPConnection::notFoundPage() {
  std::optional<fs::path> page = WPJFMResourcesBundle().pathForResource("404", "html");
  std::optional<http::Response> response =
      page ? http::Response::templateFile(*page, "%%",
                                          {{"title", wpj_stringByEscapingHTML(WPJFMLocalizedString("File not Found"))},
                                           {"notfound", WPJFMLocalizedString("File or Dirctory not Found. <a href=\"/\">Back</a>")}},
                                          404)
           : std::nullopt;
  // Without the template, a bare 404 still goes out.
  return response ? *response : http::Response::status(404);
}

void WPJFMHTTPConnection::deleteRequestedFile() {
  // The body is the form's "file-path=" and the item's path relative to Documents, form-encoded (the
  // page names no more of the machine's folders than a download link does).
  const std::string& body = request().body;
  // The first 10 bytes, the length of "file-path=", are skipped as they stand.
  if (body.size() <= 10) return;
  std::string encoded(std::string_view(body).substr(10));
  // '+' becomes a space before percent-decoding, as in form encoding, so "%2B" still yields '+'.
  std::replace(encoded.begin(), encoded.end(), '+', ' ');
  std::optional<std::string> relative = base::percentDecode(encoded);
  if (!relative || relative->empty()) return;
  // Only an item below Documents, named without "..", hidden parts or links out, and never Documents itself.
  std::optional<fs::path> item = http::resolvePathUnderRoot(documentRoot(), "/" + *relative);
  std::error_code ec;
  // symlink_status counts a link that points nowhere as existing, so such a link is removed as
  // well.
  if (!item || *item == documentRoot() || !fs::exists(fs::symlink_status(*item, ec))) return;

  const base::Dictionary userInfo{{kWPJFMHTTPConnectionFileUploadURLKey, base::URL::fileURLWithPath(item->string()).absoluteString()}};
  // The will-delete post runs on the main queue before removal, the removal runs on a
  // high-priority global queue, and did-delete returns to the main queue.
  dispatch::Queue::main().async([item = *item, userInfo] {
    base::NotificationCenter::defaultCenter().post(kWPJFMHTTPConnectionFileWillDeleteNotification, nullptr, userInfo);
    dispatch::Queue::global(dispatch::Queue::Priority::High).async([item, userInfo] {
      std::error_code ec;
      fs::remove_all(item, ec);
      if (ec) return;  // a failed removal announces nothing
      dispatch::Queue::main().async([userInfo] {
        base::NotificationCenter::defaultCenter().post(kWPJFMHTTPConnectionFileDidDeleteNotification, nullptr, userInfo);
      });
    });
  });
}
