# ---- every web view against a hostile page of the demo service, under Xvfb
# with the program's renderer ----
if(XVFB)
  vorda_app_build_type(1)
  add_executable(app_web_views_test app_web_views_test.cpp)
  target_link_libraries(app_web_views_test PRIVATE app_test_support app_qml app_build_type_1 peer_trust Qt5::Widgets)
  vorda_ship_beside(app_web_views_test)
  vorda_register_app_gtest(app_web_views_test "env;QT_QPA_PLATFORM=xcb;\
${VORDA_GL_TEST_ASAN};\
${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
endif()
# ---- end of the web views ----
