# VISARO_FUZZ=ON builds the store fuzzers (fuzz/) with libFuzzer: clang only,
# every target instrumented for coverage and built with the sanitizers
# (see Sanitizers.cmake).
option(VISARO_FUZZ "Build the libFuzzer programs in fuzz/ (needs clang)" OFF)
if(VISARO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VISARO_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
