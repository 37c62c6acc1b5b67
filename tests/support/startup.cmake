# Set before main() in every test program, so windows scale as in the client.
add_library(velmora_gui_startup OBJECT ${CMAKE_CURRENT_LIST_DIR}/startup/HighDpiStartup.cpp)
target_link_libraries(velmora_gui_startup PUBLIC Qt5::Core)
target_include_directories(velmora_gui_startup PRIVATE ${PROJECT_SOURCE_DIR}/src/ui)
