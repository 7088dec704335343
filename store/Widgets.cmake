# The favourites windows: the browser and the add dialog, on Qt.
target_sources(visaro_widgets PRIVATE
  fAddToFavorites.cpp
  fAddToFavorites.h
  fFavorites.cpp
  fFavorites.h
)
