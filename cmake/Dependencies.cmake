# Every dependency comes from a Debian 12 package (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

if(MESARION_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(spdlog REQUIRED)

# Sound is in the input-only build too: its output is called from several threads.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)

if(NOT MESARION_INPUT_ONLY)
  pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
  pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
  # The classroom configuration file is INI, read by inih.
  pkg_check_modules(INIH REQUIRED IMPORTED_TARGET inih)
  # Children's names: their composed form and which characters are letters, by utf8proc.
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  find_program(MSGFMT msgfmt REQUIRED)
  find_library(ESPEAK_NG_LIBRARY NAMES espeak-ng REQUIRED)
  find_path(ESPEAK_NG_INCLUDE_DIR espeak-ng/speak_lib.h REQUIRED)
  add_library(espeak_ng INTERFACE)
  target_link_libraries(espeak_ng INTERFACE ${ESPEAK_NG_LIBRARY})
  target_include_directories(espeak_ng SYSTEM INTERFACE ${ESPEAK_NG_INCLUDE_DIR})
  if(MESARION_BUILD_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()

# liblo and oscpack are independent OSC peers for tests and benchmarks only.
if(MESARION_BUILD_TESTS OR MESARION_BUILD_BENCH)
  pkg_check_modules(LIBLO IMPORTED_TARGET liblo)
  find_library(OSCPACK_LIBRARY NAMES oscpack)
  find_path(OSCPACK_INCLUDE_DIR oscpack/osc/OscReceivedElements.h)
endif()
