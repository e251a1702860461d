# Build settings of the Linux program.

# The program links its C++ runtime and libgcc statically, so that starting it
# loads the C library alone (the shared C++ runtime is four more objects to
# map and relocate, most of the start-up time of a program this small), and
# the packages depend on libc6 alone. Sanitizer builds keep the shared
# runtime their own runtimes expect.
option(HIDTALLY_STATIC_RUNTIME "Link the Linux program's C++ runtime and libgcc statically" ON)

# A system without the static C++ runtime (Fedora's libstdc++.a is a
# package of its own, libstdc++-static) still builds the program, with the
# shared runtime, and says so.
if(HIDTALLY_STATIC_RUNTIME)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
    check_cxx_source_compiles("#include <string>
int main(int argc, char**) { return static_cast<int>(std::string(static_cast<unsigned>(argc), 'x').size()); }"
                              HIDTALLY_STATIC_RUNTIME_LINKS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(NOT HIDTALLY_STATIC_RUNTIME_LINKS)
        message(WARNING "hidtally: the static C++ runtime (libstdc++.a) is not installed, so the program "
                "links the shared one, which it then needs where it runs. To link it statically, install "
                "it (Fedora: dnf install libstdc++-static) and configure again in a fresh build folder.")
        set(HIDTALLY_STATIC_RUNTIME OFF)
    endif()
endif()

if(HIDTALLY_STATIC_RUNTIME)
    # Optimised for size by default (scripts/default-flags.cmake), and every
    # function and datum in a section of its own, so that the link keeps
    # only what the program reaches.
    add_compile_options(-ffunction-sections -fdata-sections)
endif()

# On 32-bit ARM, GCC notes each function whose parameter passing changed in
# GCC 7.1: it concerns code built by a GCC before 7.1, of which nothing here
# is linked, and screens of such notes would bury what matters.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-psabi>)
endif()

# The shipped program. What keeps it small:
# - the runtime linked statically with unused sections dropped, and the
#   project's code optimised for size;
# - its own default terminate handler (hidtally_abnormal_end, which the
#   program links): the standard one brings the demangler;
# - the hidraw walk with the C library's directory calls rather than
#   std::filesystem;
# - no shared object that nothing calls is asked for (libm).
# - where the toolchain asks for it (HIDTALLY_FULLY_STATIC), the C library
#   linked in too: then the program runs whatever the target's userland.
function(hidtally_linux_program target)
    hidtally_link_map(${target})
    if(HIDTALLY_FULLY_STATIC)
        target_link_options(${target} PRIVATE -static)
    endif()
    if(HIDTALLY_STATIC_RUNTIME)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
                            -Wl,--gc-sections -Wl,--as-needed)
    endif()
endfunction()
