#pragma once
// A real HTTP client for the server tests: the curl program, run as a child process while the main
// run loop keeps turning (the server may need the main thread to answer).
#include <string>
#include <vector>

namespace testing_support {

struct CurlResult {
  int exitCode = -1;  // curl's own: 0 when the exchange completed, whatever the status
  int status = 0;     // the HTTP status, 0 when there was none
  std::string headers;  // the response's header block as received
  std::string body;
  // A response header's value (name without case), empty when absent.
  std::string header(const std::string& name) const;
};

class CurlProcess {
 public:
  // Starts `curl -s -S <arguments>`, collecting the status, headers and body.
  explicit CurlProcess(const std::vector<std::string>& arguments);
  ~CurlProcess();
  CurlProcess(const CurlProcess&) = delete;
  CurlProcess& operator=(const CurlProcess&) = delete;

  bool hasExited() const;
  // Runs the main run loop until curl has exited (or the timeout passes, which fails the test).
  CurlResult wait(double timeoutSeconds = 300);
  // Ends curl at once (a client that goes away mid-request).
  void kill();

  struct State;

 private:
  State* state_;
};

// Runs curl to the end and answers what it got.
CurlResult curl(const std::vector<std::string>& arguments, double timeoutSeconds = 300);

}  // namespace testing_support
