# web/assemble.cmake (cmake -P): the page's two assembled files, made by the web build.
#
#   -D MODE=html -D TEMPLATE=index.html -D STYLE=page.css -D LOADER=load.js -D OUT=FILE
#     The page with its style sheet and its loader inside it, and the hash of each in its
#     Content-Security-Policy: the browser lays the page out as soon as it is parsed, and
#     the loader asks for the program while the rest arrives, without waiting for two
#     more files (for a connection each, on a first visit). The template's
#     <link rel="stylesheet" href="page.css"> and <script src="load.js"></script> are
#     replaced; its policy's script-src 'self' and style-src 'self' gain the hashes.
#   -D MODE=script -D PARTS=a.js;b.js;... -D OUT=FILE
#     One script of the parts in their order: one file to fetch and to parse.
#   -D MODE=prune -D DIR=FOLDER -D KEEP=a;b;...
#     Removes the files of FOLDER other than those named in KEEP.
#
# Fails when the template lacks what is to be replaced, or when a part would end its element early.
cmake_minimum_required(VERSION 3.20)

function(fail text)
  message(FATAL_ERROR "web/assemble.cmake: ${text}")
endfunction()

# The base64 form of the bytes written as hex digits in `hex` (as string(SHA256) gives them).
function(hex_to_base64 hex out)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(result "")
  set(at 0)
  while(at LESS length)
    math(EXPR left "${length} - ${at}")
    if(left GREATER 6)
      set(left 6)
    endif()
    string(SUBSTRING "${hex}" ${at} ${left} group)
    math(EXPR bytes "${left} / 2")
    while(left LESS 6)   # a short last group: zero bytes after it, '=' for each
      string(APPEND group "00")
      math(EXPR left "${left} + 2")
    endwhile()
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      math(EXPR sextet "(18 - ${shift}) / 6")
      if(sextet GREATER bytes)
        string(APPEND result "=")
      else()
        string(SUBSTRING "${digits}" ${index} 1 digit)
        string(APPEND result "${digit}")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(csp_hash text out)
  string(SHA256 hex "${text}")
  hex_to_base64("${hex}" b64)
  set(${out} "'sha256-${b64}'" PARENT_SCOPE)
endfunction()

# Replaces the one `what` in `text_var` by `with`; fails when it is not there once.
function(replace_once text_var what with)
  string(FIND "${${text_var}}" "${what}" first)
  string(FIND "${${text_var}}" "${what}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    fail("${TEMPLATE} must hold ${what} once")
  endif()
  string(REPLACE "${what}" "${with}" result "${${text_var}}")
  set(${text_var} "${result}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "html")
  file(READ "${TEMPLATE}" page)
  file(READ "${STYLE}" style)
  file(READ "${LOADER}" loader)
  string(TOLOWER "${style}" lower_style)
  string(TOLOWER "${loader}" lower_loader)
  if(lower_style MATCHES "</style")
    fail("${STYLE} holds </style")
  endif()
  if(lower_loader MATCHES "</script")
    fail("${LOADER} holds </script")
  endif()
  csp_hash("${style}" style_hash)
  csp_hash("${loader}" loader_hash)
  replace_once(page "script-src 'self'" "script-src 'self' ${loader_hash}")
  replace_once(page "style-src 'self'" "style-src ${style_hash}")
  replace_once(page "<link rel=\"stylesheet\" href=\"page.css\">" "<style>${style}</style>")
  replace_once(page "<script src=\"load.js\"></script>" "<script>${loader}</script>")
  file(WRITE "${OUT}.part" "${page}")
elseif(MODE STREQUAL "script")
  set(script "")
  foreach(part IN LISTS PARTS)
    file(READ "${part}" text)
    string(APPEND script "${text}")
    if(NOT text MATCHES "\n$")
      string(APPEND script "\n")
    endif()
  endforeach()
  file(WRITE "${OUT}.part" "${script}")
elseif(MODE STREQUAL "prune")
  file(GLOB present LIST_DIRECTORIES false RELATIVE "${DIR}" "${DIR}/*")
  foreach(name IN LISTS present)
    if(NOT name IN_LIST KEEP)
      file(REMOVE "${DIR}/${name}")
    endif()
  endforeach()
  return()
else()
  fail("MODE is html, script or prune")
endif()
# Whole or not at all: a failed run leaves no half-written file for the build to take.
file(RENAME "${OUT}.part" "${OUT}")
