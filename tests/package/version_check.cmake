# Given SOURCE (the source tree), VERSION (the project's) and PROGRAM (the main program): the
# newest entry of debian/changelog, the newest release of the AppStream metadata and
# `Vostrel --version` all name VERSION, and --version and --help need no display.
file(STRINGS "${SOURCE}/debian/changelog" changelog LIMIT_COUNT 1)
if(NOT changelog MATCHES "^vostrel \\(([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not start with an entry: ${changelog}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog names ${CMAKE_MATCH_1}, the project ${VERSION}")
endif()

file(READ "${SOURCE}/src/app/ui/install/local.vostrel.Vostrel.metainfo.xml" metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]+)\"")
  message(FATAL_ERROR "The AppStream metadata lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "The AppStream metadata's newest release is ${CMAKE_MATCH_1}, the project ${VERSION}")
endif()

foreach(option --version --help)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
            ${PROGRAM} ${option}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Vostrel ${option} ended with ${result}: ${err}")
  endif()
  set(${option} "${out}")
endforeach()
if(NOT --version STREQUAL "Vostrel ${VERSION}\n")
  message(FATAL_ERROR "Vostrel --version printed: ${--version}")
endif()
if(NOT --help MATCHES "^Usage: vostrel ")
  message(FATAL_ERROR "Vostrel --help printed: ${--help}")
endif()
