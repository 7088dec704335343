# The fitness monitor window.
target_sources(visaro_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fFitnessMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fFitnessMonitor.h
)
target_link_libraries(visaro_widgets PUBLIC visaro_report Qt6::Charts)
