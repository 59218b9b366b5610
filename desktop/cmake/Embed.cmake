# celdor_embed(<out-var> NAME <symbol> INPUT <file> [BROTLI] [DEFINES K=V...])
# Generates a source defining celdor::generated::<symbol>[] and <symbol>_size from <file>, and
# appends its path to <out-var>.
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
  set(${out_var} ${${out_var}} ${output} PARENT_SCOPE)
endfunction()
