# One paint of a shaded button against Qt's own push button of the same size.
if(NOT TARGET widgets)
  return()
endif()
brenlo_add_bench(button_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/button_bench.cpp
          ${PROJECT_SOURCE_DIR}/tests/widgets/button_icons.qrc
  LIBS widgets)
