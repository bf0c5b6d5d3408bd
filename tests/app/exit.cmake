# ---- the program's end while its start-up work waits on the shared pool:
# the program of the test build type (journey.cmake) with the exit agent ----
add_library(app_exit_agent SHARED app_exit_agent.cpp)
target_link_libraries(app_exit_agent PRIVATE Qt5::Quick)
if(XVFB)
  add_executable(app_program_exit_test app_program_exit_test.cpp)
  target_link_libraries(app_program_exit_test PRIVATE app_test_support app_build_type_3 peer_trust)
  vorda_test_build_file(app_program_exit_test VORDA_TEST_PROGRAM app_journey_program)
  vorda_test_build_file(app_program_exit_test VORDA_EXIT_AGENT app_exit_agent)
  add_test(NAME app_program_exit_test COMMAND ${APP_X_LAUNCHER} "-screen 0 1280x1024x24 ${NO_GLX}"
    $<TARGET_FILE:app_program_exit_test>)
  set_tests_properties(app_program_exit_test PROPERTIES LABELS unit TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
endif()
# ---- end of the program's end ----
