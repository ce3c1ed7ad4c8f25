# GoogleTest from the distribution's source package, one test executable per source folder, each one CTest entry named
# after the suite and the build (net_tests-i686, net_tests-x86_64), so that one CTest run over both trees tells them apart.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# A suite is every .cpp (and .rc) of tests/<folder>, linked against the given libraries.
function(quorl_test_suite name folder)
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${folder}/*.rc)
    # A developer may build only the test files whose names match QUORL_TEST_ONLY while others are mid-edit.
    if(QUORL_TEST_ONLY)
        list(FILTER sources INCLUDE REGEX "${QUORL_TEST_ONLY}")
    endif()
    add_executable(${name} ${sources})
    quorl_target_options(${name})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARGN} gtest_main)
    add_test(NAME ${name}-${CMAKE_SYSTEM_PROCESSOR} COMMAND ${name})
    # scripts/wine-run answers 77 where the machine cannot run this build's Wine.
    set_tests_properties(${name}-${CMAKE_SYSTEM_PROCESSOR} PROPERTIES SKIP_RETURN_CODE 77)
    if(QUORL_TEST_HELPER_TARGETS)
        add_dependencies(${name} ${QUORL_TEST_HELPER_TARGETS})
    endif()
endfunction()

# Small Windows programs that the tests start as child processes.
file(GLOB QUORL_TEST_HELPERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/helpers/*.cpp)
set(QUORL_TEST_HELPER_TARGETS)
foreach(helper ${QUORL_TEST_HELPERS})
    get_filename_component(helperName ${helper} NAME_WE)
    # A helper with a resource script of its name (its icon) takes it along.
    get_filename_component(helperFolder ${helper} DIRECTORY)
    file(GLOB helperResources ${helperFolder}/${helperName}.rc)
    add_executable(${helperName} ${helper} ${helperResources})
    quorl_target_options(${helperName})
    target_link_libraries(${helperName} PRIVATE ws2_32)
    list(APPEND QUORL_TEST_HELPER_TARGETS ${helperName})
endforeach()

# A program that loads the optional system libraries as Quorl does, in a folder of its own beside empty DLLs that
# bear those libraries' names: the libraries bound must still be the system directory's.
set(QUORL_STRAY_FOLDER ${CMAKE_BINARY_DIR}/stray)
add_executable(SystemLibraryChild ${CMAKE_SOURCE_DIR}/tests/helpers/stray/SystemLibraryChild.cpp)
quorl_target_options(SystemLibraryChild)
target_link_libraries(SystemLibraryChild PRIVATE quorl_net quorl_proc)
set_target_properties(SystemLibraryChild PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUORL_STRAY_FOLDER})
list(APPEND QUORL_TEST_HELPER_TARGETS SystemLibraryChild)
foreach(library Iphlpapi psapi)
    add_library(Stray${library} MODULE ${CMAKE_SOURCE_DIR}/tests/helpers/stray/StrayLibrary.cpp)
    quorl_target_options(Stray${library})
    set_target_properties(Stray${library} PROPERTIES OUTPUT_NAME ${library} PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${QUORL_STRAY_FOLDER})
    list(APPEND QUORL_TEST_HELPER_TARGETS Stray${library})
endforeach()

quorl_test_suite(net_tests net quorl_net)
# The words of an error code without a system text come from the string table.
target_sources(net_tests PRIVATE ${QUORL_RESOURCES})
quorl_test_suite(proc_tests proc quorl_proc)
quorl_test_suite(ui_tests ui quorl_ui)
quorl_test_suite(app_tests app quorl_app version)
# The release-imports test carries its lists as resources, rebuilt whenever a list changes.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/app/ReleaseImports.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/tests/app/ReleaseImports.txt;${CMAKE_SOURCE_DIR}/tests/app/ConsoleImports.txt")
target_sources(app_tests PRIVATE ${QUORL_RESOURCES})
# The app suite also starts the real program and the helper programs.
add_dependencies(app_tests Quorl)
# The console suite runs the console program's code over fake tables and processes, beside the real main window over
# the same fakes, and starts the real QuorlCon.exe.
quorl_test_suite(console_tests console quorl_console quorl_app version)
# The guide-examples test carries the two guides as resources, rebuilt whenever a guide changes.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/console/Guides.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/README.md;${CMAKE_SOURCE_DIR}/docs/README-windows.html")
target_sources(console_tests PRIVATE ${QUORL_RESOURCES} ${CMAKE_SOURCE_DIR}/tests/app/MainWindowFixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/net/FakeIpHelper.cpp ${CMAKE_SOURCE_DIR}/tests/proc/FakePsapiFixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/e2e/ClipboardListing.cpp)
add_dependencies(console_tests QuorlCon)
# The end-to-end suite drives the real programs from outside.
quorl_test_suite(e2e_tests e2e)
add_dependencies(e2e_tests Quorl QuorlCon)
# The app suite checks the 32-bit release's files, which it finds beside itself as QuorlRelease.exe and
# QuorlConRelease.exe.
quorl_copy_release(QuorlRelease Quorl.exe QuorlRelease.exe)
quorl_copy_release(QuorlConRelease QuorlCon.exe QuorlConRelease.exe)
add_dependencies(app_tests QuorlRelease QuorlConRelease)
# These start programs of the build folder through one shared class.
foreach(suite net_tests proc_tests app_tests console_tests e2e_tests)
    target_sources(${suite} PRIVATE ${CMAKE_SOURCE_DIR}/tests/ChildProcess.cpp)
endforeach()
# These run a console program of the build folder to its end and read what it wrote, as CSV too.
foreach(suite console_tests e2e_tests)
    target_sources(${suite} PRIVATE ${CMAKE_SOURCE_DIR}/tests/ConsoleRun.cpp ${CMAKE_SOURCE_DIR}/tests/CsvRecords.cpp)
endforeach()
# These ask a program beside stray DLLs which libraries it bound.
foreach(suite net_tests proc_tests)
    target_sources(${suite} PRIVATE ${CMAKE_SOURCE_DIR}/tests/SystemLibraryProbe.cpp)
endforeach()
# These put programs and files in a folder whose name the ANSI code page cannot spell.
foreach(suite proc_tests app_tests e2e_tests)
    target_sources(${suite} PRIVATE ${CMAKE_SOURCE_DIR}/tests/UnspellableFolder.cpp)
endforeach()
# These stand in for the service manager through one shared fake.
foreach(suite proc_tests app_tests console_tests)
    target_sources(${suite} PRIVATE ${CMAKE_SOURCE_DIR}/tests/FakeServiceManager.cpp)
endforeach()
# These read what a copy put on the clipboard through one shared class.
foreach(suite app_tests console_tests e2e_tests)
    target_sources(${suite} PRIVATE ${CMAKE_SOURCE_DIR}/tests/TestClipboard.cpp)
endforeach()
