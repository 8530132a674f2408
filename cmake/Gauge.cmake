# crew_add_gauge(<name> SOURCES ... [FOLDER dir])
# Builds one gauge plug-in named exactly after its gauge ("<name>.so") into the gauges folder.
# Only Linkage, ImportTable and MouseAreaNames are exported; the frame is linked in statically and
# hidden, so two modules never share frame state and nothing but the three symbols can interpose.
# -fno-gnu-unique keeps the compiler from emitting unique symbols, which would pin the library in
# memory and defeat unload-and-reload.
if(WIN32)
  # On Windows a gauge is a DLL named "<name>.gau", as the panel configuration names it. It exports
  # only what is marked GAUGE_EXPORT, and links the GCC and C++ runtimes statically, so it needs no
  # DLL beyond the system's own.
  function(crew_add_gauge name)
    cmake_parse_arguments(G "" "OUTPUT_DIR" "SOURCES;DEFINITIONS" ${ARGN})
    if(NOT G_OUTPUT_DIR)
      set(G_OUTPUT_DIR "${CREW_GAUGES_DIR}")
    endif()
    if(G_OUTPUT_DIR STREQUAL CREW_GAUGES_DIR)
      set_property(GLOBAL APPEND PROPERTY CREW_SHIPPED_GAUGE_TARGETS ${name})  # see modules/gauges.txt
    endif()
    add_library(${name} MODULE ${G_SOURCES})
    set_target_properties(${name} PROPERTIES
      PREFIX ""
      SUFFIX ".gau"
      OUTPUT_NAME ${name}
      LIBRARY_OUTPUT_DIRECTORY "${G_OUTPUT_DIR}")
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
    target_compile_definitions(${name} PRIVATE ${G_DEFINITIONS})
    target_link_libraries(${name} PRIVATE crew::frame)
    # Shipped stripped (-s): no symbol table and no debug information; the exports stay.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s "LINKER:--exclude-all-symbols")
    # The gauge's bitmaps, drawn from art/<name>.toml (art/CMakeLists.txt), as BITMAP resources of
    # the file: the simulator finds every face, lit face and lamp image in the gauge file itself.
    if(NOT EXISTS "${CREW_SOURCE_ROOT}/art/${name}.toml")
      message(FATAL_ERROR "gauge ${name} has no artwork: art/${name}.toml is missing (see docs/artwork.md)")
    endif()
    set(bitmaps "${CMAKE_CURRENT_BINARY_DIR}/${name}_bitmaps.o")
    add_custom_command(OUTPUT "${bitmaps}"
      COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff -i "${CREW_ART_DIR}/${name}.rc"
              -o "${bitmaps}"
      DEPENDS "${CREW_ARTWORK_MANIFEST}" crew_artwork
      COMMENT "Building the bitmap resources of ${name}.gau"
      VERBATIM)
    target_sources(${name} PRIVATE "${bitmaps}")
    set_property(GLOBAL APPEND PROPERTY CREW_GAUGE_TARGETS ${name})
  endfunction()
else()
function(crew_add_gauge name)
  cmake_parse_arguments(G "" "OUTPUT_DIR" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT G_OUTPUT_DIR)
    set(G_OUTPUT_DIR "${CREW_GAUGES_DIR}")
  endif()
  if(G_OUTPUT_DIR STREQUAL CREW_GAUGES_DIR)
    set_property(GLOBAL APPEND PROPERTY CREW_SHIPPED_GAUGE_TARGETS ${name})  # see modules/gauges.txt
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
endif()

# Every folder under modules/ is a gauge module and must build: a folder without a CMakeLists.txt
# is an error, never silently left out.
macro(crew_add_module_dirs)
  file(GLOB crew_module_dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/modules/*")
  list(SORT crew_module_dirs)
  foreach(dir IN LISTS crew_module_dirs)
    if(IS_DIRECTORY "${dir}")
      if(NOT EXISTS "${dir}/CMakeLists.txt")
        message(FATAL_ERROR "${dir}: a module folder needs a CMakeLists.txt (see docs/adding-a-gauge.md)")
      endif()
      add_subdirectory("${dir}")
    endif()
  endforeach()
endmacro()

set(CREW_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." CACHE INTERNAL "")
