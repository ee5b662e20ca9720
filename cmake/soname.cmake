# velloran_check_soname(<library file> <SONAME>): stops configuring unless the shared library
# (a development package's lib<name>.so, a link to the library itself) carries <SONAME>, the
# name the program loads the library by. Reads it with objdump -p (CMAKE_OBJDUMP).
#
# As a script, for one library:
#   cmake -DLIBRARY=<file> -DSONAME=<SONAME> [-DCMAKE_OBJDUMP=<objdump>] -P cmake/soname.cmake

function(velloran_check_soname file soname)
  set(objdump ${CMAKE_OBJDUMP})
  if(NOT objdump)
    find_program(VELLORAN_OBJDUMP objdump)
    set(objdump ${VELLORAN_OBJDUMP})
  endif()
  if(NOT objdump)
    message(FATAL_ERROR "objdump (binutils) is needed to read the SONAME of ${file}")
  endif()
  execute_process(COMMAND ${objdump} -p ${file}
                  OUTPUT_VARIABLE headers ERROR_VARIABLE failure RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump -p ${file} failed (${status}): ${failure}")
  endif()
  if(NOT headers MATCHES "\n[ \t]*SONAME[ \t]+([^ \t\r\n]+)")
    message(FATAL_ERROR "${file} carries no SONAME")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL soname)
    message(FATAL_ERROR "${file} is ${CMAKE_MATCH_1}, not ${soname} as the program loads it "
            "(cmake/loaded_libraries.cmake): another version of the library is installed. Check "
            "the program's use of it, then change its SONAME and its package there.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velloran_check_soname("${LIBRARY}" "${SONAME}")
endif()
