# Noise, pixel buffer, pattern renderer and image files: standard C++ with
# libjpeg and libpng, no toolkit.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)

add_library(visaro_render STATIC
  Noise.cpp
  Noise.h
  uImageFiles.cpp
  uImageFiles.h
  uPatternRenderer.cpp
  uPatternRenderer.h
  uPatternRendererBlocks.h
  uPatternRendererFast.cpp
  uPixelBuffer.cpp
  uPixelBuffer.h
)
set_target_properties(visaro_render PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(visaro_render PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(visaro_render
  PUBLIC visaro_neat
  PRIVATE visaro_exact_float visaro_warnings JPEG::JPEG PNG::PNG Threads::Threads)

target_link_libraries(visaro_widgets PUBLIC visaro_render)
