#include "apps/runner/stop_signals.h"

namespace motorlab {
namespace {

volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) {
  stop_signal = signal;
}

// A signal the process was started to ignore (SIGINT of a job in the background) stays ignored.
void (*catch_unless_ignored(int signal))(int) {
  const auto old = std::signal(signal, on_stop_signal);
  if (old == SIG_IGN) std::signal(signal, SIG_IGN);
  return old;
}

}  // namespace

StopSignals::StopSignals() {
  stop_signal = 0;
  old_interrupt_ = catch_unless_ignored(SIGINT);
  old_terminate_ = catch_unless_ignored(SIGTERM);
}

int StopSignals::caught() const {
  return stop_signal;
}

void StopSignals::raise_again() {
  const int signal = stop_signal;
  restore();
  std::raise(signal);
}

void StopSignals::restore() {
  if (restored_) return;
  std::signal(SIGINT, old_interrupt_);
  std::signal(SIGTERM, old_terminate_);
  restored_ = true;
}

}  // namespace motorlab
