# Unity (jumbo) compiling of a library's or a program's sources: the files of one folder are
# compiled in batches, each batch one compiler run that includes its files one after another, so
# that the headers they share (Qt, kit, the model, GoogleTest) are read once a batch instead of
# once a file. Files of a batch share one translation unit: names at namespace scope (anonymous
# namespaces included) must differ between the files of a folder.
#
# The batch files name the sources by their path in the tree (found through the include path
# ${CMAKE_SOURCE_DIR}), not by an absolute path, so that checkouts in other places still share
# the compiler cache. A batch file is rewritten only when its list changes.
# -DVELLORAN_UNITY=OFF compiles every file alone (to find which file breaks, for instance).
option(VELLORAN_UNITY "Compile the libraries and test programs in batches of files (unity build)" ON)
# Files per batch: large enough that the shared headers are read a few times only, small enough
# that a build on a few cores keeps them all busy.
set(VELLORAN_UNITY_BATCH 6 CACHE STRING "Files per unity batch")

# velloran_unity_sources(<target> <source>... [ALONE <source>...]): adds the sources to the
# target in batches: the files of each folder split evenly into batches of at most
# VELLORAN_UNITY_BATCH files. The ALONE sources are compiled by themselves: files whose names
# at namespace scope are also another file's of their folder, files with their own moc output,
# files that include X11 (whose macros would reach the files after them). Every file is alone
# when VELLORAN_UNITY is off.
function(velloran_unity_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 unity "" "" "ALONE")
  set(sources ${unity_UNPARSED_ARGUMENTS})
  if(NOT VELLORAN_UNITY)
    target_sources(${target} PRIVATE ${sources})
    return()
  endif()
  # An ALONE file that is no longer among the sources (renamed, removed) is passed over.
  set(alone "")
  foreach(src IN LISTS unity_ALONE)
    if(src IN_LIST sources)
      list(APPEND alone ${src})
    endif()
  endforeach()
  list(REMOVE_ITEM sources ${alone})
  target_sources(${target} PRIVATE ${alone})
  list(SORT sources)
  set(folders "")
  foreach(src IN LISTS sources)
    get_filename_component(folder ${src} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(batches "")
  foreach(folder IN LISTS folders)
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${folder})
    string(REPLACE "/" "_" name "${name}")
    set(files "")
    foreach(src IN LISTS sources)
      get_filename_component(here ${src} DIRECTORY)
      if(here STREQUAL folder)
        list(APPEND files ${src})
      endif()
    endforeach()
    list(LENGTH files total)
    math(EXPR count "(${total} + ${VELLORAN_UNITY_BATCH} - 1) / ${VELLORAN_UNITY_BATCH}")
    math(EXPR last "${count} - 1")
    foreach(part RANGE ${last})
      set(body "// A unity batch of ${target}, written by cmake/unity.cmake.\n")
      set(place 0)
      foreach(src IN LISTS files)
        math(EXPR owner "${place} * ${count} / ${total}")
        if(owner EQUAL part)
          file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${src})
          string(APPEND body "#include \"${path}\"\n")
        endif()
        math(EXPR place "${place} + 1")
      endforeach()
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}/${name}_${part}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${body}" @ONLY)
      list(APPEND batches ${batch})
    endforeach()
  endforeach()
  target_sources(${target} PRIVATE ${batches})
  # GCC warns of a type with linkage that holds one of the anonymous namespace when its file is
  # included rather than compiled; compiled alone, the same file draws no warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_source_files_properties(${batches} TARGET_DIRECTORY ${target} PROPERTIES
                                COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
endfunction()
