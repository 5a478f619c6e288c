# Shared compile settings and the glob-based target helpers.

set(MORVESSA_WARNINGS -Wall -Wextra -Werror)
set(MORVESSA_SANITIZER_FLAGS "")
if(MORVESSA_SANITIZE)
    list(APPEND MORVESSA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
         -fno-omit-frame-pointer)
endif()
if(MORVESSA_TSAN)
    list(APPEND MORVESSA_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(MORVESSA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "MORVESSA_FUZZ needs clang (use the fuzz preset)")
    endif()
    list(APPEND MORVESSA_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined
         -fno-omit-frame-pointer)
endif()

function(morvessa_target_options target)
    target_compile_options(${target} PRIVATE ${MORVESSA_WARNINGS})
    if(MORVESSA_SANITIZER_FLAGS)
        target_compile_options(${target} PRIVATE ${MORVESSA_SANITIZER_FLAGS})
        target_link_options(${target} PRIVATE ${MORVESSA_SANITIZER_FLAGS})
    endif()
endfunction()

# Sanitizer builds only. Mesa unloads its driver libraries in eglTerminate, so the leak
# checker at exit sees the driver's own allocations under "<unknown module>", where no
# suppression can match them. Test programs and morvessa-headless therefore reach
# eglTerminate through a wrapper that first pins the driver libraries in memory
# (tests/support/egl_terminate_pin.cpp).
if(MORVESSA_SANITIZE OR MORVESSA_FUZZ)
    # An object library: the wrapper is linked in whole, whatever the order of the archives.
    add_library(morvessa_egl_terminate_pin OBJECT
                ${CMAKE_SOURCE_DIR}/tests/support/egl_terminate_pin.cpp)
    target_link_libraries(morvessa_egl_terminate_pin PUBLIC PkgConfig::EGL ${CMAKE_DL_LIBS})
    morvessa_target_options(morvessa_egl_terminate_pin)
endif()

# morvessa_pin_egl_driver(target): links an executable with the eglTerminate wrapper above
# (a no-op outside the sanitizer builds). Every executable under tests/ gets it from
# tests/CMakeLists.txt; other programs call it themselves.
function(morvessa_pin_egl_driver target)
    if(NOT TARGET morvessa_egl_terminate_pin)
        return()
    endif()
    target_link_libraries(${target} PRIVATE morvessa_egl_terminate_pin)
    target_link_options(${target} PRIVATE -Wl,--wrap=eglTerminate)
endfunction()

# morvessa_add_library(name DIR dir [EXCLUDE_DIRS d...] [LIBS l...])
# Every .cpp below DIR (but not below an excluded folder) except *_main.cpp entry files.
function(morvessa_add_library name)
    cmake_parse_arguments(ARG "" "DIR" "EXCLUDE_DIRS;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${ARG_DIR}/*.cpp")
    list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
    foreach(ex ${ARG_EXCLUDE_DIRS})
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
    endforeach()
    if(NOT sources)
        set(stub "${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp")
        if(NOT EXISTS "${stub}")
            file(WRITE "${stub}" "// ${name} has no sources yet.\n")
        endif()
        set(sources "${stub}")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    if(MORVESSA_POOL_BYPASS)
        target_compile_definitions(${name} PUBLIC MORVESSA_POOL_BYPASS=1)
    endif()
    morvessa_target_options(${name})
endfunction()

# morvessa_test_sources(out suffix): the files named *<suffix> below the current folder,
# leaving out every sub-folder that has a CMakeLists.txt of its own (it registers them).
function(morvessa_test_sources out suffix)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*${suffix}")
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
    foreach(list ${lists})
        get_filename_component(owned ${list} DIRECTORY)
        list(FILTER found EXCLUDE REGEX "^${owned}/")
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# morvessa_test_name(out prefix src label): prefix_label_[sub_folder_]stem, so that files of
# the same name in two sub-folders still make two programs.
function(morvessa_test_name out prefix src label)
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(dir ${src} DIRECTORY)
    file(RELATIVE_PATH sub "${CMAKE_CURRENT_SOURCE_DIR}" "${dir}")
    set(name ${prefix}_${label})
    if(sub)
        string(REPLACE "/" "_" sub "${sub}")
        set(name ${name}_${sub})
    endif()
    set(${out} ${name}_${stem} PARENT_SCOPE)
endfunction()

# morvessa_add_tests(LABEL label [LIBS l...] [FUZZ_TIMEOUT seconds])
# In a tests/<folder>/CMakeLists.txt: every *_test.cpp below the folder becomes one GoogleTest
# executable, every *_bench.cpp a benchmark executable and every *_fuzz.cpp a libFuzzer
# target, whose inputs each have FUZZ_TIMEOUT seconds (default 10) before they count as a
# hang. tests/CMakeLists.txt refuses a tree where some such file is registered by no folder.
function(morvessa_add_tests)
    cmake_parse_arguments(ARG "" "LABEL;FUZZ_TIMEOUT" "LIBS" ${ARGN})
    if(NOT ARG_FUZZ_TIMEOUT)
        set(ARG_FUZZ_TIMEOUT 10)
    endif()
    morvessa_test_sources(tests "_test.cpp")
    morvessa_test_sources(benches "_bench.cpp")
    morvessa_test_sources(fuzzers "_fuzz.cpp")
    set_property(GLOBAL APPEND PROPERTY MORVESSA_REGISTERED_TEST_SOURCES
                 ${tests} ${benches} ${fuzzers})
    if(MORVESSA_TESTS)
        foreach(src ${tests})
            morvessa_test_name(exe test ${src} ${ARG_LABEL})
            add_executable(${exe} ${src})
            target_link_libraries(${exe} PRIVATE ${ARG_LIBS} morvessa_test_support GTest::gmock
                                                 GTest::gtest_main)
            morvessa_target_options(${exe})
            # Also compiled in, for tests that run outside ctest.
            target_compile_definitions(${exe} PRIVATE
                MORVESSA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                MORVESSA_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
            # gtest_discover_tests cannot carry a list-valued ENVIRONMENT, so the binary
            # folder reaches the tests through the compile definition above only.
            gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
                                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                                 PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300
                                 ENVIRONMENT "MORVESSA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
        endforeach()
    endif()
    if(MORVESSA_BENCH)
        foreach(src ${benches})
            morvessa_test_name(exe bench ${src} ${ARG_LABEL})
            add_executable(${exe} ${src})
            target_link_libraries(${exe} PRIVATE ${ARG_LIBS} morvessa_test_support
                                                 benchmark::benchmark_main)
            morvessa_target_options(${exe})
        endforeach()
    endif()
    if(MORVESSA_FUZZ)
        foreach(src ${fuzzers})
            morvessa_test_name(exe fuzz ${src} ${ARG_LABEL})
            get_filename_component(stem ${src} NAME_WE)
            add_executable(${exe} ${src})
            target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
            morvessa_target_options(${exe})
            target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
            set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus_${stem})
            file(MAKE_DIRECTORY ${corpus})
            add_test(NAME ${exe}
                     COMMAND ${exe} -max_total_time=${MORVESSA_FUZZ_SECONDS}
                             -timeout=${ARG_FUZZ_TIMEOUT}
                             -rss_limit_mb=2048 ${corpus})
            set_tests_properties(${exe} PROPERTIES LABELS "fuzz;${ARG_LABEL}" TIMEOUT 600)
        endforeach()
    endif()
endfunction()
