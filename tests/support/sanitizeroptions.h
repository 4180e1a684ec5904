#pragma once
// The sanitizers' settings for every test binary, built in rather than
// passed in the environment, so that a test run by hand behaves as under
// CTest. A variable set in the environment still overrides them.
//
// Included once, by the file that holds a test binary's main().

extern "C" {

// Allocation failures come back as null (the tests of out-of-memory paths
// need that); leaks are reported; string functions are checked in full.
const char* __asan_default_options() {
  return "allocator_may_return_null=1:detect_leaks=1:strict_string_checks=1";
}

// Undefined behaviour fails the test instead of scrolling past.
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Allocations the system libraries keep for the life of the process.
const char* __lsan_default_options() { return "suppressions=" QUILL_LSAN_SUPPRESSIONS ":print_suppressions=0"; }

}  // extern "C"
