# Sanitizer builds. Each wants its own build directory configured with clang:
#   PIMOLI_FUZZ      all but the benchmarks and the demo with ASan + UBSan (AddressSanitizer,
#                    UndefinedBehaviorSanitizer),
#                    the libraries also with libFuzzer coverage, and the fuzz/ targets: one build
#                    for the sanitized suite and the fuzz runs (`make test`, `make fuzz`)
#   PIMOLI_SANITIZE  every library, test, tool and benchmark with ASan + UBSan, no fuzz targets
#   PIMOLI_TSAN      every library and test with ThreadSanitizer, for the tests of threaded code
# UBSan stops at its first report, so a fault fails the test or the fuzz run that met it.

option(PIMOLI_SANITIZE "Build everything with ASan + UBSan (own build dir, clang)" OFF)
option(PIMOLI_FUZZ "Build the libFuzzer targets of fuzz/ with ASan + UBSan (own build dir, clang)" OFF)
option(PIMOLI_TSAN "Build with ThreadSanitizer (own build dir, clang)" OFF)

# System libraries' own leaks and the sanitizer settings every sanitized run uses.
# intercept_tls_get_addr=0: the leak checker's walk of dynamic TLS crashes at exit once Qt has
# loaded an image plugin with thread-local data (the JPEG codec); the walk is left out.
set(PIMOLI_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp)
set(PIMOLI_SANITIZER_ENV
  "ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:intercept_tls_get_addr=0"
  "LSAN_OPTIONS=suppressions=${PIMOLI_LSAN_SUPPRESSIONS}:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

if(PIMOLI_SANITIZE OR PIMOLI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PIMOLI_SANITIZE and PIMOLI_FUZZ need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(pimoli_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${pimoli_sanitizers})
  add_link_options(-fsanitize=address,undefined)
  if(PIMOLI_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  list(APPEND PIMOLI_TEST_ENV ${PIMOLI_SANITIZER_ENV})
  # The same settings for the build's own runs of its tools and for `make fuzz`, one per line.
  list(JOIN PIMOLI_SANITIZER_ENV "\n" env_lines)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sanitizer.env CONTENT "${env_lines}\n" @ONLY)
endif()

if(PIMOLI_TSAN)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PIMOLI_TSAN needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  list(APPEND PIMOLI_TEST_ENV "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()
