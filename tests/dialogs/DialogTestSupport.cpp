// What every dialog test program shares.

// The font configuration library keeps a cache for the life of the process that the leak checker cannot
// see as reachable; it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
