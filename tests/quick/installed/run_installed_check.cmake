# Installs the runtime (with the QML module) and the mathematics into a scratch prefix, then runs
# qmltestrunner with only that prefix's QML folder as the import path.
#   -DBUILD_DIR -DWORK_DIR -DQML_DIR (relative to the prefix) -DQMLTESTRUNNER -DTEST_FILE
file(REMOVE_RECURSE ${WORK_DIR})
foreach(component runtime math)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix --component ${component}
    RESULT_VARIABLE result)
  if(result)
    message(FATAL_ERROR "installing ${component} failed")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen --unset=QML_IMPORT_PATH --unset=QML2_IMPORT_PATH
          ${QMLTESTRUNNER} -import ${WORK_DIR}/prefix/${QML_DIR} -input ${TEST_FILE}
  RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "the installed QML module failed its test")
endif()
