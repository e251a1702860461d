# Build settings shared by every Windows program of the project.

# Links the language runtime in, so that the program needs only the DLLs that
# every Windows has.
function(hidtally_windows_static target)
    target_link_options(${target} PRIVATE -static)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/hid_delayed.cmake)

# The shipped console program: wide-character entry (wmain), console
# subsystem, the application manifest, DLLs from the system directory only,
# and the symbols stripped.
function(hidtally_windows_program target)
    hidtally_windows_static(${target})
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hidtally.rc
                   ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library_search.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    set_source_files_properties(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hidtally.rc PROPERTIES
        OBJECT_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hidtally.manifest)
    target_compile_options(${target} PRIVATE -municode)
    target_link_options(${target} PRIVATE -municode -mconsole -s)
endfunction()
