# VISARO_SANITIZE=ON (and VISARO_FUZZ=ON) builds everything with
# AddressSanitizer (LeakSanitizer included) and UndefinedBehaviorSanitizer,
# UB reports being fatal.
option(VISARO_SANITIZE "Build with ASan and UBSan" OFF)
if(VISARO_SANITIZE OR VISARO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis sees the sanitizers' checks as paths on which
  # variables stay unset (in std::regex, for one): false warnings only.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()

# VISARO_TSAN=ON builds everything with ThreadSanitizer. Clang only: GCC 12's
# ThreadSanitizer runtime fails at start on current kernels. It cannot be
# combined with AddressSanitizer.
option(VISARO_TSAN "Build with ThreadSanitizer (needs clang)" OFF)
if(VISARO_TSAN)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VISARO_TSAN needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(VISARO_SANITIZE OR VISARO_FUZZ)
    message(FATAL_ERROR "VISARO_TSAN cannot be combined with VISARO_SANITIZE or VISARO_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# What the tests' own code is built with; the code under test keeps the
# build type's flags. Under a sanitizer the tests are built without
# optimisation, so that the reports in them stay exact, and elsewhere with
# -O1 rather than the Release build's -O3: either takes a third off compiling
# them, and a test spends its time in the code it tests.
add_library(visaro_test_code INTERFACE)
if(VISARO_SANITIZE OR VISARO_TSAN)
  target_compile_options(visaro_test_code INTERFACE -O0)
else()
  target_compile_options(visaro_test_code INTERFACE $<$<CONFIG:Release>:-O1>)
endif()
