# Adds the install guide's lines to an aircraft's panel.cfg as the guide tells a user to: the
# titles into its [Window Titles] section, the windows at its end, both numbered on from the file's
# last window.
#   cmake -DAIRCRAFT=panel.cfg -DTITLES=... -DWINDOWS=... -DOUT=... -P add_crew_lines.cmake
file(READ "${AIRCRAFT}" aircraft)
file(READ "${TITLES}" titles)
file(READ "${WINDOWS}" windows)

string(REGEX MATCHALL "\\[[Ww][Ii][Nn][Dd][Oo][Ww][0-9]+\\]" sections "${aircraft}")
set(last -1)
foreach(s IN LISTS sections)
  string(REGEX REPLACE "[^0-9]" "" n "${s}")
  math(EXPR n "${n}")
  if(n GREATER last)
    set(last ${n})
  endif()
endforeach()

foreach(i RANGE 0 4)
  math(EXPR n "${last} + 1 + ${i}")
  if(n LESS 10)
    set(n "0${n}")
  endif()
  string(REPLACE "Window5${i}" "Window${n}" titles "${titles}")
  string(REPLACE "Window5${i}" "Window${n}" windows "${windows}")
endforeach()

string(FIND "${aircraft}" "[Window Titles]\n" at)
if(at LESS 0)
  message(FATAL_ERROR "${AIRCRAFT} has no [Window Titles] section")
endif()
math(EXPR at "${at} + 16")
string(SUBSTRING "${aircraft}" 0 ${at} head)
string(SUBSTRING "${aircraft}" ${at} -1 tail)
file(WRITE "${OUT}" "${head}${titles}${tail}\n${windows}")
