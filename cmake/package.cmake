# The Debian package (cpack, which ./run.sh --package runs): what cmake --install puts in
# place, under /usr. Its dependencies are worked out by dpkg-shlibdeps from the libraries
# the program and its window module load, and the fonts it reads the character patterns
# from; the desktop's MIME database, menus and manual index take its files in by their
# own packages' triggers.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zkedit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(ZK_PACKAGE_MAINTAINER "zkedit developers <zkedit@localhost>" CACHE STRING "the Debian package's Maintainer")
set(CPACK_PACKAGE_CONTACT "${ZK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save slot editor for a PC-9801 game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "save slot editor for a PC-9801 game
 zkedit edits the weapons, item flags and expansion values of the game's save
 slots, in host folders and inside PC-98 disk images (HDI, FDI, NHD, THD, D88,
 NFD, DCP, DIP, FDD, SLH, Virtual98 HDD and raw). It is the PC-98 program
 itself, shown in a window or driven headless from a script; command-line
 verbs list, show, set, copy, compare and restore slots, keeping a history
 of every version they replace.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program opens itself (dlopen) rather than links, which dpkg-shlibdeps cannot
# see: FreeType (the fonts, read at start-up) and libpng (screenshots), each the Debian
# package of the library this build compiled against; and the fonts.
function(zk_debian_package_of library out)
  set(${out} "" PARENT_SCOPE)
  find_program(ZK_DPKG_QUERY dpkg-query)
  if(NOT ZK_DPKG_QUERY OR NOT library)
    return()
  endif()
  get_filename_component(real "${library}" REALPATH)
  execute_process(COMMAND ${ZK_DPKG_QUERY} -S "${real}" OUTPUT_VARIABLE owner ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^([^:,]+).*" "\\1" owner "${owner}")
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()
set(zk_depends "xfonts-shinonome")
foreach(library ${FREETYPE_LINK_LIBRARIES} ${PNG_LINK_LIBRARIES})
  zk_debian_package_of("${library}" package)
  if(package)
    string(APPEND zk_depends ", ${package}")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${zk_depends}")
set(CPACK_STRIP_FILES ON)
include(CPack)
