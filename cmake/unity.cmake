# vorda_unity_build(<target> BATCH <n> [EXCLUDE <regex>] [GENERATED <regex>])
#
# Compiles the C++ sources of <target> that live in the source tree in
# batches of <n>: one generated file per batch includes them, so the
# headers every file of a folder shares (Qt, OpenSSL, jsoncpp, the layers
# below) are read and compiled once per batch instead of once per file.
# Sources whose path matches the EXCLUDE <regex> stay alone. Generated
# sources stay alone too, unless their path matches the GENERATED <regex>:
# those are batched as well (a compiler process costs more than the data of
# a small generated file), and each batch depends on the generated files it
# includes, so that they are made before it is compiled and it is compiled
# again when one of them changes.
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
  cmake_parse_arguments(arg "" "BATCH;EXCLUDE;GENERATED" "" ${ARGN})
  if(NOT arg_BATCH)
    message(FATAL_ERROR "vorda_unity_build(${target}): BATCH is required")
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(automoc ${target} AUTOMOC)
  set(kept "")
  set(batched "")
  set(generated "")
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE in_build)
    set(batch FALSE)
    if(path MATCHES "\\.cpp$")
      if(in_build)
        if(arg_GENERATED AND path MATCHES "${arg_GENERATED}")
          set(batch TRUE)
          list(APPEND generated ${path})
        endif()
      elseif(in_tree AND NOT (arg_EXCLUDE AND path MATCHES "${arg_EXCLUDE}"))
        set(batch TRUE)
      endif()
    endif()
    if(batch)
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
  # The generated sources stay in the target, no longer compiled on their
  # own, so that the commands that make them still run for it.
  if(generated)
    set_source_files_properties(${generated} PROPERTIES HEADER_FILE_ONLY ON)
    list(APPEND kept ${generated})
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
    if(path IN_LIST generated)
      list(APPEND depends_${index} ${path})
    endif()
    math(EXPR position "${position} + 1")
  endforeach()
  math(EXPR last "${batches} - 1")
  foreach(index RANGE ${last})
    set(batch_file ${dir}/unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${text_${index}}" @ONLY)
    if(depends_${index})
      set_source_files_properties(${batch_file} PROPERTIES OBJECT_DEPENDS "${depends_${index}}")
    endif()
    list(APPEND kept ${batch_file})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()
