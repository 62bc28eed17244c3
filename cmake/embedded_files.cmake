# morvane_embedded_file_table(TARGET FOLDER DEPENDS ...) builds a static
# library that defines config::embedded_interface_files() over the files of
# FOLDER, compressed at build time; DEPENDS names what rebuilds FOLDER.
function(morvane_embedded_file_table target folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "DEPENDS")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(
    OUTPUT ${out}/streams.bin ${out}/table.cpp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND morvane-asset-table ${folder} ${out}/streams.bin ${out}/table.cpp
    DEPENDS morvane-asset-table ${ARG_DEPENDS}
    COMMENT "Embedding the files of ${folder}"
    VERBATIM)
  # The source includes the blob by .incbin, which the compiler cannot see.
  set_source_files_properties(${out}/table.cpp PROPERTIES OBJECT_DEPENDS ${out}/streams.bin
    SKIP_UNITY_BUILD_INCLUSION ON)
  add_library(${target} STATIC ${out}/table.cpp)
  target_link_libraries(${target} PUBLIC morvane_core)
endfunction()
