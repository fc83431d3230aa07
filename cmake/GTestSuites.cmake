# Run by CTest before the tests (script mode): lists the test suites of a GoogleTest executable
# and writes one CTest test per suite, which runs that suite's cases in one process.
#
# Starting a test process is the dear part under the sanitizers (relocations, the shadow memory,
# the leak scan at exit): one process per suite instead of one per case keeps that cost to a few
# hundred starts, while each test still names what failed.
#
# Variables: EXE (the executable), OUT (the file written), LABELS, ENVIRONMENT (a list of
# NAME=value), TIMEOUT (seconds per suite).

execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _result
                TIMEOUT 120)
file(REMOVE "${OUT}" "${OUT}.failed")
if(NOT _result EQUAL 0)
  # An executable that cannot be listed is a failed test, not a missing one; it is listed again
  # at the next run.
  get_filename_component(_name "${EXE}" NAME)
  string(REPLACE "]==]" "" _why "${_result}\n${_errors}")
  file(WRITE "${OUT}.failed"
       "add_test([==[${_name}.listing]==] /bin/sh -c [==[cat >&2 <<'END'\n"
       "${EXE} --gtest_list_tests failed: ${_why}\nEND\nexit 1]==])\n")
  return()
endif()

string(REPLACE "\n" ";" _lines "${_listing}")
set(_text "")
set(_suite "")
set(_cases 0)
macro(_fs_flush)
  if(_suite AND _cases GREATER 0)
    # COST: a clean tree has no timings yet; larger suites start first.
    string(APPEND _text
      "add_test([==[${_suite}]==] [==[${EXE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_suite}]==] PROPERTIES LABELS [==[${LABELS}]==] "
      "TIMEOUT ${TIMEOUT} COST ${_cases} ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  endif()
endmacro()
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    _fs_flush()
    set(_suite "${CMAKE_MATCH_1}")
    set(_cases 0)
  elseif(_line MATCHES "^  [^ ]")
    math(EXPR _cases "${_cases} + 1")
  endif()
endforeach()
_fs_flush()
file(WRITE "${OUT}" "${_text}")
