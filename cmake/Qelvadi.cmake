# qelvadi_library(<name> DEPS <targets...>)
# One static library per top-level folder, from every .cpp below it (tests and benches live
# elsewhere), so adding a file never means touching a CMakeLists. A program's main.cpp, what
# only an executable may hold (a processo/ folder: linked into the executables that ask for it) and
# a module the program opens at run time (a modulo/ folder: a shared library of its own) stay out.
function(qelvadi_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$|/processo/|/modulo/")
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

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# qelvadi_generated(<target> <declaration> <generator.py> <cpp suffix> <what>): runs the generator on
# the declaration at build time, writing <stem>.h and <stem><cpp suffix>.cpp into the build tree
# under the declaration's relative path, and compiles them into target; the header is included as
# "<relative path>/<stem>.h".
function(qelvadi_generated target declaration generator suffix what)
  get_filename_component(source ${declaration} ABSOLUTE)
  get_filename_component(stem ${source} NAME_WE)
  get_filename_component(name ${source} NAME)
  get_filename_component(dir ${source} DIRECTORY)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  set(out_dir ${PROJECT_BINARY_DIR}/generated/${rel})
  add_custom_command(
    OUTPUT ${out_dir}/${stem}.h ${out_dir}/${stem}${suffix}.cpp
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/${generator} ${source} ${out_dir} ${rel}/${stem}.h
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/${generator}
    COMMENT "${what} ${rel}/${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_dir}/${stem}.h ${out_dir}/${stem}${suffix}.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
endfunction()

# qelvadi_binding(<target> <declaration.tipos>): the typed XML binding declared in the file
# (cmake/gera_binding.py), generated and compiled into target.
function(qelvadi_binding target declaration)
  qelvadi_generated(${target} ${declaration} gera_binding.py "" Binding)
  # Invoices have an element "emit", which Qt's keyword macro would swallow; code that calls
  # such an accessor builds without that keyword (Q_EMIT stays).
  target_compile_definitions(${target} PRIVATE QT_NO_EMIT)
endfunction()

# qelvadi_module_pair(<target> <declaration.par>): the module pair declared in the file
# (cmake/gera_modulo.py: its header, constructors, dataset wiring and client forwards), generated
# and compiled into target; the header keeps the path it had when it was written by hand.
function(qelvadi_module_pair target declaration)
  qelvadi_generated(${target} ${declaration} gera_modulo.py _par "Module pair")
endfunction()

# qelvadi_link_layer(<target> <sources...>): links the highest layer the sources include (which
# brings the layers below it), and the fiscal library when they include it, so a benchmark or a
# tool of the data layer does not link the forms.
function(qelvadi_link_layer target)
  set(layers platform common core components modules app)
  set(top -1)
  set(fiscal FALSE)
  foreach(src ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})  # a new include re-links
    file(STRINGS ${src} incs REGEX "^#include \"(platform|common|core|components|modules|app)/")
    file(STRINGS ${src} fiscal_incs REGEX "^#include \"fiscal/")
    if(fiscal_incs)
      set(fiscal TRUE)
    endif()
    foreach(inc ${incs})
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" layer "${inc}")
      list(FIND layers ${layer} i)
      if(i GREATER top)
        set(top ${i})
      endif()
    endforeach()
  endforeach()
  if(top LESS 0)
    set(top 0)
  endif()
  list(GET layers ${top} layer)
  target_link_libraries(${target} PRIVATE qelvadi_${layer})
  if(fiscal)
    target_link_libraries(${target} PRIVATE qelvadi_fiscal)
  endif()
endfunction()
