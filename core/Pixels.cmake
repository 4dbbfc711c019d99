# Drawing surface and pixel operations. The operations only compute and build
# natively too; the surface needs GDI.
if(RUVO_WINDOWS)
  add_library(wispui_pixels STATIC PixelOps.cpp SinCosTable.cpp DibSurface.cpp)
  target_link_libraries(wispui_pixels PUBLIC ruvo_platform gdi32)
else()
  add_library(wispui_pixels STATIC PixelOps.cpp SinCosTable.cpp)
  target_link_libraries(wispui_pixels PUBLIC ruvo_platform)
endif()
target_include_directories(wispui_pixels PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

ruvo_add_test(wispui_pixel_tests SOURCES tests/PixelOpsTest.cpp tests/SinCosTableTest.cpp LIBRARIES wispui_pixels)
if(RUVO_WINDOWS)
  ruvo_add_test(wispui_surface_tests SOURCES tests/DibSurfaceTest.cpp LIBRARIES wispui_pixels)
endif()

# Speed beside memcpy (scripts/bench.sh runs it).
add_executable(wispui_pixel_bench bench/PixelBench.cpp)
target_link_libraries(wispui_pixel_bench PRIVATE wispui_pixels)
if(RUVO_WINDOWS)
  add_executable(wispui_image_bench bench/ImageBench.cpp)
  target_link_libraries(wispui_image_bench PRIVATE wispui_pixels imagekit WispUI ws2_32)
endif()
