// Under AddressSanitizer, what the leak check at a program's end leaves to the libraries the host runtime uses.
// The check asks the program itself for these (a hook of the program's own, not of a shared library), so this
// file is compiled into each program that reads pictures through the runtime.
//
// OpenImageIO's PNG reader loses the text of its read error when a read ends short, as a read does when the
// render is asked to stop or the file changed meanwhile: it takes a copy of the reader's error (geterror) and
// libpng's error jumps past the end of the copy's life. Some tens of bytes a stopped read, the library's, which
// the check would otherwise count against the program and end it with status 1. The library has no frame
// pointers, so the leak's stack may end at the copy.
#if defined(__SANITIZE_ADDRESS__)
#define PANTOR_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PANTOR_LEAK_CHECK 1
#endif
#endif

#ifdef PANTOR_LEAK_CHECK
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:PNGInput::PngReadCallback\n"
         "leak:OpenImageIO_*ImageInput::geterror\n";
}
#endif
