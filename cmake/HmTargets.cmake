# Shared compile settings for every target of the project.
function(hm_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(HM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(HM_SANITIZE)
    # GCC's undefined-behaviour set leaves out float-cast-overflow: a float
    # too large for its integer would convert silently.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined,float-cast-overflow)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined,float-cast-overflow)
  elseif(HM_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()

# The code the tests run hot (the game, the layer, the data-set writers) is
# optimised in the sanitised build too, even as a Debug build: unoptimised,
# a headless run of the program is several times slower.  Frame pointers stay,
# so the sanitisers' stack traces stay whole.  The test programs themselves
# stay unoptimised: they cost much more to compile optimised than they gain.
function(hm_optimise_sanitised target)
  if(HM_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# hm_library(NAME DIR [DEPS ...]): an object library of every .cpp directly in
# DIR but a program's entry (main.cpp, built into its program alone).  All of
# them are archived together into hm_game (see the top level), so any object
# may call any other; which folder may include which is scripts/floors.sh.
function(hm_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER _srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT _srcs)
    set(_srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} OBJECT ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  set_property(GLOBAL APPEND PROPERTY HM_OBJECT_LIBS ${name})
  # Keep multiply-adds uncontracted: the vector and plane helpers are bit-exact.
  target_compile_options(${name} PRIVATE -ffp-contract=off)
  hm_warnings(${name})
  hm_optimise_sanitised(${name})
endfunction()

# hm_test(NAME DIR [DEPS ...]): one GoogleTest program of every *_test.cpp in DIR.
function(hm_test name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE -ffp-contract=off)
  hm_warnings(${name})
  target_compile_definitions(${name} PRIVATE HM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             HM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
