# The Qt canvas of the network diagram and the view that shows one.
target_sources(visaro_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uQtGenotypeCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uQtGenotypeCanvas.h
)
target_include_directories(visaro_widgets PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(visaro_widgets PUBLIC visaro_monitor)
