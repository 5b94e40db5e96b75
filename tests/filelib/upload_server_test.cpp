/*
 * Exercises the upload server end to end through curl and a raw socket: listings, downloads,
 * uploads, deletions, and the checks on paths, host names, origins and form parsing. Each test
 * builds its own UploadServer over a fresh library home, acts only through HTTP, then inspects the
 * Documents folder, the staging folder and the recorded notifications. Server work reaches the
 * notifications through the main run loop, so tests call waitFor or turnUntil before reading them,
 * and use a fixed runFor where the point is that nothing more arrives. Large scratch files sent
 * with curl's rate limit keep an upload in flight long enough to stop, cut or disturb it midway.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "filelib/user_selected_collection.h"
#include "filelib/wpjfm_add_file_controller.h"
#include "filelib/wpjfm_documents_reconciler.h"
#include "filelib/wpjfm_file.h"
#include "filelib/wpjfm_collection.h"
#include "filelib/wpjfm_http_notifications.h"
#include "platform/base/url.h"
#include "platform/dispatch/run_loop.h"
#include "platform/http/service_announcer.h"
#include "platform/ui/navigation_item.h"
#include "tests/filelib/upload_server_support.h"

namespace fs = std::filesystem;
using testing_support::curl;
using testing_support::CurlProcess;
using testing_support::CurlResult;

namespace {

// The whole file as bytes; empty when it cannot be opened.
std::string contentOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares in 1 MiB chunks so files of hundreds of MiB are never held whole; a length difference
// shows as unequal read counts on some round.
bool sameContent(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 20), by(1 << 20);
  for (;;) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
    // Both reads came back empty together, so every earlier chunk matched; two files that cannot
    // be opened also end here as equal.
    if (x.gcount() == 0) return true;
  }
}

// The file URL form in which the notifications name a stored path.
std::string fileURL(const fs::path& p) { return base::URL::fileURLWithPath(p.string()).absoluteString(); }

// The delete form's body for an item's path relative to Documents, as a browser encodes the form.
std::string deleteBody(const std::string& relative) {
  // Blanks are kept through the encoding so they can become +, as a browser's form encoding does;
  // a + in the name must stay encoded or the server would read it back as a blank.
  std::string encoded = base::percentEncode(relative, std::string_view("-._~ "));
  std::replace(encoded.begin(), encoded.end(), ' ', '+');
  return "file-path=" + encoded;
}

// The status line the server answers to a request sent byte for byte as given (what curl would tidy).
std::string rawStatusLine(int port, const std::string& request) {
  // A raw socket, because curl would tidy or refuse a request such as one with two Host headers.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    // Reads until the server closes the connection, which the request asks for with Connection:
    // close.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Only the status line; an empty string when the socket could not connect or the request was not
  // sent in full.
  return answer.substr(0, answer.find("\r\n"));
}

}  // namespace

TEST(UploadServer, ListsDocumentsWithoutHiddenItemsAndRedirectsFoldersToTheirSlash) {
  UploadServer server;
  // Files given content can be checked against a download; the hidden file and the nested one only
  // need to exist.
  server.lib.put(server.documents() / "Alpha.chm", "alpha");
  server.lib.put(server.documents() / ".hidden.chm");
  server.lib.put(server.documents() / "A" / "B" / "inner.epub");
  fs::create_directories(server.documents() / "Empty");

  CurlResult root = curl({server.url("/")});
  EXPECT_EQ(root.status, 200);
  // The root lists the file as a link and the folder A by its relative href.
  EXPECT_NE(root.body.find(">Alpha.chm</a>"), std::string::npos);
  EXPECT_NE(root.body.find("href=\"A\""), std::string::npos);
  // Each name is isolated with dir=auto so its text direction cannot spill into the rest of the
  // line.
  EXPECT_NE(root.body.find("<a href=\"Alpha.chm\" dir=\"auto\">Alpha.chm</a>"), std::string::npos) << "the name isolated";
  // The delete form carries the path relative to Documents, and the page nowhere shows the
  // absolute Documents folder.
  EXPECT_NE(root.body.find("value=\"Alpha.chm\" name=\"file-path\""), std::string::npos) << "no folder of the machine named";
  EXPECT_EQ(root.body.find(server.documents().string()), std::string::npos);
  // Both headers refuse to let any other page frame the listing.
  EXPECT_EQ(root.header("X-Frame-Options"), "DENY");
  EXPECT_EQ(root.header("Content-Security-Policy"), "frame-ancestors 'none'");
  EXPECT_EQ(root.body.find(".hidden"), std::string::npos);
  // The library's own .wpjfilemanager folder is left out like any other dot-named item.
  EXPECT_EQ(root.body.find(".wpjfilemanager"), std::string::npos);
  EXPECT_NE(root.body.find("<title>Tomelet Documents</title>"), std::string::npos);
  // A %% left in the page would be a template key that got no value.
  EXPECT_EQ(root.body.find("%%"), std::string::npos) << "every key of the page is filled";

  // A folder asked for without its trailing slash is redirected to it, so the relative links on
  // its page resolve inside the folder.
  CurlResult folder = curl({server.url("/A/B")});
  EXPECT_EQ(folder.status, 302);
  EXPECT_EQ(folder.header("Location"), "/A/B/");
  CurlResult inner = curl({server.url("/A/B/")});
  // The breadcrumb: the root link carries the server title, the parent links upward relatively,
  // and the folder shown is plain text in bdi.
  EXPECT_NE(inner.body.find("<a href=\"/\" dir=\"auto\">Tomelet Documents</a> &raquo; <a href=\"../\" dir=\"auto\">A</a> &raquo; "
                            "<bdi>B</bdi>"),
            std::string::npos);
  EXPECT_NE(inner.body.find(">inner.epub</a>"), std::string::npos);
  // Delete values inside a subfolder are still relative to Documents, not to the folder shown.
  EXPECT_NE(inner.body.find("value=\"A/B/inner.epub\""), std::string::npos);

  EXPECT_NE(curl({server.url("/Empty/")}).body.find("<div id=\"empty\">Folder is Empty</div>"), std::string::npos);
  // The 404 page's text is matched exactly as the server sends it.
  CurlResult missing = curl({server.url("/nothing.chm")});
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.body.find("File or Dirctory not Found"), std::string::npos);

  // A file path downloads the file's bytes unchanged.
  CurlResult download = curl({server.url("/Alpha.chm")});
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, "alpha");
}

TEST(UploadServer, CollectionChooserMarksTheSelectedCollectionOnly) {
  UploadServer server;
  // With no collections, the chooser offers only All Documents, value -1, and selects it.
  EXPECT_NE(curl({server.url("/")}).body.find("<option value='-1' selected>All Documents</option>"), std::string::npos);

  addCollection(server.lib, "Poems", 0);
  auto novels = addCollection(server.lib, "Novels", 4);
  // Saved before listing, so the server reads the collections from the stored library.
  ASSERT_TRUE(server.lib.context()->save());
  // The collection picked in the app decides which option the served page selects.
  setUserSelectedCollection(novels);
  std::string page = curl({server.url("/")}).body;
  // Options follow All Documents in order, each valued by its collection's order; only Novels
  // carries selected.
  EXPECT_NE(page.find("<option value='-1'>All Documents</option><option value='0'>Poems</option>"
                      "<option value='4' selected>Novels</option>"),
            std::string::npos);
  // data-order is the selected collection's position among the collections (Poems 0, Novels 1),
  // not its order 4.
  EXPECT_NE(page.find("data-order=\"1\""), std::string::npos) << "the position of the selected collection";
}

TEST(UploadServer, UploadsLandInTheFolderShownAndAreAnnounced) {
  UploadServer server;
  fs::create_directories(server.documents() / "Sub");
  // 3000 bytes and 0 bytes, to cover a body shorter than one block and an empty one.
  auto small = server.scratchFile("small.chm", 3000);
  auto empty = server.scratchFile("empty.chm", 0);

  // Field file3 gives order 3; the stored name comes from filename, not from the scratch file's
  // own name.
  CurlResult first = server.upload(small, "Small.chm", "file3");
  EXPECT_EQ(first.status, 302);
  EXPECT_EQ(first.header("Location"), "/");
  // Posted to /Sub/upload-file, so the file lands in Sub, yet the redirect still goes to the root.
  CurlResult second = server.upload(empty, "Empty.epub", "file-1", "/Sub/upload-file");
  EXPECT_EQ(second.header("Location"), "/") << "always the root, whichever folder";
  // Both placements are awaited before the files and notifications are read.
  server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification, 2);

  EXPECT_TRUE(sameContent(server.documents() / "Small.chm", small));
  EXPECT_TRUE(fs::exists(server.documents() / "Sub" / "Empty.epub"));
  // A zero-byte upload still produces a stored, empty file.
  EXPECT_EQ(fs::file_size(server.documents() / "Sub" / "Empty.epub"), 0u);
  auto will = server.recorded(kWPJFMHTTPConnectionFileWillFinishUploadNotification);
  auto did = server.recorded(kWPJFMHTTPConnectionFileDidFinishUploadNotification);
  ASSERT_EQ(will.size(), 2u);
  ASSERT_EQ(did.size(), 2u);
  // will[0] and did[1] rest on the notifications arriving in upload order, which holds because
  // each curl finished before the next began.
  EXPECT_EQ(will[0].url(), fileURL(server.documents() / "Small.chm"));
  EXPECT_EQ(will[0].order(), 3);
  EXPECT_EQ(did[1].url(), fileURL(server.documents() / "Sub" / "Empty.epub"));
  EXPECT_EQ(did[1].order(), -1);
  // No staging copy is left once both files are placed.
  EXPECT_TRUE(server.stagingFiles().empty());
}

TEST(UploadServer, RefusedAndFailedUploadsStoreNothingAndTellTheNextPage) {
  UploadServer server;
  auto book = server.scratchFile("book.chm", 100);
  server.lib.put(server.documents() / "Taken.chm", "original");

  // A backup archive is accepted though "zip" is no book format; it is only placed, never restored here.
  server.upload(book, "Tomelet_Backup.zip");
  // The backup counts as the first finished upload; the duplicate below is the second.
  server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification, 1);
  EXPECT_TRUE(fs::exists(server.documents() / "Tomelet_Backup.zip"));

  // A .pdf is refused: nothing stored, and the next listing shows a tip naming the format.
  server.upload(book, "paper.pdf");
  EXPECT_FALSE(fs::exists(server.documents() / "paper.pdf"));
  std::string page = curl({server.url("/")}).body;
  EXPECT_NE(page.find("<div id='tips'>The <tt>.pdf</tt> format is not supported!</div>"), std::string::npos);
  // The tip is consumed by the listing that shows it, so a second listing has none.
  EXPECT_EQ(curl({server.url("/")}).body.find("id='tips'"), std::string::npos) << "shown once";

  // The form sent without choosing a file: an empty file name.
  curl({"-F", "file-1=@" + book.string() + ";filename=", server.url("/upload-file")});
  // An empty file name has no extension, so the tip names only the dot.
  EXPECT_NE(curl({server.url("/")}).body.find("The <tt>.</tt> format is not supported!"), std::string::npos);

  // A name already taken: the existing file stays, the notifications still pair up.
  server.upload(book, "Taken.chm");
  // The refused duplicate still posts a finished notification after its will-finish one, so the
  // pair stays matched though nothing was written.
  server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification, 2);
  EXPECT_EQ(contentOf(server.documents() / "Taken.chm"), "original");
  EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileWillFinishUploadNotification).size(), 2u);
  // The same one-time tip channel reports the name that was already taken.
  EXPECT_NE(curl({server.url("/")}).body.find("<tt>Taken.chm</tt> already exists"), std::string::npos);
  // Every staged copy, refused or placed, is gone afterwards.
  EXPECT_TRUE(server.stagingFiles().empty());
}

TEST(UploadServer, LargeUploadStreamsToDiskWithCoalescedProgress) {
  UploadServer server;
  // 200 MiB, written in 64 KiB blocks with a distinct first byte each, so a misplaced piece would
  // fail the comparison.
  auto big = server.scratchFile("big.epub", 200u << 20);
  CurlResult result = server.upload(big, "Big.epub");
  EXPECT_EQ(result.status, 302);
  server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification);
  EXPECT_TRUE(sameContent(server.documents() / "Big.epub", big));

  auto progress = server.recorded(kWPJFMHTTPConnectionFileUploadProgressNotification);
  ASSERT_FALSE(progress.empty());
  // Coalescing keeps the count far below one post per received piece of a body this size.
  EXPECT_LT(progress.size(), 400u) << "one post per percent or tenth of a second, not per piece";
  // Fractions strictly increase from one post to the next.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(*progress[i].fraction, *progress[i - 1].fraction);
  // The last post reports the whole body as exactly 1.0.
  EXPECT_DOUBLE_EQ(*progress.back().fraction, 1.0);
}

TEST(UploadServer, TwoUploadsAtOnceBothLand) {
  UploadServer server;
  auto one = server.scratchFile("one.chm", 20u << 20);
  auto two = server.scratchFile("two.chm", 30u << 20);
  // Both uploads run at once as background curl processes; without ;filename= curl sends each
  // file's own name, so they land as one.chm and two.chm.
  CurlProcess a({"-F", "file-1=@" + one.string(), server.url("/upload-file")});
  // Fields file-1 and file0 differ only in the collection order they name.
  CurlProcess b({"-F", "file0=@" + two.string(), server.url("/upload-file")});
  EXPECT_EQ(a.wait().status, 302);
  EXPECT_EQ(b.wait().status, 302);
  server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification, 2);
  EXPECT_TRUE(sameContent(server.documents() / "one.chm", one));
  EXPECT_TRUE(sameContent(server.documents() / "two.chm", two));
}

TEST(UploadServer, UploadCutOffMidBodyLeavesNothingBehind) {
  UploadServer server;
  auto big = server.scratchFile("cut.chm", 50u << 20);
  // --limit-rate 2M keeps the 50 MiB body arriving for many seconds, long enough to kill it
  // midway.
  CurlProcess upload({"--limit-rate", "2M", "-F", "file-1=@" + big.string(), server.url("/upload-file")});
  // The first progress notification shows the body is already being staged to disk.
  server.waitFor(kWPJFMHTTPConnectionFileUploadProgressNotification);
  EXPECT_FALSE(server.stagingFiles().empty());
  upload.kill();
  // Once the connection drops the partial staging file is removed, with no placement and no
  // finish.
  EXPECT_TRUE(server.turnUntil([&] { return server.stagingFiles().empty(); }));
  // One more short turn lets any late notification arrive before asserting that none finished.
  dispatch::RunLoop::main().runFor(0.2);
  EXPECT_FALSE(fs::exists(server.documents() / "cut.chm"));
  EXPECT_TRUE(server.recorded(kWPJFMHTTPConnectionFileWillFinishUploadNotification).empty());
}

// An upload that ends without its file in place is never announced as finished, so the library adds
// no record for it; the upload screen gets its title and Done back, whether the upload failed or
// the browser abandoned it.
TEST(UploadServer, AnUploadEndingWithoutItsFileIsNoFinishedUploadAndGivesTheScreenBack) {
  UploadServer server;
  // A reconciler watching the library, with each file titled by its name, so a wrongly finished
  // upload would show as a WPJFMFile record.
  auto reconciler = WPJFMDocumentsReconciler::create("WPJFMFile");
  reconciler->setInfoProvider([](const base::URL& url) { return base::Dictionary{{"title", url.lastPathComponent()}}; });
  auto screen = WPJFMAddFileController::init(server.manager);
  screen->loadViewIfNeeded();
  const auto& item = screen->navigationItem();
  // The screen counts as taken while its title view holds something, the progress view during an
  // upload.
  auto screenIsTaken = [&] { return item->titleView() != nullptr; };
  auto big = server.scratchFile("big.epub", 20u << 20);
  const fs::path folder = server.documents() / "Gone";
  fs::create_directories(folder);

  // The folder shown is removed while the file arrives: the file cannot be moved into place.
  CurlProcess upload({"--limit-rate", "4M", "-F", "file-1=@" + big.string(), server.url("/Gone/upload-file")});
  // Progress is awaited before the target folder is removed, so the body is still arriving when it
  // goes.
  ASSERT_TRUE(server.turnUntil(screenIsTaken)) << "no progress shown";
  fs::remove_all(folder);
  // The client is still answered with the usual redirect.
  EXPECT_EQ(upload.wait().status, 302);
  // The failure comes after a will-finish notification and in place of the finished one, naming
  // where the file was meant to go.
  server.waitFor(kWPJFMHTTPConnectionFileDidFailUploadNotification);
  EXPECT_TRUE(server.recorded(kWPJFMHTTPConnectionFileDidFinishUploadNotification).empty());
  ASSERT_EQ(server.recorded(kWPJFMHTTPConnectionFileWillFinishUploadNotification).size(), 1u);
  EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileDidFailUploadNotification)[0].url(), fileURL(folder / "big.epub"));
  // With no finished notification the reconciler adds no record for the file.
  EXPECT_FALSE(WPJFMFile::fileExistsWithFilename("big.epub")) << "no record for a file that is not there";
  // The failure does not stop the reconciler.
  EXPECT_TRUE(reconciler->isWatching());
  // The screen drops its progress view and gets its right bar button back.
  EXPECT_FALSE(screenIsTaken());
  EXPECT_EQ(item->rightBarButtonItem(), screen->rightBarButtonItem());
  // The next listing reports the failure through the one-time tip.
  EXPECT_NE(curl({server.url("/")}).body.find("could not be stored"), std::string::npos);

  // The browser goes away midway.
  CurlProcess abandoned({"--limit-rate", "2M", "-F", "file-1=@" + big.string(), server.url("/upload-file")});
  ASSERT_TRUE(server.turnUntil(screenIsTaken)) << "no progress shown";
  abandoned.kill();
  // Killing the client must release the screen too, without any finished notification.
  EXPECT_TRUE(server.turnUntil([&] { return !screenIsTaken(); })) << "the screen stays taken";
  EXPECT_EQ(item->title(), "Add from Browser");
  EXPECT_EQ(item->rightBarButtonItem(), screen->rightBarButtonItem());
  // The abandoned upload counts as the second failure.
  EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileDidFailUploadNotification).size(), 2u);
  EXPECT_TRUE(server.recorded(kWPJFMHTTPConnectionFileDidFinishUploadNotification).empty());
  EXPECT_TRUE(server.turnUntil([&] { return server.stagingFiles().empty(); }));
  // Stops the reconciler before the server and library go away at the end of the test.
  reconciler->stopWatching();
}

TEST(UploadServer, StoppingDuringAnUploadAndAListingNeverWaitsForEither) {
  UploadServer server;
  auto big = server.scratchFile("slow.chm", 50u << 20);
  CurlProcess upload({"--limit-rate", "2M", "-F", "file-1=@" + big.string(), server.url("/upload-file")});
  server.waitFor(kWPJFMHTTPConnectionFileUploadProgressNotification);
  // The listing needs the main thread, which is busy stopping the server and does not turn meanwhile.
  CurlProcess listing({server.url("/")});
  // Gives the listing request time to reach the server before the stop begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Taken before stopServer so the wait is made on the server being stopped.
  std::shared_ptr<http::Server> running = server.manager->server();
  server.manager->stopServer();
  // The stop completes within 10 seconds despite the upload in flight and the listing waiting on
  // the main thread.
  EXPECT_TRUE(running->waitUntilStopped(10));
  // The listing is cut off rather than answered with a page.
  EXPECT_NE(listing.wait().status, 200);
  upload.wait();
  // The interrupted upload leaves neither a staging file nor a stored book.
  EXPECT_TRUE(server.stagingFiles().empty());
  EXPECT_FALSE(fs::exists(server.documents() / "slow.chm"));
}

TEST(UploadServer, DeletesOnlyWhatThePageListed) {
  UploadServer server;
  // The blank and the + in the name check that the posted path is form-decoded.
  auto book = server.lib.put(server.documents() / "Sub" / "Old Book+1.chm");
  auto folder = server.documents() / "Folder";
  server.lib.put(folder / "inside.chm");

  // Posted to /Sub/delete-file, so the redirect returns to /Sub; the path in the body is still
  // relative to Documents.
  CurlResult result = curl({"--data-binary", deleteBody("Sub/Old Book+1.chm"), server.url("/Sub/delete-file")});
  EXPECT_EQ(result.status, 302);
  EXPECT_EQ(result.header("Location"), "/Sub");
  server.waitFor(kWPJFMHTTPConnectionFileDidDeleteNotification);
  EXPECT_FALSE(fs::exists(book));
  auto will = server.recorded(kWPJFMHTTPConnectionFileWillDeleteNotification);
  ASSERT_EQ(will.size(), 1u);
  // The will-delete notification names the file by its file URL.
  EXPECT_EQ(will[0].url(), fileURL(book));

  // A folder is deleted together with its contents.
  curl({"--data-binary", deleteBody("Folder"), server.url("/delete-file")});
  server.waitFor(kWPJFMHTTPConnectionFileDidDeleteNotification, 2);
  EXPECT_FALSE(fs::exists(folder));

  // Each body is answered with the redirect but deletes nothing: an empty path, no file-path
  // field, a bad escape, a web URL and a file URL.
  for (const std::string& body : {std::string("file-path="), std::string("short"), std::string("file-path=%ZZ"),
                                  std::string("file-path=http://example.com/x.chm"), deleteBody(fileURL(book))})
    EXPECT_EQ(curl({"--data-binary", body, server.url("/delete-file")}).status, 302) << body;
  dispatch::RunLoop::main().runFor(0.2);
  // Still only the two earlier will-delete notifications: none of these bodies started a deletion.
  EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileWillDeleteNotification).size(), 2u);
}

// Every route that takes a path or a name, with the ways out of Documents and into hidden items.
TEST(UploadServer, NoRouteReachesOutsideDocumentsOrIntoHiddenItems) {
  UploadServer server;
  // The home holds Documents, so files placed beside it are outside what the server may reach.
  const fs::path home = server.lib.home.path();
  server.lib.put(home / "secret.chm", "secret");
  server.lib.put(home / "outside" / "secret.chm", "secret");
  server.lib.put(server.documents() / ".hidden.chm", "secret");
  server.lib.put(server.documents() / "Sub" / "keep.chm", "keep");
  server.lib.put(server.documents() / ".wpjfilemanager" / "keep", "secret");
  // Three links: a folder link leading out, a file link leading out, and a folder link that stays
  // inside Documents.
  fs::create_directory_symlink(home / "outside", server.documents() / "link-out");
  fs::create_symlink(home / "secret.chm", server.documents() / "link-file.chm");
  fs::create_directory_symlink(server.documents() / "Sub", server.documents() / "link-in");
  auto book = server.scratchFile("book.chm", 10);

  // The listing offers only what can be fetched: no link that leads out.
  const std::string listing = curl({server.url("/")}).body;
  // Links leading out are not listed; the one into Sub is.
  EXPECT_EQ(listing.find("link-out"), std::string::npos);
  EXPECT_EQ(listing.find("link-file"), std::string::npos);
  EXPECT_NE(listing.find(">link-in</a>"), std::string::npos);

  // Downloads and listings: raw (sent as written) and percent-encoded.
  for (const char* target : {"/../secret.chm", "/%2e%2e/secret.chm", "/Sub/../../secret.chm", "/Sub/%2E%2E/%2E%2E/secret.chm",
                             "/..%2Fsecret.chm", "/Sub%2F..%2F..%2Fsecret.chm", "//secret.chm", "/Sub//keep.chm",
                             "/.hidden.chm", "/%2Ehidden.chm", "/.wpjfilemanager/keep", "/%2ewpjfilemanager/",
                             "/link-out/secret.chm", "/link-out/", "/link-file.chm", "/secret.chm%00.chm",
                             "/Sub/keep.chm/..%2f..%2f..%2fsecret.chm"}) {
    // --path-as-is keeps curl from resolving dot segments itself, so the server sees each path as
    // written.
    CurlResult r = curl({"--path-as-is", server.url(target)});
    // Every target is refused with an error status, and no body carries the hidden or outside
    // content.
    EXPECT_GE(r.status, 400) << target;
    EXPECT_EQ(r.body.find("secret"), std::string::npos) << target;
  }

  // The folder an upload goes to.
  for (const char* target : {"/../upload-file", "/%2e%2e/upload-file", "/.wpjfilemanager/upload-file", "/link-out/upload-file",
                             "//upload-file"})
    curl({"--path-as-is", "-F", "file-1=@" + book.string() + ";filename=landed.chm", server.url(target)});
  // The name it is stored under.
  for (const char* name : {"../landed.chm", "..%2Flanded.chm", ".landed.chm", "..", "/tmp/../landed2.chm"})
    server.upload(book, name);
  // Uploads are answered before placement finishes, so the loop is turned before looking for
  // anything stored where it should not be.
  dispatch::RunLoop::main().runFor(0.5);
  // Covers every place an escaping folder or name could put the file, the hidden folders included.
  for (const fs::path& outside : {home / "landed.chm", home / "outside" / "landed.chm", server.documents() / ".landed.chm",
                                  server.documents() / ".wpjfilemanager" / "landed.chm", home / "Documents.chm"})
    EXPECT_FALSE(fs::exists(outside)) << outside;
  // Refused uploads also leave nothing in staging.
  EXPECT_TRUE(server.stagingFiles().empty());

  // Deletions.
  for (const std::string& relative : std::vector<std::string>{"../secret.chm", "Sub/../../secret.chm", "Sub/./../../secret.chm", "link-out/secret.chm",
                                      "link-out", ".wpjfilemanager", ".wpjfilemanager/keep", ".hidden.chm", "", "/", ".", "//Sub",
                                      "Sub//keep.chm", (home / "secret.chm").string(), fileURL(home / "secret.chm")})
    curl({"--data-binary", deleteBody(relative), server.url("/delete-file")});
  // Written without deleteBody so the server itself decodes %2F and %2E into a climbing path.
  curl({"--data-binary", "file-path=Sub%2F%2E%2E%2F%2E%2E%2Fsecret.chm", server.url("/delete-file")});
  dispatch::RunLoop::main().runFor(0.5);
  // Not one of the deletion bodies got as far as a will-delete notification.
  EXPECT_TRUE(server.recorded(kWPJFMHTTPConnectionFileWillDeleteNotification).empty());
  // link-out itself must survive, as must the files its target and the hidden names lead to.
  for (const fs::path& kept : {home / "secret.chm", home / "outside" / "secret.chm", server.documents() / ".hidden.chm",
                               server.documents() / ".wpjfilemanager" / "keep", server.documents() / "Sub" / "keep.chm",
                               server.documents() / "link-out"})
    EXPECT_TRUE(fs::exists(kept)) << kept;
}

TEST(UploadServer, NamesOnThePageCannotInjectMarkup) {
  UploadServer server;
  // File names holding an image tag and a javascript: prefix.
  server.lib.put(server.documents() / "<img src=x onerror=alert(1)>.chm");
  server.lib.put(server.documents() / "javascript:alert(1).chm");
  // A collection name holding a script tag, shown in the chooser.
  addCollection(server.lib, "<script>alert(2)</script>", 0);
  ASSERT_TRUE(server.lib.context()->save());
  // The upload is refused for its extension, so the next listing's tip repeats that extension.
  server.upload(server.scratchFile("x", 1), "x.<b>");

  std::string page = curl({server.url("/")}).body;
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  // The file name appears as escaped text in the link.
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;.chm</a>"), std::string::npos);
  // The colon is percent-encoded in the href, so the link cannot be read as a javascript: URL.
  EXPECT_NE(page.find("href=\"javascript%3Aalert(1).chm\""), std::string::npos) << "never a script link";
  EXPECT_NE(page.find("&lt;script&gt;alert(2)&lt;/script&gt;"), std::string::npos);
  // The tip escapes the extension it quotes.
  EXPECT_NE(page.find("<tt>.&lt;b&gt;</tt>"), std::string::npos);

}

TEST(UploadServer, UntitledPageShowsItsPathEscaped) {
  // No server title: the page title and the breadcrumb's root link show the path instead.
  UploadServer server(kWirelessAddress, "");
  server.lib.put(server.documents() / "<i>x" / "a.chm");
  // %3Ci%3E asks for the folder named <i>x.
  std::string page = curl({server.url("/%3Ci%3Ex/")}).body;
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("<title>/&lt;i&gt;x/</title>"), std::string::npos);
  // The breadcrumb's root shows the escaped path, and the folder's own name is escaped in bdi.
  EXPECT_NE(page.find("<a href=\"/\" dir=\"auto\">/&lt;i&gt;x/</a> &raquo; <bdi>&lt;i&gt;x</bdi>"), std::string::npos);
}

TEST(UploadServer, ServesOnlyUnderThisMachinesNames) {
  UploadServer server;
  // The Host headers name this port so they match what the server listens on.
  const std::string port = std::to_string(server.manager->server()->port());
  struct Case {
    std::string host;
    int status;
  };
  // Names of this machine are served: the loopback addresses, its host name with or without
  // .local, localhost in any case and with a trailing dot, and the interface address without a
  // port; a foreign domain gets 421 even when it begins with a local name, and an unclosed bracket
  // gets 400.
  for (const Case& c : std::vector<Case>{{"127.0.0.1:" + port, 200},
                                         {"[::1]:" + port, 200},
                                         {http::localHostName() + ".local:" + port, 200},
                                         {http::localHostName() + ":" + port, 200},
                                         {"localhost:" + port, 200},
                                         {"LocalHost.:" + port, 200},
                                         {"192.168.1.20", 200},
                                         {"attacker.example:" + port, 421},
                                         {"127.0.0.1.attacker.example:" + port, 421},
                                         {"localhost.attacker.example", 421},
                                         {"[::1", 400}})
    EXPECT_EQ(curl({"-H", "Host: " + c.host, server.url("/")}).status, c.status) << c.host;
  // Two hosts named: which one is meant cannot be told.
  EXPECT_EQ(rawStatusLine(server.manager->server()->port(),
                          "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: attacker.example\r\nConnection: close\r\n\r\n"),
            "HTTP/1.1 400 Bad Request");
}

TEST(UploadServer, CrossSitePostsAreRefused) {
  UploadServer server;
  auto book = server.scratchFile("book.chm", 10);
  server.lib.put(server.documents() / "keep.chm");
  // The server's own origin, with no path.
  const std::string self = server.url("");
  struct Case {
    std::vector<std::string> headers;
    bool served;
  };
  // Refused: a foreign Origin, a null Origin, a foreign Referer, this host on another port, and a
  // foreign Origin beside a matching Referer; served: a matching Origin, a matching Referer, and
  // neither header.
  const std::vector<Case> cases{{{"Origin: http://attacker.example"}, false},
                                {{"Origin: null"}, false},
                                {{"Referer: http://attacker.example/page"}, false},
                                {{"Origin: " + self + "0"}, false},  // another port
                                {{"Origin: http://attacker.example", "Referer: " + self + "/"}, false},
                                {{"Origin: " + self}, true},
                                {{"Referer: " + self + "/Sub/"}, true},
                                {{}, true}};  // no browser: neither header
  // Finished uploads so far, the count waitFor needs.
  std::size_t served = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "sent" + std::to_string(i) + ".chm";
    std::vector<std::string> upload, remove;
    // The same headers go on both the upload and the deletion.
    for (const std::string& h : cases[i].headers) {
      upload.insert(upload.end(), {"-H", h});
      remove.insert(remove.end(), {"-H", h});
    }
    upload.insert(upload.end(), {"-F", "file-1=@" + book.string() + ";filename=" + name, server.url("/upload-file")});
    remove.insert(remove.end(), {"--data-binary", deleteBody("keep.chm"), server.url("/delete-file")});
    // Refused posts get 403 and nothing stored; served ones get the usual redirect.
    EXPECT_EQ(curl(upload).status, cases[i].served ? 302 : 403) << i;
    if (cases[i].served) {
      server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification, ++served);
      EXPECT_TRUE(fs::exists(server.documents() / name)) << i;
    } else {
      EXPECT_FALSE(fs::exists(server.documents() / name)) << i;
      // A deletion with refused headers is also 403; only refused cases post one, so keep.chm must
      // survive every case.
      EXPECT_EQ(curl(remove).status, 403) << i;
    }
  }
  dispatch::RunLoop::main().runFor(0.2);
  EXPECT_TRUE(fs::exists(server.documents() / "keep.chm"));
  // Refused uploads leave no staging file.
  EXPECT_TRUE(server.stagingFiles().empty());
}

TEST(UploadServer, ReadsTheBoundaryInEveryForm) {
  UploadServer server;
  // Spacing, quotes, parameters before or after the boundary and the media type's case all name
  // the same boundary.
  const std::vector<std::string> contentTypes{"multipart/form-data; boundary=XyZ12",
                                              "multipart/form-data;boundary=XyZ12",
                                              "multipart/form-data; boundary=\"XyZ12\"",
                                              "multipart/form-data; boundary=XyZ12; charset=utf-8",
                                              "Multipart/Form-Data; charset=utf-8;  boundary=XyZ12"};
  for (std::size_t i = 0; i < contentTypes.size(); ++i) {
    const std::string name = "form" + std::to_string(i) + ".chm";
    // "filename" before "name", and a text field before the file.
    const std::string body = "--XyZ12\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
                             "--XyZ12\r\nContent-Disposition: form-data; filename=\"" + name + "\"; name=\"file2\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\nbook " + std::to_string(i) + "\r\n--XyZ12--\r\n";
    // The body is written out and sent with --data-binary so the Content-Type header is exactly
    // the one under test.
    std::ofstream(server.scratch.path() / "body", std::ios::binary) << body;
    CurlResult r = curl({"-H", "Content-Type: " + contentTypes[i], "--data-binary", "@" + (server.scratch.path() / "body").string(),
                         server.url("/upload-file")});
    EXPECT_EQ(r.status, 302) << contentTypes[i];
    server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification, i + 1);
    EXPECT_EQ(contentOf(server.documents() / name), "book " + std::to_string(i)) << contentTypes[i];
    // Order 2 comes from field file2 even though filename comes before name.
    EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileDidFinishUploadNotification).back().order(), 2);
  }
  // Not a form, or no usable boundary: the body is read and dropped.
  for (const char* contentType : {"multipart/form-data", "multipart/form-data;", "multipart/mixed; boundary=XyZ12",
                                  "text/plain; boundary=XyZ12", "multipart/form-data; boundary="})
    EXPECT_EQ(curl({"-H", std::string("Content-Type: ") + contentType, "--data-binary", "@" + (server.scratch.path() / "body").string(),
                    server.url("/upload-file")})
                  .status,
              302)
        << contentType;
  // Lets any body wrongly taken as an upload show up before counting: still one finished upload
  // per good form.
  dispatch::RunLoop::main().runFor(0.2);
  EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileDidFinishUploadNotification).size(), contentTypes.size());
}

// Browsers send a double quote, CR and LF of a file name escaped (%22, %0D, %0A) and nothing else:
// the file is stored under its real name. A name that still holds a NUL is refused.
TEST(UploadServer, TheBrowsersEscapesInAFileNameAreDecoded) {
  UploadServer server;
  struct Case {
    std::string sent, stored;
  };
  // Only %22, %0D and %0A are decoded; other percent sequences stay literal, and a name with
  // folders keeps only its last part.
  const std::vector<Case> cases{{"say %22hi%22 & <b>.epub", "say \"hi\" & <b>.epub"},
                                {"two%0D%0alines.chm", "two\r\nlines.chm"},
                                {"50% off %2F %20.chm", "50% off %2F %20.chm"},
                                {"C:/Books/%22q%22.chm", "\"q\".chm"}};
  // Builds the multipart body by hand so the filename is sent exactly as given, escapes included.
  auto post = [&](const std::string& filename) {
    const std::string body = "--B0undary\r\nContent-Disposition: form-data; name=\"file-1\"; filename=\"" + filename +
                             "\"\r\nContent-Type: application/octet-stream\r\n\r\nthe book\r\n--B0undary--\r\n";
    std::ofstream(server.scratch.path() / "body", std::ios::binary) << body;
    return curl({"-H", "Content-Type: multipart/form-data; boundary=B0undary", "--data-binary",
                 "@" + (server.scratch.path() / "body").string(), server.url("/upload-file")});
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(post(cases[i].sent).status, 302) << cases[i].sent;
    server.waitFor(kWPJFMHTTPConnectionFileDidFinishUploadNotification, i + 1);
    EXPECT_EQ(contentOf(server.documents() / cases[i].stored), "the book") << cases[i].sent;
    EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileDidFinishUploadNotification).back().url(),
              fileURL(server.documents() / cases[i].stored));
  }
  // Counts the entries of Documents that are not dot-named, that is, the stored books.
  auto visible = [&] {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(server.documents())) count += entry.path().filename().string()[0] != '.';
    return count;
  };
  EXPECT_EQ(visible(), cases.size());
  // The 12-byte name keeps its NUL, so the name is refused and the next listing reports it could
  // not be stored.
  EXPECT_EQ(post(std::string("nul\0name.chm", 12)).status, 302);
  EXPECT_NE(curl({server.url("/")}).body.find("could not be stored"), std::string::npos);
  EXPECT_EQ(visible(), cases.size());
  // The NUL name gets no will-finish notification, so the count stays at one per stored case.
  EXPECT_EQ(server.recorded(kWPJFMHTTPConnectionFileWillFinishUploadNotification).size(), cases.size());
}

TEST(UploadServer, StartingTellsWhyItCannot) {
  UploadServer server;
  // deviceIP is the wireless interface's address joined with the running port.
  EXPECT_EQ(server.manager->deviceIP(), "192.168.1.20:" + std::to_string(server.manager->server()->port()));

  // A second manager on the port already bound fails with address-in-use and names the port in its
  // message.
  auto rival = WPJFMFileServerManager::create({.port = server.manager->server()->port(), .loopbackOnly = true,
                                               .interfaceAddresses = [] { return kWirelessAddress; }});
  base::Error error;
  EXPECT_FALSE(rival->startServer(&error));
  EXPECT_EQ(error.code, http::kServerErrorAddressInUse);
  EXPECT_NE(error.localizedDescription().find("Port " + std::to_string(server.manager->server()->port()) + " is in use"),
            std::string::npos)
      << error.localizedDescription();

  // Without an address there is nothing to tell a browser.
  auto offline = WPJFMFileServerManager::create({.port = 0, .loopbackOnly = true, .interfaceAddresses = [] {
    // Only the loopback interface is given, so there is no address to offer a browser.
    return std::vector<http::InterfaceAddress>{{"lo", "127.0.0.1", true, true, false}};
  }});
  EXPECT_FALSE(offline->deviceIP());
  // Lacking an address fails startServer itself, not just deviceIP.
  EXPECT_FALSE(offline->startServer(&error));
  EXPECT_EQ(error.domain, "NSURLErrorDomain");
  EXPECT_EQ(error.code, -1);
  EXPECT_EQ(error.localizedDescription(), "No Wi-Fi connection");
}
