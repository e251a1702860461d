# A test, with its labels given where it is defined:
#   hidtally_test(NAME name LABELS label... COMMAND command [argument...])
# The labels say what the test checks (unit, program, boards, docs, kernel,
# release, configure, analysis, fuzz, helpers); the system the tested code is
# for (linux, windows) is added to them. A test left without a label fails
# the configure (hidtally_require_labels), so that `ctest -L` never misses one.
function(hidtally_test)
    cmake_parse_arguments(PARSE_ARGV 0 test "" "NAME" "LABELS;COMMAND")
    if(NOT test_NAME OR NOT test_COMMAND OR test_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "hidtally_test(NAME name LABELS label... COMMAND ...): ${ARGV}")
    endif()
    if(NOT test_LABELS)
        message(FATAL_ERROR "The test ${test_NAME} has no label: say what it checks with LABELS")
    endif()
    if(WIN32)
        set(system windows)
    else()
        set(system linux)
    endif()
    add_test(NAME ${test_NAME} COMMAND ${test_COMMAND})
    set_tests_properties(${test_NAME} PROPERTIES LABELS "${system};${test_LABELS}")
endfunction()

# Every test of the folder has labels: one defined with add_test alone
# stops the configure here.
function(hidtally_require_labels)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        get_test_property(${test} LABELS labels)
        if(NOT labels)
            message(FATAL_ERROR "The test ${test} has no label: define it with hidtally_test(... LABELS ...)")
        endif()
    endforeach()
endfunction()
