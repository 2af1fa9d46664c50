# Run after a test executable is linked: lists its test suites and writes one CTest entry per suite, which runs
# the suite's cases in one process. A process per case spends most of its time starting up (loading and
# relocating the sanitized executable); a process per suite keeps failures easy to place and the cost low.
#
# Variables: TEST_EXECUTABLE, WORKING_DIR, OUTPUT (the CTest file to write), TIMEOUT (seconds per suite).
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${TEST_EXECUTABLE} (${result}):\n${listing}\n${errors}")
endif()

# The suites that take longest, with their seconds under the sanitizers on one core: CTest starts the costliest
# first, so that they run beside the many short ones rather than alone at the end (a fresh build has no timing
# history of its own to go by).
set(long_suites
    "ManualAndRealClock/ProgramRoomFlickTest=40" "ProgramHugeWebPageTest=30" "KeptWorldTest=20"
    "ProgramTerminalLinesTest=12" "ProgramFirstRunTest=12" "KeptFieldsTest=16" "WhatRequestsLeaveTest=14"
    "WebViewTest=10" "DevServerBoundsTest=8" "ProgramDemoWorldDatesTest=36")

# The suites that spend nearly all their time waiting for real time to pass (the real clock's flicks at a person's
# pace; the demo world read, and a home used, on the real clock). Every other suite counts as two of CTest's
# processors and these as one, and scripts/test.sh lets CTest run two for each core and one more: as many busy suites
# as there are cores, and a waiting one beside them rather than in a core's place. A suite that measures real time
# against a bound does not belong here: beside two busy suites it would measure the machine.
set(waiting_suites "ManualAndRealClock/ProgramRoomFlickTest" "ProgramDemoWorldDatesTest")

string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # A suite line is its name and a dot, at the start of the line; cases follow indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(cost "")
    foreach(long IN LISTS long_suites)
      if(long MATCHES "^(.*)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL suite)
        set(cost " COST ${CMAKE_MATCH_2}")
      endif()
    endforeach()
    list(FIND waiting_suites "${suite}" waiting)
    set(processors " PROCESSORS 2")
    if(waiting GREATER -1)
      set(processors "")
    endif()
    string(APPEND content
           "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
           "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${TIMEOUT}${cost}${processors}"
           " WORKING_DIRECTORY [==[${WORKING_DIR}]==])\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suites")
endif()
file(WRITE "${OUTPUT}" "${content}")
