# One interface target carries the language level, warnings and sanitizers for every target.
add_library(vistrel_options INTERFACE)
target_compile_features(vistrel_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(vistrel_options INTERFACE -Wall -Wextra)
target_compile_definitions(vistrel_options INTERFACE
  VISTREL_VERSION="${PROJECT_VERSION}"
  VISTREL_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  VISTREL_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  VISTREL_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  VISTREL_VERSION_TWEAK=${PROJECT_VERSION_TWEAK})

if(VISTREL_SANITIZE)
  target_compile_options(vistrel_options INTERFACE -fsanitize=${VISTREL_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(vistrel_options INTERFACE -fsanitize=${VISTREL_SANITIZE})
endif()

# libFuzzer targets (tests/fuzz): the whole build gets coverage instrumentation and
# AddressSanitizer with UndefinedBehaviorSanitizer, every undefined behaviour fatal except
# pointer overflow, which stays reportable so that tests/support/ubsan.supp can pass RapidJSON's
# harmless offset on its empty stack; scripts/fuzz.sh makes every other report fatal.
if(VISTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VISTREL_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  target_compile_options(vistrel_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fsanitize-recover=pointer-overflow -fno-omit-frame-pointer)
  target_link_options(vistrel_options INTERFACE -fsanitize=address,undefined)
endif()
