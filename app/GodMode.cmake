# The God Mode window.
target_sources(visaro_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fGodMode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fGodMode.h
)
