# Bitmap surface and the shade generator: CDibImage (standard library only), its Qt
# paint adapter, and the nine shade styles of the shaded button.
target_sources(widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dib_image.h
  ${CMAKE_CURRENT_LIST_DIR}/dib_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dib_draw.h
  ${CMAKE_CURRENT_LIST_DIR}/dib_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shade_styles.h
  ${CMAKE_CURRENT_LIST_DIR}/shade_styles.cpp
)
