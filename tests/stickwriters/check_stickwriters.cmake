# cmake -DROOT=<source tree> -P check_stickwriters.cmake
#
# A USB stick is written only along the road of a stored file
# (QtFrontEnd/fileoperations/, with the drive service beside it): every other
# product source that reaches a stick's mount folder (through the drive
# service, the stick handle's reading path, the drive list or a "/media/"
# path) must not write anything, for whatever it wrote could be a stick. Such
# a file that writes is named with what it reaches and how it writes, and the
# check fails. A source and its header (one name, .cpp and .h) count as one.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "stickwriters: no source tree (${ROOT})")
endif()

# The product's folders.
set(product_folders QtFrontEnd common Ctl)

# The road itself and the drive service: they write sticks, on purpose.
set(road
  "QtFrontEnd/fileoperations/"
  "QtFrontEnd/UsbDrives."
  "QtFrontEnd/DriveInfo."
  "QtFrontEnd/PollMountsThread."
)

# Files that reach a stick path only to read, and write only the unit's own
# files; each with its reason. An entry whose file no longer reaches a stick
# path fails the check.
set(exempt
  "QtFrontEnd/ipc/IpcClient|looks for an upgrade package in the fixed stick folders, writes only its script in /tmp"
)

# What yields a stick's mount folder, as "name|regex".
set(stick_apis
  "UsbDrives::currentUsbDir|currentUsbDir[ \t]*\\("
  "usbDir()|(^|[^A-Za-z0-9_])usbDir[ \t]*\\("
  "UsbStick::readOnlyPath|readOnlyPath[ \t]*\\("
  "UsbStick::holdMountFolder|holdMountFolder[ \t]*\\("
  "MountedFolder|MountedFolder"
  "DriveInfo|DriveInfo"
  "the drive list|(\\.|->)drives[ \t]*\\([ \t]*\\)"
  "mountPoint()|(^|[^A-Za-z0-9_.>])mountPoint(In)?[ \t]*\\("
  "a /media/ path|\"/media/"
)

# How a file writes, as "name|regex".
set(write_primitives
  "opens a file for writing|(QIODevice|QIODeviceBase|QFile|QFileDevice|QSaveFile)::(WriteOnly|Append|ReadWrite|Truncate|NewOnly)"
  "QFile::remove/rename/copy/link|QFile::(remove|rename|copy|link|moveToTrash|resize)[ \t]*\\("
  "QDir::mkpath/mkdir/rmdir/removeRecursively|\\.(mkpath|mkdir|rmdir|rmpath|removeRecursively)[ \t]*\\("
  "QDir::remove/rename|QDir[ \t]*(\\([^\n]*\\))?[ \t]*\\.(remove|rename)[ \t]*\\("
  "QSaveFile|QSaveFile"
  "writeWholeFile|writeWholeFile"
  "MakeDir|MakeDir[ \t]*\\("
  "StagedFiles|StagedFiles"
  "FileReplace|FileReplace"
  "FileCopy|FileCopy::"
  "O_WRONLY/O_RDWR/O_CREAT|O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)"
  "a POSIX call that writes|(^|[^A-Za-z0-9_:])::(unlink|unlinkat|rename|renameat|renameat2|mkdir|mkdirat|rmdir|symlink|symlinkat|link|linkat|truncate|ftruncate|creat|remove|mknod|mknodat)[ \t]*\\("
  "the C++ library's writers|(std::(remove|rename)[ \t]*\\(|std::filesystem::|std::o?fstream|fopen[ \t]*\\()"
  "an outside program that writes|\"(/usr)?(/s?bin/)?(cp|mv|rm|dd|tar|rsync|ln|mkdir|rmdir|touch|tee|unzip|shred)\""
)

# The text of a file without its comments ("http://" in a string cuts the
# rest of its line: what is lost there is a line's end, never a file).
function(code_of file out)
  file(READ "${file}" text)
  set(code "")
  while(TRUE)
    string(FIND "${text}" "/*" start)
    if(start EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${start} before)
    string(APPEND code "${before}")
    math(EXPR after "${start} + 2")
    string(SUBSTRING "${text}" ${after} -1 text)
    string(FIND "${text}" "*/" end)
    if(end EQUAL -1)
      set(text "")
      break()
    endif()
    math(EXPR after "${end} + 2")
    string(SUBSTRING "${text}" ${after} -1 text)
  endwhile()
  string(APPEND code "${text}")
  string(REGEX REPLACE "//[^\n]*" "" code "${code}")
  set(${out} "${code}" PARENT_SCOPE)
