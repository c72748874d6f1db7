# The build of one program of the suite, the same for qxr, qxf and qxb.
#
#   qx_add_program(NAME <name> [LIBS <library>...])
#
# adds, from the folders of the source tree,
#   <name>lib   static library of <name>/*.cpp except main.cpp (the phases,
#               so that the tests can run each phase alone), linked to
#               qxcommon and LIBS
#   <name>      the program, from <name>/main.cpp (in the build folder <name>/)
#   tests       one executable per tests/<name>/*_test.cpp (with QX_TESTS),
#               linked to <name>lib and the test support, with <NAME>_EXE
#               naming the built program (a *_suite_test.cpp also gets the
#               other programs' <NAME>_EXE)
#   benchmarks  one executable per bench/<name>_*_bench.cpp (with QX_BENCH
#               and Google Benchmark found), in the build folder bench/

# One test executable per *_test.cpp file of `dir`, so that each area builds
# and runs on its own; every test sees the fixtures and the examples.
function(qx_add_tests dir)
  cmake_parse_arguments(T "" "" "LIBS;DEFINES;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${dir})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/${dir})
    target_link_libraries(${name} PRIVATE ${T_LIBS} qxtestsupport qxcommon GTest::gtest GTest::gtest_main)
    if(T_DEPENDS)
      add_dependencies(${name} ${T_DEPENDS})
    endif()
    target_compile_definitions(${name} PRIVATE ${T_DEFINES}
      QX_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
      QX_EXAMPLES="${CMAKE_SOURCE_DIR}/examples")
    # The thread counts every test runs with.  They are given as a command
    # prefix: a list-valued ENVIRONMENT property does not survive the test
    # discovery (only its first variable would arrive).
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "env;OMP_NUM_THREADS=4;OPENBLAS_NUM_THREADS=4;OMP_WAIT_POLICY=PASSIVE")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 900)
  endforeach()
endfunction()

# The library, the program, its tests and its benchmarks (see above).
function(qx_add_program)
  cmake_parse_arguments(P "" "NAME" "LIBS" ${ARGN})
  set(name ${P_NAME})
  set(dir ${CMAKE_SOURCE_DIR}/${name})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(${name}lib STATIC ${sources})
  target_include_directories(${name}lib PUBLIC ${dir})
  target_link_libraries(${name}lib PUBLIC qxcommon ${P_LIBS})

  set(exe_define "")
  set(exe_target "")
  if(EXISTS ${dir}/main.cpp)
    add_executable(${name} ${dir}/main.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name})
    target_link_libraries(${name} PRIVATE ${name}lib)
    string(TOUPPER ${name} upper)
    set(exe_define ${upper}_EXE="$<TARGET_FILE:${name}>")
    set(exe_target ${name})
  endif()

  if(QX_TESTS)
    qx_add_tests(${name} LIBS ${name}lib DEFINES ${exe_define} DEPENDS ${exe_target})
    # A test named *_suite_test.cpp runs the other programs too: it sees
    # QXR_EXE, QXF_EXE and QXB_EXE of every program with a main.cpp.
    file(GLOB suite_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*_suite_test.cpp)
    foreach(src ${suite_tests})
      get_filename_component(test ${src} NAME_WE)
      foreach(other qxr qxf qxb)
        if(NOT other STREQUAL name AND EXISTS ${CMAKE_SOURCE_DIR}/${other}/main.cpp)
          string(TOUPPER ${other} other_upper)
          target_compile_definitions(${test} PRIVATE ${other_upper}_EXE="$<TARGET_FILE:${other}>")
          add_dependencies(${test} ${other})
        endif()
      endforeach()
    endforeach()
  endif()
  if(QX_BENCH AND benchmark_FOUND)
    file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/${name}_*_bench.cpp)
    foreach(src ${benches})
      get_filename_component(bench ${src} NAME_WE)
      add_executable(${bench} ${src})
      set_target_properties(${bench} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
      target_link_libraries(${bench} PRIVATE ${name}lib qxcommon benchmark::benchmark)
      target_compile_definitions(${bench} PRIVATE QX_EXAMPLES="${CMAKE_SOURCE_DIR}/examples")
    endforeach()
  endif()
endfunction()
