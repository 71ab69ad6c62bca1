# cmake -D BUILD_DIR=... -P test_names.cmake: fails when a test's name would not be the same in
# the next build or says nothing of the case: a row of a table without a name of its own
# (".../3"), or a printed value in the name (" # GetParam() = ..." of a struct is its memory).
# Brackets are refused too: gtest_discover_tests leaves such a name out of the list the test
# environment is set on.
execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" -N --test-dir "${BUILD_DIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ *Test +#[0-9]+: (.*)$")
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "/[0-9]+$" OR name MATCHES "[][ #<>\"]")
      string(APPEND bad "\n  ${name}")
    endif()
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "tests without a readable, stable name (give the table a name generator):${bad}")
endif()
