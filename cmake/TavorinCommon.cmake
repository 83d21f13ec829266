# One interface target carries the language level, the warnings and the
# sanitizer flags for every target of the project.
add_library(tavorin_common INTERFACE)
target_compile_features(tavorin_common INTERFACE cxx_std_20)
target_compile_options(tavorin_common INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(tavorin_common INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(TAVORIN_SANITIZE)
    target_compile_options(tavorin_common INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tavorin_common INTERFACE -fsanitize=address,undefined)
endif()
if(TAVORIN_BUILD_FUZZ)
    # Coverage hooks for libFuzzer in every library; the fuzz targets link
    # the fuzzer itself.
    target_compile_options(tavorin_common INTERFACE -fsanitize=fuzzer-no-link)
endif()

# tavorin_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l])
# A Qt Test program run headless through CTest.
function(tavorin_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE tavorin_common Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    # A program that skipped before any test function ran (in initTestCase)
    # exits 0; CTest reports it as skipped, not as passed.
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        LABELS "${T_LABELS}"
        SKIP_REGULAR_EXPRESSION "Totals: 0 passed, 0 failed, [1-9]"
        TIMEOUT 300)
endfunction()
