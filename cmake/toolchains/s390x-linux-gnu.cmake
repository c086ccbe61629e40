# s390x, big-endian: the resolver takes the portable word-at-a-time scan.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
