# Runs a detector (the soak or the fuzz) against a faulty stand-in driver and passes only when the
# detector fires: the program must end with exit code EXIT and print a line that matches EXPECT.
#
#   cmake -DEXIT=N -DEXPECT=REGEX -DOUTPUT=FILE -P expect_detection.cmake -- PROGRAM ARGS...
#
# The output goes through a file, not a pipe: a player that the program launches inherits the handle
# and may outlive it.
set(command "")
set(seen_separator OFF)
foreach(i RANGE 1 ${CMAKE_ARGC})
    if(i EQUAL CMAKE_ARGC)
        break()
    endif()
    if(seen_separator)
        list(APPEND command "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
        set(seen_separator ON)
    endif()
endforeach()
if(NOT command OR NOT DEFINED EXIT OR NOT DEFINED EXPECT OR NOT DEFINED OUTPUT)
    message(FATAL_ERROR "usage: cmake -DEXIT=N -DEXPECT=REGEX -DOUTPUT=FILE -P expect_detection.cmake -- PROGRAM ARGS...")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE code OUTPUT_FILE ${OUTPUT} ERROR_FILE ${OUTPUT})
file(READ ${OUTPUT} output)
string(REPLACE "\r" "" output "${output}")
message("${output}")
if(NOT code STREQUAL EXIT)
    message(FATAL_ERROR "exit code ${code}, expected ${EXIT}")
endif()
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "the exit code is right, but no output matches '${EXPECT}'")
endif()
message("as expected: exit code ${code}, output matching '${EXPECT}'")
