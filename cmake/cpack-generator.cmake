# Read by cpack for each generator that it runs. The packages' times are
# the release date's, unless SOURCE_DATE_EPOCH says otherwise. Every
# package installs
# the build by component, so that cpack writes its own install manifests
# and leaves the build's install_manifest.txt, a user's record of
# `cmake --install`, as it was. The .deb installs under /usr, with
# lintian's overrides; the tarball is a tree to unpack anywhere.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_PATHJOIN_SOURCE_DATE_EPOCH})
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_PATHJOIN_BUILD_DIR} pathjoin Unspecified /)
if(CPACK_GENERATOR STREQUAL "DEB")
  # Its pkg-config file names the prefix that the build was configured
  # for, which must be the .deb's.
  if(NOT CPACK_PATHJOIN_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "The .deb installs under /usr, but this build is configured for "
      "${CPACK_PATHJOIN_INSTALL_PREFIX}: configure with -DCMAKE_INSTALL_PREFIX=/usr (the deb preset)")
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_PATHJOIN_BUILD_DIR} pathjoin debian /)
endif()
