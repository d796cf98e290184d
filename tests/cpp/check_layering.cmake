# Fails when an include crosses the layers: a room of vellox_validation/ may
# include only itself and the rooms layers.cmake lets it use; only `reader`
# may include qpdf headers and only `xml` expat; no source sits outside a room.
if(NOT LAYERS)
  set(LAYERS ${ROOT}/vellox_validation/layers.cmake)
endif()
include(${LAYERS})

# The room of a path below vellox_validation/ ("fonts/programs" or the first
# folder), or "" for a file directly in vellox_validation/.
function(room_of relative out)
  if(relative MATCHES "^fonts/programs/")
    set(${out} "fonts/programs" PARENT_SCOPE)
  elseif(relative MATCHES "^([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(violations "")
file(GLOB_RECURSE sources RELATIVE ${ROOT}/vellox_validation
     ${ROOT}/vellox_validation/*.cpp ${ROOT}/vellox_validation/*.hpp)
foreach(relative ${sources})
  room_of(${relative} room)
  if(room STREQUAL "" OR NOT room IN_LIST VELLOX_ROOMS)
    list(APPEND violations "${relative}: not inside a room")
    continue()
  endif()
  file(STRINGS ${ROOT}/vellox_validation/${relative} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${includes})
    if(line MATCHES "[<\"](qpdf/|expat)" )
      if(NOT (room STREQUAL "reader" AND line MATCHES "qpdf/") AND NOT (room STREQUAL "xml" AND line MATCHES "expat"))
        list(APPEND violations "${relative}: third-party header outside its room: ${line}")
      endif()
    endif()
    if(line MATCHES "\"vellox_validation/([^\"]+)\"")
      room_of(${CMAKE_MATCH_1} used)
      if(NOT used STREQUAL room AND NOT used IN_LIST VELLOX_ROOM_USES_${room})
        list(APPEND violations "${relative}: room '${room}' may not include ${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
endforeach()

# The extension module converts values; it may use every room but never the
# third-party libraries directly.
file(GLOB_RECURSE binding ${ROOT}/vellox_python/*.cpp ${ROOT}/vellox_python/*.hpp)
foreach(source ${binding})
  file(STRINGS ${source} lines REGEX "#include[ \t]*[<\"](qpdf/|expat)")
  if(lines)
    list(APPEND violations "${source}: ${lines}")
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "layering violations:\n${text}")
endif()
