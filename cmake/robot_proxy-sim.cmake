# The component sim of the robot_proxy package (find_package(robot_proxy COMPONENTS sim)): the
# simulator library robot_proxy::korvu_sim and the wire layer it links, robot_proxy::korvu_wire, both
# static. Their link interfaces need nlohmann_json and Lua 5.4 (pkg-config module lua5.4), looked for
# here so that an application without the simulator needs neither.
set(robot_proxy_sim_FOUND FALSE)
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND)
  set(robot_proxy_NOT_FOUND_MESSAGE
    "robot_proxy's component sim needs nlohmann_json 3 (Debian: nlohmann-json3-dev)")
  return()
endif()
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  # The name sim/CMakeLists.txt gives it: the exported link interface names PkgConfig::robot_proxy_lua.
  pkg_check_modules(robot_proxy_lua QUIET IMPORTED_TARGET lua5.4)
endif()
if(NOT robot_proxy_lua_FOUND)
  set(robot_proxy_NOT_FOUND_MESSAGE
    "robot_proxy's component sim needs Lua 5.4's development files: pkg-config and its module lua5.4 (Debian: liblua5.4-dev)")
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/robot_proxySimTargets.cmake")
set(robot_proxy_sim_FOUND TRUE)
