# Checks that the sources of one game layer include only headers of the game
# folders it may use (its own and the layers it declares, with theirs).
#   cmake -DLAYER=spa -DALLOWED="spa;treatment;navigation;shell" \
#         -DFILES="a.cpp;b.h" [-DSTAMP=file] -P CheckLayer.cmake
# ALLOWED and FILES may also be separated by commas. Engine headers and
# system headers are always allowed. A file that includes
# a game folder outside ALLOWED fails with the file, the line and the folder.
cmake_minimum_required(VERSION 3.25)
foreach(var LAYER ALLOWED FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckLayer: ${var} is not set")
  endif()
endforeach()

string(REPLACE "," ";" ALLOWED "${ALLOWED}")
string(REPLACE "," ";" FILES "${FILES}")
set(game_folders app shell navigation treatment decoration spa footcare makeover tests)
set(bad)
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"/]+)/")
      set(folder "${CMAKE_MATCH_1}")
      if(folder IN_LIST game_folders AND NOT folder IN_LIST ALLOWED)
        string(STRIP "${line}" line)
        list(APPEND bad "  ${file}: ${line} (the ${LAYER} layer may not use ${folder}/)")
      endif()
    endif()
  endforeach()
endforeach()

if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "layer ${LAYER} reaches outside its declared dependencies:\n${text}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
