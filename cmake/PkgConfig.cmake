# pkg-config files for the installed libraries (component "development"). They are relocatable:
# the prefix is derived from the file's own place (${pcfiledir}), so a prefix unpacked anywhere
# (dpkg -x, a copied SDK folder) works with PKG_CONFIG_PATH alone.
set(_robot_proxy_pc_template ${CMAKE_CURRENT_LIST_DIR}/pkgconfig.pc.in)

# robot_proxy_install_pkg_config(<library target> DESCRIPTION <text> [NAME <module>]
#                                [COMPONENT <component>] [INCLUDEDIR <dir>] [REQUIRES <module>...]
#                                [LIBS_PRIVATE <flag>...] [CFLAGS <flag>...])
# NAME defaults to the target's name, COMPONENT to development, INCLUDEDIR (relative to the
# prefix) to where this build installs its headers.
function(robot_proxy_install_pkg_config target)
  cmake_parse_arguments(PC "" "DESCRIPTION;NAME;COMPONENT;INCLUDEDIR" "REQUIRES;LIBS_PRIVATE;CFLAGS" ${ARGN})
  if(NOT PC_NAME)
    set(PC_NAME ${target})
  endif()
  if(NOT PC_COMPONENT)
    set(PC_COMPONENT development)
  endif()
  if(NOT PC_INCLUDEDIR)
    set(PC_INCLUDEDIR ${ROBOT_PROXY_INCLUDE_DIR})
  endif()
  set(PC_DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" PC_PREFIX_FROM_PCFILEDIR "${PC_PREFIX_FROM_PCFILEDIR}")
  get_target_property(PC_LIBRARY ${target} OUTPUT_NAME)
  if(NOT PC_LIBRARY)
    set(PC_LIBRARY ${target})
  endif()
  list(JOIN PC_REQUIRES " " PC_REQUIRES)
  list(JOIN PC_LIBS_PRIVATE " " PC_LIBS_PRIVATE)
  list(JOIN PC_CFLAGS " " PC_CFLAGS)
  configure_file(${_robot_proxy_pc_template} ${PROJECT_BINARY_DIR}/pkgconfig/${PC_NAME}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${PC_NAME}.pc DESTINATION ${PC_DESTINATION}
    COMPONENT ${PC_COMPONENT})
endfunction()
