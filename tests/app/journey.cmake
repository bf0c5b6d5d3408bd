# ---- the journey: VordaChat of the test build type, driven through its
# test agent under Xvfb against vorda-peer in a process of its own; the tour's
# pictures go to build/screenshots/journey/ ----
# The agent the test build type loads when VORDA_TEST_AGENT names it.
# Its clicks and keys as a person's go through the X server's XTEST extension.
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb xcb-xtest)
add_library(app_journey_agent SHARED app_journey_agent.cpp)
target_link_libraries(app_journey_agent PRIVATE Qt5::Quick Qt5::Network Qt5::Test Qt5::GuiPrivate
  PkgConfig::XCB_XTEST)
# The program as ./scripts/run builds it: the same main, the test build type.
vorda_app_build_type(1)
add_executable(app_journey_program ${PROJECT_SOURCE_DIR}/app/shell/main.cpp)
target_link_libraries(app_journey_program PRIVATE app_core app_qml app_build_type_1 Qt5::Widgets)
set_target_properties(app_journey_program PROPERTIES OUTPUT_NAME VordaChat
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/journey)
vorda_ship_beside(app_journey_program)
if(XVFB)
  # The real program driven from a test, shared by the journey and the sweeps.
  add_library(app_program_driver STATIC support/program_driver.cpp)
  target_link_libraries(app_program_driver PUBLIC app_test_support Qt5::Network)
  # One test of the real program: tests/app/<name>.cpp with the program, its
  # agent, the demo service and the library host beside it; its pictures go
  # under build/screenshots/.
  function(vorda_add_program_test name)
    add_executable(${name} ${name}.cpp)
    target_link_libraries(${name} PRIVATE app_program_driver app_build_type_3)
    target_compile_definitions(${name} PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
    vorda_test_build_file(${name} VORDA_JOURNEY_PROGRAM app_journey_program)
    vorda_test_build_file(${name} VORDA_TEST_AGENT_LIBRARY app_journey_agent)
    vorda_test_build_file(${name} VORDA_PEER_PROGRAM vorda-peer)
    vorda_test_build_file(${name} DEMO_HOST_CHILD demo_host_child)
    vorda_register_app_gtest(${name} "env;QT_QPA_PLATFORM=xcb;\
${VORDA_GL_TEST_ASAN};${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
  endfunction()
  vorda_add_program_test(app_journey_test)
  vorda_test_build_file(app_journey_test VORDA_DEFAULT_PROGRAM VordaChat)
  # The sweeps: every control a person reaches in the program of the test
  # build type, each checked for its visible effect; their pictures go to
  # build/screenshots/sweep/. The first takes the messages, the second the
  # contacts, the person's and the group's drawers by role, "sync to" and
  # quit.
  vorda_add_program_test(app_sweep_test)
  vorda_add_program_test(app_sweep_people_test)
endif()
# ---- end of the journey ----
