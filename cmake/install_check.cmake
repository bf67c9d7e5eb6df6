# Installs the build into a fresh prefix under WORK_DIR and runs the installed
# game from outside the source tree: it must run a short script on its
# installed content, and stop naming the installed file once that content is
# broken.
#
#   cmake -DBUILD_DIR=.. -DWORK_DIR=.. -DBINDIR=bin -DDATADIR=share -P install_check.cmake

cmake_policy(VERSION 3.25)

foreach(v BUILD_DIR WORK_DIR BINDIR DATADIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "install check: -D${v}= is required")
  endif()
endforeach()

# A prefix of this run's own, so runs side by side do not meet; the game runs
# in a directory with no assets/ anywhere above it.
string(RANDOM LENGTH 10 tag)
set(prefix "${WORK_DIR}/${tag}")
set(run "${prefix}/run")
if(IS_DIRECTORY /tmp)
  set(run "/tmp/lanewise-install-check-${tag}")
endif()
macro(fail text)
  file(REMOVE_RECURSE "${prefix}" "${run}")
  message(FATAL_ERROR "install check: ${text}")
endmacro()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cmake --install failed:\n${out}")
endif()

set(game "${prefix}/${BINDIR}/lanewise")
set(content "${prefix}/${DATADIR}/lanewise")
set(desktop "${prefix}/${DATADIR}/applications/lanewise.desktop")
foreach(f "${game}" "${content}/vehicles.json" "${content}/screens/theme.json" "${desktop}"
          "${prefix}/${DATADIR}/icons/hicolor/scalable/apps/lanewise.svg")
  if(NOT EXISTS "${f}")
    fail("not installed: ${f}")
  endif()
endforeach()
file(GLOB pngs RELATIVE "${prefix}" "${prefix}/${DATADIR}/icons/hicolor/*x*/apps/lanewise.png")
message(STATUS "installed the game, its content, its desktop file and icons ${pngs}")

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${desktop}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    fail("desktop-file-validate ${desktop}:\n${out}")
  endif()
endif()

file(MAKE_DIRECTORY "${run}")
file(WRITE "${run}/smoke.lws" "wait 0.5\nget scene\n")
macro(run_game)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=LANEWISE_ASSETS
            "${game}" --headless --data-dir "${run}/data" --script smoke.lws
    WORKING_DIRECTORY "${run}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
endmacro()

run_game()
if(NOT rc EQUAL 0 OR NOT text MATCHES "= scene ")
  fail("the installed game did not run its script (exit ${rc}):\n${text}")
endif()
message(STATUS "the installed game ran:\n${text}")

# Broken installed content must be what stops it, so the copy it read was ours.
file(GLOB_RECURSE files "${content}/*.json")
foreach(f IN LISTS files)
  file(WRITE "${f}" "{")
endforeach()
run_game()
string(FIND "${text}" "${content}/" named)
if(rc EQUAL 0 OR named EQUAL -1)
  fail("with its installed content broken the game did not name it (exit ${rc}):\n${text}")
endif()
message(STATUS "broken installed content stopped it:\n${text}")
file(REMOVE_RECURSE "${prefix}" "${run}")
