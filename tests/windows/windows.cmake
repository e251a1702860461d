# The Windows build's tests (included by tests/CMakeLists.txt, whose folder
# the paths here are relative to): the Windows-only unit tests beside this
# file, and the programs that tests/wine runs. Windows test programs run
# under Wine through the toolchain's emulator. Each
# program is one test: a 32-bit Wine process starts slowly here, so the cases
# of a program run in one process rather than one process per case.

# The scripts' tests run Wine themselves: where it is missing they skip,
# saying what to install (the test programs' runner, windows/run-under-wine,
# says so itself).
set(need_wine ${CMAKE_CURRENT_SOURCE_DIR}/need-tool wine "wine wine64 wine32:i386" --)

hidtally_windows_static(hidtally_tests)
target_sources(hidtally_tests PRIVATE windows/console_outputs_test.cpp windows/library_search_test.cpp
               ${PROJECT_SOURCE_DIR}/windows/library_search.cpp windows/program_image_test.cpp
               support/pe_image.cpp)
target_include_directories(hidtally_tests PRIVATE ${PROJECT_SOURCE_DIR}/windows)
# The program's resources built for a version whose parts all differ, so
# that a part out of its place shows.
function(hidtally_version_probe)
    set(PROJECT_VERSION_MAJOR 3)
    set(PROJECT_VERSION_MINOR 14)
    set(PROJECT_VERSION_PATCH 159)
    set(PROJECT_VERSION 3.14.159)
    configure_file(${PROJECT_SOURCE_DIR}/windows/version.h.in
                   ${CMAKE_CURRENT_BINARY_DIR}/version-probe/hidtally_version.h @ONLY)
endfunction()
hidtally_version_probe()
add_executable(hidtally_version_probe wine/version_probe.c ${PROJECT_SOURCE_DIR}/windows/hidtally.rc)
target_include_directories(hidtally_version_probe BEFORE PRIVATE
                           ${CMAKE_CURRENT_BINARY_DIR}/version-probe ${PROJECT_SOURCE_DIR}/windows)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/windows/hidtally.rc APPEND PROPERTY OBJECT_DEPENDS
    ${CMAKE_CURRENT_BINARY_DIR}/version-probe/hidtally_version.h)

hidtally_test(NAME hidtally_tests LABELS unit COMMAND hidtally_tests --gtest_color=no)
# The program's hardening as the release check reads it (ASLR, DEP, NO_SEH
# on x86, the stack protector's calls), from the image and its link map.
hidtally_test(NAME program_hardening LABELS program
              COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/need-tool file file ${CMAKE_OBJDUMP} binutils-mingw-w64 --
                      ${CMAKE_CURRENT_SOURCE_DIR}/release/check-hardening $<TARGET_FILE:hidtally>
                      $<TARGET_FILE:hidtally>.map)
set_tests_properties(program_hardening PROPERTIES SKIP_RETURN_CODE 77)
# Wine maps drive Z: to the Linux root, so the program's Linux path is
# reachable from the Windows side as Z: followed by that path.
set_tests_properties(hidtally_tests PROPERTIES
    ENVIRONMENT "HIDTALLY_PROGRAM=Z:$<TARGET_FILE:hidtally>;HIDTALLY_VERSION_PROBE=Z:$<TARGET_FILE:hidtally_version_probe>")
target_compile_definitions(hidtally_tests PRIVATE
    HIDTALLY_VERSION="${PROJECT_VERSION}" HIDTALLY_DESCRIPTION="${PROJECT_DESCRIPTION}"
    HIDTALLY_COPYRIGHT="${HIDTALLY_COPYRIGHT}"
    HIDTALLY_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} HIDTALLY_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    HIDTALLY_VERSION_PATCH=${PROJECT_VERSION_PATCH})

# A program built as hidtally.exe is, ended by an uncaught exception, and
# the launcher that reads its whole exit code: an x86-64 program in both
# builds, made with that compiler.
add_executable(hidtally_uncaught wine/uncaught.cpp)
hidtally_windows_program(hidtally_uncaught)
target_link_libraries(hidtally_uncaught PRIVATE hidtally_abnormal_end)
find_program(HIDTALLY_WIN64_CC NAMES x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-gcc REQUIRED)
set(exit_code ${CMAKE_CURRENT_BINARY_DIR}/wine/exit_code.exe)
add_custom_command(
    OUTPUT ${exit_code}
    COMMAND ${HIDTALLY_WIN64_CC} -municode -O2 -Wall -Wextra
            $<$<BOOL:${HIDTALLY_WARNINGS_AS_ERRORS}>:-Werror> -static-libgcc
            -o ${exit_code} ${CMAKE_CURRENT_SOURCE_DIR}/wine/exit_code.c
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wine/exit_code.c
    COMMENT "Exit code launcher (x86-64)")
