# ---- group drawers and administration popups ----
# The raw group-command editor's request in the default build type.
vorda_add_app_test(app_group_drawers_build_test 3)
# The drawers and popups end to end against the demo service under Xvfb;
# screenshots to build/screenshots/groups/.
if(XVFB)
  vorda_app_build_type(1)
  add_executable(app_group_drawers_test app_group_drawers_test.cpp)
  target_link_libraries(app_group_drawers_test PRIVATE app_test_support app_qml app_build_type_1 peer_trust Qt5::Widgets)
  target_compile_definitions(app_group_drawers_test PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
  vorda_ship_beside(app_group_drawers_test)
  vorda_register_app_gtest(app_group_drawers_test "env;QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;\
LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan_window.supp;${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
endif()
