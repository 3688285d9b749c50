# cmake -DEXE=zkedit.exe -DSOURCE=SOURCE_DIR -DOUT=FOLDER -DNAME=zkedit-windows-VERSION
#   -DNOTICES="FILE|..." -P windows_zip.cmake
# What a Windows user downloads: OUT/NAME.zip, a folder NAME holding zkedit.exe, its README
# (packaging/windows/README.txt), the project's licence (LICENSE at the top of the source,
# when there is one) and the licences of what zkedit.exe holds built in (the C++ and C
# runtimes, zlib, the font the character ROM is drawn from), each text with CR LF line ends
# as Windows' own editors show them.
set(folder ${OUT}/${NAME})
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
file(COPY ${EXE} DESTINATION ${folder})
function(windows_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()
windows_text(${SOURCE}/packaging/windows/README.txt ${folder}/README.txt)
if(EXISTS ${SOURCE}/LICENSE)
  windows_text(${SOURCE}/LICENSE ${folder}/LICENSE.txt)
endif()
set(notices "The licences of the software built into zkedit.exe, as its makers give them.\n")
string(REPLACE "|" ";" NOTICES "${NOTICES}")
foreach(notice ${NOTICES})
  if(NOT EXISTS ${notice})
    message(FATAL_ERROR "${notice} is missing: the licence of a part built into zkedit.exe")
  endif()
  file(READ ${notice} text)
  get_filename_component(package ${notice} DIRECTORY)
  get_filename_component(package ${package} NAME)
  string(APPEND notices "\n==== ${package} ====\n\n${text}")
endforeach()
file(WRITE ${OUT}/notices.txt "${notices}")
windows_text(${OUT}/notices.txt ${folder}/THIRD-PARTY-LICENSES.txt)
file(REMOVE ${OUT}/${NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${NAME}.zip --format=zip -- ${NAME}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot make ${OUT}/${NAME}.zip")
endif()
