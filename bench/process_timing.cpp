// The wall time of whole processes, from their start to their end, several commands alternated
// in one sitting so that each sees the same machine load; prints each command's median in ms.
//   process_timing ROUNDS COMMAND [ARGS...] [-- COMMAND [ARGS...]]...
// Their stdout goes to /dev/null; a command that fails is reported and ends the timing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::vector<char*> argv;  // NUL-terminated
  std::vector<double> ms;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One run of `c`, in ms, or a negative number when it could not start or did not succeed.
double time_once(const Command& c, const posix_spawn_file_actions_t& actions) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: process_timing ROUNDS COMMAND [ARGS...] [-- COMMAND ...]...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  std::vector<Command> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else {
      commands.back().argv.push_back(argv[i]);
    }
  }
  for (Command& c : commands) {
    if (c.argv.empty()) {
      std::fprintf(stderr, "process_timing: an empty command\n");
      return 2;
    }
    c.argv.push_back(nullptr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  for (int r = 0; r < rounds; ++r) {
    for (Command& c : commands) {
      const double ms = time_once(c, actions);
      if (ms < 0) {
        std::fprintf(stderr, "process_timing: %s did not succeed\n", c.argv[0]);
        return 1;
      }
      c.ms.push_back(ms);
    }
  }
  for (const Command& c : commands) {
    std::printf("%.3f", median(c.ms));
    for (char* const* a = c.argv.data(); *a != nullptr; ++a)
      std::printf(" %s", *a);
    std::printf("\n");
  }
}
