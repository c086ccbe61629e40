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
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_PATHJOIN_BUILD_DIR} pathjoin debian /)
endif()
