# Empties the fuzz corpus folders given in FOLDERS (a list), leaving them in
# place for libFuzzer to write new inputs into.
foreach(folder IN LISTS FOLDERS)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
endforeach()
