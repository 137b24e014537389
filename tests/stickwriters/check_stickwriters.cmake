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

# A unit that reaches a stick path hands it on, or has it taken, only
# through the units whose headers it includes or that include its header (a
# call needs a declaration). A writer among them (outside the road) is named
# with it, unless listed here as one to which that unit hands no stick path
# to write, each with its reason ("*": whichever unit reaches one; no ";" in
# a reason, which would split the entry). An entry
# that no longer pairs a reaching unit with a writer fails the check.
set(shared_with
  "*|common/src/Cpf/CpfLog|the log's line is a text stream over a string, written only to the log"
  "*|Ctl/Cfg_Settings|the settings store writes its own files under the unit's configuration folder"
  "*|QtFrontEnd/PatientDatabase|opens the patient database at its fixed place on the unit"
  "*|QtFrontEnd/Dialogs/InfoDialog|keeps the power-log tool's output in the unit's system folder, and takes no path"
  "QtFrontEnd/Dialogs/LoadFileDialog|Ctl/MetadataExtract|a stick file's path goes to the control manager to read, and it removes only the fixed extract file"
  "QtFrontEnd/Dialogs/LoadFileDialog|Ctl/Ilc_MetaData|the record is read from the fixed extract file, and the dialog never saves one"
  "QtFrontEnd/Dialogs/LoadFileDialog|QtFrontEnd/Dialogs/SaveFileDialog|the stick's reading path goes to saveDir(root, false), which names the last save folder below it and makes none"
  "QtFrontEnd/Menus/SystemMenu|QtFrontEnd/StoredFiles|only the unit's storage root is asked for, and the logs go onto the stick through UsbStick::copyTree"
  "QtFrontEnd/UsbStatus|QtFrontEnd/StoredFiles|only the unit's storage root is asked for"
  "QtFrontEnd/UsbStatus|QtFrontEnd/Dialogs/UsbDialog|opens the dialog, which clears only the unit's storage"
)

# How a file writes, as "name|regex". "rename" and "remove" count only
# qualified (::rename, std::remove): unqualified, they are as often a
# member's name; "save" only with an argument (QPainter::save() has none).
set(write_primitives
  "opens a file for writing|(QIODevice|QIODeviceBase|QFile|QFileDevice|QSaveFile|QTemporaryFile)(::OpenModeFlag)?::(WriteOnly|Append|ReadWrite|Truncate|NewOnly)"
  "QFile::remove/rename/copy/link|QFile::(remove|rename|copy|link|moveToTrash|resize)[ \t]*\\("
  "QDir::mkpath/mkdir/rmdir/removeRecursively|\\.(mkpath|mkdir|rmdir|rmpath|removeRecursively)[ \t]*\\("
  "QDir::remove/rename|QDir[ \t]*(\\([^\n]*\\))?[ \t]*\\.(remove|rename)[ \t]*\\("
  "QSaveFile|QSaveFile"
  "saves an image or a document|(QImageWriter|QPdfWriter|QTextDocumentWriter|(\\.|->)save[ \t]*\\([ \t]*[^) \t])"
  "a temporary file, a temporary folder or a lock file|(QTemporaryFile|QTemporaryDir|QLockFile)"
  "a settings or database file, a program's output file, permissions or times|(QSettings|setDatabaseName|setStandardOutputFile|setStandardErrorFile|setPermissions|setFileTime)"
  "writeWholeFile|writeWholeFile"
  "MakeDir|MakeDir[ \t]*\\("
  "StagedFiles|StagedFiles"
  "FileReplace|FileReplace"
  "FileCopy|FileCopy::"
  "O_WRONLY/O_RDWR/O_CREAT|O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)"
  "a POSIX call that writes|((^|[^A-Za-z0-9_:])::(unlink|unlinkat|rename|renameat|renameat2|mkdir|mkdirat|rmdir|symlink|symlinkat|link|linkat|truncate|ftruncate|creat|remove|mknod|mknodat|chmod|fchmod|fchmodat|chown|fchown|fchownat|lchown|utime|utimes|utimensat|futimens)[ \t]*\\(|(^|[^A-Za-z0-9_.>:])(unlink|unlinkat|renameat|renameat2|mkdir|mkdirat|rmdir|symlink|symlinkat|linkat|truncate|ftruncate|creat|mknod|mknodat|chmod|fchmod|fchmodat|chown|fchown|fchownat|lchown|utime|utimes|utimensat|futimens)[ \t]*\\()"
  "the C++ library's writers|(std::(remove|rename)[ \t]*\\(|std::filesystem::|std::(basic_)?o?fstream|(^|[^A-Za-z0-9_])f(re)?open[ \t]*\\()"
  "an outside program that writes|\"(/usr)?(/s?bin/)?(cp|mv|rm|dd|tar|rsync|ln|mkdir|rmdir|touch|tee|unzip|shred|install|truncate|chmod|chown|sh|bash|busybox|gzip|gunzip|zip|cpio|sed|split|mkfs|mkfs\\.vfat|mkfs\\.fat|mkdosfs|fatlabel|dosfslabel|fsck|fsck\\.vfat|fsck\\.fat|xml2dcm|ffmpeg|sqlite3)\""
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

# One unit per name: a source and its header. Which unit a header names is
# found by the header's file name (an include gives no folder here).
set(units)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "\\.(cpp|h)$" "" unit "${source}")
  list(APPEND units "${unit}")
  if(source MATCHES "\\.h$")
    get_filename_component(header "${source}" NAME)
    string(MAKE_C_IDENTIFIER "${header}" key)
    list(APPEND "header_${key}" "${unit}")
  endif()
