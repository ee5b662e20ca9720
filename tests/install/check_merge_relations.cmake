# The Debian package's Depends, merged from the libraries the program is linked with and those it
# loads itself (cmake/deb_relations.cmake): a package named twice is named once, with the
# higher version by Debian's order.
#   cmake -P check_merge_relations.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/deb_relations.cmake)

# Each case: what it shows @ the first field @ the second @ the merged field.
set(cases
  "the higher of two, the first's@libglib2.0-0 (>= 2.26.0), fonts-inter@libc6 (>= 2.35), libglib2.0-0 (>= 2.24.0)@libglib2.0-0 (>= 2.26.0), fonts-inter, libc6 (>= 2.35)"
  "the higher of two, the second's@libvips42 (>= 8.12)@libvips42 (>= 8.14.1-3)@libvips42 (>= 8.14.1-3)"
  "a version over none@liblept5 (>= 1.80.0), libxcb1@liblept5, libxcb1 (>= 1.2)@liblept5 (>= 1.80.0), libxcb1 (>= 1.2)"
  "an epoch over a larger number@libx11-6 (>= 2:1.2.99.901)@libx11-6 (>= 1.8)@libx11-6 (>= 2:1.2.99.901)"
  "a tilde before the release@libicu72 (>= 72.1~rc-1~)@libicu72 (>= 72.1)@libicu72 (>= 72.1)"
  "alternatives as they are, once@a | b, c@a | b, c (<< 2)@a | b, c, c (<< 2)"
  "nothing on one side@libc6 (>= 2.34)@@libc6 (>= 2.34)"
  "a strict bound below a higher one@libvips42 (>= 8.12)@libvips42 (>> 8.0.2-1~)@libvips42 (>= 8.12)"
  "a strict bound above@libfoo1 (>= 1.0)@libfoo1 (>> 1.2)@libfoo1 (>> 1.2)"
  "a strict bound at the same version@libfoo1 (>= 1.2)@libfoo1 (>> 1.2)@libfoo1 (>> 1.2)")
set(failed "")
foreach(case IN LISTS cases)
  string(REPLACE "@" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 first)
  list(GET parts 2 second)
  list(GET parts 3 expected)
  velloran_merge_relations(merged "${first}" "${second}")
  if(NOT merged STREQUAL expected)
    list(APPEND failed "${name}: \"${first}\" and \"${second}\" gave \"${merged}\", not \"${expected}\"")
  endif()
endforeach()
if(failed)
  list(JOIN failed "\n  " failed)
  message(FATAL_ERROR "merged relations:\n  ${failed}")
endif()
list(LENGTH cases count)
message("merged relations: ${count} cases")
