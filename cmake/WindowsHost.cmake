# The Windows test host (win32 preset): the replacement host and crewsim cross-built as crewsim.exe,
# with the platform's host side on real Win32 windows (crewplatform.dll) and the sound library
# substitute as GaugeSound.dll beside the gauge files. Run under Wine by scripts/wine-test.sh.
#
# The header-only libraries come from the build machine's Debian packages, each folder on its own,
# so that no Linux system header reaches the Windows compiler.
set(crew_third_party "${CMAKE_BINARY_DIR}/third-party")
file(MAKE_DIRECTORY "${crew_third_party}")
foreach(dir fmt nlohmann toml++ CLI)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: the Windows test host uses the header-only library (scripts/deps.sh)")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${crew_third_party}/${dir}" SYMBOLIC)
endforeach()
add_library(crew_headers INTERFACE)
target_include_directories(crew_headers SYSTEM INTERFACE "${crew_third_party}")
target_compile_definitions(crew_headers INTERFACE FMT_HEADER_ONLY)
# Under the names the host's own CMake files link.
add_library(fmt::fmt ALIAS crew_headers)
add_library(nlohmann_json::nlohmann_json ALIAS crew_headers)

# Runtimes linked in, so that Wine (or Windows) needs no MinGW DLL.
set(crew_static_runtime -static -static-libgcc -static-libstdc++)

add_subdirectory(host/files)

add_library(crew_platform SHARED host/platform/platform_win32.cpp)
set_target_properties(crew_platform PROPERTIES PREFIX "" OUTPUT_NAME crewplatform
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_include_directories(crew_platform PUBLIC host/platform/include frame/include)
target_link_libraries(crew_platform PRIVATE user32)
target_link_options(crew_platform PRIVATE ${crew_static_runtime} "LINKER:--exclude-libs,ALL")
add_library(crew::platform ALIAS crew_platform)

add_library(crew_sound_files STATIC host/sound/sound_catalogue.cpp host/sound/sound_files_wav.cpp)
target_include_directories(crew_sound_files PUBLIC host/sound)
target_link_libraries(crew_sound_files PRIVATE crew::files)

add_library(GaugeSound MODULE host/sound/gauge_sound.cpp)
set_target_properties(GaugeSound PROPERTIES PREFIX "" OUTPUT_NAME GaugeSound
  LIBRARY_OUTPUT_DIRECTORY "${CREW_GAUGES_DIR}")
target_link_libraries(GaugeSound PRIVATE crew_platform crew_sound_files)
target_link_options(GaugeSound PRIVATE ${crew_static_runtime} "LINKER:--exclude-libs,ALL")

# The host itself, from its own CMake files.
add_subdirectory(host/aircraft)
add_subdirectory(host/sim)

# crewsim without the live viewer and the audio mixing (no web server, no libsndfile here).
set(crew_flight_cpp "${CMAKE_BINARY_DIR}/tools/crewsim/flight_files.cpp")
file(GLOB crew_flight_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/scenarios/fly/*.toml")
add_custom_command(
  OUTPUT "${crew_flight_cpp}"
  COMMAND ${CMAKE_COMMAND} "-DDIR=${CMAKE_SOURCE_DIR}/scenarios/fly" "-DPATTERN=*.toml"
          "-DSOURCE_ROOT=${CMAKE_SOURCE_DIR}" "-DFUNCTION=default_flight_files" "-DHEADER=flight.hpp"
          "-DOUT=${crew_flight_cpp}" -P "${CMAKE_SOURCE_DIR}/tools/crewsim/embed_files.cmake"
  DEPENDS ${crew_flight_files} "${CMAKE_SOURCE_DIR}/tools/crewsim/embed_files.cmake"
  VERBATIM)
# What every recording says and who says it, embedded as the Linux build does.
set(crew_voice_table_cpp "${CMAKE_BINARY_DIR}/tools/crewsim/voice_table_files.cpp")
add_custom_command(
  OUTPUT "${crew_voice_table_cpp}"
  COMMAND ${CMAKE_COMMAND} "-DDIR=${CMAKE_SOURCE_DIR}/scripts/voices" "-DPATTERN=words.tsv"
          "-DSOURCE_ROOT=${CMAKE_SOURCE_DIR}" "-DFUNCTION=voice_table_files" "-DHEADER=voice_table.hpp"
          "-DOUT=${crew_voice_table_cpp}" -P "${CMAKE_SOURCE_DIR}/tools/crewsim/embed_files.cmake"
  DEPENDS "${CMAKE_SOURCE_DIR}/scripts/voices/words.tsv" "${CMAKE_SOURCE_DIR}/tools/crewsim/embed_files.cmake"
  VERBATIM)
# Every source of the tool but the live viewer's, so that a new one joins here too.
file(GLOB crew_tool_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/crewsim/*.cpp")
list(FILTER crew_tool_sources EXCLUDE REGEX "/(serve|web_server)\\.cpp$")
add_executable(crewsim ${crew_tool_sources} "${crew_flight_cpp}" "${crew_voice_table_cpp}")
target_include_directories(crewsim PRIVATE tools/crewsim)
target_compile_definitions(crewsim PRIVATE CREWSIM_NO_SERVE CREWSIM_NO_AUDIO)
target_link_libraries(crewsim PRIVATE crew_sim crew_sound_files crew_headers crew::files crew_shipped_gauges)
target_link_options(crewsim PRIVATE ${crew_static_runtime})
set_target_properties(crewsim PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
get_property(crew_gauges GLOBAL PROPERTY CREW_GAUGE_TARGETS)
add_dependencies(crewsim GaugeSound crew_panel_cfg ${crew_gauges})
