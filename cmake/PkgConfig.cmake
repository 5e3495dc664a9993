# pkg-config files for the installed libraries (component "development"). Each names the prefix it is
# installed to, normalised (`cmake --install --prefix <p>` gives <p>, the Debian packages /usr), so that
# `pkg-config --variable=libdir` gives a clean folder for an application's run path. They are written
# at install time: the prefix is only known then.
set(_robot_proxy_pc_template ${CMAKE_CURRENT_LIST_DIR}/pkgconfig.pc.in)

# robot_proxy_install_pkg_config(<library target> DESCRIPTION <text> [NAME <module>]
#                                [COMPONENT <component>] [INCLUDEDIR <dir>] [REQUIRES <module>...]
#                                [LIBS_PRIVATE <flag>...])
# NAME defaults to the target's name, COMPONENT to development, INCLUDEDIR (relative to the
# prefix) to where this build installs its headers.
function(robot_proxy_install_pkg_config target)
  cmake_parse_arguments(PC "" "DESCRIPTION;NAME;COMPONENT;INCLUDEDIR" "REQUIRES;LIBS_PRIVATE" ${ARGN})
  if(NOT PC_NAME)
    set(PC_NAME ${target})
  endif()
  if(NOT PC_COMPONENT)
    set(PC_COMPONENT development)
  endif()
  if(NOT PC_INCLUDEDIR)
    set(PC_INCLUDEDIR ${ROBOT_PROXY_INCLUDE_DIR})
  endif()
  get_target_property(PC_LIBRARY ${target} OUTPUT_NAME)
  if(NOT PC_LIBRARY)
    set(PC_LIBRARY ${target})
  endif()
  list(JOIN PC_REQUIRES " " PC_REQUIRES)
  list(JOIN PC_LIBS_PRIVATE " " PC_LIBS_PRIVATE)
  # Everything but the prefix now; the install step fills in @PC_PREFIX@.
  set(PC_PREFIX "@PC_PREFIX@")
  set(_staged ${PROJECT_BINARY_DIR}/pkgconfig/${PC_NAME}.pc.in)
  configure_file(${_robot_proxy_pc_template} ${_staged} @ONLY)
  # One file per destination, so that installs to different places may run at the same time.
  install(CODE "
    cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE PC_PREFIX)
    string(REGEX REPLACE \"(.)/$\" \"\\\\1\" PC_PREFIX \"\${PC_PREFIX}\")
    string(MD5 _pc_token \"\$ENV{DESTDIR}\${PC_PREFIX}\")
    set(_pc_file \"${PROJECT_BINARY_DIR}/pkgconfig/\${_pc_token}/${PC_NAME}.pc\")
    configure_file(\"${_staged}\" \"\${_pc_file}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
      FILES \"\${_pc_file}\")"
    COMPONENT ${PC_COMPONENT})
endfunction()
