# Helpers shared by every library's CMakeLists.

# Warnings on and clean for a target of ours. Designated initialisers that leave members at
# their defaults are how UI nodes are written, so g++'s warning about them stays off.
function(vantorel_enable_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
                                           -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
endfunction()

# vantorel_add_tests(NAME name SOURCES a.cpp b.cpp LIBRARIES lib... [RUNS program...]
#                    [PROPERTIES property value...])
# One GoogleTest binary, its tests discovered by CTest with the given test properties. RUNS names
# the programs that the tests start: a target dependency (the only kind every generator honours)
# builds them before the binary. The sources compile in the object library ${name}_objects, which
# takes any compile settings of the binary's own: Ninja holds a target's compiles back until its
# dependencies are built, so the programs wait for the link alone, not for every compile.
function(vantorel_add_tests)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;RUNS;PROPERTIES" ${ARGN})
  add_library(${ARG_NAME}_objects OBJECT ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME}_objects
    PUBLIC ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  vantorel_enable_warnings(${ARG_NAME}_objects)
  add_executable(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_NAME}_objects)
  if(ARG_RUNS)
    add_dependencies(${ARG_NAME} ${ARG_RUNS})
  endif()
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()
