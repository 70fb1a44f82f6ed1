# Locates the outside libraries. Each is an IMPORTED target so that the
# subsystems only name what they link.
include(FindPackageHandleStandardArgs)

find_path(GMP_INCLUDE_DIR gmpxx.h)
find_library(GMP_LIBRARY gmp)
find_library(GMPXX_LIBRARY gmpxx)
find_package_handle_standard_args(GMP REQUIRED_VARS GMP_INCLUDE_DIR GMP_LIBRARY GMPXX_LIBRARY)
add_library(vorn::gmp INTERFACE IMPORTED)
target_include_directories(vorn::gmp INTERFACE ${GMP_INCLUDE_DIR})
target_link_libraries(vorn::gmp INTERFACE ${GMPXX_LIBRARY} ${GMP_LIBRARY})

find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
find_package_handle_standard_args(MPFR REQUIRED_VARS MPFR_INCLUDE_DIR MPFR_LIBRARY)
add_library(vorn::mpfr INTERFACE IMPORTED)
target_include_directories(vorn::mpfr INTERFACE ${MPFR_INCLUDE_DIR})
target_link_libraries(vorn::mpfr INTERFACE ${MPFR_LIBRARY} vorn::gmp)

find_path(PPL_INCLUDE_DIR ppl.hh PATH_SUFFIXES x86_64-linux-gnu)
find_library(PPL_LIBRARY ppl)
find_package_handle_standard_args(PPL REQUIRED_VARS PPL_INCLUDE_DIR PPL_LIBRARY)
add_library(vorn::ppl INTERFACE IMPORTED)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND EXISTS ${PPL_INCLUDE_DIR}/ppl.hh)
  # Two out-of-line member definitions of ppl.hh name a member template of a
  # dependent type without "typename" and "template", which g++ accepts and
  # clang rejects. Clang builds include a copy with the two keywords added,
  # found before the original.
  file(READ ${PPL_INCLUDE_DIR}/ppl.hh ppl_header)
  string(REPLACE "\ninline OR_Matrix<T>::Pseudo_Row<U>&\n"
                 "\ninline typename OR_Matrix<T>::template Pseudo_Row<U>&\n" ppl_header "${ppl_header}")
  string(REPLACE "\nDeterminate<PSET>::Binary_Operator_Assign_Lifter<Binary_Operator_Assign>\n"
                 "\ntypename Determinate<PSET>::template Binary_Operator_Assign_Lifter<Binary_Operator_Assign>\n"
                 ppl_header "${ppl_header}")
  file(WRITE ${CMAKE_BINARY_DIR}/ppl-clang/ppl.hh.new "${ppl_header}")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/ppl-clang/ppl.hh.new ${CMAKE_BINARY_DIR}/ppl-clang/ppl.hh
       ONLY_IF_DIFFERENT)
  unset(ppl_header)
  target_include_directories(vorn::ppl SYSTEM BEFORE INTERFACE ${CMAKE_BINARY_DIR}/ppl-clang)
endif()
target_include_directories(vorn::ppl SYSTEM INTERFACE ${PPL_INCLUDE_DIR})
target_link_libraries(vorn::ppl INTERFACE ${PPL_LIBRARY} vorn::gmp)

find_path(Z3_INCLUDE_DIR z3++.h)
find_library(Z3_LIBRARY z3)
find_package_handle_standard_args(Z3 REQUIRED_VARS Z3_INCLUDE_DIR Z3_LIBRARY)
add_library(vorn::z3 INTERFACE IMPORTED)
target_include_directories(vorn::z3 SYSTEM INTERFACE ${Z3_INCLUDE_DIR})
target_link_libraries(vorn::z3 INTERFACE ${Z3_LIBRARY})

find_package(FLEX REQUIRED)
find_package(BISON 3.8 REQUIRED)

# The analyzers spend a large part of their time allocating and freeing the
# polyhedra library's rows and GMP's numbers, which the C library's
# allocator handles slowly: with the thread-caching allocator of gperftools
# linked in, serrow and pallix run their polyhedra 1.5-2x faster on the same
# results. The allocator's set-up costs every start about a thousand page
# faults and 3 ms of processor time, so it is linked only into programs
# whose runs are long: not into fenlow, which runs hundreds of times a round,
# most runs taking a few milliseconds. Sanitized and fuzzing builds keep the C library's
# allocator (the sanitizers replace it themselves), and so do a machine
# without the library and a build configured with -DVORN_TCMALLOC=OFF (to
# compare the two, or for tools that watch the C library's allocator). The
# archive is linked where it exists, so that no further shared library is
# loaded at the start of every run.
find_library(TCMALLOC_MINIMAL_ARCHIVE libtcmalloc_minimal.a)
find_library(TCMALLOC_MINIMAL_LIBRARY tcmalloc_minimal)
option(VORN_TCMALLOC "Link the analyzers with the thread-caching allocator" ON)
function(vorn_fast_allocator target)
  if(VORN_SANITIZE OR VORN_FUZZ OR NOT VORN_TCMALLOC)
    return()
  endif()
  if(TCMALLOC_MINIMAL_ARCHIVE)
    find_package(Threads REQUIRED)
    target_link_libraries(${target} PRIVATE ${TCMALLOC_MINIMAL_ARCHIVE} Threads::Threads)
  elseif(TCMALLOC_MINIMAL_LIBRARY)
    target_link_libraries(${target} PRIVATE ${TCMALLOC_MINIMAL_LIBRARY})
  endif()
endfunction()
