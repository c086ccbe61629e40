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
  # A .deb only from a build that makes a right one: for /usr, where the
  # .deb installs and where the build's folders (LIBDIR, the package's)
  # were chosen; for this machine, whose architecture labels it; with the
  # library static, as a shared one belongs in a package of its own
  # (libpathjoin1, with its shlibs and ldconfig trigger).
  set(why "")
  if(NOT CPACK_PATHJOIN_INSTALL_PREFIX STREQUAL "/usr")
    set(why "this build is configured for ${CPACK_PATHJOIN_INSTALL_PREFIX}, and the .deb installs under /usr: "
      "configure with -DCMAKE_INSTALL_PREFIX=/usr (the deb preset)")
  elseif(CPACK_PATHJOIN_CROSSCOMPILING)
    set(why "this build is cross-compiled, and the .deb would be labelled for this machine: "
      "make it on the target, or with dpkg-buildpackage")
  elseif(CPACK_PATHJOIN_SHARED)
    set(why "this build makes the library shared, which the .deb has no package for: "
      "configure without BUILD_SHARED_LIBS (the deb preset)")
  endif()
  if(why)
    message(FATAL_ERROR "No .deb: " ${why})
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_PATHJOIN_BUILD_DIR} pathjoin debian /)
endif()
