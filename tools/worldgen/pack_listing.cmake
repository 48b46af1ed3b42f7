# cmake -P script: packs the files of a worldgen listing with rarpack.
#   -DRARPACK=path -DLISTING=file.list -DROOT=dir -DOUT=archive.rar -DMODE=store|compress
# MODE store writes every entry stored; compress compresses all but JPEGs, which gain nothing.
file(STRINGS "${LISTING}" lines)
set(files "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[a-z]+ " "" path "${line}")
  list(APPEND files "${path}")
endforeach()
if(MODE STREQUAL "store")
  set(options --store)
else()
  set(options --store-ext jpg,jpeg)
endif()
file(REMOVE "${OUT}")
execute_process(COMMAND "${RARPACK}" create "${OUT}" --root "${ROOT}" ${options} ${files}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "rarpack failed for ${OUT}")
endif()
