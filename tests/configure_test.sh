#!/usr/bin/env bash
# Configures and builds this tree anew in a scratch folder, as a user or a
# packager would, and checks what configure chose, one reconfigure after
# another:
#   - a build of its own has the command, also without tests and install;
#   - CI=true in the environment adds no -Werror, as only
#     CMAKE_COMPILE_WARNING_AS_ERROR does; BUILD_TESTING=OFF leaves the
#     tests out, with no test program among the targets;
#   - configure says whether the bash builtin is built, and which C library
#     the command is linked with, whatever PATHJOIN_LIBC says;
#   - musl's link check follows its inputs: musl's folder changed to one
#     without headers, the command falls back to the system C library;
#   - where the C library cannot link a static PIE (glibc's check forced
#     off; musl's folder without rcrt1.o), the command is a plain static
#     executable, never a dynamic one;
#   - musl serves the static command alone: PATHJOIN_STATIC=OFF links the
#     system's dynamically, and PATHJOIN_LIBC=musl with it, or with the
#     sanitizers or coverage, is refused;
#   - a musl of its own under <prefix>/musl is found, headers and libraries;
#   - with PATHJOIN_HARDEN off the command is still a static PIE, on musl
#     and on glibc: a packager's flags do not lose it;
#   - the musl check links as the command will, with the flags of the
#     build's configuration (CMAKE_EXE_LINKER_FLAGS_DEBUG);
#   - a sanitized build links the command dynamically, and it runs; or,
#     where the compiler cannot link its sanitizers, configure says so;
#   - the last -O of the flags decides whether the build optimizes and has
#     FORTIFY, and build type None adds no flags of its own to a
#     packager's;
#   - configure names the tools that are missing, and no other;
#   - PATHJOIN_BASH_BUILTIN=ON without bash.pc stops configure; with no
#     pkg-config at all, configure goes on without the builtin and says why;
#   - a changed release date in CHANGELOG.md reaches the manual pages at
#     the next build.
# The musl cases run where the first configure found musl.
# Usage: configure_test.sh SOURCE_DIR GENERATOR
set -euo pipefail
source=$1 generator=$2
# One configuration, whose command lies at the top of the build folder.
[[ $generator != *Multi-Config* ]] || generator=Ninja
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build
fail() { echo "configure test: $*" >&2; exit 1; }

configure() {  # configure ARGS...: reconfigure the scratch build, its output in $work/log
  cmake -S "$source" -B "$build" -G "$generator" "$@" >"$work/log" 2>&1 || { cat "$work/log"; return 1; }
}
said() {  # said TEXT: whether configure's output holds TEXT, however CMake wrapped its lines
  tr -s ' \n' '  ' <"$work/log" | grep -qF -e "$1"
}
says() {  # says TEXT: configure's output holds TEXT
  said "$1" || { cat "$work/log"; fail "configure did not say '$1'"; }
}
# The command, built and run; then what it is: its ELF type, and whether
# it has an interpreter and needs glibc.
command_kind() {
  cmake --build "$build" --target pathjoin >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "no command built"; }
  [ "$("$build/pathjoin" ../x /usr/lib)" = /usr/x ] || fail "the command gives the wrong line"
  local type interp=static libc=musl
  type=$(readelf -h "$build/pathjoin" | awk '$1 == "Type:" { print $2 }')
  [[ $(readelf -l "$build/pathjoin") != *INTERP* ]] || interp=dynamic
  ! grep -qa GLIBC "$build/pathjoin" || libc=glibc
  echo "$type $interp $libc"
}
expect_command() {  # expect_command KIND WHY
  local kind
  kind=$(command_kind)
  [ "$kind" = "$1" ] || fail "$2: the command is '$kind', not '$1'"
  echo "$2: $kind"
}
werror_in_build_files() { grep -rlE -e '-Werror( |$)' "$build" --include='*.ninja' --include=flags.make >/dev/null; }

