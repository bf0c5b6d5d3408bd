# ---- where the main window's popups stand: the program signed in to the
# demo service in this process under Xvfb, once without a window manager and
# once under openbox (when installed: scripts/install-deps installs it);
# pictures to build/screenshots/newcomer/ ----
if(XVFB)
  vorda_app_build_type(1)
  add_executable(app_popups_test app_popups_test.cpp)
  target_link_libraries(app_popups_test PRIVATE app_test_support app_qml app_build_type_1 peer_trust Qt5::Widgets)
  target_compile_definitions(app_popups_test PRIVATE VORDA_SCREENSHOT_DIR="${PROJECT_SOURCE_DIR}/build/screenshots")
  vorda_ship_beside(app_popups_test)
  set(popups_launcher env QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
    LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan_window.supp)
  # The cases share one signed-in program: the whole binary, once per
  # set-up, keeps the run to two sign-ins.
  add_test(NAME app_popups_test COMMAND ${popups_launcher} ${APP_X_LAUNCHER} "-screen 0 1366x768x24 ${NO_GLX}"
    $<TARGET_FILE:app_popups_test>)
  set_tests_properties(app_popups_test PROPERTIES LABELS unit TIMEOUT 300)
  find_program(OPENBOX openbox ${VORDA_REQUIRED})
  if(OPENBOX)
    add_test(NAME app_popups_test.openbox COMMAND ${popups_launcher} VORDA_WINDOW_MANAGER=${OPENBOX}
      ${APP_X_LAUNCHER} "-screen 0 1366x768x24 ${NO_GLX}" $<TARGET_FILE:app_popups_test>)
    set_tests_properties(app_popups_test.openbox PROPERTIES LABELS unit TIMEOUT 300)
  endif()
endif()
# ---- end of where the popups stand ----
