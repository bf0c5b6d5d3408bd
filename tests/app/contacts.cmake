# ---- contacts page people end to end: the real main window on the demo
# service with a child host as a stranger, under Xvfb with the program's
# renderer (the report form's web engine with it); screenshots to
# build/screenshots/contacts/ ----
if(XVFB)
  vorda_app_build_type(1)
  add_executable(app_contacts_page_people_test app_contacts_page_people_test.cpp)
  target_link_libraries(app_contacts_page_people_test PRIVATE app_test_support app_qml app_build_type_1 peer_trust
    Qt5::Widgets)
  target_compile_definitions(app_contacts_page_people_test PRIVATE
    VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
  vorda_test_build_file(app_contacts_page_people_test DEMO_HOST_CHILD demo_host_child)
  vorda_ship_beside(app_contacts_page_people_test)
  vorda_register_app_gtest(app_contacts_page_people_test "env;QT_QPA_PLATFORM=xcb;${VORDA_GL_TEST_ASAN};\
${APP_X_LAUNCHER};-screen 0 1366x768x24 ${NO_GLX}")
endif()
# ---- end of contacts page people end to end ----
