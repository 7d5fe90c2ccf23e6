# Holds the package's version to the project's: the newest entry of debian/changelog must carry
# the version of project() in CMakeLists.txt.
#   cmake -DCHANGELOG=debian/changelog -DVERSION=0.1.0 -P changelog-version.cmake
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^motorlab \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG}: its first line names no version of motorlab: ${first}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} is at version ${CMAKE_MATCH_1}, the project at ${VERSION}: "
                      "add a changelog entry for ${VERSION}")
endif()
