# Shift-JIS copies of the sources, for the builds whose compiler (clang: the web page's
# emscripten, the fuzz targets') has no -fexec-charset for CP932: each source of a layer
# whose texts are Shift-JIS is compiled from a copy with its Japanese characters written
# as escapes of their Shift-JIS bytes, made by the native zk_sjis_source (the native
# build's conversion) when the source changes. ZK_NATIVE_BUILD is the native build folder
# (web/build.sh and fuzz/build.sh build the tool there first).
set(ZK_NATIVE_BUILD "" CACHE PATH "the native build folder with zk_sjis_source and zk_font_image")
if(NOT ZK_NATIVE_BUILD)
  message(FATAL_ERROR "set ZK_NATIVE_BUILD to the native build folder (see web/build.sh, fuzz/build.sh)")
endif()

# zk_sjis_copies(TARGET [HEADERS FILE...]): TARGET compiles from the copies of its
# sources. The HEADERS, given by their path from the source root, hold texts too and are
# included by that path: their copies, in the same place under sjis/, come first on
# TARGET's include path.
function(zk_sjis_copies target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" HEADERS)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(converted)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
    zk_sjis_copy(${source} copy)
    list(APPEND converted ${copy})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${converted})
  foreach(header ${arg_HEADERS})
    # A header many targets include is copied by one rule, a target of its own.
    string(MAKE_C_IDENTIFIER "zk_sjis_${header}" rule)
    if(NOT TARGET ${rule})
      zk_sjis_copy(${CMAKE_SOURCE_DIR}/${header} copy)
      add_custom_target(${rule} DEPENDS ${copy})
    endif()
    add_dependencies(${target} ${rule})
  endforeach()
  if(arg_HEADERS)
    target_include_directories(${target} BEFORE PRIVATE ${CMAKE_BINARY_DIR}/sjis)
  endif()
endfunction()

# zk_sjis_copy(SOURCE VAR): the rule that makes SOURCE's copy; VAR is set to its path.
function(zk_sjis_copy source var)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  set(copy ${CMAKE_BINARY_DIR}/sjis/${relative})
  get_filename_component(folder ${copy} DIRECTORY)
  # The copy names itself by the source's path from where it compiles, as the compiler
  # names the source (relative, so that the cache finds it from another clone).
  file(RELATIVE_PATH name ${CMAKE_CURRENT_BINARY_DIR} ${source})
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${ZK_NATIVE_BUILD}/zk_sjis_source ${source} ${copy} ${name}
    DEPENDS ${source} ${ZK_NATIVE_BUILD}/zk_sjis_source)
  set(${var} ${copy} PARENT_SCOPE)
endfunction()
