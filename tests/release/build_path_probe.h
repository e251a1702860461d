/* Put into every object of a build-path check (-include): this header's
   own name, as the compiler writes it, kept in the object and, past the
   linker's collection of unused sections, in the program. */
#ifdef __ELF__
__attribute__((used, retain))
#else
__attribute__((used))
#endif
static const char hidtally_build_path_probe[] = "build path probe: " __FILE__;
