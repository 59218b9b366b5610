# Where the headers of the compiled-in files are written: "generated/<symbol>.hpp" under it.
set(CELDOR_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated-include)

# celdor_declare_generated(<symbol>)
# Writes the header that declares celdor::generated::<symbol>[] and <symbol>_size (which a
# generated source defines), so that no file writes those declarations by hand.
function(celdor_declare_generated symbol)
  file(CONFIGURE OUTPUT ${CELDOR_GENERATED_INCLUDE_DIR}/generated/${symbol}.hpp CONTENT
"// Written by the build (desktop/cmake/Embed.cmake): the compiled-in bytes named ${symbol}.
#pragma once

#include <cstddef>
#include <string_view>

namespace celdor::generated {

extern const unsigned char ${symbol}[];
extern const std::size_t ${symbol}_size;

// The same bytes, as text.
inline std::string_view ${symbol}_text() { return {reinterpret_cast<const char*>(${symbol}), ${symbol}_size}; }

}  // namespace celdor::generated
")
endfunction()

# celdor_embed(<out-var> NAME <symbol> INPUT <file> [BROTLI] [DEFINES K=V...])
# Generates a source defining celdor::generated::<symbol>[] and <symbol>_size from <file>, and
# its header (see celdor_declare_generated), and appends the source's path to <out-var>.
function(celdor_embed out_var)
  cmake_parse_arguments(ARG "BROTLI" "NAME;INPUT" "DEFINES" ${ARGN})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${ARG_NAME}.cpp)
  set(flags --name ${ARG_NAME})
  if(ARG_BROTLI)
    list(APPEND flags --brotli)
  endif()
  foreach(define IN LISTS ARG_DEFINES)
    list(APPEND flags --define ${define})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND celdor-embed ${flags} ${ARG_INPUT} ${output}
    DEPENDS celdor-embed ${ARG_INPUT}
    COMMENT "Embedding ${ARG_INPUT}"
    VERBATIM)
  celdor_declare_generated(${ARG_NAME})
  set(${out_var} ${${out_var}} ${output} PARENT_SCOPE)
endfunction()
