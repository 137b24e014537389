# Shared settings for every target of the project: warnings, precompiled Qt
# headers, and the test helper that knows about the device's fixed ports.

set(VELTRIN_PCH_HEADERS
  <QtCore/QByteArray>
  <QtCore/QDebug>
  <QtCore/QObject>
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QVariant>
  <QtCore/QVector>
  <QtCore/QMap>
  <QtCore/QHash>
  <QtCore/QTimer>
  <QtCore/QTextStream>
)

# One precompiled header shared by every library that only needs QtCore.
add_library(veltrin_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_dummy.cpp)
target_link_libraries(veltrin_pch PUBLIC Qt6::Core)
set_target_properties(veltrin_pch PROPERTIES AUTOMOC OFF)
target_precompile_headers(veltrin_pch PRIVATE ${VELTRIN_PCH_HEADERS})
target_compile_options(veltrin_pch PRIVATE -Wall -Wextra)

function(veltrin_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_precompile_headers(${target} REUSE_FROM veltrin_pch)
endfunction()

# The tests' own code: the product's libraries they test are compiled as the
# product is, the tests themselves for a quick build (-Og; GCC keeps the
# precompiled header, which -O0 would not). moc finds nothing to compile
# beside a test (each includes its own .moc), so the empty file automoc adds
# does without the 100 MB precompiled header.
function(veltrin_test_defaults target)
  veltrin_target_defaults(${target})
  target_compile_options(${target} PRIVATE -Og)
  get_target_property(_binary_dir ${target} BINARY_DIR)
  set_source_files_properties(${_binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# veltrin_add_test(NAME SOURCES ... [LIBS ...] [FIXED_PORTS] [DEVSIM] [FRONTEND]
#                  [TIMEOUT seconds] [MODELS id...])
# Every test chooses its own ports, except those that start the real front end
# or veltrin-devsim, which bind the unit's fixed UDP/TCP ports (35815, 35831,
# 5678, 49152): FIXED_PORTS, implied by DEVSIM and FRONTEND. Where the machine
# allows it (VELTRIN_NETNS, see tests/) each of those runs in a network
# namespace of its own and in parallel with the rest; elsewhere they share one
# resource lock, so that CTest never runs two of them at once.
# TIMEOUT (default 600) only guards against a hang: tests wait for what the
# code reports, and a loaded machine may take many times a quiet one's time.
function(veltrin_add_test name)
  cmake_parse_arguments(T "FIXED_PORTS;DEVSIM;FRONTEND" "TIMEOUT" "SOURCES;LIBS;MODELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  veltrin_test_defaults(${name})
  target_link_libraries(${name} PRIVATE veltrin_testsupport Qt6::Test ${T_LIBS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  # The DICOM and MP4 modules are loaded from beside the front end (both are
  # built there); a test's executable lies elsewhere. A request waits 10 s
  # for its reply (the device: 30 s), long enough for a stand-in on a loaded
  # machine; a test that leaves a request unanswered on purpose shortens the
  # wait around it (ShortReplyWait).
  set(_env "QT_QPA_PLATFORM=offscreen;VELTRIN_REPLY_TIMEOUT_MS=10000;VELTRIN_MODULE_DIR=$<TARGET_FILE_DIR:veltrin_dicom>")
  # DEVSIM: the test runs veltrin-devsim (DEVSIM_PATH), which binds the
  # device's fixed ports.
  if(T_DEVSIM)
    target_compile_definitions(${name} PRIVATE DEVSIM_PATH="$<TARGET_FILE:veltrin-devsim>")
    add_dependencies(${name} veltrin-devsim)
    set(T_FIXED_PORTS ON)
  endif()
  # FRONTEND: the test runs the built front end (FRONTEND_PATH), which binds
  # the hardware monitor's port.
  if(T_FRONTEND)
    target_compile_definitions(${name} PRIVATE FRONTEND_PATH="$<TARGET_FILE:QtFrontEnd>")
    add_dependencies(${name} QtFrontEnd)
    set(T_FIXED_PORTS ON)
  endif()
  set(_command ${name})
  set(_lock)
  if(T_FIXED_PORTS)
    if(VELTRIN_NETNS)
      set(_command $<TARGET_FILE:veltrin-netns> $<TARGET_FILE:${name}>)
      add_dependencies(${name} veltrin-netns)
    else()
      set(_lock veltrin_fixed_ports)
    endif()
  endif()
  # MODELS: the unit's model is chosen once per process, so the executable
  # runs once per model named in VELTRIN_TEST_MODEL_ID: the first model as
  # NAME, every other as NAME_<id> (lower case, "-" as "_"), with the same
  # timeout and lock. UNSET as a model: that entry runs without the variable.
  if(NOT T_MODELS)
    set(T_MODELS UNSET)
  endif()
  set(_first ON)
  foreach(_model IN LISTS T_MODELS)
    if(_first)
      set(_entry ${name})
      set(_first OFF)
    else()
      string(MAKE_C_IDENTIFIER "${_model}" _suffix)
      string(TOLOWER "${_suffix}" _suffix)
      set(_entry ${name}_${_suffix})
    endif()
    add_test(NAME ${_entry} COMMAND ${_command})
    set(_entry_env ${_env})
    # The shared-memory objects of the simulator's video pipeline are this
    # entry's own (network namespaces do not separate them).
    if(T_DEVSIM)
      list(APPEND _entry_env "VELTRIN_SHM_PREFIX=${_entry}-")
    endif()
    if(NOT _model STREQUAL "UNSET")
      list(APPEND _entry_env "VELTRIN_TEST_MODEL_ID=${_model}")
    endif()
    set_tests_properties(${_entry} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${_entry_env}")
    if(_lock)
      set_tests_properties(${_entry} PROPERTIES RESOURCE_LOCK ${_lock})
    endif()
  endforeach()
endfunction()

# veltrin_library(NAME DIRS dir... [LIBS lib...])
# One static library from every .cpp and .h in the given folders (new files
# are picked up without editing this list). A folder with no sources yet gives
# an interface library, so that dependants link before the sources land.
function(veltrin_library name)
  cmake_parse_arguments(L "" "" "DIRS;LIBS" ${ARGN})
  set(_cpp)
  set(_h)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB _c CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB _hh CONFIGURE_DEPENDS ${dir}/*.h)
    list(APPEND _cpp ${_c})
    list(APPEND _h ${_hh})
  endforeach()
  if(_cpp)
    add_library(${name} STATIC ${_cpp} ${_h})
    target_include_directories(${name} PUBLIC ${L_DIRS})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
    veltrin_target_defaults(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${L_DIRS})
    target_link_libraries(${name} INTERFACE ${L_LIBS})
  endif()
endfunction()
