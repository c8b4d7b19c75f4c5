find_package(Threads REQUIRED)

# Crypto++: Debian names it crypto++, the mingw build (and vcpkg) cryptopp.
find_path(CRYPTOPP_INCLUDE_DIR NAMES cryptopp/rsa.h)
find_library(CRYPTOPP_LIBRARY NAMES cryptopp crypto++)
if(NOT CRYPTOPP_INCLUDE_DIR OR NOT CRYPTOPP_LIBRARY)
  message(FATAL_ERROR "Crypto++ not found (run scripts/test, which installs or builds it)")
endif()
add_library(rigsmith_cryptopp INTERFACE)
target_include_directories(rigsmith_cryptopp SYSTEM INTERFACE ${CRYPTOPP_INCLUDE_DIR})
target_link_libraries(rigsmith_cryptopp INTERFACE ${CRYPTOPP_LIBRARY})
if(RIGSMITH_WINDOWS)
  # The random-number provider uses BCrypt from _WIN32_WINNT 0x0602 on; mingw ignores #pragma comment(lib).
  target_link_libraries(rigsmith_cryptopp INTERFACE bcrypt)
endif()

# zlib: the archives' deflate (Debian's zlib1g-dev natively; for the Windows
# tree the one scripts/build-mingw-deps builds, linked statically, else
# libz-mingw-w64-dev's: the same bytes, more slowly).
if(RIGSMITH_WINDOWS)
  find_path(RIGSMITH_ZLIB_INCLUDE_DIR NAMES zlib.h PATHS ${RIGSMITH_MINGW_DEPS}/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(RIGSMITH_ZLIB_LIBRARY NAMES libz.a PATHS ${RIGSMITH_MINGW_DEPS}/lib
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(RIGSMITH_ZLIB_INCLUDE_DIR AND RIGSMITH_ZLIB_LIBRARY)
    set(ZLIB_INCLUDE_DIR ${RIGSMITH_ZLIB_INCLUDE_DIR} CACHE PATH "" FORCE)
    set(ZLIB_LIBRARY ${RIGSMITH_ZLIB_LIBRARY} CACHE FILEPATH "" FORCE)
  else()
    find_library(ZLIB_LIBRARY NAMES libz.a z)
  endif()
endif()
find_package(ZLIB REQUIRED)

find_path(JSONCPP_INCLUDE_DIR NAMES json/json.h PATH_SUFFIXES jsoncpp)
find_library(JSONCPP_LIBRARY NAMES jsoncpp jsoncpp_static)
if(NOT JSONCPP_INCLUDE_DIR OR NOT JSONCPP_LIBRARY)
  message(FATAL_ERROR "JsonCpp not found (run scripts/test, which installs or builds it)")
endif()
add_library(rigsmith_jsoncpp INTERFACE)
target_include_directories(rigsmith_jsoncpp SYSTEM INTERFACE ${JSONCPP_INCLUDE_DIR})
target_link_libraries(rigsmith_jsoncpp INTERFACE ${JSONCPP_LIBRARY})

# GoogleTest from Debian's sources, built with the tree's own compiler.
set(RIGSMITH_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${RIGSMITH_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
