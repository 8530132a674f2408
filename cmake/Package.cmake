# The release package of the Windows build (`cpack --preset win32`): a ZIP with the gauge files in
# Gauges\, the panel configuration lines and the install guide.
get_property(crew_gauges GLOBAL PROPERTY CREW_GAUGE_TARGETS)
foreach(g IN LISTS crew_gauges)
  install(FILES "$<TARGET_FILE:${g}>" DESTINATION Gauges COMPONENT gauges)
endforeach()
# The panel configuration lines are the install guide's own (docs/install/), which the host's tests
# add to an aircraft's panel.cfg and fly with.
install(FILES "${CMAKE_SOURCE_DIR}/docs/install/panel.cfg-window-titles.txt"
              "${CMAKE_SOURCE_DIR}/docs/install/panel.cfg-windows.txt" "${CMAKE_SOURCE_DIR}/packaging/INSTALL.txt"
        DESTINATION . COMPONENT gauges)

set(CPACK_PACKAGE_NAME "md11-crew")
set(CPACK_PACKAGE_VENDOR "crewsim")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "md11-crew-${PROJECT_VERSION}-win32")
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENTS_ALL gauges)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)
