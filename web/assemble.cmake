# Puts the page together: page.html with its style, its script and the worker's source (pako,
# the module, worker.js) in place of their marks. Run by the build:
#   cmake -DPAGE=<out> -DSOURCES=<web/> -DMODULE=<module.js> -DPAKO=<pako> -DVERSION=<v> -P
cmake_minimum_required(VERSION 3.21)
file(READ "${SOURCES}/page.html" html)
file(READ "${SOURCES}/page.css" css)
file(READ "${SOURCES}/page.js" script)
file(READ "${PAKO}" pako)
file(READ "${MODULE}" module)
file(READ "${SOURCES}/worker.js" worker)
set(worker_source "${pako}\n${module}\n${worker}")
# The worker's source sits in a script element, which the first "</script" would end.
foreach(part script worker_source css)
  string(FIND "${${part}}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${part} holds \"</script\", which would end its element in the page")
  endif()
endforeach()
string(REPLACE "@CSS@" "${css}" html "${html}")
string(REPLACE "@VERSION@" "${VERSION}" html "${html}")
string(REPLACE "@SCRIPT@" "${script}" html "${html}")
string(REPLACE "@WORKER@" "${worker_source}" html "${html}")
file(WRITE "${PAGE}.new" "${html}")
file(RENAME "${PAGE}.new" "${PAGE}")
