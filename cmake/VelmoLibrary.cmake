# velmo_sources(OUT dir...): every .cpp below the given folders.
function(velmo_sources out)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Headers that most sources include, compiled once per target: the standard library's most used ones, and
# for tests the test framework. Sources still include what they use; the build only reads these faster. The
# test build turns it on; optimised builds leave it off, as GCC 12 then finds false overflows in std::string
# code inlined from a precompiled header.
option(VELMO_PCH "Precompile the headers most sources include" OFF)
set(VELMO_COMMON_HEADERS <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <vector>)

# velmo_precompile(TARGET KIND [header...]): the first target of a kind ("library" or "test") compiles the
# precompiled header and every later one of that kind reads the same file, so a clean build compiles it twice
# rather than once per target. The targets of a kind share the flags the header depends on.
function(velmo_precompile target kind)
  if(VELMO_PCH)
    get_property(first GLOBAL PROPERTY VELMO_PCH_${kind})
    if(first)
      target_precompile_headers(${target} REUSE_FROM ${first})
    else()
      target_precompile_headers(${target} PRIVATE ${VELMO_COMMON_HEADERS} ${ARGN})
      set_property(GLOBAL PROPERTY VELMO_PCH_${kind} ${target})
    endif()
  endif()
endfunction()

# Sources compiled a few to a translation unit: each header is read and each template instantiated once per
# batch instead of once per source, which is most of a clean build's time. Two cores build 24 to a batch about
# a sixth faster than 8 (the optimised program and the sanitized tests alike), and 48 a twentieth faster again,
# with the sources there are now; a change to one source then recompiles its batch.
option(VELMO_UNITY "Compile sources in batches" OFF)
set(VELMO_UNITY_BATCH 48 CACHE STRING "Sources per batch when VELMO_UNITY is on")

function(velmo_unity target)
  if(VELMO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMO_UNITY_BATCH})
    # A source's own classes may hold types of its anonymous namespace; once included in a batch, GCC takes
    # the source for a header and warns about it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# velmo_library(NAME DIRS dir... [EXCLUDE regex] DEPS target...)
# A static library of every source below the given folders but those matching EXCLUDE; includes are written
# from src/.
function(velmo_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  velmo_sources(sources ${ARG_DIRS})
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  velmo_precompile(${name} library)
  velmo_unity(${name})
endfunction()

# velmo_test(NAME DIRS dir... DEPS target...)
# One test executable of every source below the given folders, its cases registered with CTest.
function(velmo_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  velmo_sources(sources ${ARG_DIRS})
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  # The cases themselves are built without UndefinedBehaviorSanitizer's checks: they run under both sanitizers,
  # and every line of the app and of the test support they call is built with both, but checking the cases' own
  # arithmetic and casts cost a third of their compile time, which on two cores pushed a clean build and run past
  # fifteen minutes. AddressSanitizer stays: a case reading what it freed is caught. All test executables take the
  # same flags, so they share one precompiled header.
  if(VELMO_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  velmo_precompile(${name} test <gtest/gtest.h>)
  velmo_unity(${name})
  # Every suite starts the executable anew; a position-dependent one has far fewer relocations to apply first.
  target_link_options(${name} PRIVATE -no-pie)
  velmo_test_suites(${name})
endfunction()

# velmo_test_suites(TARGET): registers each test suite of a GoogleTest executable with CTest, once the
# executable is built (see GTestSuites.cmake).
function(velmo_test_suites target)
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>" -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "OUTPUT=${suites}" -D TIMEOUT=900 -P "${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake"
    BYPRODUCTS "${suites}"
    VERBATIM)
  file(WRITE "${include}"
       "if(EXISTS \"${suites}\")\n"
       "  include(\"${suites}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
