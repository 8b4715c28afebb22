# Writing a mail with a 50 MB attachment against Python's email package on
# the same file in the same run: the rate and the memory it takes.
fv_benchmark(mail_bench mail_bench.cpp)
target_link_libraries(mail_bench PRIVATE fv_services)
