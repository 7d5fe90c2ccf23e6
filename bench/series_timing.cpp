// Times a station's series of runs from the dialog to its last row, as the window's thread sees
// it, with 1, 2, 4 and as many worker threads as there are cores, alternating the counts in each
// round; prints the median of each. With --recovery the core keeps its journal for recovery, as
// the station programs do, in a folder of its own that goes at the end.
//   series_timing [--recovery] [STATION] [FROM TO COUNT] [ROUNDS]
//   default motorlab-8 0,03 0,04 20, 9 rounds (factors with a comma)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "station/station.h"
#include "variants/variants.h"

namespace {

// A view that answers the dialog and shows nothing.
class QuietView final : public motorlab::StationView {
 public:
  explicit QuietView(motorlab::SeriesTexts texts) : texts_(std::move(texts)) {}
  void set_start_enabled(bool) override {}
  void clear_results() override {}
  void show_response(const std::string&) override {}
  int chart_columns() const override { return 700; }
  void show_chart(std::span<const motorlab::ChartPoint>, const motorlab::ChartAxes&) override {}
  void process_pending_messages() override {}
  void show_error(const motorlab::ErrorReport& e) override {
    std::fprintf(stderr, "%s\n", e.message.c_str());
  }
  std::string choose_file_to_save(const motorlab::SaveDialog&) override { return ""; }
  motorlab::PixelSize chart_size() const override { return {700, 360}; }
  motorlab::TextMetrics measure_text(const motorlab::ChartFont&, std::string_view) const override {
    return {};
  }
  std::string chart_picture(motorlab::PictureFormat, const motorlab::ChartDrawing&) override {
    return "";
  }
  void show_status(const std::string&) override {}
  void journal_changed() override {}
  void put_on_clipboard(const std::string&) override {}
  void close() override {}
  std::optional<motorlab::SeriesTexts> ask_series(const motorlab::SeriesDialog&) override {
    return texts_;
  }
  void show_series_progress(std::optional<motorlab::SeriesProgress>) override {}
  void show_comparison(const motorlab::ChartComparison&) override {}
  std::size_t ask(const motorlab::Question& q) override { return q.cancel; }
  void print(const motorlab::PrintedReport&) override {}

 private:
  motorlab::SeriesTexts texts_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool recovery = !args.empty() && args.front() == "--recovery";
  if (recovery) args.erase(args.begin());
  const std::string name = !args.empty() ? args[0] : "motorlab-8";
  // The three texts of the dialog come together or not at all.
  const bool texts_given = args.size() > 3;
  const motorlab::SeriesTexts texts{texts_given ? args[1] : "0,03", texts_given ? args[2] : "0,04",
                                    texts_given ? args[3] : "20"};
  const int rounds = args.size() > 4 ? std::max(1, std::atoi(args[4].c_str())) : 9;
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("motorlab-series-timing-" + std::to_string(::getpid()));
  const motorlab::Variant* v = motorlab::find_variant(name);
  if (v == nullptr) {
    std::fprintf(stderr, "unknown station %s\n", name.c_str());
    return 2;
  }
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> jobs{1, 2, 4};
  if (cores > 4) jobs.push_back(cores);
  std::map<int, std::vector<double>> ms;
  std::size_t rows = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int j : jobs) {
      QuietView view(texts);
      motorlab::StationCore core(*v, {','}, view);
      core.series_jobs = j;
      if (recovery) {
        fs::remove_all(folder);  // empty: no rows left behind to offer back
        fs::create_directories(folder);
        core.keep_journal_for_recovery(folder);
      }
      const auto start = std::chrono::steady_clock::now();
      core.start_series();
      ms[j].push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      rows = core.journal().size();
    }
  }
  if (recovery) fs::remove_all(folder);
  std::printf("%s series %s..%s, %zu runs%s, median of %d rounds (%d cores here):\n", name.c_str(),
              texts.from.c_str(), texts.to.c_str(), rows,
              recovery ? ", every row kept in the recovery file" : "", rounds, cores);
  for (auto& [j, t] : ms) {
    std::sort(t.begin(), t.end());
    std::printf("  %2d workers: %7.1f ms (min %.1f)\n", j, t[t.size() / 2], t.front());
  }
}
