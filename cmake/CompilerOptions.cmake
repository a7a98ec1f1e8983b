# Warnings for every target of the project; errors in CI (CORVANTA_WERROR).
if(MSVC)
  # The sources are UTF-8 (Chinese texts in literals); Windows headers without min/max macros.
  add_compile_options(/W4 /utf-8 /permissive- /Zc:__cplusplus)
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
  if(CORVANTA_WERROR)
    add_compile_options(/WX)
  endif()
  return()
endif()
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Wunused -Woverloaded-virtual -Wimplicit-fallthrough)
if(WIN32)
  add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN UNICODE _UNICODE)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12's optimiser reports restrict violations inside libstdc++'s own string code
  # (false positives, GCC bug 105329), which would fail optimised builds with -Werror.
  add_compile_options(-Wno-restrict)
endif()
if(CORVANTA_WERROR)
  add_compile_options(-Werror)
endif()

if(CORVANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CORVANTA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CORVANTA_FUZZ needs clang (libFuzzer)")
  endif()
  # Every library is instrumented for coverage; only the fuzz programs link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
