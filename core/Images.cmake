# The picture class, tested through the DLL against pictures that other
# decoders read: libpng's PNG suite (through Windows' imaging codecs),
# libjpeg-turbo's test images (through djpeg) and giflib's samples, from the
# cache that scripts/setup.sh fills (the newest unpacked version of each).
if(RUVO_WINDOWS)
  ruvo_cache_source(IMAGES_PNGSUITE libpng1.6-*/contrib/pngsuite)
  ruvo_cache_source(IMAGES_JPEG libjpeg-turbo-*/testimages)
  ruvo_cache_source(IMAGES_GIFLIB giflib-*/pic)
  get_filename_component(IMAGES_GIFLIB ${IMAGES_GIFLIB} DIRECTORY)

  set(images_jpeg_reference ${CMAKE_CURRENT_BINARY_DIR}/wispui_image_testorig.ppm)
  add_custom_command(OUTPUT ${images_jpeg_reference}
    COMMAND djpeg -dct int -ppm -outfile ${images_jpeg_reference} ${IMAGES_JPEG}/testorig.jpg
    DEPENDS ${IMAGES_JPEG}/testorig.jpg
    COMMENT "Decoding testorig.jpg with djpeg")
  add_custom_target(wispui_image_references DEPENDS ${images_jpeg_reference})

  ruvo_add_test(wispui_image_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispImageTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispImageTest.rc
    LIBRARIES WispUI gdi32 user32 msimg32 ole32 windowscodecs uuid)
  add_dependencies(wispui_image_tests wispui_image_references)
  # The resource compiler finds the PNG of the test resource in the suite's folder.
  target_include_directories(wispui_image_tests PRIVATE $<$<COMPILE_LANGUAGE:RC>:${IMAGES_PNGSUITE}>)
  set(images_cxx $<COMPILE_LANGUAGE:CXX>)
  target_compile_definitions(wispui_image_tests PRIVATE
    $<${images_cxx}:PNGSUITE_DIR="Z:${IMAGES_PNGSUITE}">
    $<${images_cxx}:JPEG_TESTIMAGES_DIR="Z:${IMAGES_JPEG}">
    $<${images_cxx}:GIFLIB_DIR="Z:${IMAGES_GIFLIB}">
    $<${images_cxx}:JPEG_REFERENCE="Z:${images_jpeg_reference}">)
endif()

# The inner workings of images: the colour-keyed draw's copy.
if(RUVO_WINDOWS)
  ruvo_add_test(wispui_image_inner_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/WispImageInnerTest.cpp
    LIBRARIES wispui)
endif()
