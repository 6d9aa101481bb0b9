# Every tests/test_*.cpp of a folder becomes one test binary run by CTest.
# Database tests find the private cluster through VELNO_TEST_PGHOST and
# VELNO_TEST_TEMPLATE (set by test.sh) and create their own database from
# the template. CORE tests (no windows) link the core harness and start a
# QCoreApplication: no GUI library reaches them.
function(velno_add_test name)
  cmake_parse_arguments(T "CORE" "" "SOURCES;LIBS" ${ARGN})
  if(T_CORE)
    add_executable(${name} ${T_SOURCES} ${VELNO_SOURCE_ROOT}/testsupport/CoreTestMain.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} velno_testsupport_core GTest::gtest)
  else()
    add_executable(${name} ${T_SOURCES} ${VELNO_SOURCE_ROOT}/testsupport/TestMain.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} velno_testsupport GTest::gtest Qt6::Test)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
endfunction()

# velno_folder_tests(folder "libs" [CORE] [TESTS name...]): TESTS lists the
# test files' stems (test_<stem>.cpp); without it every tests/test_*.cpp.
function(velno_folder_tests folder libs)
  cmake_parse_arguments(F "CORE" "" "TESTS" ${ARGN})
  if(F_TESTS)
    set(tests "")
    foreach(t ${F_TESTS})
      list(APPEND tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_${t}.cpp)
    endforeach()
  else()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.cpp)
  endif()
  set(core "")
  if(F_CORE)
    set(core CORE)
  endif()
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    velno_add_test(${folder}_${stem} ${core} SOURCES ${src} LIBS ${libs})
  endforeach()
endfunction()
