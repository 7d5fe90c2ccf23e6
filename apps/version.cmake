# The project version as a header, so the programs and the package carry the one number kept in
# project(): `#include "motorlab_version.h"`.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/motorlab_version.h @ONLY)
add_library(motorlab_version INTERFACE)
target_include_directories(motorlab_version INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/generated)
