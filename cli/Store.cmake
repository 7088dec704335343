# visaro-cli list and render: the favourites store and the renderer.
target_sources(visaro-cli PRIVATE ListCommand.cpp RenderCommand.cpp)
target_link_libraries(visaro-cli PRIVATE visaro_store visaro_render Threads::Threads)
