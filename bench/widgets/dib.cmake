# The shade generator per style against the per-pixel random-draw baseline.
if(NOT TARGET widgets)
  return()
endif()
brenlo_add_bench(shade_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/shade_bench.cpp LIBS widgets)
