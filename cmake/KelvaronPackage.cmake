# Packages of the install (cpack in the build folder): a Debian package that installs under /usr
# (the Python module where /usr/bin/python3 finds it) and a .tar.gz of the same tree, which works
# from wherever it is unpacked.
set(CPACK_PACKAGE_NAME kelvaron)
set(CPACK_PACKAGE_VENDOR "Kelvaron")
set(CPACK_PACKAGE_CONTACT "Kelvaron maintainers <maintainers@kelvaron.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Depth-effects lab for augmented reality, with a simulated AR runtime")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_FILE_NAME "kelvaron-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES OFF)
# The archive is the install tree itself, without a top folder of its own name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian package installs under /usr; the archive holds bin/, lib/, include/ and share/ at
# its top (cmake/KelvaronPackageOptions.cmake chooses per package).
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/KelvaronPackageOptions.cmake")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries' Debian dependencies, as the shared objects need them; Python and numpy for the
# module, which only Python reads.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(KELVARON_BUILD_PYTHON)
  math(EXPR python_next "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${python_next}), python3-numpy")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/src")
include(CPack)
