# The shaded push button: behaviour and input in xShadeButton.cpp, painting in
# xShadeButton_draw.cpp.
target_sources(widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/xShadeButton.h
  ${CMAKE_CURRENT_LIST_DIR}/xShadeButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xShadeButton_draw.cpp)
