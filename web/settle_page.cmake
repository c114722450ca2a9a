# Run after the page is linked (cmake -DPAGE_DIR=... -DPAGE_SCRIPT=...
# -P settle_page.cmake): writes into index.html the page's script
# (web/page.js, in the page itself, so that from disk too it asks for no
# file) and the sizes of the files its loading bar counts, and
# takes out of index.js the two things emscripten's file packager writes
# there that differ from build to build. The data file's absolute path,
# which the page names its download by, becomes the name the page fetches
# it by; a random UUID, which only a page caching its data in IndexedDB
# compares (not this one), becomes one made from the data's SHA-256, which
# changes exactly when the data does. A packager that writes neither leaves
# nothing to change.
file(READ "${PAGE_DIR}/index.js" js)
string(REPLACE "${PAGE_DIR}/index.data" "index.data" js "${js}")
file(SHA256 "${PAGE_DIR}/index.data" digest)
string(SUBSTRING "${digest}" 0 8 a)
string(SUBSTRING "${digest}" 8 4 b)
string(SUBSTRING "${digest}" 12 4 c)
string(SUBSTRING "${digest}" 16 4 d)
string(SUBSTRING "${digest}" 20 12 e)
set(x "[0-9a-f]")
string(REGEX REPLACE
  "\"package_uuid\":\"${x}${x}${x}${x}${x}${x}${x}${x}-${x}${x}${x}${x}-${x}${x}${x}${x}-${x}${x}${x}${x}-${x}${x}${x}${x}${x}${x}${x}${x}${x}${x}${x}${x}\""
  "\"package_uuid\":\"${a}-${b}-${c}-${d}-${e}\"" js "${js}")
file(WRITE "${PAGE_DIR}/index.js" "${js}")

# The loading bar's sizes: the files as they are on disk, which is what a
# browser unpacks them to, however the server compresses them.
file(SIZE "${PAGE_DIR}/index.wasm" wasm_size)
file(SIZE "${PAGE_DIR}/index.data" data_size)
file(READ "${PAGE_DIR}/index.html" html)
set(unsettled "<script type=\"application/json\" id=\"file-sizes\">{}</script>")
string(FIND "${html}" "${unsettled}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE_DIR}/index.html has no file-sizes element to fill in")
endif()
string(REPLACE "${unsettled}"
  "<script type=\"application/json\" id=\"file-sizes\">{\"index.wasm\": ${wasm_size}, \"index.data\": ${data_size}}</script>"
  html "${html}")

# The page's script in place of its marker.
file(READ "${PAGE_SCRIPT}" page_js)
string(TOLOWER "${page_js}" lower)
string(FIND "${lower}" "</script" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "${PAGE_SCRIPT} holds </script, which would end it in the page")
endif()
set(marker "<script data-from=\"page.js\"></script>")
string(FIND "${html}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE_DIR}/index.html has no place for the page's script")
endif()
string(REPLACE "${marker}" "<script>\n${page_js}</script>" html "${html}")
file(WRITE "${PAGE_DIR}/index.html" "${html}")
