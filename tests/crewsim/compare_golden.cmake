# Runs the default flight and compares its whole trace, byte for byte, with the checked-in golden
# trace. Every record counts: a difference is a change of observable behaviour.
#   cmake -DCREWSIM=... -DGOLDEN=... -DOUT=... -P compare_golden.cmake
execute_process(COMMAND "${CREWSIM}" fly --quiet --trace "${OUT}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "crewsim fly exited ${rc}\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${GOLDEN}" "${OUT}" RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  # The first differences, as they are (the whole new trace stays in OUT).
  find_program(DIFF diff)
  find_program(HEAD head)
  if(DIFF AND HEAD)
    execute_process(COMMAND ${DIFF} -u "${GOLDEN}" "${OUT}" COMMAND ${HEAD} -n 80)
  endif()
  message(FATAL_ERROR
    "The default flight's trace differs from the golden trace\n"
    "  golden: ${GOLDEN}\n  now:    ${OUT}\n"
    "If the change is intended (a gauge or a segment added to the default flight, a behaviour meant to "
    "change), regenerate the golden trace with\n"
    "  scripts/update-golden.sh\n"
    "review its diff and commit it with the change. Otherwise something changed what the crew does.")
endif()
message(STATUS "the default flight's trace matches ${GOLDEN}")
