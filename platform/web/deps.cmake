# The browser build's libraries: SDL2, SDL2_image, SDL2_mixer, SQLite and nlohmann_json, built
# for WebAssembly from Debian's source packages by web/build-deps into one prefix that is kept
# between builds (the first build takes a few minutes, later ones none). Included by the top
# CMakeLists.txt before it looks for its packages, so that they are found there.
set(TESSARY_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Install prefix of the browser build's libraries (built by web/build-deps)")
# emscripten's JS tools need Debian's acorn, which a Node.js from elsewhere does not find.
set(ENV{NODE_PATH} /usr/share/nodejs)
execute_process(COMMAND "${CMAKE_SOURCE_DIR}/web/build-deps" "${TESSARY_WEB_DEPS}"
                RESULT_VARIABLE TESSARY_WEB_DEPS_RESULT)
if(NOT TESSARY_WEB_DEPS_RESULT EQUAL 0)
  message(FATAL_ERROR "web/build-deps failed; see its messages above")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${TESSARY_WEB_DEPS}")
# emscripten's sysroot carries an SDL2 config of its own that would download its SDL port: ours
# is named directly.
set(SDL2_DIR "${TESSARY_WEB_DEPS}/lib/cmake/SDL2" CACHE PATH "SDL2 of the browser build" FORCE)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
# The program lands beside the page: build/web/site is the whole site.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/site")
