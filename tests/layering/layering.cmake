# The layering check: libraries without widgets must neither include a widget
# header nor link a widget library. CMake writes one manifest per checked
# target (its folder, its sources, every library it links, followed through
# the project's own targets) and the rules (Qt Widgets' header folder, the
# widget libraries' sources); check_layering.cmake reads them.

set(_veltrin_layering_script "${CMAKE_CURRENT_LIST_DIR}/check_layering.cmake")

# The widget libraries: their headers and their links are off limits.
set(VELTRIN_WIDGET_LIBRARIES Qt6::Widgets Qt::Widgets veltrin_softkeys veltrin_frontend)

# _veltrin_link_closure(target out): every library target links, directly or
# through the project's own targets, as "library|linked-by" entries.
function(_veltrin_link_closure target out)
  set(_seen ${target})
  set(_queue ${target})
  set(_found)
  while(_queue)
    list(POP_FRONT _queue _t)
    if(NOT TARGET ${_t})
      continue()
    endif()
    get_target_property(_aliased ${_t} ALIASED_TARGET)
    if(_aliased)
      set(_t ${_aliased})
    endif()
    # Qt's and the system's own libraries are not looked into: only what
    # the project itself decides to link.
    get_target_property(_imported ${_t} IMPORTED)
    if(_imported)
      continue()
    endif()
    get_target_property(_type ${_t} TYPE)
    set(_items)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _items ${_direct})
      endif()
    endif()
    get_target_property(_interface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_interface)
      list(APPEND _items ${_interface})
    endif()
    foreach(_item IN LISTS _items)
      # Links made from another folder carry CMake's folder markers.
      if(_item MATCHES "^::@")
        continue()
      endif()
      if(_item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
        set(_item ${CMAKE_MATCH_1})
      endif()
      if(_item MATCHES "^\\$<")
        continue()
      endif()
      if(NOT _item IN_LIST _seen)
        list(APPEND _seen ${_item})
        list(APPEND _queue ${_item})
        list(APPEND _found "${_item}|${_t}")
      endif()
    endforeach()
  endwhile()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# veltrin_layering_rules(FILE): Qt Widgets' header folders and the sources of
# the widget libraries of this tree.
function(veltrin_layering_rules file)
  set(_widgets_dirs)
  set(_other_qt_dirs)
  foreach(_module Widgets Gui Core)
    get_target_property(_dirs Qt6::${_module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(_dir IN LISTS _dirs)
      if(_dir MATCHES "/Qt${_module}$" AND IS_DIRECTORY "${_dir}")
        if(_module STREQUAL "Widgets")
          list(APPEND _widgets_dirs "${_dir}")
        else()
          list(APPEND _other_qt_dirs "${_dir}")
        endif()
      endif()
    endforeach()
  endforeach()
  set(_content "set(LAYER_QT_WIDGETS_DIRS \"${_widgets_dirs}\")\n")
  string(APPEND _content "set(LAYER_QT_OTHER_DIRS \"${_other_qt_dirs}\")\n")
  string(APPEND _content "set(LAYER_FORBIDDEN_LINKS \"${VELTRIN_WIDGET_LIBRARIES}\")\n")
  string(APPEND _content "set(LAYER_WIDGET_SOURCES)\n")
  foreach(_lib IN LISTS VELTRIN_WIDGET_LIBRARIES)
    if(TARGET ${_lib} AND NOT _lib MATCHES "::")
      string(APPEND _content "list(APPEND LAYER_WIDGET_SOURCES \"$<TARGET_PROPERTY:${_lib},SOURCES>\")\n")
      string(APPEND _content "set(LAYER_WIDGET_SOURCE_DIR_${_lib} \"$<TARGET_PROPERTY:${_lib},SOURCE_DIR>\")\n")
      string(APPEND _content "list(APPEND LAYER_WIDGET_LIBRARIES ${_lib})\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT "${file}" CONTENT "${_content}")
endfunction()

# veltrin_layering_manifest(TARGET FILE): what the check reads of one target.
function(veltrin_layering_manifest target file)
  _veltrin_link_closure(${target} _links)
  file(GENERATE OUTPUT "${file}" CONTENT
"set(LAYER_TARGET \"${target}\")
set(LAYER_SOURCE_DIR \"$<TARGET_PROPERTY:${target},SOURCE_DIR>\")
set(LAYER_SOURCES \"$<TARGET_PROPERTY:${target},SOURCES>\")
set(LAYER_LINKS \"${_links}\")
")
endfunction()

# veltrin_layering_check(NAME TARGETS target... [VIOLATION regex]): one CTest
# check of the given targets; a target that does not exist (yet) is skipped.
# With VIOLATION (one target) the check must report exactly one violation,
# matching regex after "layering violation: <target>: ", and fail: a check
# that fails for another reason (a missing rule, a crash, another violation)
# or reports the violation and passes fails.
function(veltrin_layering_check name)
  cmake_parse_arguments(C "" "VIOLATION" "TARGETS" ${ARGN})
  set(_dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  set(_rules "${_dir}/rules.cmake")
  veltrin_layering_rules("${_rules}")
  set(_manifests)
  foreach(_t IN LISTS C_TARGETS)
    if(TARGET ${_t})
      veltrin_layering_manifest(${_t} "${_dir}/${_t}.cmake")
      list(APPEND _manifests "${_dir}/${_t}.cmake")
    else()
      message(STATUS "Layering check ${name}: no target ${_t} (yet), skipped")
    endif()
  endforeach()
  string(REPLACE ";" "|" _manifest_arg "${_manifests}")
  set(_command ${CMAKE_COMMAND} "-DRULES=${_rules}" "-DMANIFESTS=${_manifest_arg}" -P "${_veltrin_layering_script}")
  if(C_VIOLATION)
    veltrin_rejected_fixture(NAME ${name}
      EXPECT "layering violation: ${C_TARGETS}: ${C_VIOLATION}\n.*layering: 1 violation\\(s\\) in "
      COMMAND ${_command})
  else()
    add_test(NAME ${name} COMMAND ${_command})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 60)
endfunction()
