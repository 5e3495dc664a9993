# What `cmake --install` and the Debian packages (Packaging.cmake) hold, by component:
#   runtime        the shared libraries, the compiled translations and (Qt 6) the QML module
#   development    headers, link names, CMake package, pkg-config files, the translation
#                  template and the translation function
#   sim            the simulator library for tests against a simulated controller (static, with the
#                  wire layer it links), its headers and the CMake package's component sim
#   math           librobot_math, which links no Qt: one package serves the Qt 5 and the Qt 6 build
#   math_development  its headers, link name and pkg-config file, likewise shared
#   tools          the programs (korvu-sim, robot-proxy-monitor)
#   python         the robot_math module (installed by python/, destination ROBOT_PROXY_PYTHON_DIR)
#   documentation  the guides and, when the docs target has run, the API reference
#   debug          the debug info split off the installed binaries (DebugInfo.cmake)
# A Qt 6 build installs under the names QtVersion.cmake gives, beside a Qt 5 build in one prefix.
#
# Installed binaries find each other through a run path relative to their own location ($ORIGIN),
# so a prefix can be moved or unpacked anywhere (no LD_LIBRARY_PATH, no ldconfig entry needed).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(DebugInfo)

set(ROBOT_PROXY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${ROBOT_PROXY_PACKAGE})
set(ROBOT_PROXY_TRANSLATIONS_DIR ${ROBOT_PROXY_DATA_DIR}/translations)

# Adding a library or a program to the install is one name in one of these lists; names whose
# target does not exist in this tree are left out.
set(_shared_libraries robot_proxy korvu_sdk)
set(_math_library robot_math)
set(_sim_libraries korvu_sim korvu_wire)
set(_programs korvu-sim robot-proxy-monitor robot-proxy-gateway)
# Interface targets the exported static libraries link privately (their consumers need them).
set(_sim_interfaces asio)
# Header-only targets the exported libraries' public headers need.
set(_interfaces korvu_protocol)

foreach(_list _shared_libraries _math_library _sim_libraries _programs _sim_interfaces _interfaces)
  set(_present)
  foreach(_target IN LISTS ${_list})
    if(TARGET ${_target})
      list(APPEND _present ${_target})
    endif()
  endforeach()
  set(${_list} ${_present})
endforeach()

# Every name of the Qt 6 build but the shared mathematics carries the suffix.
if(ROBOT_PROXY_QT_SUFFIX)
  foreach(_target IN LISTS _shared_libraries _sim_libraries)
    set_target_properties(${_target} PROPERTIES OUTPUT_NAME ${_target}${ROBOT_PROXY_QT_SUFFIX})
  endforeach()
  foreach(_target IN LISTS _programs)
    set_target_properties(${_target} PROPERTIES OUTPUT_NAME ${_target}${ROBOT_PROXY_QT_DASH_SUFFIX})
  endforeach()
endif()

