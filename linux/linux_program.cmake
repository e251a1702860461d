# Build settings of the Linux program.

# The C++ runtime and libgcc are the system's shared ones unless asked
# otherwise: a distribution's build links what the distribution ships, so
# that a fix in its libstdc++ reaches the program. The release's programs
# (and the presets that build them, CMakePresets.json) link them
# statically, so that starting the program loads the C library alone (the
# shared C++ runtime is four more objects to map and relocate, most of the
# start-up time of a program this small), and the release's packages depend
# on libc6 alone. Sanitizer builds keep the shared runtime their own
# runtimes expect.
option(HIDTALLY_STATIC_RUNTIME "Link the Linux program's C++ runtime and libgcc statically" OFF)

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
    # Optimised for size by default (cmake/default-flags.cmake), and every
    # function and datum in a section of its own, so that the link keeps
    # only what the program reaches.
    add_compile_options(-ffunction-sections -fdata-sections)
endif()

# Hardened as the OpenSSF compiler hardening guide and Debian's
# hardening=+all ask, for every program of the build (the tests run code
# built as the shipped program is): each option where this compiler and
# target have it, and a packager's own choice of a setting kept.
# - The stack protector on every function with an array or an address
#   taken, and probes of each new stack page, so that a large frame cannot
#   jump over the guard page. GCC has no stack-clash probes for 32-bit ARM.
# - The C library's checks of sizes it can see (_FORTIFY_SOURCE): level 3,
#   which also sees sizes known only at run time, where the compiler gives
#   them (GCC 12, clang 9), else 2; only in an optimised build, which the
#   checks need. A packager's own _FORTIFY_SOURCE stands.
# - The C++ library's checks of indexes and preconditions
#   (_GLIBCXX_ASSERTIONS).
# - Control-flow protection: on x86-64 an end-branch instruction at every
#   indirect-call target and code fit for a shadow stack
#   (-fcf-protection=full); on arm64 return addresses signed and branch
#   targets marked (-mbranch-protection=standard). The program's ELF note
#   claims either only where every linked object does: Debian 12's and
#   13's start files (Scrt1.o, crti.o, crtn.o) carry neither, so there the
#   note is absent while the project's code and the C++ runtime carry the
#   instructions (the release check reads them from the program).
# - Position-independent, with the relocations read-only after start-up
#   and resolved at once, and a stack that is never executable. A fully
#   static program is not position-independent: armel's toolchain has no
#   static-pie start files.
include(CheckCXXCompilerFlag)
set(hidtally_hardening -fstack-protector-strong)
check_cxx_compiler_flag(-fstack-clash-protection HIDTALLY_HAS_STACK_CLASH_PROTECTION)
if(HIDTALLY_HAS_STACK_CLASH_PROTECTION AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    list(APPEND hidtally_hardening -fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    list(APPEND hidtally_hardening -fcf-protection=full)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    list(APPEND hidtally_hardening -mbranch-protection=standard)
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${hidtally_hardening}>")
string(TOUPPER "${CMAKE_BUILD_TYPE}" hidtally_config)
set(hidtally_caller_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")
set(hidtally_build_flags "${hidtally_caller_flags} ${CMAKE_CXX_FLAGS_${hidtally_config}}")
if(NOT hidtally_caller_flags MATCHES "_FORTIFY_SOURCE" AND hidtally_build_flags MATCHES "(^| )-O([1-3sz]|g|fast)?( |$)"
   AND NOT hidtally_build_flags MATCHES "(^| )-O0( |$)")
    if((CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
       OR (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 9))
        set(hidtally_fortify 3)
    else()
        set(hidtally_fortify 2)
    endif()
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${hidtally_fortify}>")
endif()
add_compile_definitions($<$<COMPILE_LANGUAGE:CXX>:_GLIBCXX_ASSERTIONS>)
if(NOT HIDTALLY_FULLY_STATIC)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)
endif()
add_link_options(LINKER:-z,relro,-z,now LINKER:-z,noexecstack)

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
