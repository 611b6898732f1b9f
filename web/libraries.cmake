# The browser build's C libraries: built with emscripten by scripts/web.sh into a cache folder
# outside the tree, found there through their pkg-config files and CMake packages only, never
# through the machine's own (native) ones.
if(DEFINED ENV{DUSKFELL_WEB_PREFIX})
  set(duskfell_web_default $ENV{DUSKFELL_WEB_PREFIX})
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(duskfell_web_default $ENV{XDG_CACHE_HOME}/duskfell-web/emscripten-${EMSCRIPTEN_VERSION})
else()
  set(duskfell_web_default $ENV{HOME}/.cache/duskfell-web/emscripten-${EMSCRIPTEN_VERSION})
endif()
set(DUSKFELL_WEB_PREFIX ${duskfell_web_default}
    CACHE PATH "The C libraries built for the browser (scripts/web.sh builds them)")
if(NOT EXISTS ${DUSKFELL_WEB_PREFIX}/lib/pkgconfig/pixman-1.pc)
  message(FATAL_ERROR "No browser libraries in ${DUSKFELL_WEB_PREFIX}: run scripts/web.sh")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${DUSKFELL_WEB_PREFIX}/lib/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})
list(APPEND CMAKE_FIND_ROOT_PATH ${DUSKFELL_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${DUSKFELL_WEB_PREFIX})
