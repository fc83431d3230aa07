# With Ninja, moc's step re-runs only when a file it read before changes, so a header added to
# the folder later is never seen. When the list of sources changes, the step's stamp is removed
# at configure time (the glob re-check re-runs CMake), and the step runs again.
function(fs_autogen_follows_sources target sources)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" _text "${sources}")
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL "${_text}\n")
    file(WRITE ${_list} "${_text}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# fs_add_module(<folder> DEPS <targets...>)
# Builds the library fs_<folder> from every source file under the folder (recursively), so that
# adding a file needs no edit here. The folder's parent is on the include path: code includes
# "platform/Messages.h", "config/XmlDoc.h" and so on.
function(fs_add_module folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_ex IN LISTS ARG_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${_ex}")
  endforeach()
  set(_target fs_${folder})
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(_cpp)
    add_library(${_target} STATIC ${_src})
    target_include_directories(${_target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS} PRIVATE fs_warnings)
    fs_autogen_follows_sources(${_target} "${_src}")
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${_target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# fs_add_test_suite(<name> DEPS ... LABELS ...)
# One GoogleTest executable per test folder; every test suite in it becomes a CTest test, listed
# when CTest starts (cmake/GTestSuites.cmake) and listed again whenever the executable is rebuilt.
function(fs_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  fs_autogen_follows_sources(${name} "${_src}")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} fs_testsupport GTest::gmock fs_warnings)
  set(_env
    "QT_QPA_PLATFORM=offscreen"
    "FOLIOSCRIBE_RESOURCE_DIR=${FOLIOSCRIBE_RESOURCE_DIR}"
    "FOLIOSCRIBE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp"
    "UBSAN_OPTIONS=print_stacktrace=1"
    # Tesseract's OpenMP threads spin while waiting; with tests running side by side that makes
    # recognition a hundred times slower.
    "OMP_THREAD_LIMIT=1")
  # A suite's cases run one after another in its process: its bound is that of several cases.
  set(_suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
"set(EXE [==[$<TARGET_FILE:${name}>]==])
set(OUT [==[${_suites}]==])
if(NOT EXISTS \"\${OUT}\" OR \"\${EXE}\" IS_NEWER_THAN \"\${OUT}\")
  set(LABELS [==[${ARG_LABELS}]==])
  set(ENVIRONMENT [==[${_env}]==])
  set(TIMEOUT 1200)
  include([==[${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake]==])
endif()
if(EXISTS \"\${OUT}\")
  include(\"\${OUT}\")
else()
  include(\"\${OUT}.failed\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