# A build of its own, without tests or install, from CI's environment.
CI=true configure -DPATHJOIN_TESTS=OFF -DPATHJOIN_INSTALL=OFF
musl=OFF
! grep -qF "the command is linked with musl (static-pie" "$work/log" || musl=ON
if [ "$musl" = OFF ]; then
  expect_command "DYN static glibc" "without tests and install, on glibc"
else
  expect_command "DYN static musl" "without tests and install, on musl"
fi
if grep -qF 'the bash builtin is off' "$work/log"; then
  echo "configure says the bash builtin is off"
else
  says "the bash builtin is built"
fi
! werror_in_build_files || fail "CI=true in the environment made warnings errors"
# CTest's BUILD_TESTING off (debhelper's nocheck) leaves the tests out.
cmake -S "$source" -B "$work/no-testing" -G "$generator" -DBUILD_TESTING=OFF >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "BUILD_TESTING=OFF did not configure"; }
grep -qx 'PATHJOIN_TESTS:BOOL=OFF' "$work/no-testing/CMakeCache.txt" || fail "BUILD_TESTING=OFF left the tests on"
! cmake --build "$work/no-testing" --target cli_test >"$work/log" 2>&1 || fail "BUILD_TESTING=OFF left a test program to build"
CI=true configure -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
werror_in_build_files || fail "CMAKE_COMPILE_WARNING_AS_ERROR=ON gives no -Werror"
configure -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF
echo "CI=true adds no -Werror; CMAKE_COMPILE_WARNING_AS_ERROR does"

if [ "$musl" = ON ]; then
  # musl's check again, once its headers are gone.
  musl_include=$(sed -n 's/^PATHJOIN_MUSL_INCLUDE_DIR:PATH=//p' "$build/CMakeCache.txt")
  musl_lib=$(sed -n 's/^PATHJOIN_MUSL_LIB_DIR:PATH=//p' "$build/CMakeCache.txt")
  mkdir "$work/no-headers"
  configure -DPATHJOIN_MUSL_INCLUDE_DIR="$work/no-headers"
  says "the command is linked with the system C library"
  ! grep -qF "linked with musl" "$work/log" || fail "configure still links musl without its headers"
  expect_command "DYN static glibc" "musl without headers"

  # musl without rcrt1.o can link no static PIE.
  cp -r "$musl_lib" "$work/musl-lib"
  rm "$work/musl-lib/rcrt1.o"
  configure -DPATHJOIN_MUSL_INCLUDE_DIR="$musl_include" -DPATHJOIN_MUSL_LIB_DIR="$work/musl-lib"
  says "cannot link a static PIE here, so the command is a plain static executable"
  expect_command "EXEC static musl" "musl without rcrt1.o"

  # The link check follows the build's linker flags: one that musl's
  # link cannot meet sends the command to the system's C library.
  configure -DPATHJOIN_MUSL_LIB_DIR="$musl_lib" -DCMAKE_EXE_LINKER_FLAGS=-Wl,--require-defined=gnu_get_libc_version
  says "could not link a program with musl"
  expect_command "DYN static glibc" "a linker flag that musl cannot meet"
  configure -DCMAKE_EXE_LINKER_FLAGS=
  expect_command "DYN static musl" "that flag gone again"
  # ... and its configuration's own, which the check must give its link.
  configure -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXE_LINKER_FLAGS_DEBUG=-Wl,--require-defined=gnu_get_libc_version
  says "could not link a program with musl"
  expect_command "DYN static glibc" "a Debug linker flag that musl cannot meet, in a Debug build"
  configure -DCMAKE_BUILD_TYPE=Release -UCMAKE_EXE_LINKER_FLAGS_DEBUG

  configure -DPATHJOIN_LIBC=musl -DPATHJOIN_STATIC=OFF >/dev/null && fail "PATHJOIN_LIBC=musl took PATHJOIN_STATIC=OFF"
  says "musl serves the static command alone"
  for option in PATHJOIN_SANITIZE PATHJOIN_COVERAGE; do
    configure -DPATHJOIN_LIBC=musl -DPATHJOIN_STATIC=ON -D$option=ON >/dev/null && fail "PATHJOIN_LIBC=musl took $option"
    # (A compiler without its sanitizers' runtime stops before that.)
    said "cannot link a program with -fsanitize" ||
      says "PATHJOIN_LIBC is musl, but the sanitizers, coverage and fuzzing need the system C library"
    configure -DPATHJOIN_LIBC=auto -D$option=OFF
  done
  echo "PATHJOIN_LIBC=musl is refused with PATHJOIN_STATIC=OFF, PATHJOIN_SANITIZE and PATHJOIN_COVERAGE"

  # Our hardening off, as a packager's flags take its place: still a PIE.
  configure -DPATHJOIN_HARDEN=OFF
  expect_command "DYN static musl" "PATHJOIN_HARDEN=OFF, on musl"
  configure -DPATHJOIN_HARDEN=ON

  # musl's own install, in <prefix>/musl, under a root of its own (where
  # nothing else is found, so the builtin is left out).
  root=$work/root
  mkdir -p "$root/usr/local/musl"
  cp -r "$musl_include" "$root/usr/local/musl/include"
  cp -r "$musl_lib" "$root/usr/local/musl/lib"
  configure -UPATHJOIN_MUSL_INCLUDE_DIR -UPATHJOIN_MUSL_LIB_DIR -DPATHJOIN_BASH_BUILTIN=OFF \
    -DCMAKE_FIND_ROOT_PATH="$root" -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  says "the command is linked with musl (static-pie, $root/usr/local/musl/lib)"
  grep -qxF "PATHJOIN_MUSL_INCLUDE_DIR:PATH=$root/usr/local/musl/include" "$build/CMakeCache.txt" ||
    fail "musl's headers were not found in $root/usr/local/musl/include"
  expect_command "DYN static musl" "musl in <prefix>/musl"
  configure -DPATHJOIN_MUSL_INCLUDE_DIR="$musl_include" -DPATHJOIN_MUSL_LIB_DIR="$musl_lib" \
    -UCMAKE_FIND_ROOT_PATH -UCMAKE_FIND_ROOT_PATH_MODE_INCLUDE -DPATHJOIN_BASH_BUILTIN=auto
