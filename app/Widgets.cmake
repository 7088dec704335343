# The program's windows on Qt: main window, image view, zoom window, and the
# executable that starts them.
target_sources(visaro_widgets PRIVATE
  fVisaro.cpp
  fVisaro.h
  fVisaroGrid.cpp
  fVisaroHandlers.cpp
  fZoomImage.cpp
  fZoomImage.h
  uAnchors.cpp
  uAnchors.h
  uImageEvolution.cpp
  uImageEvolution.h
  uImageView.cpp
  uImageView.h
  uQtPlatform.cpp
  uQtPlatform.h
)
# The store and the drawing are defined after this folder, so whether they
# exist is asked when the build is generated.
foreach(library visaro_render visaro_store visaro_monitor)
  target_link_libraries(visaro_widgets PUBLIC $<TARGET_NAME_IF_EXISTS:${library}>)
endforeach()

qt_add_executable(visaro main.cpp)
target_link_libraries(visaro PRIVATE visaro_widgets visaro_warnings)
# Help › About shows the version the project declares.
target_compile_definitions(visaro_widgets PRIVATE VISARO_VERSION="${PROJECT_VERSION}")
