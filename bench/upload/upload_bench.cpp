// A 1 GB upload over loopback with curl into the upload server, against the same upload into a bare
// sink of the same HTTP library, alternating in one run; and how far the server's resident memory
// rises while it receives.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "bench/support/collector.h"
#include "bench/support/interleaved.h"
#include "bench/upload/bare_sink.h"
#include "filelib/wpjfm_configuration.h"
#include "filelib/wpjfm_data_center.h"
#include "filelib/wpjfm_file_server_manager.h"
#include "filelib/wpjfm_http_notifications.h"
#include "platform/base/app_paths.h"
#include "platform/base/notification_center.h"
#include "platform/dispatch/run_loop.h"
#include "tests/support/curl_client.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;

namespace {

// 1 GiB (2^30 bytes). This is exactly 1024 of the 1 MiB blocks that main writes, so the book file
// has exactly this size.
constexpr std::size_t kUploadSize = std::size_t(1) << 30;

fs::path gBook;
fs::path gSinkFolder;
std::shared_ptr<WPJFMFileServerManager> gManager;
// The largest growth seen over all Server repetitions.
std::size_t gPeakGrowth = 0;

// The second field of statm is the resident page count, here multiplied by the page size. It
// yields 0 if the file cannot be read.
std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The highest resident size above `baseline` while it runs, sampled every few milliseconds.
class MemoryWatch {
 public:
  // Members start in declaration order, so baseline_, peak_ and stop_ all exist before thread_
  // starts sampling.
  MemoryWatch() : baseline_(residentBytes()), thread_([this] {
    while (!stop_) {
      peak_ = std::max<std::size_t>(peak_, residentBytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }) {}
  // Call finish before the watch is destroyed, because destroying a joinable std::thread
  // terminates the program.
  std::size_t finish() {
    stop_ = true;
    thread_.join();
    // Returns 0 when no sample rose above the baseline.
    return peak_ > baseline_ ? peak_ - baseline_ : 0;
  }

 private:
  std::size_t baseline_;
  std::atomic<std::size_t> peak_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Seconds for one curl upload of the book to `url`.
double timedUpload(const std::string& url) {
  auto start = std::chrono::steady_clock::now();
  // A multipart form field named file-1 carrying filename Upload.epub. The server stores the
  // upload under that name, as the check in Server expects.
  testing_support::CurlResult result = testing_support::curl({"-F", "file-1=@" + gBook.string() + ";filename=Upload.epub", url});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // -1 marks a failed upload: a nonzero curl exit, no HTTP status, or a status of 400 or above.
  return result.exitCode == 0 && result.status > 0 && result.status < 400 ? seconds : -1;
}

void Server(benchmark::State& state) {
  const std::string url = "http://127.0.0.1:" + std::to_string(gManager->server()->port()) + "/upload-file";
  for (auto _ : state) {
    bool finished = false;
    // The observer is added before the upload starts, so the finish notification cannot arrive
    // unobserved.
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kWPJFMHTTPConnectionFileDidFinishUploadNotification, nullptr, [&](const base::Notification&) { finished = true; });
    MemoryWatch watch;
    double seconds = timedUpload(url);
    // curl can return before the server finishes with the file. Running the main loop for up to 60
    // s lets the notification be delivered, and it keeps the memory watch running through that
    // final work.
    dispatch::RunLoop::main().runUntil([&] { return finished; }, 60);
    gPeakGrowth = std::max(gPeakGrowth, watch.finish());
    base::NotificationCenter::defaultCenter().removeObserver(token);
    fs::path landed = base::AppPaths::documents() / "Upload.epub";
    if (seconds < 0 || !finished || fs::file_size(landed) != kUploadSize) return state.SkipWithError("upload failed");
    // With manual time, only the curl round trip counts, not the wait for the notification.
    state.SetIterationTime(seconds);
    // Removing the file lets the next repetition land under the same name.
    fs::remove(landed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUploadSize));
}

void Sink(benchmark::State& state) {
  // Each call builds a fresh sink, with its own thread and port, for the length of that call.
  BareSink sink(gSinkFolder);
  const std::string url = "http://127.0.0.1:" + std::to_string(sink.port()) + "/upload-file";
  for (auto _ : state) {
    double seconds = timedUpload(url);
    if (seconds < 0) return state.SkipWithError("upload failed");
    state.SetIterationTime(seconds);
    // Each repetition's files are removed so the next starts with an empty folder.
    for (const auto& file : fs::directory_iterator(gSinkFolder)) fs::remove(file.path());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUploadSize));
}

}  // namespace

int main(int argc, char** argv) {
  bench::initializeInterleaved(argc, argv);

  testing_support::TempHome home;
  testing_support::TempDir scratch;
  gBook = scratch.path() / "book.epub";
  gSinkFolder = scratch.path() / "sink";
  fs::create_directories(gSinkFolder);
  {
    std::ofstream out(gBook, std::ios::binary);
    std::string block(1 << 20, '\0');
    // A repeating byte pattern rather than zeros. Written 1024 times, the block makes exactly
    // kUploadSize bytes.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7919 >> 3);
    for (std::size_t written = 0; written < kUploadSize; written += block.size()) out.write(block.data(), block.size());
  }
  WPJFMConfiguration::sharedConfiguration().setManagedObjectModelName("Tomelet");
  WPJFMConfiguration::sharedConfiguration().setSupportedFileFormats({"chm", "epub"});
  // Port 0 and loopback only. The interface list is a fixed one supplied here rather than read
  // from the machine.
  gManager = WPJFMFileServerManager::create({.port = 0, .loopbackOnly = true, .bonjourType = "", .interfaceAddresses = [] {
    return std::vector<http::InterfaceAddress>{{"wlan0", "192.168.1.20", true, false, true}};
  }});
  base::Error error;
  if (!gManager->startServer(&error)) {
    std::fprintf(stderr, "upload bench: %s\n", error.localizedDescription().c_str());
    return 1;
  }

  // Each repetition is one upload. With only aggregates reported, main reads the median of five.
  for (auto [name, function] : {std::pair{"server", &Server}, std::pair{"bare-sink", &Sink}})
    benchmark::RegisterBenchmark(name, function)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
  bench::Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  gManager->stopServer();

  // Finds the first run named "name/…" that ends in "_median". It returns 0.0 when none matches,
  // which main treats as failure.
  auto median = [&](const std::string& name) {
    for (const auto& [runName, time] : collector.times)
      if (runName.rfind(name + "/", 0) == 0 && runName.ends_with("_median")) return time;
    return 0.0;
  };
  double server = median("server"), sink = median("bare-sink");
  if (server <= 0 || sink <= 0) {
    std::fprintf(stderr, "upload bench: a run failed\n");
    return 1;
  }
  // Both sides carry the same bytes, so a ratio of times is a ratio of throughputs. For example,
  // server 1250 ms against sink 1000 ms gives 0.8, exactly the goal.
  const double ratio = sink / server;
  const double growthMB = static_cast<double>(gPeakGrowth) / (1 << 20);
  std::printf("server %.0f ms, bare sink %.0f ms for 1 GB; peak memory growth %.1f MB\n", server, sink, growthMB);
  std::printf("upload: %.2f × the bare sink's throughput (goal ≥ 0.8; peak memory growth < 64 MB)\n", ratio);
  // Exits 0 only when both goals hold.
  return ratio >= 0.8 && growthMB < 64 ? 0 : 1;
}
