// Ctrl-C and a kill while a sweep or a grid runs: caught, so that the runs stop between points
// and the rows done are written whole and marked before the program ends as the signal asks.
#pragma once

#include <csignal>

namespace motorlab {

// SIGINT and SIGTERM for the object's life: either stops the runs between points, and once the
// rows done are written and marked the signal is raised again with the handlers found.
class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals() { restore(); }

  // The signal that came, 0 while none has.
  int caught() const;

  // Ends the process as the signal would have, had it not been caught.
  void raise_again();

  // The handlers found, for what is written after the rows (a picture's temporary file is
  // removed by the writer's own handler).
  void restore();

 private:
  using Handler = void (*)(int);
  Handler old_interrupt_ = SIG_DFL, old_terminate_ = SIG_DFL;
  bool restored_ = false;
};

}  // namespace motorlab
