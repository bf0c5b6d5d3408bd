# ---- chat page end to end: the pages and the real library signed in to
# the demo service in this process, a child host as the second account,
# under Xvfb; screenshots to build/screenshots/chat/. app_chat_page_test:
# paging, sending, the popups; app_chat_group_news_test: group notices
# pushed into an open group, another group disbanded, a mention out of
# view ----
if(XVFB)
  vorda_app_build_type(1)
  foreach(chat_test app_chat_page_test app_chat_group_news_test)
    add_executable(${chat_test} ${chat_test}.cpp)
    target_link_libraries(${chat_test} PRIVATE app_test_support app_qml app_build_type_1 peer_trust Qt5::Widgets)
    target_compile_definitions(${chat_test} PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
    vorda_test_build_file(${chat_test} DEMO_HOST_CHILD demo_host_child)
    vorda_ship_beside(${chat_test})
    vorda_register_app_gtest(${chat_test} "env;QT_QPA_PLATFORM=xcb;QT_QUICK_BACKEND=software;\
LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan_window.supp;${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
  endforeach()
endif()
# ---- end of chat page end to end ----
