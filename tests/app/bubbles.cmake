# ---- message rows end to end: the chat page's rows on the real library
# signed in to the demo service in this process, media from the second
# account through the relay, under Xvfb; a screenshot to
# build/screenshots/bubbles/ ----
if(XVFB)
  vorda_app_build_type(1)
  add_executable(app_bubbles_e2e_test app_bubbles_e2e_test.cpp)
  target_link_libraries(app_bubbles_e2e_test PRIVATE app_test_support app_qml app_build_type_1 peer_trust Qt5::Widgets)
  target_compile_definitions(app_bubbles_e2e_test PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
  vorda_ship_beside(app_bubbles_e2e_test)
  vorda_register_app_gtest(app_bubbles_e2e_test "env;QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;\
LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan_window.supp;${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
endif()
# ---- end of message rows end to end ----
