# Debian packages, one per install component (cpack -G DEB in the build directory; the package
# test tests/package runs it). The Qt 6 build names what links Qt with "-qt6" after "robot-proxy"
# (librobot-proxy-qt6-0, librobot-proxy-qt6-dev, robot-proxy-qt6-tools, robot-proxy-qt6-dbgsym);
# the mathematics, the Python module and the documentation link no Qt and are the same packages
# from either build.
#   librobot-proxy0        runtime       shared libraries, compiled translations
#   librobot-proxy-dev     development   headers, link names, CMake package, pkg-config files,
#                                        translation template
#   librobot-proxy-sim-dev sim           the simulator library (static) and its headers
#   robot-proxy-tools      tools         korvu-sim and the other programs
#   librobot-math0         math          librobot_math
#   librobot-math-dev      math_development  its headers, link name and pkg-config file
#   python3-robot-math     python        the robot_math module
#   robot-proxy-doc        documentation guides and API reference
#   robot-proxy-dbgsym     debug         split debug info (lib/debug/.build-id)
# dpkg-shlibdeps computes each package's dependencies on Debian's shared libraries; the
# dependencies between our own packages are declared here. Every package carries the copyright
# file and the changelog (cmake/debian) in /usr/share/doc/<package>; lintian checks the packages
# (tests/package).
set(ROBOT_PROXY_MAINTAINER "robot_proxy developers <robot-proxy@lists.example.org>" CACHE STRING
  "Maintainer field of the Debian packages: the project's address")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME robot-proxy)
set(CPACK_PACKAGE_VENDOR "robot_proxy developers")
set(CPACK_PACKAGE_CONTACT "${ROBOT_PROXY_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF) # DebugInfo.cmake strips at install time and keeps the debug info
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for every package with shared libraries (the runtime and the mathematics packages).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Our own libraries are in no dpkg database when the packages are built. Within a package
# dpkg-shlibdeps finds them through their $ORIGIN run path; for a program in another package than
# the libraries (robot-proxy-tools) it looks in the build tree. The dependencies between our
# packages are declared below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
foreach(_target IN LISTS _shared_libraries _math_library)
  get_target_property(_dir ${_target} BINARY_DIR)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_dir})
endforeach()

# Each package's description: a synopsis, then the lines of the extended description (each under 80
# characters, no semicolon: the lines are a list). CPack indents the lines by one space.
function(_robot_proxy_deb_description component synopsis)
  list(JOIN ARGN "\n" _extended)
  set(CPACK_DEBIAN_${component}_DESCRIPTION "${synopsis}\n${_extended}" PARENT_SCOPE)
endfunction()

set(_soversion ${PROJECT_VERSION_MAJOR})
set(_exact "(= ${PROJECT_VERSION})")
# Debian appends the SONAME version with a hyphen to a name that ends in a digit.
set(_runtime_package librobot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}${_soversion})
if(ROBOT_PROXY_QT_DASH_SUFFIX)
  set(_runtime_package librobot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-${_soversion})
endif()
set(_math_package librobot-math${_soversion})
set(_qt_dev_package qtbase5-dev)
if(ROBOT_PROXY_QT_MAJOR EQUAL 6)
  set(_qt_dev_package qt6-base-dev)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${_runtime_package})
_robot_proxy_deb_description(RUNTIME "libraries connecting an operator application to a Korvu controller"
  "The Qt ${ROBOT_PROXY_QT_MAJOR} library an operator application (teach pendant, HMI) loads"
  "to work with a Korvu robot-arm controller over the network, the controller"
  "client library it is built on and the translations of the message catalogue.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${_math_package} ${_exact}")
# dpkg's ldconfig trigger for the libraries in /usr/lib.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)

set(CPACK_DEBIAN_MATH_PACKAGE_NAME ${_math_package})
_robot_proxy_deb_description(MATH "robot mathematics library of robot_proxy"
  "Poses, calibration, paths, payload and kinematics of robot arms. It links no"
  "Qt: one package serves the Qt 5 and the Qt 6 build of robot_proxy.")
set(CPACK_DEBIAN_MATH_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)

