# The Qt major version this tree builds with (cache variable ROBOT_PROXY_QT_MAJOR) and the names
# that let a Qt 6 build install beside a Qt 5 build in one prefix. Targets link the versionless
# Qt:: targets (Qt 5.15 and Qt 6 both define them); only find_package names the major version.
#   ROBOT_PROXY_QT_MINIMUM   the oldest Qt of that major version the tree supports
#   ROBOT_PROXY_QT_SUFFIX    "" for Qt 5, "_qt6" for Qt 6: appended to every installed name of what
#                            links Qt (library file, CMake package and namespace, pkg-config module,
#                            include and data folders); "-qt6" likewise in Debian package names
if(ROBOT_PROXY_QT_MAJOR STREQUAL "5")
  set(ROBOT_PROXY_QT_MINIMUM 5.15)
  set(ROBOT_PROXY_QT_SUFFIX "")
  set(ROBOT_PROXY_QT_DEB_SUFFIX "")
elseif(ROBOT_PROXY_QT_MAJOR STREQUAL "6")
  set(ROBOT_PROXY_QT_MINIMUM 6.4)
  set(ROBOT_PROXY_QT_SUFFIX "_qt6")
  set(ROBOT_PROXY_QT_DEB_SUFFIX "-qt6")
else()
  message(FATAL_ERROR "ROBOT_PROXY_QT_MAJOR must be 5 or 6, not \"${ROBOT_PROXY_QT_MAJOR}\"")
endif()
# The name the package configuration and RobotProxyTranslations.cmake give the major version.
set(robot_proxy_QT_MAJOR ${ROBOT_PROXY_QT_MAJOR})
