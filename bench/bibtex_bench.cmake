# The BibTeX export and reader over 100,000 generated books against Python's
# bibtexparser on the same entries, and the export command from ids to the
# committed .bib file.
fv_benchmark(bibtex_bench bibtex_bench.cpp)
target_link_libraries(bibtex_bench PRIVATE fv_ui_shared Qt6::Widgets)
target_compile_definitions(bibtex_bench PRIVATE FV_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
