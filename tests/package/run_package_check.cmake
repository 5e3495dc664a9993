# Script of the package_debian test (see CMakeLists.txt).
file(REMOVE_RECURSE ${WORK_DIR})
set(packages ${WORK_DIR}/packages)
set(root ${WORK_DIR}/root)
file(MAKE_DIRECTORY ${root})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

function(deb_field deb field out)
  execute_process(COMMAND dpkg-deb --field ${deb} ${field} OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(config_args)
if(CONFIG)
  set(config_args -C ${CONFIG})
endif()
if(BUILD_DOCS)
  run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target docs)
endif()
run(cpack --config ${BUILD_DIR}/CPackConfig.cmake -G DEB -B ${packages} ${config_args})

# The names of the Qt 6 build's packages and files (cmake/QtVersion.cmake).
if(QT_MAJOR EQUAL 6)
  set(runtime_package librobot-proxy-qt6-0)
  set(dash -qt6)
  set(suffix _qt6)
  set(qt_core_package libqt6core6)
else()
  set(runtime_package librobot-proxy0)
  set(dash "")
  set(suffix "")
  set(qt_core_package libqt5core5a)
endif()
set(pc_module robot_proxy${suffix})
set(data share/robot_proxy${suffix})

# Every component became a package; the ones with binaries depend on Debian's libraries
# as dpkg-shlibdeps computed them.
set(expected_packages ${runtime_package} librobot-proxy${dash}-dev librobot-proxy${dash}-sim-dev
  robot-proxy${dash}-tools robot-proxy-doc robot-proxy${dash}-dbgsym librobot-math0 librobot-math-dev)
if(PYTHON_DIR AND PYTHON)
  list(APPEND expected_packages python3-robot-math)
endif()
foreach(name IN LISTS expected_packages)
  file(GLOB deb ${packages}/${name}_*.deb)
  if(NOT deb)
    message(FATAL_ERROR "no package ${name} in ${packages}")
  endif()
  set(deb_${name} ${deb})
endforeach()
deb_field(${deb_${runtime_package}} Depends runtime_depends)
deb_field(${deb_robot-proxy${dash}-tools} Depends tools_depends)
deb_field(${deb_librobot-math0} Depends math_depends)
if(NOT runtime_depends MATCHES "${qt_core_package} \\(>=")
  message(FATAL_ERROR "${runtime_package} lacks the computed dependency ${qt_core_package}: ${runtime_depends}")
endif()
if(NOT runtime_depends MATCHES "librobot-math0 \\(= ")
  message(FATAL_ERROR "${runtime_package} does not depend on librobot-math0: ${runtime_depends}")
endif()
if(NOT tools_depends MATCHES "${runtime_package} \\(= " OR NOT tools_depends MATCHES "${qt_core_package} \\(>=")
  message(FATAL_ERROR "robot-proxy${dash}-tools has unexpected dependencies: ${tools_depends}")
endif()
# The mathematics serves both Qt builds: it must not pull in Qt.
if(NOT math_depends MATCHES "libceres3 \\(>=" OR math_depends MATCHES "libqt")
  message(FATAL_ERROR "librobot-math0 has unexpected dependencies: ${math_depends}")
endif()
# Lua is the simulator's: its package needs the development files, the library's does not.
deb_field(${deb_librobot-proxy${dash}-dev} Depends dev_depends)
deb_field(${deb_librobot-proxy${dash}-sim-dev} Depends sim_depends)
if(dev_depends MATCHES "lua" OR NOT sim_depends MATCHES "liblua5\\.4-dev" OR NOT sim_depends MATCHES "librobot-proxy${dash}-dev \\(= ")
  message(FATAL_ERROR "Lua is not the simulator's alone: librobot-proxy${dash}-dev depends on ${dev_depends}, "
                      "librobot-proxy${dash}-sim-dev on ${sim_depends}")
endif()
# The Python module is built for one interpreter version and imports numpy.
if(PYTHON_DIR AND PYTHON)
  deb_field(${deb_python3-robot-math} Depends python_depends)
  if(NOT python_depends MATCHES "python3 \\(>= [0-9]+\\.[0-9]+~\\), python3 \\(<< [0-9]+\\.[0-9]+\\)"
     OR NOT python_depends MATCHES "python3-numpy")
    message(FATAL_ERROR "python3-robot-math does not name its interpreter version and numpy: ${python_depends}")
  endif()
endif()

