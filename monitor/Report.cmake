# The fitness monitor's statistics, report and chart scales: toolkit-free,
# shared by the monitor window and visaro-cli.
add_library(visaro_report STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ChartScale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FitnessReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uChartScale.h
  ${CMAKE_CURRENT_LIST_DIR}/uFitnessReport.h
)
target_include_directories(visaro_report PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(visaro_report PUBLIC visaro_neat PRIVATE visaro_warnings)
