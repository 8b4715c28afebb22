# Writing a mail with a 50 MB attachment against Python's email package on
# the same file in the same run: the rate and the memory it takes; then the
# same book sent from the mail sheet to a stand-in SMTP server, and the
# interface thread's longest gap meanwhile.
fv_benchmark(mail_bench mail_bench.cpp)
target_link_libraries(mail_bench PRIVATE fv_services fv_ui_web fv_test_support Qt6::Widgets Qt6::Test)
target_compile_definitions(mail_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
