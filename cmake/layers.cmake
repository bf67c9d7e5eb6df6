# Layered include views.
#
# Includes are written from the source root ("engine/scene.hpp"). Each layer
# compiles against a view: a directory in the build tree holding symlinks
# named after the top-level folders that layer may include from. A header of
# a higher layer is simply not there, so including it fails to build.
#
# Game code sees the engine through a tree of per-header links that leaves out
# the backend-facing headers (SDL, GL, Bullet, ImGui internals).

set(LANEWISE_VIEW_ROOT "${CMAKE_BINARY_DIR}/layers")

# Engine headers only the engine itself may include, as regexes on the path
# from the source root.
set(LANEWISE_ENGINE_PRIVATE
  "^engine/platform/"
  "^engine/physics/(physics_internal|bullet_access)\\.hpp$"
  "^engine/render/(gl_[a-z_]*|imgui_[a-z_]*|ui_renderer|frame_painter|render_state|batching|culling)\\.hpp$")

# lanewise_engine_tree(<name> [EXTRA header...]): links every public engine
# header, plus the EXTRA ones, under <root>/.engine-<name>/engine/.
function(lanewise_engine_tree name)
  cmake_parse_arguments(arg "" "" "EXTRA" ${ARGN})
  set(dir "${LANEWISE_VIEW_ROOT}/.engine-${name}")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}"
    "${CMAKE_SOURCE_DIR}/engine/*.hpp" "${CMAKE_SOURCE_DIR}/engine/*.h")
  file(REMOVE_RECURSE "${dir}")
  set(public "")
  foreach(h IN LISTS headers)
    set(hidden FALSE)
    foreach(re IN LISTS LANEWISE_ENGINE_PRIVATE)
      if(h MATCHES "${re}")
        set(hidden TRUE)
      endif()
    endforeach()
    if(h IN_LIST arg_EXTRA)
      set(hidden FALSE)
    endif()
    if(NOT hidden)
      get_filename_component(sub "${h}" DIRECTORY)
      file(MAKE_DIRECTORY "${dir}/${sub}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${h}" "${dir}/${h}" SYMBOLIC)
      list(APPEND public "${h}")
    endif()
  endforeach()
  set(LANEWISE_ENGINE_TREE_${name} "${dir}" PARENT_SCOPE)
  set(LANEWISE_ENGINE_PUBLIC_${name} "${public}" PARENT_SCOPE)
endfunction()

# lanewise_view(<name> ENGINE <dir> FOLDERS folder...): a view named <name>
# whose engine/ is <dir> and which links each top-level folder. Folders that
# do not exist yet are linked all the same, so they resolve once created.
function(lanewise_view name)
  cmake_parse_arguments(arg "" "ENGINE" "FOLDERS" ${ARGN})
  set(dir "${LANEWISE_VIEW_ROOT}/${name}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${arg_ENGINE}" "${dir}/engine" SYMBOLIC)
  foreach(f IN LISTS arg_FOLDERS)
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${f}" "${dir}/${f}" SYMBOLIC)
  endforeach()
  set(LANEWISE_VIEW_${name} "${dir}" PARENT_SCOPE)
endfunction()

# lanewise_layer(<name> FOLDERS folder... [BELOW <layer>]): the static library
# lanewise_<name> built from every .cpp under its folders (recursively), seeing
# its own folders and those of the layers below it, and linking the layer
# right below. A layer without sources yet is an interface library.
function(lanewise_layer name)
  cmake_parse_arguments(arg "" "BELOW" "FOLDERS" ${ARGN})
  set(visible ${arg_FOLDERS})
  if(arg_BELOW)
    list(PREPEND visible ${LANEWISE_LAYER_FOLDERS_${arg_BELOW}})
  endif()
  lanewise_view(${name} ENGINE "${LANEWISE_ENGINE_TREE_game}/engine" FOLDERS ${visible})
  set(globs "")
  foreach(f IN LISTS arg_FOLDERS)
    list(APPEND globs "${CMAKE_SOURCE_DIR}/${f}/*.cpp")
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${globs})
  if(sources)
    add_library(lanewise_${name} STATIC ${sources})
    target_include_directories(lanewise_${name} PRIVATE "${LANEWISE_VIEW_${name}}")
    set(scope PUBLIC)
  else()
    add_library(lanewise_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  if(arg_BELOW)
    target_link_libraries(lanewise_${name} ${scope} lanewise_${arg_BELOW})
  else()
    target_link_libraries(lanewise_${name} ${scope} lanewise_engine)
  endif()
  set(LANEWISE_LAYER_FOLDERS_${name} ${visible} PARENT_SCOPE)
  set(LANEWISE_VIEW_${name} "${LANEWISE_VIEW_${name}}" PARENT_SCOPE)
endfunction()
