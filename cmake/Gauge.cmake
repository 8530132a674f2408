# crew_add_gauge(<name> SOURCES ... [FOLDER dir])
# Builds one gauge plug-in named exactly after its gauge ("<name>.so") into the gauges folder.
# Only Linkage, ImportTable and MouseAreaNames are exported; the frame is linked in statically and
# hidden, so two modules never share frame state and nothing but the three symbols can interpose.
# -fno-gnu-unique keeps the compiler from emitting unique symbols, which would pin the library in
# memory and defeat unload-and-reload.
function(crew_add_gauge name)
  cmake_parse_arguments(G "" "OUTPUT_DIR" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT G_OUTPUT_DIR)
    set(G_OUTPUT_DIR "${CREW_GAUGES_DIR}")
  endif()
  add_library(${name} MODULE ${G_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY "${G_OUTPUT_DIR}"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-gnu-unique>)
  target_compile_definitions(${name} PRIVATE ${G_DEFINITIONS})
  target_link_libraries(${name} PRIVATE crew::frame crew::platform)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN")
  target_link_options(${name} PRIVATE
    "LINKER:--version-script=${CREW_SOURCE_ROOT}/cmake/gauge.map"
    "LINKER:--exclude-libs,ALL"
    "LINKER:-Bsymbolic"
    "LINKER:--no-undefined")
  set_property(GLOBAL APPEND PROPERTY CREW_GAUGE_TARGETS ${name})
endfunction()
set(CREW_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." CACHE INTERNAL "")
