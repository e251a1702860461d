# Windows test programs run under Wine through the toolchain's emulator. Each
# program is one test: a 32-bit Wine process starts slowly here, so the cases
# of a program run in one process rather than one process per case.

hidtally_windows_static(hidtally_tests)
target_sources(hidtally_tests PRIVATE program_image_test.cpp support/pe_image.cpp)
add_test(NAME hidtally_tests COMMAND hidtally_tests --gtest_color=no)
# Wine maps drive Z: to the Linux root, so the program's Linux path is
# reachable from the Windows side as Z: followed by that path.
set_tests_properties(hidtally_tests PROPERTIES
    ENVIRONMENT "HIDTALLY_PROGRAM=Z:$<TARGET_FILE:hidtally>")

add_executable(hidtally_system_tests wine/system_platform_test.cpp)
target_link_libraries(hidtally_system_tests PRIVATE hidtally_discovery hidtally_test_support
                      GTest::gmock_main hidtally_warnings)
hidtally_windows_static(hidtally_system_tests)
add_test(NAME hidtally_system_tests COMMAND hidtally_system_tests --gtest_color=no)

foreach(case japanese arguments minimal-locale)
    add_test(NAME end_to_end.${case}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/end_to_end.sh $<TARGET_FILE:hidtally> ${case})
endforeach()
