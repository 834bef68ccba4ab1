# The page's devices, and the program built as the web page's module (quorrand.js and
# quorrand.wasm); scripts/web.sh puts them beside the page in build/web, with the module once
# more as a script for a page opened from disk (quorrand-wasm.js).
# Included from src/CMakeLists.txt when building with emscripten.
quorrand_library(quorrand_page platform/page PUBLIC quorrand_browser quorrand_platform)

set(page_imports "${CMAKE_CURRENT_SOURCE_DIR}/platform/page/page_imports.js")
set(page_link_options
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
  -sTOTAL_STACK=1MB)

# Only the functions that may be on the stack while the program waits are built to be suspended
# (a third of the module's code otherwise): they are found in the same module linked once more
# with its functions' names (platform/page/waiting_functions.js).
set(waiting_tool "${CMAKE_CURRENT_SOURCE_DIR}/platform/page/waiting_functions.js")
set(waiting_list "${CMAKE_CURRENT_BINARY_DIR}/waiting_functions.txt")
find_program(QUORRAND_WASM_DIS wasm-dis REQUIRED)
find_program(QUORRAND_NODE node REQUIRED)
add_executable(quorrand_web_page_names web_main.cpp)
set_target_properties(quorrand_web_page_names PROPERTIES OUTPUT_NAME quorrand-names SUFFIX ".js"
                      LINK_DEPENDS "${page_imports}")
target_link_libraries(quorrand_web_page_names PRIVATE quorrand_app quorrand_page)
target_link_options(quorrand_web_page_names PRIVATE ${page_link_options} --profiling-funcs)
add_custom_command(OUTPUT "${waiting_list}"
  COMMAND "${QUORRAND_WASM_DIS}" quorrand-names.wasm -o quorrand-names.wat
  COMMAND "${QUORRAND_NODE}" "${waiting_tool}" quorrand-names.wat > "${waiting_list}"
  DEPENDS quorrand_web_page_names "${waiting_tool}"
  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
  COMMENT "Finding the functions that wait")
add_custom_target(quorrand_waiting_functions DEPENDS "${waiting_list}")

add_executable(quorrand_web_page web_main.cpp)
set_target_properties(quorrand_web_page PROPERTIES OUTPUT_NAME quorrand SUFFIX ".js"
                      LINK_DEPENDS "${page_imports};${waiting_list}")
add_dependencies(quorrand_web_page quorrand_waiting_functions)
target_link_libraries(quorrand_web_page PRIVATE quorrand_app quorrand_page)
target_link_options(quorrand_web_page PRIVATE ${page_link_options}
  "-sASYNCIFY_ONLY=@${waiting_list}")
