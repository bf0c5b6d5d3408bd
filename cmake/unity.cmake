# vorda_unity_build(<target> BATCH <n> [EXCLUDE <regex>])
#
# Compiles the C++ sources of <target> that live in the source tree in
# batches of <n>: one generated file per batch includes them, so the
# headers every file of a folder shares (Qt, OpenSSL, jsoncpp, the layers
# below) are read and compiled once per batch instead of once per file.
# Sources whose path matches <regex>, and generated ones, stay alone.
#
# CMake's own UNITY_BUILD includes the sources by their absolute paths, which
# ccache hashes with the file: every other checkout would miss. These files
# include them by a path relative to the batch file instead, so a second
# checkout, and the sanitizer build of code it compiles as the normal build
# does, get the same text and the same cached objects.
#
# A batch is one translation unit: file-local names (static functions,
# anonymous namespaces) must differ between the files of a target.
function(vorda_unity_build target)
  cmake_parse_arguments(arg "" "BATCH;EXCLUDE" "" ${ARGN})
  if(NOT arg_BATCH)
    message(FATAL_ERROR "vorda_unity_build(${target}): BATCH is required")
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(automoc ${target} AUTOMOC)
  set(kept "")
  set(batched "")
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE in_build)
    if(path MATCHES "\\.cpp$" AND in_tree AND NOT in_build
       AND NOT (arg_EXCLUDE AND path MATCHES "${arg_EXCLUDE}"))
      list(APPEND batched ${path})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(SORT batched)
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  # Qt's moc finds a class's headers (<name>.h, <name>_p.h) through its
  # source: they stay in the target for it.
  if(automoc)
    foreach(path ${batched})
      string(REGEX REPLACE "\\.cpp$" "" stem ${path})
      foreach(header ${stem}.h ${stem}_p.h)
        if(EXISTS ${header})
          list(APPEND kept ${header})
        endif()
      endforeach()
    endforeach()
  endif()
  # As many batches as <n> asks for, their sizes as even as can be;
  # neighbouring files (one folder, one layer) share a batch.
  math(EXPR batches "(${count} + ${arg_BATCH} - 1) / ${arg_BATCH}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(position 0)
  foreach(path ${batched})
    math(EXPR index "${position} * ${batches} / ${count}")
    file(RELATIVE_PATH relative ${dir} ${path})
    string(APPEND text_${index} "#include \"${relative}\"\n")
    math(EXPR position "${position} + 1")
  endforeach()
  math(EXPR last "${batches} - 1")
  foreach(index RANGE ${last})
    file(CONFIGURE OUTPUT ${dir}/unity_${index}.cpp CONTENT "${text_${index}}" @ONLY)
    list(APPEND kept ${dir}/unity_${index}.cpp)
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()
