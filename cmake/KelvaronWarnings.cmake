# Warnings for the project's own targets, and the sanitizer configuration.
add_library(kelvaron_warnings INTERFACE)
target_compile_options(kelvaron_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual>
  $<$<CXX_COMPILER_ID:GNU>:$<$<COMPILE_LANGUAGE:CXX>:-Wshadow=local>>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
# GCC 12, optimising, reports out-of-bounds copies and uninitialised reads inside the standard
# library's own string, tree and variant code once it has inlined it into ours (string
# concatenation, copies of maps and variants): the reports name no line of this project and come and
# go with inlining, so for that compiler these checks are left to newer ones.
target_compile_options(kelvaron_warnings INTERFACE
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-maybe-uninitialized>)

# The program and the libraries (src/, apps/) build without warnings; CI holds them to it.
option(KELVARON_WERROR "Treat compiler warnings in src/ and apps/ as errors" OFF)
function(kelvaron_warnings_as_errors target)
  if(KELVARON_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(KELVARON_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
