# The page's devices, and the program built as the web page's module (quorrand.js and
# quorrand.wasm); scripts/web.sh puts them beside the page in build/web, with the module once
# more as a script for a page opened from disk (quorrand-wasm.js).
# Included from src/CMakeLists.txt when building with emscripten.
quorrand_library(quorrand_page platform/page PUBLIC quorrand_browser quorrand_platform)

set(page_imports "${CMAKE_CURRENT_SOURCE_DIR}/platform/page/page_imports.js")
add_executable(quorrand_web_page web_main.cpp)
set_target_properties(quorrand_web_page PROPERTIES OUTPUT_NAME quorrand SUFFIX ".js"
                      LINK_DEPENDS "${page_imports}")
target_link_libraries(quorrand_web_page PRIVATE quorrand_app quorrand_page)
target_link_options(quorrand_web_page PRIVATE
  --no-entry
  "--js-library=${page_imports}"
  # The waits for a key and for a pause give the browser back until they are over.
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=['quorrand_page_wait_key','quorrand_page_sleep']"
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE=1
  -sEXPORT_NAME=createQuorrand
  -sENVIRONMENT=web
  "-sEXPORTED_FUNCTIONS=['_quorrand_run','_quorrand_glyph','_quorrand_colour','_quorrand_key_text','_quorrand_key_event','_quorrand_typed_key']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  # The work file is kept in memory by the program itself (platform/disk.h): no file system.
  -sFILESYSTEM=0
  # The small allocator: the program takes a few window save areas at a time.
  -sMALLOC=emmalloc
  -sINITIAL_MEMORY=8MB
  -sTOTAL_STACK=1MB
  -sUSE_OFFSET_CONVERTER=1)
