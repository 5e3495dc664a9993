# The Qt major version this tree builds with (cache variable ROBOT_PROXY_QT_MAJOR) and the installed
# names that let a Qt 6 build install beside a Qt 5 build in one prefix. Targets link the versionless
# Qt:: targets (Qt 5.15 and Qt 6 both define them); only find_package names the major version.
#
# The Qt 5 build keeps the names it always had. The Qt 6 build adds a suffix, as dual-Qt libraries
# do, to everything it installs that differs between the builds: "_qt6" to library file names,
# the CMake package and its namespace, pkg-config modules and the include and data folders; "-qt6"
# to program and Debian package names. Shared by both builds, under one name: the mathematics
# (librobot_math, its headers and pkg-config module, the Python module robot_math) and the
# documentation. They link no Qt, so either build's copy serves both.
#   ROBOT_PROXY_QT_MINIMUM         the oldest Qt of that major version the tree supports
#   ROBOT_PROXY_QT_SUFFIX          "" or "_qt6"
#   ROBOT_PROXY_QT_DASH_SUFFIX     "" or "-qt6"
#   ROBOT_PROXY_PACKAGE            the CMake package and target namespace: robot_proxy[_qt6]
#   ROBOT_PROXY_INCLUDE_DIR        where the headers install, relative to the prefix
#   ROBOT_PROXY_DATA_DIR           where the data (translations) install, relative to the prefix
#   robot_proxy_QT_MAJOR           the major version, under the name the package configuration and
#                                  RobotProxyTranslations.cmake read
include(GNUInstallDirs)

if(ROBOT_PROXY_QT_MAJOR STREQUAL "5")
  set(ROBOT_PROXY_QT_MINIMUM 5.15)
  set(ROBOT_PROXY_QT_SUFFIX "")
  set(ROBOT_PROXY_QT_DASH_SUFFIX "")
elseif(ROBOT_PROXY_QT_MAJOR STREQUAL "6")
  set(ROBOT_PROXY_QT_MINIMUM 6.4)
  set(ROBOT_PROXY_QT_SUFFIX "_qt6")
  set(ROBOT_PROXY_QT_DASH_SUFFIX "-qt6")
else()
  message(FATAL_ERROR "ROBOT_PROXY_QT_MAJOR must be 5 or 6, not \"${ROBOT_PROXY_QT_MAJOR}\"")
endif()

set(ROBOT_PROXY_PACKAGE robot_proxy${ROBOT_PROXY_QT_SUFFIX})
if(ROBOT_PROXY_QT_SUFFIX)
  set(ROBOT_PROXY_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/${ROBOT_PROXY_PACKAGE})
else()
  set(ROBOT_PROXY_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR})
endif()
set(ROBOT_PROXY_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${ROBOT_PROXY_PACKAGE})
set(robot_proxy_QT_MAJOR ${ROBOT_PROXY_QT_MAJOR})
