# Applies ROBOT_PROXY_SANITIZE to every target of the project.
#
# ROBOT_PROXY_SANITIZER_HOST_ENV: the environment (NAME=value list) under which an uninstrumented
# host program, the Python interpreter, can load an instrumented module: the sanitizer's runtime
# must be the first library of the process. Leak checking is off there: the interpreter keeps
# its objects to the end on purpose.
if(ROBOT_PROXY_SANITIZE)
  set(_flags -fsanitize=${ROBOT_PROXY_SANITIZE} -fno-omit-frame-pointer -g)
  if(ROBOT_PROXY_SANITIZE MATCHES "undefined")
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(-fsanitize=${ROBOT_PROXY_SANITIZE})

  set(ROBOT_PROXY_SANITIZER_HOST_ENV)
  if(ROBOT_PROXY_SANITIZE MATCHES "address")
    set(_runtime libasan.so)
    list(APPEND ROBOT_PROXY_SANITIZER_HOST_ENV "ASAN_OPTIONS=detect_leaks=0")
  elseif(ROBOT_PROXY_SANITIZE MATCHES "thread")
    set(_runtime libtsan.so)
  endif()
  if(_runtime)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_runtime}
      OUTPUT_VARIABLE _runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The C++ runtime goes in with it: the sanitizer finds the functions it intercepts (__cxa_throw)
    # only in libraries loaded when the process starts, and the interpreter loads no C++ itself.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
      OUTPUT_VARIABLE _cxx_runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${_runtime_path}" AND IS_ABSOLUTE "${_cxx_runtime_path}")
      list(APPEND ROBOT_PROXY_SANITIZER_HOST_ENV "LD_PRELOAD=${_runtime_path}:${_cxx_runtime_path}")
    endif()
  endif()
endif()
