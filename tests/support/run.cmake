# What "make run" starts beside the setup program: the walkthrough that it shows without a
# display, and the program that keeps the prefix's desktop up. Included by the tests, and by a
# tree configured with T42_RUN and without the tests, which then builds nothing else.
add_executable(keepalive WIN32 "${CMAKE_CURRENT_LIST_DIR}/keepalive.c")

add_library(ui_driver STATIC "${CMAKE_CURRENT_LIST_DIR}/Driver.cpp")
target_include_directories(ui_driver PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(ui_driver PUBLIC user32 gdi32 gdiplus ole32 shell32 uuid)

# What "make run" shows without a display: a whole installation, step by step.
add_executable(walkthrough "${CMAKE_CURRENT_LIST_DIR}/walkthrough.cpp")
target_link_libraries(walkthrough PRIVATE ui_driver)
set_target_properties(keepalive walkthrough PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/support")
