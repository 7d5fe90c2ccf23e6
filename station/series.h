// A series of runs: evenly spaced factors from one value to another, each run in an engine of
// its own on a few worker threads, the outcomes handed back in factor order.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "numeric/number_text.h"
#include "numeric/real.h"
#include "station/chart_points.h"
#include "station/texts.h"
#include "variants/variants.h"

namespace motorlab {

// `count` factors from `from` to `to`, both ends exact and evenly spaced between them.
std::vector<real> series_grid(real from, real to, int count);

// What the series dialog holds: the two ends as the user types factors, and how many runs.
struct SeriesTexts {
  std::string from, to, count;
  bool operator==(const SeriesTexts&) const = default;
};

// The series dialog: its caption, what it asks (the factor's caption above the fields) and the
// texts it starts with.
struct SeriesDialog {
  std::string caption;
  std::string factor_caption;
  SeriesTexts texts;
  bool operator==(const SeriesDialog&) const = default;
};

// A series needs two runs at least; more than this would fill the journal past reading.
inline constexpr int series_count_min = 2, series_count_max = 1000;

// The texts a series first offers: from half the default factor to half as much again, in 11
// runs, in the user's separator.
SeriesTexts series_defaults(const Variant& v, NumberFormat format);

// The factor texts of a series, as a user would type them (15 significant digits, so that
// neighbours stay apart and a run of the text gives the same response), or what is wrong with
// the dialog's texts.
std::variant<std::vector<std::string>, ErrorReport> series_factors(const Variant& v,
                                                                   const SeriesTexts& texts,
                                                                   NumberFormat format);

// How far a series is: runs ended (in any order) of all.
struct SeriesProgress {
  std::size_t done = 0, count = 0;
  bool operator==(const SeriesProgress&) const = default;
};

// One run of a series as it ended.
struct SeriesOutcome {
  std::size_t index = 0;  // in the series, from 0
  std::string factor;     // its text
  bool factor_is_number = true;
  std::optional<real> factor_value;  // what the text stood for, once the run read it
  std::optional<real> response;      // none when it failed
  std::string failure;               // the station's message when it failed
  ChartPoints points;
};

// The series under way: `jobs` worker threads (at least one) take the factors in order, each
// with an engine of its own, and keep each run's chart points.
// A stop ends the runs under way at their next servicing (every 500 steps) and starts no more;
// the object's end stops and waits for them.
class SeriesRun {
 public:
  SeriesRun(const Variant& v, NumberFormat format, std::vector<std::string> factors, int jobs);
  SeriesRun(const SeriesRun&) = delete;
  SeriesRun& operator=(const SeriesRun&) = delete;
  ~SeriesRun();

  std::size_t size() const { return slots_.size(); }
  void stop() { stop_ = true; }

  // The outcomes ready in factor order that were not taken yet, waiting up to `wait` for the
  // next one. After a stop, once the workers are idle, it gives every outcome that ended (the
  // runs it cut short have none) and the series is over.
  std::vector<SeriesOutcome> take_ready(std::chrono::milliseconds wait);
  // Every outcome has been taken, or none will come.
  bool over() const;
  // Runs ended so far, in any order.
  std::size_t ended() const;

 private:
  struct Slot {
    bool ended = false;    // its outcome is here
    bool skipped = false;  // stopped before or during its run: no outcome
    SeriesOutcome outcome;
  };

  void work();
  bool taken_all() const { return taken_ == slots_.size(); }

  const Variant& variant_;
  NumberFormat format_;
  std::vector<Slot> slots_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;  // guards the slots, taken_, ended_ and idle_
  std::condition_variable changed_;
  std::size_t taken_ = 0, ended_ = 0;
  int idle_ = 0;  // workers that have left
  int jobs_ = 0;
  std::vector<std::jthread> workers_;
};

// How many worker threads a series of `runs` gets: one per core (`asked` if nonzero), never
// more than runs.
int series_workers(std::size_t runs, int asked);

}  // namespace motorlab
