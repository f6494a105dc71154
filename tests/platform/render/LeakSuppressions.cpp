// Fontconfig keeps a few bytes of its parsed configuration unreachable for
// the life of the process; that is not ours to fix, and not a leak that grows.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