fi

# glibc that cannot link a static PIE: the check's result, forced.
configure -DPATHJOIN_LIBC=system -DPATHJOIN_STATIC=ON -DPATHJOIN_HAVE_STATIC_PIE_LIBC=OFF
says "the command is linked with the system C library, as PATHJOIN_LIBC says"
says "the C library cannot start a static PIE, so the command is a plain static executable"
expect_command "EXEC static glibc" "glibc without a static PIE"

configure -DPATHJOIN_HAVE_STATIC_PIE_LIBC=ON -DPATHJOIN_HARDEN=OFF
expect_command "DYN static glibc" "PATHJOIN_HARDEN=OFF, on glibc"
configure -DPATHJOIN_HARDEN=ON

configure -DPATHJOIN_LIBC=auto -DPATHJOIN_STATIC=OFF
says "the command is linked with the system C library: musl serves the static, uninstrumented command alone"
expect_command "DYN dynamic glibc" "PATHJOIN_STATIC=OFF"

# The sanitizers need the dynamic loader: a static command is not to be.
# Where the compiler cannot link them (Debian's clang without its runtime,
# libclang-rt-NN-dev), configure says so and stops.
if configure -DPATHJOIN_STATIC=ON -DPATHJOIN_SANITIZE=ON; then
  expect_command "DYN dynamic glibc" "PATHJOIN_SANITIZE=ON"
else
  says "PATHJOIN_SANITIZE is ON, but"
  says "cannot link a program with -fsanitize=address,undefined"
  echo "PATHJOIN_SANITIZE=ON: configure says that the compiler cannot link its sanitizers"
fi
configure -DPATHJOIN_SANITIZE=OFF

