# Cross-builds with Debian's g++-TRIPLE for the triple PATHJOIN_CROSS_TRIPLE,
# run by qemu-user, the tests and their discovery included; i386 programs
# run on this x86_64 kernel itself, through the toolchain's own loader
# (qemu-i386 7.2 hangs in the forked children of the command's tests).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PATHJOIN_CROSS_TRIPLE)
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${PATHJOIN_CROSS_TRIPLE}")
set(CMAKE_C_COMPILER ${PATHJOIN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PATHJOIN_CROSS_TRIPLE}-g++)
string(REPLACE powerpc64le ppc64le qemu qemu-${CMAKE_SYSTEM_PROCESSOR})
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${PATHJOIN_CROSS_TRIPLE})
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${PATHJOIN_CROSS_TRIPLE}/lib/ld-linux.so.2 --library-path /usr/${PATHJOIN_CROSS_TRIPLE}/lib)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${PATHJOIN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
