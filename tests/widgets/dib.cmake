# Tests of the bitmap surface, its paint adapter and the shade generator.
if(NOT TARGET widgets)
  return()
endif()
brenlo_add_test(dib_image_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dib_image_test.cpp
  LIBS widgets)
brenlo_add_test(dib_draw_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dib_draw_test.cpp
  LIBS widgets)
brenlo_add_test(shade_styles_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shade_styles_test.cpp
  LIBS widgets)

# Not a test: writes one PNG per style into the build folder for a look by eye.
add_executable(shade_gallery ${CMAKE_CURRENT_SOURCE_DIR}/shade_gallery.cpp)
target_link_libraries(shade_gallery PRIVATE widgets)
