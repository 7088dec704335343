# Noise, pixel buffer, pattern renderer and image files: standard C++ with
# libjpeg and libpng, no toolkit.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)

add_library(visaro_render STATIC
  Noise.cpp
  Noise.h
  uImageFiles.cpp
  uImageFiles.h
  uImageProgram.h
  uPatternRenderer.cpp
  uPatternRenderer.h
  uPatternRendererBlocks.h
  uPatternRendererFast.cpp
  uPatternRendererNetwork.cpp
  uPatternRendererNetwork.h
  uPatternRendererThreads.cpp
  uPatternRendererThreads.h
  uPixelBuffer.cpp
  uPixelBuffer.h
  uVectorClones.h
)
set_target_properties(visaro_render PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(visaro_render PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(visaro_render
  PUBLIC visaro_neat
  PRIVATE visaro_exact_float visaro_warnings JPEG::JPEG PNG::PNG Threads::Threads)

# GCC 12's basic-block vectoriser drops a rounding to float between double
# operations when it packs two such values into one vector, which changes
# coordinates and noise samples; the loop vectoriser keeps them.
target_compile_options(visaro_render PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-tree-slp-vectorize>)

target_link_libraries(visaro_widgets PUBLIC visaro_render)

# The vectorised loops' clamps, selects and square roots vectorise only when
# comparisons may run speculatively and sqrt need not set errno; no result
# changes, as no floating-point exception or errno is ever looked at.
target_compile_options(visaro_render PRIVATE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-trapping-math -fno-math-errno>)
