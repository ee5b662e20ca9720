# The libraries the program loads by name: libvips, Tesseract (with Leptonica), libcurl and GLib's
# object, input and output and keyring libraries (at their first use through the stubs of
# library/util/lazy_stubs.S, or linked as usual), and the system's BLAS (library/clip/blas.cpp,
# when present). For each: the SONAME the program loads, checked here against the installed
# development package so that a new version of the library stops the build instead of going
# unnoticed, and the Debian package that carries it, with the lowest version the program's use
# needs. The code reads the SONAMEs from library/util/sonames.h, made from them (library/).
#
# Sets:
#   VELLORAN_LAZY_LOAD           option: the stubs load the libraries at their first use
#   VELLORAN_SONAME_<ID>         the SONAME of each library below
#   VELLORAN_LIBRARY_FILE_<ID>   its development package's lib<name>.so
#   VELLORAN_LOADED_FILES        all of those files
#   VELLORAN_LOADED_DEPENDS      the packages the program needs, for the Debian package's Depends
#   VELLORAN_LOADED_RECOMMENDS   and those it uses when present, for its Recommends
include(${CMAKE_CURRENT_LIST_DIR}/soname.cmake)

# The stubs are x86-64 System V assembly; elsewhere the program is linked with the libraries,
# which then load with it (a start takes longer).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VELLORAN_LAZY_LOAD_POSSIBLE ON)
else()
  set(VELLORAN_LAZY_LOAD_POSSIBLE OFF)
endif()
option(VELLORAN_LAZY_LOAD
       "Load libvips, Tesseract, libcurl and libsecret at their first use (x86-64 only)"
       ${VELLORAN_LAZY_LOAD_POSSIBLE})
if(VELLORAN_LAZY_LOAD AND NOT VELLORAN_LAZY_LOAD_POSSIBLE)
  message(FATAL_ERROR "VELLORAN_LAZY_LOAD needs x86-64 (the stubs of library/util/lazy_stubs.S); "
          "this is ${CMAKE_SYSTEM_PROCESSOR}: configure with -DVELLORAN_LAZY_LOAD=OFF")
endif()

set(VELLORAN_LOADED_DEPENDS "")
set(VELLORAN_LOADED_FILES "")
set(VELLORAN_LOADED_RECOMMENDS "")

# velloran_loaded_library(<ID> <SONAME> <pkg-config module> <library> DEPENDS|RECOMMENDS <package>)
function(velloran_loaded_library id soname module library relation package)
  pkg_check_modules(VL_LOADED_${id} REQUIRED QUIET ${module})
  set(found "")
  foreach(file IN LISTS VL_LOADED_${id}_LINK_LIBRARIES)
    get_filename_component(name ${file} NAME)
    if(name STREQUAL "lib${library}.so")
      set(found ${file})
      break()
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "pkg-config's ${module} links no lib${library}.so "
            "(${VL_LOADED_${id}_LINK_LIBRARIES})")
  endif()
  velloran_check_soname(${found} ${soname})
  set(VELLORAN_SONAME_${id} ${soname} PARENT_SCOPE)
  set(VELLORAN_LIBRARY_FILE_${id} ${found} PARENT_SCOPE)
  set(VELLORAN_LOADED_FILES ${VELLORAN_LOADED_FILES} ${found} PARENT_SCOPE)
  set(packages ${VELLORAN_LOADED_${relation}})
  list(APPEND packages "${package}")
  list(REMOVE_DUPLICATES packages)
  set(VELLORAN_LOADED_${relation} ${packages} PARENT_SCOPE)
endfunction()

# The lowest versions: the newest of the functions the program calls (library/util/*_functions.inc,
# the two of blas.cpp) by the package's symbols file where it has one, and the newest option or
# operation it asks for by name; Tesseract's is its shlibs' (the program makes its C++ objects
# at the size of those headers); the BLAS packages' are Debian 12's.
#   libvips 8.12:       gifsave and the loaders' "fail_on"
#   Tesseract 5.3.0:    Debian's shlibs for anything built against it
#   Leptonica 1.80.0:   leptSetStderrHandler (Tesseract brings Leptonica, its picture layer, whose
#                       function the program calls too, found through Tesseract's handle)
#   libcurl 7.85.0:     CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR
#   GLib 2.26.0:        g_bus_get_sync and g_dbus_connection_call_sync
#   libsecret 0.7:      the secret_password_*_sync functions
#   BLAS:               cblas_sgemm and cblas_sgemv, which every BLAS installed as libblas.so.3
#                       has: the reference one (libblas3 3.11.0), OpenBLAS (libopenblas0 0.3.21)
velloran_loaded_library(VIPS libvips.so.42 vips vips DEPENDS "libvips42 (>= 8.12)")
velloran_loaded_library(TESSERACT libtesseract.so.5 tesseract tesseract
                        DEPENDS "libtesseract5 (>= 5.3.0)")
velloran_loaded_library(LEPT liblept.so.5 lept lept DEPENDS "liblept5 (>= 1.80.0)")
velloran_loaded_library(CURL libcurl.so.4 libcurl curl DEPENDS "libcurl4 (>= 7.85.0)")
velloran_loaded_library(GOBJECT libgobject-2.0.so.0 gobject-2.0 gobject-2.0
                        DEPENDS "libglib2.0-0 (>= 2.26.0)")
velloran_loaded_library(GIO libgio-2.0.so.0 gio-2.0 gio-2.0 DEPENDS "libglib2.0-0 (>= 2.26.0)")
velloran_loaded_library(SECRET libsecret-1.so.0 libsecret-1 secret-1
                        DEPENDS "libsecret-1-0 (>= 0.7)")
# The BLAS is recommended: the model sums its products itself without one, slowly. Built
# against the reference one (libblas-dev), whose libblas.so.3 runs on every architecture; the
# package installed under that name does the work. OpenBLAS, the fastest, is recommended first
# where Debian builds it (Debian 12 has none for armel and mipsel), else the reference one.
set(openblas_architectures amd64 arm64 armhf i386 mips64el ppc64el s390x)
set(blas "libblas3 (>= 3.11.0) | libblas.so.3")
# The architecture CPack names the package for.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(architecture IN_LIST openblas_architectures)
  set(blas "libopenblas0 (>= 0.3.21) | ${blas}")
endif()
velloran_loaded_library(BLAS libblas.so.3 blas blas RECOMMENDS "${blas}")
list(JOIN VELLORAN_LOADED_DEPENDS ", " VELLORAN_LOADED_DEPENDS)
list(JOIN VELLORAN_LOADED_RECOMMENDS ", " VELLORAN_LOADED_RECOMMENDS)
