# The network diagram: layout and painting through an abstract canvas, no toolkit.
add_library(visaro_monitor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uDrawGenotype.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uDrawGenotype.h
)
target_include_directories(visaro_monitor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(visaro_monitor PUBLIC visaro_neat PRIVATE visaro_warnings)
