# ---- chat page end to end, the service's news: group notices pushed into
# an open group, another group disbanded, a mention out of view; the real
# library signed in to the demo service in this process, a child host as
# the groups' owner, under Xvfb; screenshots to build/screenshots/chat/ ----
if(XVFB_RUN)
  vorda_app_build_type(1)
  add_executable(app_chat_group_news_test app_chat_group_news_test.cpp)
  target_link_libraries(app_chat_group_news_test PRIVATE app_test_support app_qml app_build_type_1 peer_trust Qt5::Widgets)
  target_compile_definitions(app_chat_group_news_test PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots"
    DEMO_HOST_CHILD="$<TARGET_FILE:demo_host_child>")
  add_dependencies(app_chat_group_news_test demo_host_child)
  vorda_ship_beside(app_chat_group_news_test)
  vorda_register_app_gtest(app_chat_group_news_test "env;QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;\
LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan_window.supp;${XVFB_RUN};-a;-s;-screen 0 1366x768x24;${APP_TEST_LAUNCHER}")
endif()
# ---- end of chat page end to end, the service's news ----