add_custom_target(hidtally_exit_code ALL DEPENDS ${exit_code})
hidtally_test(NAME uncaught_exception LABELS program
         COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/uncaught-exception 0xC0000017
                 ${PROJECT_SOURCE_DIR}/windows/run-under-wine ${exit_code}
                 Z:$<TARGET_FILE:hidtally_uncaught>)

# The shipped program's stack protector: a frame's overrun ends the run as
# Windows ends one whose guard failed, and each run has a guard of its own.
add_executable(hidtally_stack_overrun wine/stack_overrun.cpp)
hidtally_windows_program(hidtally_stack_overrun)
hidtally_test(NAME stack_protector.overrun LABELS program
         COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/uncaught-exception 0xC0000409
                 ${PROJECT_SOURCE_DIR}/windows/run-under-wine ${exit_code}
                 Z:$<TARGET_FILE:hidtally_stack_overrun> overrun)
hidtally_test(NAME stack_protector.guard LABELS program
         COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/stack-guard ${PROJECT_SOURCE_DIR}/windows/run-under-wine
                 $<TARGET_FILE:hidtally_stack_overrun>)

add_executable(hidtally_system_tests wine/system_platform_test.cpp)
target_link_libraries(hidtally_system_tests PRIVATE hidtally_discovery hidtally_test_support
                      GTest::gmock_main hidtally_warnings)
hidtally_windows_static(hidtally_system_tests)
hidtally_test(NAME hidtally_system_tests LABELS unit COMMAND hidtally_system_tests --gtest_color=no)

foreach(case japanese arguments minimal-locale utf8-code-page user-and-system-locales)
    hidtally_test(NAME end_to_end.${case} LABELS program
             COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/end-to-end $<TARGET_FILE:hidtally> ${case})
endforeach()

# A DLL planted beside the program as hid.dll and as setupapi.dll, and a
# program that imports both the usual way to show that the plants are taken
# where the search is not restricted. Both stay in a folder of their own,
# away from the test programs, which do not restrict their search.
add_library(hidtally_planted_hid SHARED wine/planted_hid.c)
set_target_properties(hidtally_planted_hid PROPERTIES PREFIX "" OUTPUT_NAME planted
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted)
target_link_options(hidtally_planted_hid PRIVATE -Wl,--kill-at -static-libgcc)
add_executable(hidtally_unprotected_hid_user wine/unprotected_hid_user.c)
set_target_properties(hidtally_unprotected_hid_user PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted)
target_link_libraries(hidtally_unprotected_hid_user PRIVATE hid setupapi)
target_link_options(hidtally_unprotected_hid_user PRIVATE -static-libgcc)
# The restriction itself, and what a later load by bare name then finds.
# With the shipped program's stack protector, so that it loads the DLLs the
# program does and no more (GCC's libssp would bring ADVAPI32).
add_executable(hidtally_library_search_probe wine/library_search_probe.cpp
               ${PROJECT_SOURCE_DIR}/windows/library_search.cpp ${PROJECT_SOURCE_DIR}/windows/stack_protector.cpp)
set_target_properties(hidtally_library_search_probe PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/planted)
target_include_directories(hidtally_library_search_probe PRIVATE ${PROJECT_SOURCE_DIR}/windows)
target_compile_options(hidtally_library_search_probe PRIVATE -municode)
target_link_options(hidtally_library_search_probe PRIVATE -municode -static)
target_link_libraries(hidtally_library_search_probe PRIVATE hidtally_warnings)
hidtally_test(NAME planted_hid_dll LABELS program
         COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/planted-hid-dll $<TARGET_FILE:hidtally>
                 $<TARGET_FILE:hidtally_planted_hid> $<TARGET_FILE:hidtally_unprotected_hid_user>
                 $<TARGET_FILE:hidtally_library_search_probe>)

# Simulated boards under Wine's own HID stack: an object preloaded into the
# session's Unix side, built for this machine with its own C compiler, and a
# lister that tells the tests what SetupAPI presents.
find_program(HIDTALLY_HOST_CC NAMES cc gcc REQUIRED)
set(simulated_boards ${CMAKE_CURRENT_BINARY_DIR}/wine/libhidtally_simulated_boards.so)
add_custom_command(
    OUTPUT ${simulated_boards}
    COMMAND ${HIDTALLY_HOST_CC} -shared -fPIC -O2 -Wall -Wextra
            $<$<BOOL:${HIDTALLY_WARNINGS_AS_ERRORS}>:-Werror> -std=gnu11
            -o ${simulated_boards} ${CMAKE_CURRENT_SOURCE_DIR}/wine/simulated_boards.c -ldl
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wine/simulated_boards.c
    COMMENT "Simulated boards for Wine's HID bus driver (host object)")
