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

function(zk_sjis_copies target)
  get_target_property(sources ${target} SOURCES)
  set(converted)
  foreach(source ${sources})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    set(copy ${CMAKE_BINARY_DIR}/sjis/${relative})
    get_filename_component(folder ${copy} DIRECTORY)
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${ZK_NATIVE_BUILD}/zk_sjis_source ${source} ${copy}
      DEPENDS ${source} ${ZK_NATIVE_BUILD}/zk_sjis_source)
    list(APPEND converted ${copy})
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${converted})
endfunction()
