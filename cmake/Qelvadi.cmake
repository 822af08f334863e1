# qelvadi_library(<name> DEPS <targets...>)
# One static library per top-level folder, from every .cpp below it (tests and benches live
# elsewhere), so adding a file never means touching a CMakeLists.
function(qelvadi_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE <QtCore/QString> <QtCore/QList> <string> <vector>
                            <memory> <map> <functional>)
endfunction()

# qelvadi_test(<name> DEPS <targets...>): every .cpp in the current folder is one gtest binary.
function(qelvadi_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock qelvadi_testsupport)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <QtCore/QString>
                            ${PROJECT_SOURCE_DIR}/tests/support/QtPrinters.h)
  # One variable only: a ";" in the value would split the property list (QELVADI_SOURCE_DIR comes
  # from the test main instead).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