add_custom_target(hidtally_simulated_boards ALL DEPENDS ${simulated_boards})

# The program's status through the launcher when Wine's server kills its
# process for being slow to leave: an object preloaded into an x86-64 Wine
# process, so in the x86-64 build only; the 32-bit runs of every test below
# take the same path.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(slow_to_leave ${CMAKE_CURRENT_BINARY_DIR}/wine/libhidtally_slow_to_leave.so)
    add_custom_command(
        OUTPUT ${slow_to_leave}
        COMMAND ${HIDTALLY_HOST_CC} -shared -fPIC -O2 -Wall -Wextra
                $<$<BOOL:${HIDTALLY_WARNINGS_AS_ERRORS}>:-Werror>
                -o ${slow_to_leave} ${CMAKE_CURRENT_SOURCE_DIR}/wine/slow_to_leave.c
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wine/slow_to_leave.c
        COMMENT "A process slow to leave, for Wine's server to kill (host object)")
    add_custom_target(hidtally_slow_to_leave ALL DEPENDS ${slow_to_leave})
    hidtally_test(NAME run_under_wine.slow_to_leave LABELS helpers
             COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/slow-to-leave $<TARGET_FILE:hidtally>
                     ${slow_to_leave} ${exit_code})
    # The runner's session, apart from the caller's pipes: Wine's own
    # programs in a prefix of the test's, the same in either build.
    hidtally_test(NAME run_under_wine.detached_session LABELS helpers
             COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/detached-session)
    # The launcher's arguments, status, refusal and end with its program.
    add_executable(hidtally_show_arguments wine/show_arguments.c)
    target_link_options(hidtally_show_arguments PRIVATE -static-libgcc)
    hidtally_test(NAME run_under_wine.launcher LABELS helpers
             COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/launcher $<TARGET_FILE:hidtally_show_arguments>
                     ${exit_code})
    # The documents' Command Prompt script, run by Wine's cmd against
    # simulated boards: cmd's, the same for either program.
    hidtally_test(NAME simulated_boards.documented_scripts LABELS boards docs
             COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/documented-scripts $<TARGET_FILE:hidtally>
                     ${CMAKE_BINARY_DIR})
endif()

add_executable(hid_lister wine/hid_lister.c)
set_target_properties(hid_lister PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/wine)
target_link_libraries(hid_lister PRIVATE setupapi hid)
target_link_options(hid_lister PRIVATE -static-libgcc)

foreach(scenario two-boards-and-a-foreign-one one-board one-board-two-interfaces near-misses
                 many-boards arguments minimal-locale us-english-locale polish-locale)
    hidtally_test(NAME simulated_boards.${scenario} LABELS boards
             COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/simulated-boards $<TARGET_FILE:hidtally>
                     ${CMAKE_BINARY_DIR} ${scenario})
endforeach()

# The scan's handles on the real platform with simulated boards among Wine's
# own interfaces.
hidtally_test(NAME system_scan.simulated_boards LABELS boards
         COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/with-boards ${CMAKE_BINARY_DIR}
                 "1352:0120:A001 1352:0121:B002 046d:c52b:F001" --
                 $<TARGET_FILE:hidtally_system_tests> --gtest_color=no --gtest_filter=SystemScan.*)
set_tests_properties(system_scan.simulated_boards PROPERTIES ENVIRONMENT HIDTALLY_EXPECTED_USB_IO2=2)

# The report on a console, through a pseudo-terminal.
foreach(case japanese-locale non-japanese-locale simulated-boards redirected-from-a-console)
    hidtally_test(NAME console_report.${case} LABELS program
             COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/console-report $<TARGET_FILE:hidtally>
                     ${CMAKE_BINARY_DIR} ${case})
endforeach()
# What the READMEs' Under Wine tables say each locale gives, run.
hidtally_test(NAME console_report.documented-locales LABELS program docs
         COMMAND ${need_wine} ${CMAKE_CURRENT_SOURCE_DIR}/wine/console-report $<TARGET_FILE:hidtally>
                 ${CMAKE_BINARY_DIR} documented-locales)

# Every Windows program a test runs under Wine goes through the launcher, so
# that its status is the exit code Windows gives (windows/run-under-wine).
get_property(windows_tests DIRECTORY PROPERTY TESTS)
set_property(TEST ${windows_tests} APPEND PROPERTY ENVIRONMENT HIDTALLY_EXIT_CODE_LAUNCHER=${exit_code})
# A script whose locale this machine lacks is skipped, saying how to add it.
set_tests_properties(${windows_tests} PROPERTIES SKIP_RETURN_CODE 77)
