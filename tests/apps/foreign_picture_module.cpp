// A picture module of another build: a table of another layout, or (built with
// MOTORLAB_OTHER_RELEASE) this layout from another release of motorlab.
#include "apps/runner/picture_module.h"

namespace {

#ifdef MOTORLAB_OTHER_RELEASE
constexpr motorlab::PictureModule table{motorlab::picture_module_abi, "0.0.1", nullptr};
#else
constexpr motorlab::PictureModule table{motorlab::picture_module_abi + 1, "0", nullptr};
#endif

}  // namespace

extern "C" const motorlab::PictureModule* motorlab_picture_module() {
  return &table;
}
