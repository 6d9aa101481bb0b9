# Every tests/test_*.cpp of a folder becomes one test binary run by CTest.
# Database tests find the private cluster through VELNO_TEST_PGHOST and
# VELNO_TEST_TEMPLATE (set by test.sh) and create their own database from
# the template.
function(velno_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velno_testsupport GTest::gtest Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
endfunction()

function(velno_folder_tests folder lib)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    velno_add_test(${folder}_${stem} SOURCES ${src} LIBS ${lib})
  endforeach()
endfunction()
