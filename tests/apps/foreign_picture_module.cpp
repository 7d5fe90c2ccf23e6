// A picture module of another build: its table has a layout the runner does not know.
#include "apps/runner/picture_module.h"

extern "C" const motorlab::PictureModule* motorlab_picture_module() {
  static const motorlab::PictureModule table{motorlab::picture_module_abi + 1, "0", nullptr};
  return &table;
}
