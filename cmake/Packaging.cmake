# Debian packages, one per install component (cpack -G DEB in the build directory; the package
# test tests/package runs it). The Qt 6 build names what links Qt with "-qt6" after "robot-proxy"
# (librobot-proxy-qt6-0, librobot-proxy-qt6-dev, robot-proxy-qt6-tools, robot-proxy-qt6-dbgsym);
# the mathematics, the Python module and the documentation link no Qt and are the same packages
# from either build.
#   librobot-proxy0        runtime       shared libraries, compiled translations
#   librobot-proxy-dev     development   headers, link names, static libraries, CMake package,
#                                        pkg-config files, translation template
#   robot-proxy-tools      tools         korvu-sim and the other programs
#   librobot-math0         math          librobot_math
#   librobot-math-dev      math_development  its headers, link name and pkg-config file
#   python3-robot-math     python        the robot_math module
#   robot-proxy-doc        documentation guides and API reference
#   robot-proxy-dbgsym     debug         split debug info (lib/debug/.build-id)
# dpkg-shlibdeps computes each package's dependencies on Debian's shared libraries; the
# dependencies between our own packages are declared here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME robot-proxy)
set(CPACK_PACKAGE_VENDOR "robot_proxy developers")
set(CPACK_PACKAGE_CONTACT "robot_proxy developers <robot-proxy@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Qt library connecting an operator application to a Korvu robot-arm controller")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES OFF) # DebugInfo.cmake strips at install time and keeps the debug info
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are in no dpkg database when the packages are built. Within a package
# dpkg-shlibdeps finds them through their $ORIGIN run path; for a program in another package than
# the libraries (robot-proxy-tools) it looks in the build tree. The dependencies between our
# packages are declared below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
foreach(_target IN LISTS _shared_libraries _math_library)
  get_target_property(_dir ${_target} BINARY_DIR)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${_dir})
endforeach()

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
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "robot_proxy shared libraries (Qt ${ROBOT_PROXY_QT_MAJOR})\n Qt library for an operator application and the controller SDK.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${_math_package} ${_exact}")

set(CPACK_DEBIAN_MATH_PACKAGE_NAME ${_math_package})
set(CPACK_DEBIAN_MATH_DESCRIPTION "robot_proxy mathematics library\n Poses, calibration, paths and kinematics of robot arms; links no Qt.")
set(CPACK_DEBIAN_MATH_PACKAGE_GENERATE_SHLIBS ON)

set(CPACK_DEBIAN_MATH_DEVELOPMENT_PACKAGE_NAME librobot-math-dev)
set(CPACK_DEBIAN_MATH_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_MATH_DEVELOPMENT_PACKAGE_DEPENDS "${_math_package} ${_exact}, libeigen3-dev, pkg-config")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME librobot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${_runtime_package} ${_exact}, librobot-math-dev ${_exact}, ${_qt_dev_package}, libeigen3-dev, nlohmann-json3-dev, liblua5.4-dev, pkg-config")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME robot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${_runtime_package} ${_exact}")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-robot-math)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${_math_package} ${_exact}, python3, python3-numpy")

set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_NAME robot-proxy-doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOCUMENTATION_PACKAGE_ARCHITECTURE all)

set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME robot-proxy${ROBOT_PROXY_QT_DASH_SUFFIX}-dbgsym)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "${_runtime_package} ${_exact}")
set(CPACK_DEBIAN_DEBUG_PACKAGE_SHLIBDEPS OFF) # debug info only: nothing to load

foreach(_component runtime development tools math math_development python documentation debug)
  string(TOUPPER ${_component} _upper)
  set(CPACK_COMPONENT_${_upper}_DISPLAY_NAME ${_component})
  if(NOT DEFINED CPACK_DEBIAN_${_upper}_DESCRIPTION)
    set(CPACK_COMPONENT_${_upper}_DESCRIPTION "robot_proxy: ${_component} files")
  endif()
endforeach()
include(CPack)
