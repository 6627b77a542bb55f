// The end-to-end program scribbles freed memory under AddressSanitizer: a
// freed object reached through code the sanitizer does not instrument (a
// dynamic_cast reads the object's vtable pointer inside the C++ runtime)
// then crashes the case, where it would otherwise read the vtable pointer
// its destructor left behind and go on unseen. The variable ASAN_OPTIONS
// still adds to these or overrides them.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "max_free_fill_size=4096:free_fill_byte=85";
}
#endif
