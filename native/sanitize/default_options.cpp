// Compiled into every program of the sanitizer build: the sanitizers' settings travel with the binary,
// so the tests, the programs they start and the test discovery all run with them whatever their
// environment holds (an ASAN_OPTIONS set there still wins for each setting it names).
#ifndef TESSARY_LEAK_SUPPRESSIONS
#error "TESSARY_LEAK_SUPPRESSIONS names the leak suppressions file"
#endif
#ifndef TESSARY_UBSAN_SUPPRESSIONS
#error "TESSARY_UBSAN_SUPPRESSIONS names the undefined-behaviour suppressions file"
#endif

extern "C" {

// The first report ends the process with a failure; reports go to the test's output.
const char* __asan_default_options() {
    return "halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:"
           "check_initialization_order=1:detect_stack_use_after_return=1:"
           // Allocation stacks of ten frames name the culprit and keep every allocation cheap.
           "malloc_context_size=10";
}

const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" TESSARY_UBSAN_SUPPRESSIONS;
}

const char* __lsan_default_options() {
    return "suppressions=" TESSARY_LEAK_SUPPRESSIONS ":print_suppressions=0";
}

} // extern "C"