endforeach()
list(REMOVE_DUPLICATES units)

# Whether text begins with one of the list named prefixes.
function(starts_with_any text prefixes out)
  set(result FALSE)
  foreach(prefix IN LISTS ${prefixes})
    string(FIND "${text}" "${prefix}" at)
    if(at EQUAL 0)
      set(result TRUE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# What each unit reaches, how it writes, what it includes.
set(violations)
set(reaching_units)
set(road_count 0)
set(exempt_used)
set(exempt_units)
foreach(entry IN LISTS exempt)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  list(APPEND exempt_units "${name}")
endforeach()
foreach(unit IN LISTS units)
  string(MAKE_C_IDENTIFIER "${unit}" id)
  set(apis)
  set(primitives)
  set(shown)
  set(included)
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
    # A file opened only to read ("r", "rb") is no writer.
    string(REGEX REPLACE "fopen[ \t]*\\([^;]*,[ \t]*\"[rbe]+\"[ \t]*\\)" "" written "${code}")
    matching(write_primitives "${written}" found)
    list(APPEND primitives ${found})
    object_writes("${code}" found)
    list(APPEND primitives ${found})
    string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" includes "${code}")
    foreach(include IN LISTS includes)
      string(REGEX REPLACE "^.*\"([^\"]+)\"$" "\\1" header "${include}")
      get_filename_component(header "${header}" NAME)
      string(MAKE_C_IDENTIFIER "${header}" key)
      foreach(other IN LISTS "header_${key}")
        if(NOT other STREQUAL unit)
          list(APPEND included "${other}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES apis)
  list(REMOVE_DUPLICATES primitives)
  list(REMOVE_DUPLICATES included)
  set("shown_${id}" "${shown}")
  set("apis_${id}" "${apis}")
  set("primitives_${id}" "${primitives}")
  set("includes_${id}" "${included}")
  foreach(other IN LISTS included)
    string(MAKE_C_IDENTIFIER "${other}" other_id)
    list(APPEND "includers_${other_id}" "${unit}")
  endforeach()
endforeach()

# A unit that reaches a stick path and writes.
foreach(unit IN LISTS units)
  string(MAKE_C_IDENTIFIER "${unit}" id)
  if(NOT apis_${id})
    continue()
  endif()
  list(APPEND reaching_units "${unit}")
  starts_with_any("${unit}." road on_road)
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
    message("stickwriters: ${shown_${id}} exempt: ${reason}")
    continue()
  endif()
  if(primitives_${id})
    string(REPLACE ";" ", " apis "${apis_${id}}")
    string(REPLACE ";" ", " primitives "${primitives_${id}}")
    list(APPEND violations "${shown_${id}}: reaches a stick path (${apis}) and writes (${primitives})")
  endif()
endforeach()

# A writer in another file that a unit reaching a stick path includes, or
# that includes it: the path may be handed to it, or taken by it.
set(shared_used)
foreach(unit IN LISTS reaching_units)
  starts_with_any("${unit}." road on_road)
  if(on_road)
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${unit}" id)
  string(REPLACE ";" ", " apis "${apis_${id}}")
  foreach(direction includes includers)
    foreach(other IN LISTS "${direction}_${id}")
      string(MAKE_C_IDENTIFIER "${other}" other_id)
      starts_with_any("${other}." road other_on_road)
      # The road writes on purpose; an exempt unit writes only its own
      # files (its entry says which); a writer that reaches a stick path
      # itself is named on its own.
      if(other_on_road OR other IN_LIST exempt_units OR NOT primitives_${other_id} OR apis_${other_id})
        continue()
      endif()
      set(listed FALSE)
      foreach(entry IN LISTS shared_with)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 who)
        list(GET fields 1 writer)
        if(writer STREQUAL other AND (who STREQUAL "*" OR who STREQUAL unit))
          set(listed TRUE)
          list(APPEND shared_used "${who}|${writer}")
        endif()
      endforeach()
      if(listed)
        continue()
      endif()
      string(REPLACE ";" ", " primitives "${primitives_${other_id}}")
      if(direction STREQUAL "includes")
        set(how "includes it")
      else()
        set(how "is included by it")
      endif()
      list(APPEND violations
        "${shown_${other_id}}: writes (${primitives}) beside ${shown_${id}}, which reaches a stick path (${apis}) and ${how}")
    endforeach()
  endforeach()
endforeach()
list(LENGTH reaching_units reaching)

foreach(entry IN LISTS exempt)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  if((EXISTS "${ROOT}/${name}.cpp" OR EXISTS "${ROOT}/${name}.h") AND NOT name IN_LIST exempt_used)
    list(APPEND violations "${name}: exempt, but reaches no stick path any more: drop its entry")
  endif()
endforeach()
foreach(entry IN LISTS shared_with)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 who)
  list(GET fields 1 writer)
  if(NOT EXISTS "${ROOT}/${writer}.cpp" AND NOT EXISTS "${ROOT}/${writer}.h")
    continue()
  endif()
  if(NOT "${who}|${writer}" IN_LIST shared_used)
    list(APPEND violations "${writer}: listed as sharing a file with ${who}, but no such pair writes beside a stick path any more: drop its entry")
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
