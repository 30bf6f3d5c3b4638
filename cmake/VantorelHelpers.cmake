# Helpers shared by every library's CMakeLists.

# Warnings on and clean for a target of ours. Designated initialisers that leave members at
# their defaults are how UI nodes are written, so g++'s warning about them stays off.
function(vantorel_enable_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
                                           -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
endfunction()

# vantorel_add_tests(NAME name SOURCES a.cpp b.cpp LIBRARIES lib...)
# One GoogleTest binary, its tests discovered by CTest.
function(vantorel_add_tests)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  vantorel_enable_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
