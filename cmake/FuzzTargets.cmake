# Fuzz targets: libFuzzer harnesses under tests/fuzz/<target>/, one folder each.
#
# The native tree builds every harness with a small replay main under the
# sanitizers and runs its committed corpus once as an ordinary test, so each
# harness compiles and its corpus passes on every run of scripts/test, with or
# without clang. A tree configured with clang and -DRIGSMITH_FUZZ=ON
# (scripts/fuzz makes build/fuzz) links them with libFuzzer instead.
option(RIGSMITH_FUZZ "Build the fuzz targets with libFuzzer (needs clang; see scripts/fuzz)" OFF)

if(RIGSMITH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "RIGSMITH_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
  endif()
  # Coverage feedback for all code the harnesses reach; only the harnesses get libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(rigsmith_fuzz_targets)
endif()

get_filename_component(RIGSMITH_FUZZ_FOLDER ${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz ABSOLUTE)
set(RIGSMITH_FUZZ_REPLAY_MAIN ${RIGSMITH_FUZZ_FOLDER}/corpus_replay_main.cpp)

# rigsmith_add_fuzz_target(NAME name SOURCES files... LIBRARIES libs... CORPUS dir
#                          [FUZZ_OPTIONS -flag=value...])
# CORPUS is relative to the calling folder. FUZZ_OPTIONS are libFuzzer flags that
# scripts/fuzz passes to this target (for example -max_len=65536).
function(rigsmith_add_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;LIBRARIES;FUZZ_OPTIONS" ${ARGN})
  if(RIGSMITH_WINDOWS)
    return()
  endif()
  if(NOT ARG_NAME OR NOT ARG_SOURCES OR NOT ARG_CORPUS)
    message(FATAL_ERROR "rigsmith_add_fuzz_target needs NAME, SOURCES and CORPUS")
  endif()
  get_filename_component(corpus ${ARG_CORPUS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "fuzz target ${ARG_NAME}: corpus folder ${corpus} does not exist")
  endif()
  set(target fuzz_${ARG_NAME})
  if(RIGSMITH_FUZZ)
    add_executable(${target} ${ARG_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(rigsmith_fuzz_targets ${target})
    string(REPLACE ";" " " options "${ARG_FUZZ_OPTIONS}")
    set_property(GLOBAL APPEND PROPERTY RIGSMITH_FUZZ_LIST "${ARG_NAME}\t$<TARGET_FILE:${target}>\t${corpus}\t${options}")
  else()
    add_executable(${target} ${ARG_SOURCES} ${RIGSMITH_FUZZ_REPLAY_MAIN})
    add_test(NAME fuzz_corpus_${ARG_NAME} COMMAND ${target} ${corpus})
    set_tests_properties(fuzz_corpus_${ARG_NAME} PROPERTIES TIMEOUT 300)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  target_include_directories(${target} PRIVATE ${RIGSMITH_FUZZ_FOLDER})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# Writes the list scripts/fuzz reads: name, program, corpus, options (tab-separated).
function(rigsmith_write_fuzz_list)
  if(RIGSMITH_FUZZ)
    get_property(lines GLOBAL PROPERTY RIGSMITH_FUZZ_LIST)
    string(REPLACE ";" "\n" content "${lines}")
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
  endif()
endfunction()
