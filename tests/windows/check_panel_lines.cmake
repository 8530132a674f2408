# Every gauge that is built has its line "<gauge>!<gauge>, x, y" in the package's panel
# configuration, and the five crew windows are there by ident.
#   cmake -DPANEL=... -DGAUGES="a;b" -P check_panel_lines.cmake
file(READ "${PANEL}" text)
string(REPLACE "|" ";" gauges "${GAUGES}")
set(missing "")
foreach(g IN LISTS gauges)
  if(NOT text MATCHES "gauge[0-9][0-9]=${g}!${g}, [0-9]+, [0-9]+")
    list(APPEND missing "gauge ${g}")
  endif()
endforeach()
foreach(ident 30000 32000 39000 40000 41000)
  if(NOT text MATCHES "\nident=${ident}\n")
    list(APPEND missing "window ${ident}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PANEL} lacks: ${missing}")
endif()
