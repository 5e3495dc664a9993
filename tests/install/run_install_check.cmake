# Script of the install_package test (see CMakeLists.txt).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
# The names of the Qt 6 build's package and files (cmake/QtVersion.cmake).
set(suffix "")
if(QT_MAJOR EQUAL 6)
  set(suffix _qt6)
endif()
set(pc_module robot_proxy${suffix})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

function(read_elf file out)
  execute_process(COMMAND ${READELF} --dynamic --notes --sections --wide ${file}
    OUTPUT_VARIABLE elf RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot read ${file}")
  endif()
  set(${out} "${elf}" PARENT_SCOPE)
endfunction()

if(CONFIG)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})
else()
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endif()

# Every installed binary finds the libraries it needs on its own: ours next to it through its
# run path, the system's (Ceres as the shared libceres.so included) where the loader looks.
file(GLOB binaries ${prefix}/${LIBDIR}/*.so.[0-9]*.[0-9]*.[0-9]* ${prefix}/bin/*)
list(LENGTH binaries binary_count)
if(binary_count LESS 3)
  message(FATAL_ERROR "expected the libraries and korvu-sim in ${prefix}, found: ${binaries}")
endif()
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ldd ${binary} OUTPUT_VARIABLE deps RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR deps MATCHES "not found")
    message(FATAL_ERROR "${binary} does not find its libraries:\n${deps}")
  endif()
  string(REGEX MATCHALL "lib(korvu|robot)[a-z_]*\\.so[^ ]* => [^ ]+" ours "${deps}")
  foreach(dep IN LISTS ours)
    if(NOT dep MATCHES "=> ${prefix}/")
      message(FATAL_ERROR "${binary} takes one of our libraries from outside the prefix: ${dep}")
    endif()
  endforeach()
endforeach()

# The mathematics uses Ceres: linked as the shared system library, not embedded from libceres.a.
set(ceres_users)
foreach(binary IN LISTS binaries)
  read_elf(${binary} elf)
  if(elf MATCHES "NEEDED\\)[^\n]*libceres\\.so")
    list(APPEND ceres_users ${binary})
  endif()
endforeach()
if(NOT ceres_users)
  message(FATAL_ERROR "no installed library links the shared Ceres library")
endif()

# Optimised builds install stripped, with the debug info under lib/debug/.build-id.
if(NOT CONFIG STREQUAL "Debug")
  foreach(binary IN LISTS binaries)
    read_elf(${binary} elf)
    if(elf MATCHES "\\.debug_info")
      message(FATAL_ERROR "${binary} is installed with its debug info")
    endif()
    if(NOT elf MATCHES "\\.gnu_debuglink" OR NOT elf MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      message(FATAL_ERROR "${binary} has no link to its debug info")
    endif()
    set(debug_file ${prefix}/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
    read_elf(${debug_file} debug_elf)
    if(NOT debug_elf MATCHES "\\.debug_info")
      message(FATAL_ERROR "${debug_file} holds no debug info for ${binary}")
    endif()
  endforeach()
endif()

# An application without the simulator needs no Lua: find_package(robot_proxy) configures where
# pkg-config knows no module at all, and the component sim then names what it lacks.
set(no_modules ${WORK_DIR}/no_pkg_config_modules)
file(MAKE_DIRECTORY ${no_modules})
set(without_lua ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_PATH PKG_CONFIG_LIBDIR=${no_modules})
run(${without_lua} ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DPACKAGE=${pc_module})
execute_process(COMMAND ${without_lua} ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer_sim
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DPACKAGE=${pc_module} -DCOMPONENTS=sim
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0 OR NOT out MATCHES "component sim needs Lua 5\\.4")
  message(FATAL_ERROR "find_package(${pc_module} COMPONENTS sim) without Lua does not say so:\n${out}")
endif()

set(sanitize_flags)
set(flags)
if(SANITIZE)
  set(sanitize_flags -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
  set(flags "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -fno-omit-frame-pointer"
            "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()

# pkg-config as docs/packaging.md shows it: the .pc files name the prefix they were installed to and
# give its clean library folder, which the program takes as its run path.
function(pkg_config out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig pkg-config ${ARGN}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
pkg_config(libdir --variable=libdir ${pc_module})
pkg_config(link_dirs --libs-only-L ${pc_module})
if(NOT libdir STREQUAL "${prefix}/${LIBDIR}" OR NOT link_dirs STREQUAL "-L${prefix}/${LIBDIR}")
  message(FATAL_ERROR "pkg-config gives the library folder ${libdir} (${link_dirs}), not ${prefix}/${LIBDIR}")
endif()
pkg_config(pc_flags --cflags --libs ${pc_module})
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run(${CXX} -std=c++17 -fPIC ${sanitize_flags} ${PKG_CONFIG_EXAMPLE} ${pc_flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/pkg_config_example)
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/pkg_config_example
    ${prefix}/share/robot_proxy${suffix}/translations/robot_proxy_de.qm)
run(${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release -DROBOT_PROXY_QT_MAJOR=${QT_MAJOR} ${flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/build/proxy_example)

# The library examples, built against the installed prefix as an application would, each run
# against its in-process simulator. The pendant (Qt Widgets) is left to the in-tree build.
run(${CMAKE_COMMAND} -S ${EXAMPLES_DIR} -B ${WORK_DIR}/examples -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release -DROBOT_PROXY_EXAMPLE_PENDANT=OFF -DROBOT_PROXY_QT_MAJOR=${QT_MAJOR} ${flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/examples)
foreach(example session/first_session watch/connect_and_watch script/send_script poses/compute_poses)
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/examples/${example})
endforeach()
