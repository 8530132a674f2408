# The release package of the Windows build (`cpack --preset win32`): a ZIP with the stripped gauge
# files in Gauges\, the demo voice folder in the simulator's layout (sound\jumpseat\md11\...), a
# picture of each panel by day and by night in Pictures\, the panel configuration lines and the
# install guide.
get_property(crew_gauges GLOBAL PROPERTY CREW_GAUGE_TARGETS)
foreach(g IN LISTS crew_gauges)
  install(FILES "$<TARGET_FILE:${g}>" DESTINATION Gauges COMPONENT gauges)
endforeach()
# The panel configuration lines are the install guide's own (docs/install/), which the host's tests
# add to an aircraft's panel.cfg and fly with.
install(FILES "${CMAKE_SOURCE_DIR}/docs/install/panel.cfg-window-titles.txt"
              "${CMAKE_SOURCE_DIR}/docs/install/panel.cfg-windows.txt" "${CMAKE_SOURCE_DIR}/packaging/INSTALL.txt"
        DESTINATION . COMPONENT gauges)
# The pictures the artwork's render draws (art/, docs/artwork.md).
install(DIRECTORY "${CREW_ARTWORK_DIR}/pictures/" DESTINATION Pictures COMPONENT gauges)

# The voices, made with the package by scripts/make-voices.sh from scripts/voices/words.tsv (flite,
# festival and sox). Only the crew's own folder goes in: the script's stand-in for the aircraft
# add-on's own oxygen test sound (sound\pmdg\...) would overwrite the add-on's recording in a
# user's simulator.
set(crew_voices_dir "${CMAKE_BINARY_DIR}/voices")
install(CODE "
  file(REMOVE_RECURSE \"${crew_voices_dir}\")
  execute_process(COMMAND bash \"${CMAKE_SOURCE_DIR}/scripts/make-voices.sh\" \"${crew_voices_dir}\"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT IS_DIRECTORY \"${crew_voices_dir}/sound/jumpseat/md11\")
    message(FATAL_ERROR \"scripts/make-voices.sh ${crew_voices_dir} failed (exit \${rc}): the package holds the demo voices\")
  endif()
  file(INSTALL \"${crew_voices_dir}/sound/jumpseat\" DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/sound\")
" COMPONENT gauges)

set(CPACK_PACKAGE_NAME "md11-crew")
set(CPACK_PACKAGE_VENDOR "crewsim")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "md11-crew-${PROJECT_VERSION}-win32")
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENTS_ALL gauges)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
