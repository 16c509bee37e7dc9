# Warnings for the project's own targets; third-party headers come in as SYSTEM.
function(mesarion_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
                                           -Wnon-virtual-dtor -Wold-style-cast)
endfunction()

# A test executable registered with CTest; LABELS lets a run pick the input-path tests.
function(mesarion_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  mesarion_warnings(${name})
  mesarion_link(${name} PRIVATE ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# Libraries of scene scripts register each script from a static initialiser, so
# every object file must reach the program: they are always linked whole, and
# always the same way (CMake refuses one library linked two ways).
set(MESARION_SCRIPT_LIBRARIES mesarion_targets mesarion_data mesarion_tracking mesarion_rewards mesarion_navigation mesarion_game)

function(mesarion_link target scope)
  set(items "")
  foreach(lib IN LISTS ARGN)
    if(lib IN_LIST MESARION_SCRIPT_LIBRARIES)
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      list(APPEND items "${lib}")
    endif()
  endforeach()
  target_link_libraries(${target} ${scope} ${items})
endfunction()
