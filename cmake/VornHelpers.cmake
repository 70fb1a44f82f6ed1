# Sources that define file-local names another source of their library
# defines too, so they cannot share a batch with them.
set(VORN_UNITY_SKIP invgen/numprog_iterate.cpp)
# Test sources (under tests/) that bring a namespace of builders into scope,
# or define helpers, whose names collide with those of other tests of their
# executable: under VORN_UNITY_TESTS each FILE=FAMILY shares its batch only
# with the sources of the same family.
set(VORN_UNITY_TESTS_FAMILIES
  formula/expression_assign_test.cpp=nfx
  formula/expression_nf_test.cpp=nfx
  formula/expression_subst_test.cpp=vx
  formula/expression_vars_test.cpp=vx
  smp/smp_tll_dnf_test.cpp=dnf
  smp/smp_tll_test.cpp=tll
  solvers/pos_query_test.cpp=pos
  solvers/tll_differential_test.cpp=tll
  solvers/tll_verdicts_test.cpp=verdicts
  solvers/yices_tll_query_test.cpp=tll
  solvers/z3_model_reader_test.cpp=z3
  solvers/z3_tll_query_test.cpp=z3
  theories/num_expression_test.cpp=num
  theories/pos_expression_test.cpp=pos
  vcgen/check_limits_test.cpp=limits
  vcgen/heap_soundness_test.cpp=heap)

# vorn_library(NAME SOURCES ... [LIBS ...])
#   A static library of one subsystem; its folder's parent (src/) is on the
#   include path, so headers are included as "formula/expression.hpp".
#   With VORN_UNITY its sources compile in batches: the expression templates
#   that every source instantiates are then compiled once a batch instead of
#   once a source. Only whole builds use it (the sanitizer build of CI); the
#   normal build keeps compiling each source on its own, so a source that
#   misses an include still fails there. A source that clashes with another
#   of its batch goes into VORN_UNITY_SKIP.
function(vorn_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    return()  # a subsystem folder that holds no code yet
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  if(VORN_UNITY)
    # Batches of four: larger batches of the formula library's sources save
    # little more under the sanitizers, and one batch of them all would be
    # one long compilation that every library which generates a parser
    # waits for.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
    foreach(src IN LISTS A_SOURCES)
      get_filename_component(path ${src} ABSOLUTE)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${path})
      if(rel IN_LIST VORN_UNITY_SKIP)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_BINARY_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# vorn_gtest(NAME SOURCES ... LIBS ... [COST N])
#   One GoogleTest executable, each of its tests registered with CTest.
#   COST, for executables whose tests run long, makes ctest start them
#   before the others, so that they do not make the tail of a parallel run.
#   VORN_TESTS_CXX_FLAGS is added to its compile flags (after the build
#   type's, so an -O there wins). With VORN_UNITY_TESTS its sources compile
#   in batches, which parses the test framework's and the formula layer's
#   headers once a batch; as with VORN_UNITY, only the sanitizer build of CI
#   uses it, and the normal build compiles each test source on its own.
#   Tests run in their own build folder. tests/test_env.hpp gives them the
#   source folder and the folder of the built programs.
function(vorn_gtest name)
  cmake_parse_arguments(A "" "COST" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    return()
  endif()
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(VORN_UNITY_TESTS)
    # Batches of eight in the order of the sources, but a source of a family
    # goes into its family's batch.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    set(count 0)
    foreach(src IN LISTS A_SOURCES)
      get_filename_component(path ${src} ABSOLUTE)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${path})
      set(family)
      foreach(entry IN LISTS VORN_UNITY_TESTS_FAMILIES)
        if(entry MATCHES "^${rel}=(.+)$")
          set(family ${CMAKE_MATCH_1})
        endif()
      endforeach()
      if(NOT family)
        math(EXPR family "${count} / 8")
        math(EXPR count "${count} + 1")
      endif()
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${name}_${family})
    endforeach()
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest_main)
  if(VORN_FUZZ)
    # Only the code under test needs the fuzzers' coverage instrumentation.
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  if(VORN_TESTS_CXX_FLAGS)
    separate_arguments(extra UNIX_COMMAND "${VORN_TESTS_CXX_FLAGS}")
    target_compile_options(${name} PRIVATE ${extra})
  endif()
  target_compile_definitions(${name} PRIVATE
    VORN_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_TEST_BIN_DIR="${VORN_BIN_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "VORN_BIN_DIR=${VORN_BIN_DIR}" COST ${A_COST}
    DISCOVERY_TIMEOUT 60)
endfunction()

# vorn_add_e2e_tests()
#   Registers every case folder tests/e2e/<program>/<case>/ as one CTest test
#   run by tests/e2e/run_case.sh against the programs in bin/.
function(vorn_add_e2e_tests)
  file(GLOB cmds RELATIVE ${CMAKE_SOURCE_DIR}/tests/e2e
       CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*/*/cmd)
  foreach(cmd IN LISTS cmds)
    get_filename_component(case ${cmd} DIRECTORY)
    string(REPLACE "/" "." tname "e2e.${case}")
    add_test(NAME ${tname}
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/run_case.sh ${VORN_BIN_DIR} ${CMAKE_SOURCE_DIR}/tests/e2e/${case})
  endforeach()
endfunction()

# vorn_fuzzer(NAME SOURCES ... LIBS ...)
#   A libFuzzer target (only in a VORN_FUZZ build), built with the others
#   by the target vorn_fuzzers and by a whole build.
function(vorn_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(vorn_fuzzers ${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
endfunction()
