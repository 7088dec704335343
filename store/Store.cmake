# XML document layer, genotype XML format and favourites store: standard C++,
# pugixml and iconv (part of the C library), no toolkit.
find_package(pugixml REQUIRED)

add_library(visaro_store STATIC
  uFavoritesStore.cpp
  uFavoritesStore.h
  uNEATToXML.cpp
  uNEATToXML.h
  uXmlDocument.cpp
  uXmlDocument.h
  XmlEncoding.cpp
  XmlFiles.cpp
  XmlFormat.h
  XmlLayout.cpp
  XmlValues.cpp
)
target_include_directories(visaro_store PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
if(TARGET pugixml::pugixml)
  set(visaro_pugixml_target pugixml::pugixml)
else()
  set(visaro_pugixml_target pugixml)
endif()
target_link_libraries(visaro_store PUBLIC visaro_neat PRIVATE visaro_files ${visaro_pugixml_target} visaro_warnings)
