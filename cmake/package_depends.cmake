# The Debian package's Depends (`make package`), set by CPack once it has installed the program
# in its staging folder and before it writes the package (CPACK_PRE_BUILD_SCRIPTS):
# dpkg-shlibdeps names the packages of the libraries the program is linked with, and
# CPACK_DEBIAN_PACKAGE_DEPENDS (CMakeLists.txt) those of the libraries it loads itself
# (cmake/loaded_libraries.cmake) and the fonts. A package that both name is named once, with the
# higher version: GLib, which the program is linked with and whose object and input and output
# libraries it loads, and each loaded library where the program is linked with them instead.
include(${CMAKE_CURRENT_LIST_DIR}/deb_relations.cmake)

file(GLOB programs ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*)
if(NOT programs)
  message(FATAL_ERROR "no program in ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
# dpkg-shlibdeps reads the package's debian/control, which may be empty.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(REMOVE_RECURSE ${work})
file(WRITE ${work}/debian/control "")
execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${programs}
                WORKING_DIRECTORY ${work} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE ${work})
if(NOT result EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps ${programs}: ${errors}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" linked "${output}")
velloran_merge_relations(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}" "${linked}")
