# Installs the program, the layer libraries, their public headers and the assets, with a CMake
# package:
#   find_package(Kelvaron REQUIRED)
#   target_link_libraries(my_scenes PRIVATE kelvaron::kelvaron)
# and the AR runtime's C library for C programs, with a pkg-config file:
#   cc -std=c11 app.c $(pkg-config --cflags --libs vimbra_sdk_c)
# The install is relocatable: programs and libraries find each other through $ORIGIN, and the
# assets under share/kelvaron/assets from where the libraries are.
#
# Public headers, under include/kelvaron (the include directory of both the CMake targets and
# pkg-config): the core, the engine, the platform interfaces (the C library's header is
# platform/vimbra_sdk_c.h), the Parts (the depth hub in depth/ among them) and the simulated
# session facade (backends/vimbra_sdk_c/simulated_session.hpp). The backends' own headers are
# internals and stay out; the public ones include none of them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KELVARON_LAYERS kelvaron_core kelvaron_engine kelvaron_platform kelvaron_vimbra vimbra_sdk_c
    kelvaron_parts kelvaron_evaluation kelvaron_gl kelvaron_physics kelvaron_desktop)
install(TARGETS kelvaron kelvaron_warnings ${KELVARON_LAYERS} EXPORT KelvaronTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kelvaron_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(KELVARON_PUBLIC_HEADER_DIRS core engine platform depth meshes interaction effects ui filters
    recording)
foreach(dir IN LISTS KELVARON_PUBLIC_HEADER_DIRS)
  install(DIRECTORY src/${dir}/ DESTINATION include/kelvaron/${dir}
    FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")
endforeach()
install(FILES src/backends/vimbra_sdk_c/simulated_session.hpp
  DESTINATION include/kelvaron/backends/vimbra_sdk_c)

# Shared libraries carry the version; before 1.0 a minor version may change the ABI, so the
# SONAME names major and minor (libkelvaron_core.so.0.1).
foreach(t IN LISTS KELVARON_LAYERS)
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${t} PROPERTIES VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  endif()
endforeach()
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvaron/assets)
install(EXPORT KelvaronTargets NAMESPACE kelvaron:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvaron)
install(FILES cmake/KelvaronBullet.cmake DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvaron)
file(RELATIVE_PATH pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
configure_file(cmake/vimbra_sdk_c.pc.in "${CMAKE_CURRENT_BINARY_DIR}/vimbra_sdk_c.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/vimbra_sdk_c.pc"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

configure_package_config_file(cmake/KelvaronConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/KelvaronConfig.cmake"
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvaron)
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/KelvaronConfigVersion.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/KelvaronConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/KelvaronConfigVersion.cmake"
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvaron)
