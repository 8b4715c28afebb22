# The library's book form over a generated library of 100,000 books: from
# the command to the filled form, the choice lists, stepping to the next
# book, saving an edit of every field, 1,000 books at once (open and save),
# and the event loop's longest wait throughout; then the form's web
# searches: 200 found books to the embedded results view's first frame, and
# the encyclopedia look-up waiting 3 s on a stand-in.
fv_benchmark(book_form_bench book_form_bench.cpp)
target_link_libraries(book_form_bench PRIVATE fv_ui_forms fv_ui_web fv_test_support Qt6::Widgets)
target_compile_definitions(book_form_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
                                                   FV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_include_directories(book_form_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # support/StandInCollector.h
