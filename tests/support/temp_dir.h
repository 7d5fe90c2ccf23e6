// A directory of a test's own under ::testing::TempDir(): made fresh when the test starts it,
// removed with everything in it when it ends, so that no test sees what another (or an earlier
// run of itself) left behind.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "station/os.h"

namespace motorlab::testing {

class TempDir {
 public:
  TempDir() {
    namespace fs = std::filesystem;
    static std::atomic<int> made{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string base = ::testing::TempDir() + "motorlab_" +
                             (test != nullptr ? std::string(test->name()) + "_" : std::string()) +
                             std::to_string(os::process_id()) + "_";
    // A name no one has: the process, a count and the clock, until one is free.
    for (;;) {
      const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
      dir_ = os::path_from_utf8(base + std::to_string(made++) + "_" + std::to_string(tick));
      std::error_code ec;
      if (fs::create_directory(dir_, ec)) break;
      if (ec) throw fs::filesystem_error("cannot make a test directory", dir_, ec);
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::filesystem::path& dir() const { return dir_; }
  // A name in the directory, in UTF-8, as the runner takes file names.
  std::string path(std::string_view name) const {
    return os::utf8_of(dir_) + "/" + std::string(name);
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace motorlab::testing
