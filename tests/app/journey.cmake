# ---- the journey: VordaChat of the test build type, driven through its
# test agent under Xvfb against vorda-peer in a process of its own; the tour's
# pictures go to build/screenshots/journey/ ----
# The agent the test build type loads when VORDA_TEST_AGENT names it.
add_library(app_journey_agent SHARED app_journey_agent.cpp)
target_link_libraries(app_journey_agent PRIVATE Qt5::Quick Qt5::Network Qt5::Test Qt5::GuiPrivate)
# The program as ./scripts/run builds it: the same main, the test build type.
vorda_app_build_type(1)
add_executable(app_journey_program ${PROJECT_SOURCE_DIR}/app/shell/main.cpp)
target_link_libraries(app_journey_program PRIVATE app_core app_qml app_build_type_1 Qt5::Widgets)
set_target_properties(app_journey_program PROPERTIES OUTPUT_NAME VordaChat
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/journey)
vorda_ship_beside(app_journey_program)
if(XVFB)
  # The real program driven from a test, shared by the journey and the sweep.
  add_library(app_program_driver STATIC support/program_driver.cpp)
  target_link_libraries(app_program_driver PUBLIC app_test_support Qt5::Network)
  add_executable(app_journey_test app_journey_test.cpp)
  target_link_libraries(app_journey_test PRIVATE app_program_driver app_build_type_3)
  target_compile_definitions(app_journey_test PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
  vorda_test_build_file(app_journey_test VORDA_JOURNEY_PROGRAM app_journey_program)
  vorda_test_build_file(app_journey_test VORDA_DEFAULT_PROGRAM VordaChat)
  vorda_test_build_file(app_journey_test VORDA_TEST_AGENT_LIBRARY app_journey_agent)
  vorda_test_build_file(app_journey_test VORDA_PEER_PROGRAM vorda-peer)
  vorda_test_build_file(app_journey_test DEMO_HOST_CHILD demo_host_child)
  vorda_register_app_gtest(app_journey_test "env;QT_QPA_PLATFORM=xcb;\
${VORDA_GL_TEST_ASAN};${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
  # The sweep: every control a person reaches in the program of the test
  # build type, each checked for its visible effect; its pictures go to
  # build/screenshots/sweep/.
  add_executable(app_sweep_test app_sweep_test.cpp)
  target_link_libraries(app_sweep_test PRIVATE app_program_driver app_build_type_3)
  target_compile_definitions(app_sweep_test PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
  vorda_test_build_file(app_sweep_test VORDA_JOURNEY_PROGRAM app_journey_program)
  vorda_test_build_file(app_sweep_test VORDA_TEST_AGENT_LIBRARY app_journey_agent)
  vorda_test_build_file(app_sweep_test VORDA_PEER_PROGRAM vorda-peer)
  vorda_test_build_file(app_sweep_test DEMO_HOST_CHILD demo_host_child)
  vorda_register_app_gtest(app_sweep_test "env;QT_QPA_PLATFORM=xcb;\
${VORDA_GL_TEST_ASAN};${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
endif()
# ---- end of the journey ----