file(RELATIVE_PATH _bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(${_shared_libraries} ${_math_library} PROPERTIES INSTALL_RPATH "$ORIGIN")
if(_programs)
  set_target_properties(${_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
endif()

install(TARGETS ${_shared_libraries} ${_interfaces}
  EXPORT robot_proxyTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${ROBOT_PROXY_INCLUDE_DIR})
install(TARGETS ${_sim_libraries} ${_sim_interfaces}
  EXPORT robot_proxySimTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sim
  INCLUDES DESTINATION ${ROBOT_PROXY_INCLUDE_DIR})
if(_math_library)
  install(TARGETS ${_math_library}
    EXPORT robot_proxyTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT math NAMELINK_COMPONENT math_development
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  robot_proxy_install_debug_info(${_math_library} ${CMAKE_INSTALL_LIBDIR} math)
endif()
if(_programs)
  install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
foreach(_target IN LISTS _shared_libraries)
  robot_proxy_install_debug_info(${_target} ${CMAKE_INSTALL_LIBDIR} runtime)
endforeach()
foreach(_target IN LISTS _programs)
  robot_proxy_install_debug_info(${_target} ${CMAKE_INSTALL_BINDIR} tools)
endforeach()
foreach(_target IN LISTS _sim_libraries)
  robot_proxy_install_stripped_archive(${_target} ${CMAKE_INSTALL_LIBDIR} sim)
endforeach()

# The QML module RobotProxy (Qt 6 builds): its plugin, qmldir and type description go to Qt's QML
# folder under the prefix (with the prefix /usr, where Qt 6 looks for `import RobotProxy`; elsewhere
# add <prefix>/${QT6_INSTALL_QML} to the import path).
if(TARGET robot_proxy_qml)
  set(_qml_module_dir ${QT6_INSTALL_QML}/RobotProxy)
  file(RELATIVE_PATH _qml_to_lib ${CMAKE_INSTALL_PREFIX}/${_qml_module_dir} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(robot_proxy_qml PROPERTIES INSTALL_RPATH "$ORIGIN/${_qml_to_lib}")
  install(TARGETS robot_proxy_qml LIBRARY DESTINATION ${_qml_module_dir} COMPONENT runtime)
  install(FILES ${ROBOT_PROXY_QML_DIR}/RobotProxy/qmldir ${ROBOT_PROXY_QML_DIR}/RobotProxy/robot_proxy_qml.qmltypes
    DESTINATION ${_qml_module_dir} COMPONENT runtime)
  robot_proxy_install_debug_info(robot_proxy_qml ${_qml_module_dir} runtime)
endif()

# The Python module: python/ installs it to ROBOT_PROXY_PYTHON_DIR in the component "python"; here
# it gets a run path to the libraries and is stripped like them.
get_property(_subdirectories DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
if(${PROJECT_SOURCE_DIR}/python IN_LIST _subdirectories AND DEFINED ROBOT_PROXY_PYTHON_DIR)
  set(_python_dir ${ROBOT_PROXY_PYTHON_DIR})
  if(NOT IS_ABSOLUTE ${_python_dir})
    set(_python_dir ${CMAKE_INSTALL_PREFIX}/${_python_dir})
  endif()
  file(RELATIVE_PATH _python_to_lib ${_python_dir} ${CMAKE_INSTALL_FULL_LIBDIR})
  string(REGEX REPLACE "/$" "" _python_to_lib "${_python_to_lib}")
  get_property(_python_targets DIRECTORY ${PROJECT_SOURCE_DIR}/python PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_target IN LISTS _python_targets)
    get_target_property(_type ${_target} TYPE)
    if(_type MATCHES "^(MODULE|SHARED)_LIBRARY$")
      set_target_properties(${_target} PROPERTIES INSTALL_RPATH "$ORIGIN/${_python_to_lib}")
      robot_proxy_install_debug_info(${_target} ${ROBOT_PROXY_PYTHON_DIR} python)
    endif()
  endforeach()
endif()

# The mathematics' headers go with it to the shared place; the others to this build's.
set(_math_headers robot_math.h robot_math_export.h)
foreach(_headers ${PROJECT_SOURCE_DIR}/include/ ${PROJECT_SOURCE_DIR}/sdk/include/
    ${PROJECT_SOURCE_DIR}/protocol/include/)
  install(DIRECTORY ${_headers} DESTINATION ${ROBOT_PROXY_INCLUDE_DIR} COMPONENT development
    PATTERN robot_math.h EXCLUDE PATTERN robot_math_export.h EXCLUDE)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/include/ DESTINATION ${ROBOT_PROXY_INCLUDE_DIR} COMPONENT sim)
list(TRANSFORM _math_headers PREPEND ${PROJECT_SOURCE_DIR}/include/robot_proxy/)
install(FILES ${_math_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/robot_proxy COMPONENT math_development)
install(FILES ${PROJECT_BINARY_DIR}/generated/robot_proxy/version.h
  DESTINATION ${ROBOT_PROXY_INCLUDE_DIR}/robot_proxy COMPONENT development)

# CMake package: find_package(robot_proxy) (Qt 6: robot_proxy_qt6) gives robot_proxy::<target>
# (robot_proxy_qt6::<target>) for the libraries and the function robot_proxy_add_translation;
# COMPONENTS sim adds the simulator (<package>-sim.cmake, which looks for the simulator's own
# dependencies).
install(EXPORT robot_proxyTargets NAMESPACE ${ROBOT_PROXY_PACKAGE}:: DESTINATION ${ROBOT_PROXY_CMAKE_DIR}
  FILE ${ROBOT_PROXY_PACKAGE}Targets.cmake COMPONENT development)
install(EXPORT robot_proxySimTargets NAMESPACE ${ROBOT_PROXY_PACKAGE}:: DESTINATION ${ROBOT_PROXY_CMAKE_DIR}
  FILE ${ROBOT_PROXY_PACKAGE}SimTargets.cmake COMPONENT sim)
configure_file(${PROJECT_SOURCE_DIR}/cmake/robot_proxy-sim.cmake.in
  ${PROJECT_BINARY_DIR}/${ROBOT_PROXY_PACKAGE}-sim.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${ROBOT_PROXY_PACKAGE}-sim.cmake DESTINATION ${ROBOT_PROXY_CMAKE_DIR}
  COMPONENT sim)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/robot_proxyConfig.cmake.in
  ${PROJECT_BINARY_DIR}/${ROBOT_PROXY_PACKAGE}Config.cmake
  INSTALL_DESTINATION ${ROBOT_PROXY_CMAKE_DIR}
  PATH_VARS ROBOT_PROXY_TRANSLATIONS_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${ROBOT_PROXY_PACKAGE}ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/${ROBOT_PROXY_PACKAGE}Config.cmake
    ${PROJECT_BINARY_DIR}/${ROBOT_PROXY_PACKAGE}ConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/RobotProxyTranslations.cmake
  DESTINATION ${ROBOT_PROXY_CMAKE_DIR} COMPONENT development)

include(PkgConfig)
robot_proxy_install_pkg_config(korvu_sdk NAME korvu_sdk${ROBOT_PROXY_QT_SUFFIX}
  DESCRIPTION "Client library for the Korvu robot-arm controller (RPC, realtime data, scripts)"
  LIBS_PRIVATE -pthread)
if(TARGET robot_math)
  robot_proxy_install_pkg_config(robot_math COMPONENT math_development INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}
    DESCRIPTION "Robot-arm mathematics: poses, calibration, paths, kinematics"
    REQUIRES eigen3)
  set(_math_requirement robot_math)
endif()
# No -fPIC in Cflags (lintian's pkg-config-bad-directive): an application built against Debian's Qt
# adds it itself, as Qt's own .pc files leave it to it too (docs/packaging.md).
robot_proxy_install_pkg_config(robot_proxy NAME ${ROBOT_PROXY_PACKAGE}
  DESCRIPTION "Qt library that connects an operator application to a Korvu robot-arm controller"
  REQUIRES Qt${ROBOT_PROXY_QT_MAJOR}Core eigen3 korvu_sdk${ROBOT_PROXY_QT_SUFFIX} ${_math_requirement})

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation
  FILES_MATCHING PATTERN "*.md" PATTERN "*.json" PATTERN mainpage.md EXCLUDE)

include(Documentation)
include(Packaging)
