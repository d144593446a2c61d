# Dependencies of the Windows cross build, taken from the build machine's Debian packages without
# putting its /usr/include on the include path (glibc's headers would shadow mingw's).

set(TARSEL_HOST_INCLUDE /usr/include CACHE PATH "Where the build machine's header-only libraries are")
set(TARSEL_STAGED_INCLUDE ${CMAKE_BINARY_DIR}/staged/include)

# Only the two header-only libraries are copied, into a directory of their own.
foreach(library nlohmann CLI)
    if(NOT EXISTS ${TARSEL_HOST_INCLUDE}/${library})
        message(FATAL_ERROR "${TARSEL_HOST_INCLUDE}/${library} is missing: install nlohmann-json3-dev and libcli11-dev")
    endif()
    file(COPY ${TARSEL_HOST_INCLUDE}/${library} DESTINATION ${TARSEL_STAGED_INCLUDE})
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${TARSEL_STAGED_INCLUDE})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${TARSEL_STAGED_INCLUDE})

# GoogleTest from Debian's sources, built with the cross compiler.
if(TARSEL_BUILD_TESTS)
    set(TARSEL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
    if(NOT EXISTS ${TARSEL_GOOGLETEST_SOURCE}/CMakeLists.txt)
        message(FATAL_ERROR "${TARSEL_GOOGLETEST_SOURCE} is missing: install googletest")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TARSEL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(target gtest gtest_main gmock gmock_main)
        # Not our code: its warnings are not ours to fix.
        target_compile_options(${target} PRIVATE -w)
        if(NOT TARGET GTest::${target})
            add_library(GTest::${target} ALIAS ${target})
        endif()
    endforeach()
endif()
