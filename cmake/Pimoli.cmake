# Shared build settings: warnings for our own code, a library per source folder, a test
# executable per test folder.

function(pimoli_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# pimoli_library(name folder DEPS ...): every .cpp of the folder, headers found from src/.
function(pimoli_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  pimoli_warnings(${name})
endfunction()

set(PIMOLI_TEST_ENV "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy")

# pimoli_test(name DEPS ...): every .cpp of the folder plus the shared test main.
function(pimoli_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  foreach(dep ${ARG_DEPS})
    if(NOT TARGET ${dep})
      return()
    endif()
  endforeach()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Widgets)
  target_compile_definitions(${name} PRIVATE PIMOLI_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # Suites over scenes register every kind at start, as the program does.
  if(TARGET pimoli_kinds AND ("pimoli_engine" IN_LIST ARG_DEPS OR "pimoli_appui" IN_LIST ARG_DEPS))
    target_link_libraries(${name} PRIVATE pimoli_kinds)
    target_compile_definitions(${name} PRIVATE PIMOLI_TEST_KINDS)
  endif()
  pimoli_warnings(${name})
  # The discovered tests' properties are one flat list, so an ENVIRONMENT list would keep only
  # its first entry: the listing and every test run under `cmake -E env` with the whole of it.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${PIMOLI_TEST_ENV}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# pimoli_bench(name source DEPS ...)
function(pimoli_bench name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Qt6::Widgets)
  pimoli_warnings(${name})
endfunction()
