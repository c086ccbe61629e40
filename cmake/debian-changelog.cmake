# Writes the Debian changelog of the packages from CHANGELOG.md: a stanza
# "pathjoin (VERSION-1)" for each release heading "## VERSION (YYYY-MM-DD)"
# from the newest down to the first release that was packaged, its "- "
# items as "  * " entries. Debian wants each stanza dated later than the
# one below it, so a release dated the same day as the one above it gets
# none. Older releases, and those, stay in the upstream changelog.
# Usage: cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=FILE -DMAINTAINER="Name <mail>"
#   -P debian-changelog.cmake
cmake_minimum_required(VERSION 3.25)
set(first_packaged 1.1.0)

# The text is split into a CMake list of lines, in which a semicolon would
# split a line, a backslash escape the byte after it and an unbalanced
# bracket join lines: each travels as a control byte of its own and is put
# back at the end. Nothing else in a line has a meaning here.
string(ASCII 26 semicolon_byte)
string(ASCII 28 backslash_byte)
string(ASCII 29 open_byte)
string(ASCII 30 close_byte)
file(READ ${CHANGELOG} text)
string(REPLACE ";" "${semicolon_byte}" text "${text}")
string(REPLACE "\\" "${backslash_byte}" text "${text}")
string(REPLACE "[" "${open_byte}" text "${text}")
string(REPLACE "]" "${close_byte}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(out "")
set(stanza_end "")
set(version "")
set(day "")
set(skip OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)$")
    if(version VERSION_LESS_EQUAL first_packaged AND version)
      break()
    endif()
    set(version ${CMAKE_MATCH_1})
    if(CMAKE_MATCH_2 STREQUAL day)
      set(skip ON)
      continue()
    endif()
    set(skip OFF)
    set(day ${CMAKE_MATCH_2})
    execute_process(COMMAND date -u -R -d "${day} 00:00:00 UTC"
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(stanza_end)
      string(APPEND out "${stanza_end}\n")
    endif()
    string(APPEND out "pathjoin (${version}-1) unstable; urgency=medium\n\n")
    set(stanza_end "\n -- ${MAINTAINER}  ${date}\n")
  elseif(NOT version OR skip)
    # The file's own preamble, before the first release, or a release
    # without a stanza.
  elseif(line MATCHES "^- (.*)")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
set(out "${out}${stanza_end}")
string(REPLACE "${semicolon_byte}" ";" out "${out}")
string(REPLACE "${backslash_byte}" "\\" out "${out}")
string(REPLACE "${open_byte}" "[" out "${out}")
string(REPLACE "${close_byte}" "]" out "${out}")
file(WRITE ${OUTPUT} "${out}")
