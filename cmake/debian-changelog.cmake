# Writes the Debian changelog of the packages from CHANGELOG.md: a stanza
# "pathjoin (VERSION-1)" for each release heading "## VERSION (YYYY-MM-DD)"
# from the newest down to the first release that was packaged, its "- "
# items as "  * " entries. Older releases stay in the upstream changelog.
# Usage: cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=FILE -DMAINTAINER="Name <mail>"
#   -P debian-changelog.cmake
cmake_minimum_required(VERSION 3.25)
set(first_packaged 1.1.0)

# (A semicolon would split a CMake list: it travels as the byte 0x1A.)
string(ASCII 26 semicolon)
file(READ ${CHANGELOG} text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(out "")
set(stanza_end "")
set(version "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)$")
    if(version VERSION_EQUAL first_packaged)
      break()
    endif()
    set(version ${CMAKE_MATCH_1})
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 00:00:00 UTC"
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(stanza_end)
      string(APPEND out "${stanza_end}\n")
    endif()
    string(APPEND out "pathjoin (${version}-1) unstable; urgency=medium\n\n")
    set(stanza_end "\n -- ${MAINTAINER}  ${date}\n")
  elseif(NOT version)
    # The file's own preamble, before the first release.
  elseif(line MATCHES "^- (.*)")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  +(.*)")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REPLACE "${semicolon}" ";" out "${out}${stanza_end}")
file(WRITE ${OUTPUT} "${out}")
