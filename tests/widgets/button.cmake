# Tests of the shaded push button, on real widgets (offscreen platform).
if(NOT TARGET widgets)
  return()
endif()
brenlo_add_test(button_behaviour_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/button_behaviour_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/button_icons.qrc
  LIBS widgets Qt6::Test)
brenlo_add_test(shade_button_paint_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shade_button_paint_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/button_icons.qrc
  LIBS widgets Qt6::Test)
