# The built LV2 bundle, read and run through lilv (the library most LV2 hosts
# use), and compared with the processor class run directly.
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

trelvane_add_plugin_test(trelvane-lv2-tests ${CMAKE_CURRENT_LIST_DIR}/HostedLv2Test.cpp)

# The bundle (library and its description) must exist and be current.
add_dependencies(trelvane-lv2-tests Trelvane_LV2)

# The system's lilv and LV2 headers come before the framework's own copies.
target_include_directories(trelvane-lv2-tests BEFORE PRIVATE ${LILV_INCLUDE_DIRS})
target_link_libraries(trelvane-lv2-tests PRIVATE PkgConfig::LILV)

# The library lies directly in the bundle folder: Trelvane.lv2/libTrelvane.so.
target_compile_definitions(trelvane-lv2-tests PRIVATE
    TRELVANE_LV2_BUNDLE="$<TARGET_FILE_DIR:Trelvane_LV2>"
    TRELVANE_LV2_URI="${TRELVANE_LV2_URI}")

# The editor in jalv, a real LV2 host embedding its X11 window through suil,
# resized with the map and the grip under a private X server.
find_package(Python3 COMPONENTS Interpreter)
set(trelvane_jalv_python /usr/bin/python3)
if(NOT EXISTS ${trelvane_jalv_python})
    set(trelvane_jalv_python ${Python3_EXECUTABLE})
endif()
add_test(NAME trelvane-lv2-jalv-window
    COMMAND ${trelvane_jalv_python} ${CMAKE_CURRENT_LIST_DIR}/jalv_window_test.py
        --bundle-folder $<TARGET_FILE_DIR:Trelvane_LV2>/..
        --out ${CMAKE_BINARY_DIR}/jalv-screenshots)
set_tests_properties(trelvane-lv2-jalv-window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 RUN_SERIAL TRUE)