endfunction()

# The names of the rules of list (name|regex entries) that code matches.
function(matching rules code out)
  set(found)
  foreach(rule IN LISTS ${rules})
    string(FIND "${rule}" "|" bar)
    string(SUBSTRING "${rule}" 0 ${bar} name)
    math(EXPR from "${bar} + 1")
    string(SUBSTRING "${rule}" ${from} -1 regex)
    if(code MATCHES "${regex}")
      list(APPEND found "${name}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# A QFile or QDir object removed, renamed or copied through its own name.
function(object_writes code out)
  set(found)
  string(REGEX MATCHALL "(QFile|QDir|QSaveFile|QTemporaryFile)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({;=]" declarations
    "${code}")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^[A-Za-z]+[ \t]+([A-Za-z_][A-Za-z0-9_]*).*$" "\\1" variable "${declaration}")
    if(code MATCHES "(^|[^A-Za-z0-9_])${variable}\\.(remove|rename|copy|link|resize|moveToTrash)[ \t]*\\(")
      set(found "a QFile or QDir object's remove/rename/copy")
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(sources)
foreach(folder IN LISTS product_folders)
  if(IS_DIRECTORY "${ROOT}/${folder}")
    file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
    list(APPEND sources ${found})
  endif()
endforeach()
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "stickwriters: no product source below ${ROOT}")
endif()

# One unit per name: a source and its header.
set(units)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "\\.(cpp|h)$" "" unit "${source}")
  list(APPEND units "${unit}")
endforeach()
list(REMOVE_DUPLICATES units)

set(violations)
set(reaching 0)
set(road_count 0)
set(exempt_used)
foreach(unit IN LISTS units)
  set(apis)
  set(primitives)
  set(shown)
  foreach(extension cpp h)
    set(file "${ROOT}/${unit}.${extension}")
    if(NOT EXISTS "${file}")
      continue()
    endif()
    if(NOT shown)
      set(shown "${unit}.${extension}")
    endif()
    code_of("${file}" code)
    matching(stick_apis "${code}" found)
    list(APPEND apis ${found})
    matching(write_primitives "${code}" found)
    list(APPEND primitives ${found})
    object_writes("${code}" found)
    list(APPEND primitives ${found})
  endforeach()
  if(NOT apis)
    continue()
  endif()
  math(EXPR reaching "${reaching} + 1")
  set(on_road FALSE)
  foreach(prefix IN LISTS road)
    string(FIND "${unit}" "${prefix}" at)
    if(at EQUAL 0)
      set(on_road TRUE)
    endif()
  endforeach()
  if(on_road)
    math(EXPR road_count "${road_count} + 1")
    continue()
  endif()
  set(reason)
  foreach(entry IN LISTS exempt)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    if(name STREQUAL unit)
      math(EXPR from "${bar} + 1")
      string(SUBSTRING "${entry}" ${from} -1 reason)
      list(APPEND exempt_used "${unit}")
    endif()
  endforeach()
  if(reason)
    message("stickwriters: ${shown} exempt: ${reason}")
    continue()
  endif()
  if(primitives)
    list(REMOVE_DUPLICATES apis)
    list(REMOVE_DUPLICATES primitives)
    string(REPLACE ";" ", " apis "${apis}")
    string(REPLACE ";" ", " primitives "${primitives}")
    list(APPEND violations "${shown}: reaches a stick path (${apis}) and writes (${primitives})")
  endif()
endforeach()

foreach(entry IN LISTS exempt)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  if((EXISTS "${ROOT}/${name}.cpp" OR EXISTS "${ROOT}/${name}.h") AND NOT name IN_LIST exempt_used)
    list(APPEND violations "${name}: exempt, but reaches no stick path any more: drop its entry")
  endif()
endforeach()

if(violations)
  foreach(v IN LISTS violations)
    message("stick writer: ${v}")
  endforeach()
  list(LENGTH violations n)
  # The verdict on one line of its own (a fatal error's text is wrapped).
  message("stickwriters: ${n} writer(s) of a stick path outside the road")
  message(FATAL_ERROR "stickwriters: the check failed")
endif()
message("stickwriters: ${reaching} files reach a stick path, ${road_count} of them the road; none writes outside it")