set(CPACK_DEBIAN_MATH_DEVELOPMENT_PACKAGE_NAME librobot-math-dev)
set(CPACK_DEBIAN_MATH_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_MATH_DEVELOPMENT_PACKAGE_DEPENDS "${_math_package} ${_exact}, libeigen3-dev, pkg-config")
_robot_proxy_deb_description(MATH_DEVELOPMENT "development files of the robot_proxy mathematics"
  "Headers, link name and pkg-config file of the robot mathematics library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME librobot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${_runtime_package} ${_exact}, librobot-math-dev ${_exact}, ${_qt_dev_package}, libeigen3-dev")
_robot_proxy_deb_description(DEVELOPMENT "development files of the robot_proxy libraries"
  "Headers, link names, the CMake package and the pkg-config files of the"
  "robot_proxy libraries built with Qt ${ROBOT_PROXY_QT_MAJOR}, and the template for"
  "translating the message catalogue.")

# find_package(robot_proxy COMPONENTS sim) looks for Lua with pkg-config and for nlohmann_json.
set(CPACK_DEBIAN_SIM_PACKAGE_NAME librobot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-sim-dev)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS
  "librobot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-dev ${_exact}, liblua5.4-dev, nlohmann-json3-dev, pkg-config")
_robot_proxy_deb_description(SIM "simulated Korvu controller library for testing robot_proxy applications"
  "A static library that runs a simulated Korvu robot-arm controller inside a"
  "test program, so that an operator application is tested without a robot."
  "The CMake package's component sim: find_package(${ROBOT_PROXY_PACKAGE} COMPONENTS sim).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME robot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${_runtime_package} ${_exact}")
_robot_proxy_deb_description(TOOLS "Korvu controller simulator and robot_proxy monitor programs"
  "korvu-sim runs a simulated Korvu robot-arm controller to develop and test"
  "against. robot-proxy-monitor connects to a controller and prints what the"
  "robot_proxy library reports.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-robot-math)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The module is built for one interpreter version.
if(TARGET robot_math_python)
  get_target_property(_python_version robot_math_python PYTHON_VERSION)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1" _python_major "${_python_version}")
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" _python_minor "${_python_version}")
  math(EXPR _python_next_minor "${_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${_math_package} ${_exact}, \
python3 (>= ${_python_version}~), python3 (<< ${_python_major}.${_python_next_minor}), python3-numpy")
endif()
_robot_proxy_deb_description(PYTHON "robot mathematics of robot_proxy for Python 3"
  "The robot_proxy mathematics as the Python module robot_math: poses,"
  "kinematics, payload, calibration and paths, with NumPy arrays in and out.")

set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_NAME robot-proxy-doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_ARCHITECTURE all)
_robot_proxy_deb_description(DOCUMENTATION "guides and API reference of the robot_proxy libraries"
  "The guides to integrating, connecting, simulating, translating, packaging and"
  "the Python module, and the API reference when it was built.")

set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME robot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "${_runtime_package} ${_exact}")
set(CPACK_DEBIAN_DEBUG_PACKAGE_SHLIBDEPS OFF) # debug info only: nothing to load
_robot_proxy_deb_description(DEBUG "debug symbols of the robot_proxy libraries and programs"
  "The debug info split off the installed libraries, programs and Python"
  "module, under /usr/lib/debug/.build-id where debuggers find it by build id.")

# Debian's policy files, in every package's own documentation folder. Installed with the packages and
# with a component asked for by name, not with the whole prefix.
set(_debian_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${_debian_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${_debian_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9 --no-name --stdout ${_debian_dir}/changelog
  OUTPUT_FILE ${_debian_dir}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)

set(_components runtime development sim tools math math_development documentation debug)
if(TARGET robot_math_python)
  list(APPEND _components python)
endif()
foreach(_component IN LISTS _components)
  string(TOUPPER ${_component} _upper)
  set(CPACK_COMPONENT_${_upper}_DISPLAY_NAME ${_component})
  install(FILES ${_debian_dir}/copyright ${_debian_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${_upper}_PACKAGE_NAME}
    COMPONENT ${_component} EXCLUDE_FROM_ALL)
endforeach()
include(CPack)
