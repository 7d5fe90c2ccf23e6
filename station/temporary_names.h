// The temporary files a signal handler removes: a table it can read without a lock or an
// allocation. A slot is free (0), being filled or emptied (1) or holds a name (2); the handler
// reads only slots that hold one. Used by the Linux and the Windows OS layers alike.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace motorlab::os {

template <class Char>  // a path's own character: char on Linux, wchar_t on Windows
class TemporaryNames {
 public:
  static constexpr std::size_t slot_count = 64, longest_name = 4096;

  // Keeps `name` for the handler; a name too long for a slot, or one too many, is not kept.
  void add(std::basic_string_view<Char> name) {
    if (name.size() >= longest_name) return;
    for (Slot& slot : slots_) {
      int free = 0;
      if (!slot.state.compare_exchange_strong(free, 1)) continue;
      std::copy(name.begin(), name.end(), slot.name);
      slot.name[name.size()] = Char{};
      slot.state.store(2);
      return;
    }
  }

  void remove(std::basic_string_view<Char> name) {
    for (Slot& slot : slots_) {
      int holds = 2;
      if (slot.state.load() != 2 || name != slot.name) continue;
      if (slot.state.compare_exchange_strong(holds, 1)) {
        slot.name[0] = Char{};
        slot.state.store(0);
        return;
      }
    }
  }

  // `unlink(name)` for every name held: what the handler does, so `unlink` must be
  // async-signal-safe.
  template <class Unlink>
  void for_each_held(Unlink unlink) {
    for (Slot& slot : slots_) {
      if (slot.state.load() == 2) unlink(slot.name);
    }
  }

 private:
  struct Slot {
    std::atomic<int> state{0};
    Char name[longest_name];
  };
  Slot slots_[slot_count];
};

}  // namespace motorlab::os
