# Runs one scenario and checks its exit code.
#   cmake -DCREWSIM=... -DSCENARIO=... -DEXPECT=0|1|2 -P run_scenario.cmake
execute_process(COMMAND "${CREWSIM}" run --quiet "${SCENARIO}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "${EXPECT}")
  message(FATAL_ERROR "crewsim exited ${rc}, expected ${EXPECT}, for ${SCENARIO}\n${out}${err}")
endif()
# A scenario that must fail shows why, so that a wrong reason can be spotted in the log.
if(NOT EXPECT STREQUAL "0")
  message(STATUS "${err}")
endif()