# The split debug files are data, not programs.
execute_process(COMMAND dpkg-deb --contents ${deb_robot-proxy${dash}-dbgsym} OUTPUT_VARIABLE debug_files
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\n-[-rwsStT]*x[^\n]*\\.debug" executable_debug_files "\n${debug_files}")
if(executable_debug_files)
  message(FATAL_ERROR "robot-proxy${dash}-dbgsym holds executable debug files:\n${executable_debug_files}")
endif()

# Debian's checks: no errors. Packages of unoptimised builds (the sanitizer presets) carry their
# debug info inside and are not for distribution.
if(NOT CONFIG STREQUAL "Debug")
  file(GLOB debs ${packages}/*.deb)
  execute_process(COMMAND lintian --fail-on error ${debs}
    RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "lintian reports errors in the packages:\n${report}")
  endif()
endif()

file(GLOB debs ${packages}/*.deb)
foreach(deb IN LISTS debs)
  if(NOT deb MATCHES "dbgsym")
    run(dpkg -x ${deb} ${root})
  endif()
endforeach()
set(usr ${root}/usr)
set(expected_files bin/korvu-sim${dash} ${LIBDIR}/librobot_proxy${suffix}.so ${LIBDIR}/pkgconfig/${pc_module}.pc
                   ${LIBDIR}/librobot_math.so ${LIBDIR}/pkgconfig/robot_math.pc
                   ${data}/translations/robot_proxy_catalogue.ts share/doc/robot_proxy/simulator.md)
if(BUILD_DOCS)
  list(APPEND expected_files share/doc/robot_proxy/html/index.html)
endif()
foreach(file IN LISTS expected_files)
  if(NOT EXISTS ${usr}/${file})
    message(FATAL_ERROR "the unpacked packages lack ${file}")
  endif()
endforeach()
# The gateway's systemd unit starts the program where the package puts it, not where the build was
# configured to install.
set(unit_file ${usr}/lib/systemd/system/robot-proxy-gateway${dash}.service)
if(NOT EXISTS ${unit_file})
  message(FATAL_ERROR "the unpacked packages lack the gateway's unit ${unit_file}")
endif()
file(READ ${unit_file} unit)
if(NOT unit MATCHES "\nExecStart=/usr/bin/robot-proxy-gateway${dash} ")
  message(FATAL_ERROR "the gateway's unit does not start /usr/bin/robot-proxy-gateway${dash}:\n${unit}")
endif()
# The translation template holds every distinct catalogue text.
file(READ ${usr}/${data}/translations/robot_proxy_catalogue.ts template)
string(REGEX MATCHALL "<message>" messages "${template}")
list(LENGTH messages message_count)
if(NOT message_count EQUAL 515)
  message(FATAL_ERROR "the installed translation template holds ${message_count} texts, not 515")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${usr}/bin/korvu-sim${dash} --help
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(sanitize_flags)
if(SANITIZE)
  set(sanitize_flags -fsanitize=${SANITIZE} -fno-omit-frame-pointer)
endif()

# The .pc files name the packages' prefix, /usr (the install test builds a program with them).
execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${usr}/${LIBDIR}/pkgconfig
    pkg-config --variable=libdir ${pc_module}
  OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT libdir STREQUAL "/usr/${LIBDIR}")
  message(FATAL_ERROR "the packaged ${pc_module}.pc gives the library folder ${libdir}, not /usr/${LIBDIR}")
endif()

# find_package: the install test's example, against the unpacked root.
set(cmake_flags)
if(SANITIZE)
  list(JOIN sanitize_flags " " joined)
  set(cmake_flags "-DCMAKE_CXX_FLAGS=${joined}" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()
run(${CMAKE_COMMAND} -S ${CMAKE_EXAMPLE_DIR} -B ${WORK_DIR}/cmake_example -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${usr} -DCMAKE_BUILD_TYPE=Release -DROBOT_PROXY_QT_MAJOR=${QT_MAJOR} ${cmake_flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake_example)
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/cmake_example/proxy_example)

# The Python module, from the unpacked package, finds librobot_math through its run path.
if(PYTHON_DIR AND PYTHON)
  string(REPLACE "|" ";" python_env "${PYTHON_ENV}")
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH PYTHONPATH=${usr}/${PYTHON_DIR} ${python_env}
      ${PYTHON} -c "import robot_math, sys; sys.exit(0 if robot_math.__file__.startswith('${usr}/') else 1)")
endif()
