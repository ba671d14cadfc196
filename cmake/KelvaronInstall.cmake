# Installs the libraries, headers, assets and program with a CMake package (kelvaron::kelvaron).
include(GNUInstallDirs)
install(TARGETS kelvaron_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY src/ DESTINATION include/kelvaron FILES_MATCHING PATTERN "*.hpp" PATTERN "*.h")
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvaron/assets)