# The flags on the resolver's compile line: the last -O decides whether
# FORTIFY is there, and build type None adds nothing to a packager's -O2.
compile_line() {  # compile_line: the flags that compile resolve_path.cpp into the library's objects
  cmake -S "$source" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  sed -n '/pathjoin_resolver.dir.*resolve_path.cpp/{s/.*"command": "//p;q}' "$build/compile_commands.json"
}
configure -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O0 -O2"
line=$(compile_line)
[[ $line == *-D_FORTIFY_SOURCE=* ]] || fail "build type None with '-O0 -O2' has no FORTIFY: $line"
[[ $line != *-O3* && $line != *-DNDEBUG* ]] || fail "build type None added flags of its own: $line"
configure -DCMAKE_CXX_FLAGS="-O2 -O0"
[[ $(compile_line) != *-D_FORTIFY_SOURCE=* ]] || fail "build type None with '-O2 -O0' has FORTIFY"
configure -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=
echo "build type None: FORTIFY with '-O0 -O2', none with '-O2 -O0', and no flags added"

# Each tool that a test wants is named as missing where it is missing,
# and only there: in a build folder of its own, with the tests on.
cmake -S "$source" -B "$work/tools" -G "$generator" -DPATHJOIN_TESTS=ON >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the tests' build did not configure"; }
for program in strace pkg-config hardening-check groff; do
  if command -v "$program" >/dev/null; then
    ! grep -qF "pathjoin: $program is missing" "$work/log" || fail "configure says $program is missing, which is on PATH"
  else
    says "pathjoin: $program is missing"
  fi
done
echo "configure names each missing tool, and no other"

# The builtin asked for where pkg-config finds no bash.pc, in a build
# folder of its own (pkg-config's findings are kept in the cache).
PKG_CONFIG_LIBDIR=$work/no-bash cmake -S "$source" -B "$work/no-bash-build" -G "$generator" -DPATHJOIN_TESTS=OFF \
  -DPATHJOIN_BASH_BUILTIN=ON >"$work/log" 2>&1 && fail "PATHJOIN_BASH_BUILTIN=ON configured without bash.pc"
says "PATHJOIN_BASH_BUILTIN is ON, but bash's bash.pc was not found"
echo "PATHJOIN_BASH_BUILTIN=ON without bash.pc: configure stops"

# With no pkg-config at all, configure goes on without the builtin, and
# says why.
cmake -S "$source" -B "$work/no-pkg-config" -G "$generator" -DPATHJOIN_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON >"$work/log" 2>&1 || { cat "$work/log"; fail "configure without pkg-config failed"; }
says "bash's bash.pc was not found (Debian: bash-builtins, and pkgconf to read it), so the bash builtin is off"
echo "no pkg-config: configure goes on without the builtin, and says why"

# The release date, changed in a copy of the sources: the manual pages
# follow at the next build (of any target), with no configure by hand.
copy=$work/source
mkdir "$copy"
cp -r "$source"/{CMakeLists.txt,CHANGELOG.md,LICENSE,cmake,debian,doc,include,src} "$copy"
cmake -S "$copy" -B "$work/dated" -G "$generator" -DPATHJOIN_TESTS=OFF -DPATHJOIN_BASH_BUILTIN=OFF >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the copy did not configure"; }
# The edit is dated past everything in the build folder: a clock tick is
# coarser than a configure and an edit on a busy machine.
sed -i -E '0,/^## [0-9.]+ \(/s/^(## [0-9.]+) \([0-9-]+\)$/\1 (2031-02-03)/' "$copy/CHANGELOG.md"
touch -d "@$(($(find "$work/dated" -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1) + 1))" "$copy/CHANGELOG.md"
cmake --build "$work/dated" --target pathjoin_lib >"$work/log" 2>&1 || { cat "$work/log"; fail "the copy did not build"; }
grep -qF 2031 "$work/dated/doc/pathjoin.1" || fail "the manual page kept the old date"
grep -qF 2031 "$work/dated/doc/resolve_path.3" || fail "resolve_path(3) kept the old date"
echo "a new release date reached the manual pages"
