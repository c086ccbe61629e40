# Read by cpack for each generator that it runs.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INSTALL_CMAKE_PROJECTS
    ${CPACK_PATHJOIN_BUILD_DIR} pathjoin Unspecified /
    ${CPACK_PATHJOIN_BUILD_DIR} pathjoin debian /)
endif()
