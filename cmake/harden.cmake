# VELLORAN_HARDEN: the distribution's hardening, as a Debian package of the program is built
# (`make install`, `make package`; -DVELLORAN_HARDEN=ON in CMAKE_FLAGS for other builds). The
# flags are dpkg-buildflags' with every hardening feature on (DEB_BUILD_MAINT_OPTIONS=
# hardening=+all): the strong stack protector, _FORTIFY_SOURCE=2 with format-string checks,
# read-only relocations bound at start (RELRO, BIND_NOW); position independence is the
# compiler's default. Where dpkg-buildflags asks for control-flow protection (-fcf-protection,
# CET: Debian 13 on; Debian 12's C library start files carry no CET marks, so no program
# linked there can have them) the assembler stubs get it too. The optimisation and
# debug-information flags stay the build type's, so that a hardened build differs from a plain
# one in its hardening only.
option(VELLORAN_HARDEN "Build with Debian's hardening flags (dpkg-buildflags)" OFF)

# The flags of `dpkg-buildflags --get <name>` without -O… and -g….
function(velloran_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${VELLORAN_DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed (${status})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(O|g)")
  list(JOIN flags " " flags)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

if(VELLORAN_HARDEN)
  find_program(VELLORAN_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT VELLORAN_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "VELLORAN_HARDEN needs dpkg-buildflags (Debian's dpkg-dev)")
  endif()
  velloran_buildflags(CPPFLAGS harden_cpp)
  velloran_buildflags(CFLAGS harden_c)
  velloran_buildflags(CXXFLAGS harden_cxx)
  velloran_buildflags(LDFLAGS harden_ld)
  string(APPEND CMAKE_C_FLAGS " ${harden_cpp} ${harden_c}")
  string(APPEND CMAKE_CXX_FLAGS " ${harden_cpp} ${harden_cxx}")
  # The assembler stubs mark themselves for CET when the compiler is asked for it (__CET__).
  if(harden_c MATCHES "-fcf-protection")
    string(APPEND CMAKE_ASM_FLAGS " -fcf-protection")
  endif()
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${harden_ld}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${harden_ld}")
  message(STATUS "Hardening: ${harden_cpp} ${harden_cxx} ${harden_ld}")
endif()
