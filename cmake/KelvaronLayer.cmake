# One shared library per layer of src/, built from every source file under its folders, so that
# adding a file needs no edit here. A layer without sources yet is an interface library.
function(kelvaron_layer name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} SHARED ${sources})
    target_include_directories(${name} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src> $<INSTALL_INTERFACE:include/kelvaron>)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE kelvaron_warnings)
    kelvaron_warnings_as_errors(${name})
    if(KELVARON_BUILD_FUZZ)
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(KELVARON_PCH)
      target_precompile_headers(${name} PRIVATE
        "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/kelvaron_pch.hpp>")
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src> $<INSTALL_INTERFACE:include/kelvaron>)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Folders under ROOT that directly hold .cpp files, as paths relative to ROOT.
function(kelvaron_source_folders root out)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${root}/*.cpp")
  set(dirs)
  foreach(f IN LISTS files)
    get_filename_component(d "${f}" DIRECTORY)
    file(RELATIVE_PATH rel "${root}" "${d}")
    list(APPEND dirs "${rel}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()
