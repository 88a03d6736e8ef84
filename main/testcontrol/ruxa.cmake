# The Ruxa unit driver: HTTP client, test and web server operations, live
# streams and discovery, over Qt's sockets.
find_package(Qt6 REQUIRED COMPONENTS Network)
add_library(tzruxa STATIC src/http_client.cpp src/ruxa_driver.cpp src/ruxa_streams.cpp
    src/ruxa_loss.cpp src/ruxa_network.cpp src/ruxa_panel.cpp)
target_link_libraries(tzruxa PUBLIC tztestcontrol Qt6::Network PRIVATE quv)

tz_add_gtest(ruxa_tests OWN_MAIN
    SOURCES tests/ruxa_main.cpp tests/http_client_tests.cpp tests/ruxa_stream_tests.cpp
        tests/ruxa_unit_tests.cpp
    LIBS tzruxa quv keloapi folder_swaps)
target_compile_definitions(ruxa_tests PRIVATE RUXA_SIM="$<TARGET_FILE:ruxa_sim>")
# The run files a unit gives are opened through the kernel and the translators.
add_dependencies(ruxa_tests ruxa_sim kernel_stage vesktranslator quvtranslator folder_swapper)
# Real-time records are byte-swapped in one loop over a whole arrival; let the
# compiler vectorise it.
set_source_files_properties(src/ruxa_streams.cpp PROPERTIES COMPILE_OPTIONS "-O3")
# A full disk for the tests of failed downloads.
target_include_directories(ruxa_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/tests/support)
