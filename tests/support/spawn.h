#pragma once
// Programs started beside a test, ending with it.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Starts the program (looked up in PATH) as a child that gets SIGTERM when this process ends in any
// way. Its standard output and error go to `output` (none: nowhere), its environment is this one's
// with `environment` laid over it, and `passedFd`, when given, is its file descriptor 3. Answers the
// child's process id, or -1.
pid_t spawnChild(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                 const std::map<std::string, std::string>& environment = {}, int passedFd = -1);

}  // namespace testing_support
