#!/usr/bin/env bash
# One case of what configure chooses, each in build folders of its own,
# made anew from this tree as a user or a packager would configure it:
#   alone               a build of its own has the command, also without
#                       tests and install; CI=true in the environment adds
#                       no -Werror; configure says whether the builtin is
#                       built
#   warnings_as_errors  CMAKE_COMPILE_WARNING_AS_ERROR gives -Werror
#   no_gtest            without GoogleTest, configure says the tests are
#                       off, and the command builds
#   no_testing          CTest's BUILD_TESTING=OFF (debhelper's nocheck)
#                       leaves no test program among the targets
#   musl_*              musl's link check follows its inputs: without
#                       headers; without rcrt1.o (a plain static command,
#                       never a dynamic one); a linker flag, a flag of the
#                       configuration's, or a Release flag (-pg) that musl
#                       cannot link sends the command to the system C
#                       library; musl refused with PATHJOIN_STATIC off, the
#                       sanitizers or coverage; PATHJOIN_HARDEN off keeps
#                       the static PIE; a musl of its own under
#                       <prefix>/musl is found
#   glibc_*             glibc without a static PIE gives a plain static
#                       command; PATHJOIN_HARDEN off keeps its static PIE
#   not_static          PATHJOIN_STATIC=OFF links the system's dynamically
#   sanitized           the sanitizers need the dynamic loader; where the
#                       compiler can link them, configure succeeds
#   optimizing_flags    the last -O decides whether the build has FORTIFY,
#                       and build type None adds nothing to a packager's
#   missing_tools       configure names each missing tool, and no other,
#                       also where another was found
#   builtin_*           PATHJOIN_BASH_BUILTIN=ON without bash.pc stops
#                       configure; with no pkg-config at all, configure goes
#                       on without it and says why; a cross build has it
#                       where asked for alone; bash.pc's loadablesdir
#                       (a lib64/bash) is where it installs, and where the
#                       shell file loads it from
#   pc_file             pathjoin.pc for each prefix, LIBDIR and INCLUDEDIR
#   writes_inside       a parent with no build type configures, builds,
#                       tests and installs pathjoin's tests writing nothing
#                       outside its build folder and TMPDIR
#   staged_layout       a packager's layout staged under a DESTDIR (/usr, a
#                       multiarch LIBDIR, an INCLUDEDIR of another name)
#                       passes installed_tree_test.sh; pkg-config, reading it as
#                       the system's, names no system folder, so that a
#                       user's own -L comes first and wins (their libm over
#                       the C library's), and with PKG_CONFIG_SYSROOT_DIR
#                       names the stage's folders
#   subproject_tests    a parent that includes CTest gets pathjoin's tests
#                       only where it asks for them
#   release_date        a new date in CHANGELOG.md reaches the manual pages
#                       at the next build
# The musl cases pass, saying so, where musl is not found.
# Usage: configure_test.sh SOURCE_DIR GENERATOR CASE
set -euo pipefail
source=$1 generator=$2 case=$3
test_name="configure test ($case)"
# shellcheck source=tests/lib.sh
. "$source/tests/lib.sh"
# One configuration, whose command lies at the top of the build folder.
[[ $generator != *Multi-Config* ]] || generator=Ninja
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() {  # configure DIR ARGS...: configure this tree in DIR anew, its output in $work/log
  cmake -S "$source" -B "$work/$1" -G "$generator" "${@:2}" >"$work/log" 2>&1 || { cat "$work/log"; return 1; }
}
said() {  # said TEXT: whether configure's output holds TEXT, however CMake wrapped its lines
  tr -s ' \n' '  ' <"$work/log" | grep -qF -e "$1"
}
says() {  # says TEXT: configure's output holds TEXT
  said "$1" || { cat "$work/log"; fail "configure did not say '$1'"; }
}
refused() {  # refused DIR ARGS...: configure stops
  ! configure "$@" >/dev/null || fail "configure took ${*:2}"
}
expect_command() {  # expect_command DIR KIND [built]: the command, built and run (or built alone), is linked so
  cmake --build "$work/$1" --target pathjoin >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "no command built"; }
  [ "${3-}" = built ] || expect /usr/x "$work/$1/pathjoin" ../x /usr/lib
  local kind
  kind=$(elf_kind "$work/$1/pathjoin")
  [ "$kind" = "$2" ] || fail "the command is '$kind', not '$2'"
  echo "$case: the command is $kind"
}
# expect_static DIR LIBC [built]: the static command on LIBC, a static PIE;
# but a plain static one on a glibc that has no rcrt1.o to start a static
# PIE (armhf's), where configure says so.
expect_static() {
  if [ "$2" = glibc ] && [[ $("${CXX:-c++}" -print-file-name=rcrt1.o) != /* ]]; then
    says "the C library cannot start a static PIE, so the command is a plain static executable"
    expect_command "$1" "static glibc" "${3-}"
  else
    expect_command "$1" "static-pie $2" "${3-}"
  fi
}
werror_in_build_files() { grep -rlE -e '-Werror( |$)' "$work/$1" --include='*.ninja' --include=flags.make >/dev/null; }
musl() {  # musl: musl_include and musl_lib, where configure finds musl; else the case passes
  configure probe -DPATHJOIN_TESTS=OFF -DPATHJOIN_BASH_BUILTIN=OFF
  if ! said "the command is linked with musl (static-pie"; then
    echo "$case: musl is not found here (Debian: musl-dev), so there is nothing to check"
    exit 0
  fi
  musl_include=$(sed -n 's/^PATHJOIN_MUSL_INCLUDE_DIR:PATH=//p' "$work/probe/CMakeCache.txt")
  musl_lib=$(sed -n 's/^PATHJOIN_MUSL_LIB_DIR:PATH=//p' "$work/probe/CMakeCache.txt")
}
compile_line() {  # compile_line DIR: the flags that compile resolve_path.cpp into the library's objects
  sed -n '/pathjoin_resolver.dir.*resolve_path.cpp/{s/.*"command": "//p;q}' "$work/$1/compile_commands.json"
}
no_musl_link="-Wl,--require-defined=gnu_get_libc_version"  # a link that musl cannot meet

case $case in
alone)
  CI=true configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_INSTALL=OFF
  libc=glibc
  ! said "the command is linked with musl (static-pie" || libc=musl
  expect_static b $libc
  said "the bash builtin is off" || says "the bash builtin is built"
  ! werror_in_build_files b || fail "CI=true in the environment made warnings errors" ;;
warnings_as_errors)
  configure b -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DPATHJOIN_TESTS=OFF
  werror_in_build_files b || fail "CMAKE_COMPILE_WARNING_AS_ERROR=ON gives no -Werror" ;;
no_gtest)
  configure b -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  says "GoogleTest not found, so the tests are off (Debian: libgtest-dev)"
  expect_static b "$(said "linked with musl (static-pie" && echo musl || echo glibc)" ;;
no_testing)
  configure b -DBUILD_TESTING=OFF
  grep -qx 'PATHJOIN_TESTS:BOOL=OFF' "$work/b/CMakeCache.txt" || fail "BUILD_TESTING=OFF left the tests on"
  ! cmake --build "$work/b" --target command_test >"$work/log" 2>&1 || fail "BUILD_TESTING=OFF left a test program to build" ;;

musl_without_headers)
  musl
  mkdir "$work/no-headers"
  configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_MUSL_INCLUDE_DIR="$work/no-headers"
  says "the command is linked with the system C library"
  expect_static b glibc ;;
musl_without_rcrt1)
  musl
  cp -r "$musl_lib" "$work/musl-lib"
  rm "$work/musl-lib/rcrt1.o"
  configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_MUSL_LIB_DIR="$work/musl-lib"
  says "cannot link a static PIE here, so the command is a plain static executable"
  expect_command b "static musl" ;;
musl_link_flags)
  musl
  configure b -DPATHJOIN_TESTS=OFF -DCMAKE_EXE_LINKER_FLAGS="$no_musl_link"
  says "could not link a program with musl"
  expect_static b glibc ;;
musl_config_link_flags)
  musl
  configure b -DPATHJOIN_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXE_LINKER_FLAGS_DEBUG="$no_musl_link"
  says "could not link a program with musl"
  expect_static b glibc ;;
musl_release_flags)
  # Profiling calls mcount, which musl does not have. (Not run: a static
  # PIE with -pg crashes now and then, as clang on sid builds it.)
  musl
  configure b -DPATHJOIN_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -pg"
  says "could not link a program with musl"
  expect_static b glibc built ;;
musl_refused)
  musl
  refused b -DPATHJOIN_LIBC=musl -DPATHJOIN_STATIC=OFF
  says "musl serves the static command alone"
  for option in PATHJOIN_SANITIZE PATHJOIN_COVERAGE; do
    refused "$option" -DPATHJOIN_LIBC=musl -D$option=ON
    # (A compiler without its sanitizers' runtime stops before that.)
    said "cannot link a program with -fsanitize" ||
      says "PATHJOIN_LIBC is musl, but the sanitizers, coverage and fuzzing need the system C library"
  done ;;
musl_harden_off)
  musl
  configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_HARDEN=OFF
  expect_command b "static-pie musl" ;;
musl_own_prefix)
  # musl's own install, in <prefix>/musl, under a root of its own (where
  # nothing else is found, so the builtin is left out).
  musl
  root=$work/root
  mkdir -p "$root/usr/local/musl"
  cp -r "$musl_include" "$root/usr/local/musl/include"
  cp -r "$musl_lib" "$root/usr/local/musl/lib"
  configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_BASH_BUILTIN=OFF -DCMAKE_FIND_ROOT_PATH="$root" \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  says "the command is linked with musl (static-pie, $root/usr/local/musl/lib)"
  grep -qxF "PATHJOIN_MUSL_INCLUDE_DIR:PATH=$root/usr/local/musl/include" "$work/b/CMakeCache.txt" ||
    fail "musl's headers were not found in $root/usr/local/musl/include"
  expect_command b "static-pie musl" ;;

glibc_no_static_pie)
  configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_LIBC=system -DPATHJOIN_HAVE_STATIC_PIE_LIBC=OFF
  says "the command is linked with the system C library, as PATHJOIN_LIBC says"
  says "the C library cannot start a static PIE, so the command is a plain static executable"
  expect_command b "static glibc" ;;
glibc_harden_off)
  configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_LIBC=system -DPATHJOIN_HARDEN=OFF
  expect_static b glibc ;;
not_static)
  configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_STATIC=OFF
  says "the command is linked with the system C library: musl serves the static, uninstrumented command alone"
  expect_command b "dynamic glibc" ;;
sanitized)
  # Where the compiler links its sanitizers, so does configure; where it
  # cannot (Debian's clang without libclang-rt-NN-dev), configure says so.
  flags=("-fsanitize=address,undefined")
  if echo 'int main() { return 0; }' | "${CXX:-c++}" "${flags[@]}" -x c++ -o "$work/sanitized" - 2>/dev/null; then
    configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_SANITIZE=ON || fail "the compiler links its sanitizers, but configure refused"
    expect_command b "dynamic glibc"
  else
    refused b -DPATHJOIN_TESTS=OFF -DPATHJOIN_SANITIZE=ON
    says "PATHJOIN_SANITIZE is ON, but"
    says "cannot link a program with -fsanitize=address,undefined"
    echo "$case: the compiler cannot link its sanitizers, and configure says so"
  fi ;;
optimizing_flags)
  for flags in "-O0 -O2" "-O2 -O0"; do
    configure "${flags// /}" -DPATHJOIN_TESTS=OFF -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="$flags" \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
    line=$(compile_line "${flags// /}")
    [[ $line != *-O3* && $line != *-DNDEBUG* ]] || fail "build type None added flags of its own: $line"
    if [ "$flags" = "-O0 -O2" ]; then
      [[ $line == *-D_FORTIFY_SOURCE=* ]] || fail "build type None with '$flags' has no FORTIFY: $line"
    else
      [[ $line != *-D_FORTIFY_SOURCE=* ]] || fail "build type None with '$flags' has FORTIFY: $line"
    fi
  done
  echo "$case: FORTIFY with '-O0 -O2', none with '-O2 -O0', and build type None adds no flags" ;;
missing_tools)
  configure b -DPATHJOIN_TESTS=ON
  for program in strace pkg-config hardening-check groff bwrap; do
    if command -v "$program" >/dev/null; then
      ! said "pathjoin: $program is missing" || fail "configure says $program is missing, which is on PATH"
    else
      says "pathjoin: $program is missing"
    fi
  done
  # Where strace alone is found (the system's folders of programs hidden,
  # and one of its own), each of the others is named all the same.
  make_program="make"
  [[ $generator != Ninja* ]] || make_program=ninja
  mkdir "$work/tools"
  printf '#!/bin/sh\n' >"$work/tools/strace"
  chmod 755 "$work/tools/strace"
  configure alone -DPATHJOIN_TESTS=ON -DCMAKE_C_COMPILER="$(command -v "${CC:-cc}")" \
    -DCMAKE_CXX_COMPILER="$(command -v "${CXX:-c++}")" -DCMAKE_MAKE_PROGRAM="$(command -v "$make_program")" \
    -DCMAKE_IGNORE_PATH="/usr/local/bin;/usr/bin;/bin;/usr/sbin;/sbin" -DCMAKE_PROGRAM_PATH="$work/tools"
  ! said "pathjoin: strace is missing" || fail "configure says strace is missing, which it found"
  for program in hardening-check groff bwrap; do says "pathjoin: $program is missing"; done ;;

builtin_without_bash_pc)
  PKG_CONFIG_LIBDIR=$work/no-bash refused b -DPATHJOIN_TESTS=OFF -DPATHJOIN_BASH_BUILTIN=ON
  says "PATHJOIN_BASH_BUILTIN is ON, but bash's bash.pc was not found" ;;
builtin_without_pkg_config)
  configure b -DPATHJOIN_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
  says "bash's bash.pc was not found (Debian: bash-builtins, and pkgconf to read it), so the bash builtin is off" ;;
builtin_cross)
  # A cross build (to this machine, as CMAKE_SYSTEM_NAME makes one) leaves
  # the builtin out, unless asked for it, as a Debian cross build asks.
  configure auto -DPATHJOIN_TESTS=OFF -DCMAKE_SYSTEM_NAME=Linux
  says "a cross build may find this machine's bash.pc, not the target's"
  configure on -DPATHJOIN_TESTS=OFF -DCMAKE_SYSTEM_NAME=Linux -DPATHJOIN_BASH_BUILTIN=ON
  says "the bash builtin is built"
  cmake --build "$work/on" --target pathjoin_bash_builtin >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "no builtin built"; } ;;
builtin_loadablesdir)
  # A bash whose loadables lie in lib64/bash.
  bash_pc=$(pkg-config --path bash 2>/dev/null) || { echo "$case: no bash.pc here, so nothing to check"; exit 0; }
  mkdir "$work/pc"
  sed 's|^loadablesdir=.*|loadablesdir=${prefix}/lib64/bash|' "$bash_pc" >"$work/pc/bash.pc"
  PKG_CONFIG_PATH=$work/pc configure b -DPATHJOIN_TESTS=OFF -DPATHJOIN_BASH_BUILTIN=ON
  says "to install in <prefix>/lib64/bash"
  cmake --build "$work/b" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the build failed"; }
  cmake --install "$work/b" --prefix "$work/prefix" >/dev/null
  [ -x "$work/prefix/lib64/bash/pathjoin" ] || fail "the builtin is not in lib64/bash"
  got=$(bash --norc --noprofile -c 'source "$1" && type -t pathjoin' bash "$work/prefix/share/pathjoin/pathjoin.bash")
  [ "$got" = builtin ] || fail "the shell file did not load the builtin from lib64/bash: $got" ;;
pc_file)
  # One build folder, configured again for each layout, which each row
  # gives whole.
  while read -r want options; do
    # shellcheck disable=SC2086  # the options are words
    configure pc -DPATHJOIN_TESTS=OFF -DPATHJOIN_BASH_BUILTIN=OFF -DCMAKE_INSTALL_INCLUDEDIR=include $options
    got=$(head -n 3 "$work/pc/pathjoin.pc" | tr '\n' ' ')
    [ "$got" = "${want//,/ } " ] || fail "$options: pathjoin.pc says '$got', want '${want//,/ }'"
    echo "pathjoin.pc for $options: $got"
  done <<'EOT'
prefix=/usr,libdir=${prefix}/lib/x86_64-linux-gnu,includedir=${prefix}/include -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu
prefix=/opt/pj,libdir=${prefix}/lib64,includedir=${prefix}/include -DCMAKE_INSTALL_PREFIX=/opt/pj -DCMAKE_INSTALL_LIBDIR=lib64
prefix=/opt/pj,libdir=/opt/pj/lib64,includedir=${prefix}/include -DCMAKE_INSTALL_PREFIX=/opt/pj -DCMAKE_INSTALL_LIBDIR=/opt/pj/lib64
prefix=/opt/pj,libdir=/srv/lib64,includedir=/srv/include -DCMAKE_INSTALL_PREFIX=/opt/pj -DCMAKE_INSTALL_LIBDIR=/srv/lib64 -DCMAKE_INSTALL_INCLUDEDIR=/srv/include
EOT
  ;;
subproject_tests)
  # The parent includes CTest, so BUILD_TESTING is on: pathjoin's tests
  # come, in its own folder, only when the parent asks for them, also with
  # BUILD_TESTING off.
  for ask in "" "-DBUILD_TESTING=OFF -DPATHJOIN_TESTS=ON"; do
    rm -rf "$work/parent"
    # shellcheck disable=SC2086  # the options are words
    cmake -S "$source/tests/projects/subproject" -B "$work/parent" -G "$generator" -DPATHJOIN_SOURCE_DIR="$source" $ask \
      >"$work/log" 2>&1 || { cat "$work/log"; fail "the parent did not configure"; }
    listed=$(ctest --test-dir "$work/parent/pathjoin" -N | grep -c 'doc\.man_page' || true)
    [ "$listed" = "$([ -n "$ask" ] && echo 1 || echo 0)" ] || fail "with '${ask:-nothing}' asked, pathjoin's tests are listed $listed times"
  done ;;
writes_inside)
  # A parent that sets no build type asks for pathjoin's tests: its
  # configure, build, tests and install, where nothing but this case's
  # folder can be written (bwrap: the rest of the system read-only, the
  # source tree too), so that a file written anywhere else fails the step
  # that writes it, for root as for anyone.
  command -v bwrap >/dev/null || { echo "$case: bwrap is missing (Debian: bubblewrap)"; exit 77; }
  mkdir "$work/tmp"
  inside() { bwrap --ro-bind / / --dev /dev --bind "$work" "$work" --setenv TMPDIR "$work/tmp" -- "$@"; }
  # (In a chroot, as sbuild and the build daemons build in, the kernel
  # makes no user namespace: there the chroot itself keeps the build in.)
  inside true 2>"$work/log" || { cat "$work/log"; echo "$case: bwrap cannot make its sandbox here"; exit 77; }
  parent=$work/parent
  inside cmake -S "$source/tests/projects/subproject" -B "$parent" -G "$generator" -DPATHJOIN_SOURCE_DIR="$source" \
    -DPATHJOIN_TESTS=ON >"$work/log" 2>&1 || { cat "$work/log"; fail "the parent did not configure"; }
  inside cmake --build "$parent" >"$work/log" 2>&1 || { tail -n 40 "$work/log"; fail "the parent did not build"; }
  # pathjoin's own tests, but the scratch ones, which would build this tree
  # again, the builtin's long run, and the resolver's, which compute in
  # memory alone.
  inside ctest --test-dir "$parent/pathjoin" -LE 'scratch|slow|resolver|portable' \
    -j"$(nproc)" >"$work/tests.log" 2>&1 || { tail -n 40 "$work/tests.log"; fail "the parent's tests failed or wrote outside its folder"; }
  inside cmake --install "$parent" --prefix "$work/prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "the parent did not install"; }
  grep -E '^[0-9]+% tests passed' "$work/tests.log"
  echo "$case: the parent's configure, build, tests and install wrote nothing outside its folder and TMPDIR" ;;
staged_layout)
  # A packager's layout, staged: /usr, a multiarch LIBDIR and an INCLUDEDIR
  # of another name, installed under a DESTDIR, as an installed tree. The
  # triple is the compiler's, where find_package looks (i386-linux-gnu
  # where the kernel says i686, arm-linux-gnueabihf where it says armv7l).
  stage=$work/stage
  multiarch=$("${CC:-cc}" -print-multiarch 2>/dev/null || true)
  triplet_libdir=lib/${multiarch:-$(uname -m)-linux-gnu}
  configure staged -DCMAKE_BUILD_TYPE=Release -DPATHJOIN_TESTS=OFF -DPATHJOIN_LIBC=system -DPATHJOIN_BASH_BUILTIN=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR="$triplet_libdir" -DCMAKE_INSTALL_INCLUDEDIR=headers
  cmake --build "$work/staged" --config Release >"$work/log" 2>&1 || { cat "$work/log"; fail "the staged layout did not build"; }
  DESTDIR=$stage cmake --install "$work/staged" --config Release >/dev/null
  [ -f "$stage/usr/headers/pathjoin/resolve_path.h" ] || fail "INCLUDEDIR=headers: the header is not in usr/headers"
  CMAKE_GENERATOR=$generator bash "$source/tests/installed/installed_tree_test.sh" "$stage/usr" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "the staged tree fails installed_tree_test.sh"; }
  echo "staged under DESTDIR with LIBDIR $triplet_libdir and INCLUDEDIR headers: installed_tree_test.sh passes"

  if command -v pkg-config >/dev/null; then
    # As the system's: no system folder, so the user's own -L folder, named
    # after the flags, is searched first, and their libm wins over the C
    # library's in the system folder. (The stage's folders stand in for the
    # system's, which this test does not write to.)
    pc_dir=$stage/usr/$triplet_libdir/pkgconfig
    flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs pathjoin | sed 's/^ *//; s/ *$//')
    [ "$flags" = "-I/usr/headers -lpathjoin" ] || fail "for a /usr build pkg-config gives '$flags', which names a system folder"
    mkdir "$work/mylib"
    echo 'int user_function(void) { return 42; }' >"$work/mylib/m.c"
    "${CC:-cc}" -shared -fPIC -o "$work/mylib/libm.so" "$work/mylib/m.c"
    printf '#include <pathjoin/resolve_path.h>\n#include <stdlib.h>\nint user_function(void);\n%s\n' \
      'int main(void) { char *p = resolve_path("/a", NULL); free(p); return user_function() == 42 ? 0 : 1; }' >"$work/app.c"
    # shellcheck disable=SC2086  # the flags are words
    "${CC:-cc}" -o "$work/app" -I"$stage/usr/headers" "$work/app.c" $flags -L"$work/mylib" -L"$stage/usr/$triplet_libdir" -lm ||
      fail "the user's libm in -L$work/mylib did not win"
    LD_LIBRARY_PATH=$work/mylib:$stage/usr/$triplet_libdir "$work/app" || fail "the user's app did not run"
    # With the stage as the system root, its own folders.
    flags=$(PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_LIBDIR=$pc_dir pkg-config --cflags --libs pathjoin)
    # shellcheck disable=SC2086  # the flags are words
    "${CC:-cc}" -std=c99 -o "$work/sysroot_consumer" "$source/tests/projects/consumer/main.c" $flags || fail "no consumer built with '$flags'"
    expect /usr/include "$work/sysroot_consumer"
    echo "staged: pkg-config gives '$flags' with PKG_CONFIG_SYSROOT_DIR, and no system folder as the system's, where the user's own -L wins"
  fi ;;
release_date)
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
  grep -qF 2031 "$work/dated/doc/resolve_path.3" || fail "resolve_path(3) kept the old date" ;;
*)
  fail "no such case" ;;
esac
echo "$case: passed"
