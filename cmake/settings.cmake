# What every target is built with, and where the results go.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The build tree has the shape of an installation, so the host finds the libraries in the same way in both.
set(VEK_LIBRARY_DIR lib/vek)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${VEK_LIBRARY_DIR})

include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)

# Contracted multiply-adds would make coordinates differ from one processor to the next.
add_compile_options(-Wall -Wextra -Wshadow -Werror -ffp-contract=off -fno-math-errno -fno-semantic-interposition)

if(VEK_SANITIZE)
  add_compile_options(-fsanitize=${VEK_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${VEK_SANITIZE})
else()
  # Loading is much of a small import's time, and it goes by the number of segments and of pages with relocations.
  add_link_options(LINKER:--gc-sections,-z,noseparate-code,-z,pack-relative-relocs)
endif()
if(VEK_FUZZ)
  # Tracing comparisons finds the magic numbers of file formats, but it would slow the interpreter for nothing.
  set(reads_formats $<IN_LIST:$<TARGET_PROPERTY:NAME>,vek_runtime$<SEMICOLON>vek_streams>)
  add_compile_options(-fsanitize=fuzzer-no-link $<$<NOT:${reads_formats}>:-fno-sanitize-coverage=trace-cmp>)
endif()

# Makes the library vek_<name> from every source under the current folder; the other arguments are what it links.
function(vek_layer name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_library(vek_${name} STATIC ${sources})
  target_link_libraries(vek_${name} PUBLIC ${ARGN})
endfunction()

# Has a shipped program or library carry the little that it uses of the C++ runtime. Loading the whole shared one would
# be a fifth of a small import's time, and a host in another language need not have it. The sanitizers do need it.
function(vek_self_contained target)
  if(NOT VEK_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/own_runtime.cpp)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
