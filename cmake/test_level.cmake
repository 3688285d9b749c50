# zk_test_sources(TARGET): a test program's own sources compile at -O0, below the code
# under test, which keeps its own level (-O2, -O1 under the sanitizers): a test's cases
# are straight-line checks, whose code at -O1 or -O2 costs the compiler twice as much and
# saves nothing at run time. Those that do their cases' work in loops of their own
# (ZK_TEST_LOOPS, by file name) compile at -O1, too slow at -O0. Call it before zk_unity,
# which keeps a source with options of its own a unit of its own.
set(ZK_TEST_LOOPS exchange_test.cpp reference_test.cpp)
function(zk_test_sources target)
  target_compile_options(${target} PRIVATE -O0)
  if(ZK_FUZZ)   # the sanitizer build: the coverage is the fuzz targets' guide, not the tests'
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    if(name IN_LIST ZK_TEST_LOOPS)
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -O1)
    endif()
  endforeach()
endfunction()
