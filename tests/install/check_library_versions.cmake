# Fails when the Debian package depends on, or recommends, a library package (lib…) without the
# lowest version the program needs: a library older than the program's use of it would be
# accepted, and a partial upgrade would go unnoticed. A library's SONAME named as a package
# (libblas.so.3, after the packages that carry it) is a name its providers give without a
# version, and needs none.
#   cmake -DCPACK_CONFIG=<build folder>/CPackConfig.cmake -P check_library_versions.cmake
include(${CPACK_CONFIG})
set(unversioned "")
foreach(field DEPENDS RECOMMENDS)
  string(REGEX REPLACE "[,|]" ";" relations "${CPACK_DEBIAN_PACKAGE_${field}}")
  foreach(relation IN LISTS relations)
    string(STRIP "${relation}" relation)
    if(relation MATCHES "^lib" AND NOT relation MATCHES "^[^ ]+ \\(>= [0-9][^)]*\\)$"
       AND NOT relation MATCHES "^lib[^ ]+[.]so[.][0-9]+$")
      list(APPEND unversioned "${field}: ${relation}")
    endif()
  endforeach()
endforeach()
if(unversioned)
  list(JOIN unversioned "\n  " unversioned)
  message(FATAL_ERROR "library packages without their lowest version:\n  ${unversioned}")
endif()
