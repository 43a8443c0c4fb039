# Included by the top level when ZELVAR_FUZZ is on (scripts/fuzz): everything of the fuzz build is
# compiled with AddressSanitizer, UndefinedBehaviorSanitizer (every report fatal) and libFuzzer's
# coverage instrumentation; the fuzz targets add libFuzzer's own main (fuzz/CMakeLists.txt).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZELVAR_FUZZ needs clang with libFuzzer: configure with CXX=clang++ (scripts/fuzz does)")
endif()
add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
