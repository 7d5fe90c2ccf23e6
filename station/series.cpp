/*
 * Runs one experiment for each factor text on several threads and gives the outcomes back in the
 * order of the factors. Each worker draws the next index from next_, fills that slot's outcome
 * without the lock, then marks the slot under mutex_ and wakes the waiting caller. take_ready()
 * moves outcomes out from the front, with taken_ as its position. A stop reaches a running
 * experiment through its window, which throws from the servicing call.
 */
#include "station/series.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "run/grid.h"
#include "run/run_driver.h"
#include "station/field.h"

namespace motorlab {
namespace {

// The significant digits of a series' factor texts, as the runner's sweep writes its grid.
constexpr int series_factor_digits = 15;

// A run cut short by a stop.
struct Stopped {};

// The window of a run of a series: it shows nothing, keeps the chart's points, and at each
// servicing ends the run if the series was stopped.
class SeriesWindow final : public RunWindow {
 public:
  SeriesWindow(const std::atomic<bool>& stop, ChartPoints& points) : stop_(stop), points_(points) {}

  void set_start_enabled(bool) override {}
  void clear_results() override { points_.clear(); }
  void add_chart_point(double x, double y) override { points_.add(x, y); }
  void append_response(const std::string&) override {}
  void process_pending_messages() override {
    // The exception unwinds run_experiment() from inside; work() catches it and marks the slot as
    // skipped.
    if (stop_) throw Stopped{};
  }

 private:
  const std::atomic<bool>& stop_;
  ChartPoints& points_;
};

// A whole number of runs as typed: digits only, blanks around them allowed.
std::optional<int> run_count(std::string_view text) {
  const std::string_view digits = trimmed(text);
  // Nine digits at most keep n within an int, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::vector<real> series_grid(real from, real to, int count) {
  return even_grid(from, to, count);
}

// The range goes from half the default factor to one and a half times it: a default of 2 gives 1
// to 3, in 11 runs.
SeriesTexts series_defaults(const Variant& v, NumberFormat format) {
  const real factor = parse_real(default_factor_text(v, format), format);
  return SeriesTexts{format_real(factor / 2, format, series_factor_digits),
                     format_real(factor * 3 / 2, format, series_factor_digits), "11"};
}

// Checks the start, the end and the count in that order and reports only the first error.
std::variant<std::vector<std::string>, ErrorReport> series_factors(const Variant& v,
                                                                   const SeriesTexts& texts,
                                                                   NumberFormat format) {
  real ends[2] = {0, 0};
  const std::string* typed[2] = {&texts.from, &texts.to};
  for (int i = 0; i < 2; ++i) {
    try {
      ends[i] = parse_real(*typed[i], format);
    } catch (const ConversionError& e) {
      return ErrorReport{e.what(), conversion_hint(v, format)};
    }
  }
  const std::optional<int> count = run_count(texts.count);
  if (!count || *count < series_count_min || *count > series_count_max)
    return ErrorReport{series_count_error(texts.count), series_count_hint()};
  std::vector<std::string> factors;
  factors.reserve(static_cast<std::size_t>(*count));
  for (real x : series_grid(ends[0], ends[1], *count))
    factors.push_back(format_real(x, format, series_factor_digits));
  return factors;
}

int series_workers(std::size_t runs, int asked) {
  // hardware_concurrency() may return 0 when the number is unknown, hence the least of 1.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int wanted = asked > 0 ? asked : cores;
  // No more workers than runs: 3 runs on 8 cores get 3, while 0 runs still give 1.
  return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(runs, wanted)));
}

SeriesRun::SeriesRun(const Variant& v, NumberFormat format, std::vector<std::string> factors,
                     int jobs)
    : variant_(v), format_(format), slots_(factors.size()) {
  for (std::size_t i = 0; i < factors.size(); ++i) {
    slots_[i].outcome.index = i;
    slots_[i].outcome.factor = std::move(factors[i]);
  }
  jobs_ = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(size(), jobs)));
  // An empty series starts no thread; idle_ == jobs_ then holds at once as 0 == 0, and
  // take_ready() does not wait.
  if (slots_.empty()) jobs_ = 0;
  // The slots are filled before the first thread starts, because the workers read them without a
  // lock.
  workers_.reserve(static_cast<std::size_t>(jobs_));
  for (int t = 0; t < jobs_; ++t)
    workers_.emplace_back([this] { work(); });
}

SeriesRun::~SeriesRun() {
  stop();
  workers_.clear();  // joins
}

void SeriesRun::work() {
  Model m;  // one engine per thread, reused run after run
  for (std::size_t i = next_++; i < slots_.size() && !stop_; i = next_++) {
    SeriesOutcome& o = slots_[i].outcome;  // this thread's alone until it is marked ended
    SeriesWindow window(stop_, o.points);
    bool stopped = false;
    try {
      o.response = run_experiment(m, variant_, o.factor, format_, window, o.factor_value);
    } catch (const Stopped&) {
      stopped = true;
    } catch (const ConversionError& e) {
      o.failure = e.what();
      o.factor_is_number = false;
    } catch (const std::exception& e) {
      o.failure = e.what();
    } catch (...) {
      o.failure = std::string(unexpected_error);
    }
    {
      // Setting the flag under the lock also publishes the outcome written before it, so a taker
      // who sees `ended` sees the whole outcome.
      const std::lock_guard lock(mutex_);
      if (stopped) {
        slots_[i].skipped = true;
      } else {
        slots_[i].ended = true;
        ++ended_;
      }
    }
    changed_.notify_all();
  }
  {
    const std::lock_guard lock(mutex_);
    // Counted once per worker on leaving, so that take_ready() can tell that untouched slots will
    // stay so.
    ++idle_;
  }
  changed_.notify_all();
}

std::vector<SeriesOutcome> SeriesRun::take_ready(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const auto next_ready = [this] {
    // taken_all() is tested first, so that no slot past the last one is looked at.
    return taken_all() || slots_[taken_].ended || slots_[taken_].skipped || idle_ == jobs_;
  };
  changed_.wait_for(lock, wait, next_ready);
  std::vector<SeriesOutcome> ready;
  // Once every worker has left, the slots without an outcome will never have one.
  const bool workers_gone = idle_ == jobs_;
  // With slots 0 and 2 ended and 1 still running, only 0 is returned; 2 waits until 1 has ended,
  // which keeps the order. Skipped slots are passed over without an outcome.
  while (!taken_all()) {
    Slot& s = slots_[taken_];
    if (s.ended) {
      ready.push_back(std::move(s.outcome));
    } else if (!s.skipped && !workers_gone) {
      break;
    }
    ++taken_;
  }
  return ready;
}

bool SeriesRun::over() const {
  const std::lock_guard lock(mutex_);
  return taken_all();
}

std::size_t SeriesRun::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace motorlab
