// The run-time defaults of a sanitizer build (-DFOLVANE_SANITIZE), compiled
// into every program of such a build: what is known about the libraries we
// link but did not build, so that a report is always ours. ASAN_OPTIONS,
// LSAN_OPTIONS and TSAN_OPTIONS still add to them.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions()
{
    // libxml2 keeps a state for each thread that uses it, which its
    // xmlCleanupParser() (called by libmobi and libarchive's xar reader at
    // the end of their work) orphans: that state is never freed.
    return "leak:xmlGetGlobalState\n";
}
#endif
