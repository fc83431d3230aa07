# Compiler launcher, warnings and sanitizers shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# lld links the large sanitized executables about three times faster than the default linker.
option(FOLIOSCRIBE_LLD "Link with lld when it is installed" ON)
find_program(FS_LLD ld.lld)
if(FOLIOSCRIBE_LLD AND FS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_library(fs_warnings INTERFACE)
target_compile_options(fs_warnings INTERFACE -Wall -Wextra)
if(FOLIOSCRIBE_WERROR)
  target_compile_options(fs_warnings INTERFACE -Werror)
endif()
# A unity build (CMAKE_UNITY_BUILD, as CI builds) compiles several files as one: a class of one
# file holding a type of another file's anonymous namespace is then reported, though each file
# alone is sound.
if(CMAKE_UNITY_BUILD)
  target_compile_options(fs_warnings INTERFACE -Wno-subobject-linkage)
endif()

if(FOLIOSCRIBE_SANITIZE)
  set(_fs_san -fsanitize=${FOLIOSCRIBE_SANITIZE} -fno-omit-frame-pointer)
  if(FOLIOSCRIBE_SANITIZE MATCHES "undefined")
    list(APPEND _fs_san -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_fs_san})
  add_link_options(${_fs_san})
endif()
