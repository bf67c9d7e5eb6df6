# Layer check: builds one-header probes against the layers' include views and
# expects every include of a higher layer (or of an engine backend header) to
# fail for want of that header, and every include of a lower layer to build.
#
#   cmake -DSOURCE_DIR=.. -DVIEW_ROOT=<build>/layers -DWORK_DIR=.. \
#         -DGENERATOR=Ninja -DCXX=g++ -P check.cmake

cmake_policy(VERSION 3.25)

# view | what it includes | expected. What it includes is a header path, a
# folder (its first header), or @engine (every engine header game code sees).
set(CASES
  "engine|core|fail"
  "engine|props|fail"
  "core|props|fail"
  "core|ads|fail"
  "core|kit|fail"
  "core|shell|fail"
  "shared|shell|fail"
  "shared|school_pro|fail"
  "shared|school|fail"
  "shared|parking|fail"
  "courses|scenes|fail"
  "scenes|app|fail"
  "core|engine/physics/physics_internal.hpp|fail"
  "shared|engine/physics/bullet_access.hpp|fail"
  "courses|engine/render/gl_renderer.hpp|fail"
  "scenes|engine/platform/window_app.hpp|fail"
  "app|engine/platform/audio_mixer.hpp|fail"
  "core|@engine|ok"
  "shared|core|ok"
  "courses|props|ok"
  "courses|ads|ok"
  "scenes|shell|ok"
  "scenes|school_pro|ok"
  "app|scenes|ok"
  "app|engine/platform/window_app.hpp|ok")
# Folders that may not exist yet or may hold no headers.
set(OPTIONAL_FOLDERS kit school parking)

foreach(v SOURCE_DIR VIEW_ROOT WORK_DIR GENERATOR CXX)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "layer check: -D${v}= is required")
  endif()
endforeach()
# A directory of this run's own, so runs side by side do not meet.
string(RANDOM LENGTH 10 tag)
set(WORK_DIR "${WORK_DIR}/${tag}")
file(MAKE_DIRECTORY "${WORK_DIR}")

set(probes "")
set(expect "")
set(problems "")
set(n 0)
foreach(case IN LISTS CASES)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 view)
  list(GET fields 1 what)
  list(GET fields 2 want)
  if(NOT IS_DIRECTORY "${VIEW_ROOT}/${view}")
    list(APPEND problems "no view ${VIEW_ROOT}/${view}")
    continue()
  endif()
  if(what STREQUAL "@engine")
    file(GLOB_RECURSE headers RELATIVE "${VIEW_ROOT}/${view}" "${VIEW_ROOT}/${view}/engine/*.hpp")
    list(SORT headers)
    set(text "")
    foreach(h IN LISTS headers)
      string(APPEND text "#include \"${h}\"\n")
    endforeach()
    set(header "${WORK_DIR}/all_engine.hpp")
    file(WRITE "${header}" "${text}")
  elseif(what MATCHES "\\.")
    if(NOT EXISTS "${SOURCE_DIR}/${what}")
      list(APPEND problems "${what} is gone: update the cases in ${CMAKE_CURRENT_LIST_FILE}")
      continue()
    endif()
    set(header "${what}")
  else()
    file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${what}/*.hpp")
    list(SORT headers)
    if(NOT headers)
      if(NOT what IN_LIST OPTIONAL_FOLDERS)
        list(APPEND problems "no header under ${what}/: update the cases in ${CMAKE_CURRENT_LIST_FILE}")
      endif()
      continue()
    endif()
    list(GET headers 0 header)
  endif()
  math(EXPR n "${n} + 1")
  list(APPEND probes "probe${n}|${VIEW_ROOT}/${view}|${header}")
  list(APPEND expect "probe${n}|${view}|${header}|${want}")
endforeach()

set(build "${WORK_DIR}/build")
set(text "set(PROBES\n")
foreach(p IN LISTS probes)
  string(APPEND text "  \"${p}\"\n")
endforeach()
string(APPEND text ")\n")
file(WRITE "${WORK_DIR}/probes.cmake" "${text}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${build}" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${CXX}" "-DPROBE_FILE=${WORK_DIR}/probes.cmake"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${WORK_DIR}")
  message(FATAL_ERROR "layer check: probe project does not configure:\n${out}")
endif()

# Everything at once, in parallel; then each probe alone for its own outcome
# (those built are up to date by then, the others fail again at once).
set(keep_going "")
if(GENERATOR MATCHES "Ninja")
  set(keep_going -- -k 0)
elseif(GENERATOR MATCHES "Makefiles")
  set(keep_going -- -k)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --parallel ${keep_going}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)

foreach(e IN LISTS expect)
  string(REPLACE "|" ";" fields "${e}")
  list(GET fields 0 target)
  list(GET fields 1 view)
  list(GET fields 2 header)
  list(GET fields 3 want)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target ${target}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(header MATCHES "^/")
    set(shown "every public engine header")
  else()
    set(shown "${header}")
  endif()
  string(FIND "${out}" "${header}: No such file" gcc_missing)
  string(FIND "${out}" "'${header}' file not found" clang_missing)
  if(want STREQUAL "ok")
    if(rc EQUAL 0)
      message(STATUS "ok    ${view} includes ${shown}")
    else()
      list(APPEND problems "${view} cannot include ${shown}:\n${out}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND problems "${view} can include ${shown}, which it must not see")
  elseif(gcc_missing EQUAL -1 AND clang_missing EQUAL -1)
    list(APPEND problems "${view} including ${shown} fails, but not for want of it:\n${out}")
  else()
    message(STATUS "fails ${view} includes ${shown}")
  endif()
endforeach()

# Every quoted include in the game's sources must resolve beside the file or
# in the view of its layer (the lowest view holding its folder), so headers no
# .cpp includes are held to the layers too. ".." would step out of a view.
set(VIEWS engine core shared courses scenes app)
set(assigned "")
foreach(view IN LISTS VIEWS)
  file(GLOB entries RELATIVE "${VIEW_ROOT}/${view}" LIST_DIRECTORIES true "${VIEW_ROOT}/${view}/*")
  foreach(folder IN LISTS entries)
    if(folder IN_LIST assigned OR NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
      continue()
    endif()
    list(APPEND assigned "${folder}")
    file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.hpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(f IN LISTS files)
      file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      get_filename_component(here "${f}" DIRECTORY)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${f}")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
        if(inc MATCHES "(^|/)\\.\\.(/|$)")
          list(APPEND problems "${shown} includes \"${inc}\": no .. in includes")
        elseif(NOT EXISTS "${here}/${inc}" AND NOT EXISTS "${VIEW_ROOT}/${view}/${inc}")
          list(APPEND problems "${shown} includes \"${inc}\", which the ${view} layer does not see")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
message(STATUS "scanned the includes of ${assigned}")

# The engine headers game code sees name no backend library.
set(backend "<(SDL|GL/|EGL/|bt|Bullet|LinearMath/|sqlite3|imgui|espeak)")
file(GLOB_RECURSE headers "${VIEW_ROOT}/core/engine/*.hpp" "${VIEW_ROOT}/core/engine/*.h")
foreach(h IN LISTS headers)
  file(STRINGS "${h}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*${backend}")
  file(RELATIVE_PATH shown "${VIEW_ROOT}/core" "${h}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND problems "${shown}, which game code sees, has ${line}")
  endforeach()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "layer check:\n${text}")
endif()
