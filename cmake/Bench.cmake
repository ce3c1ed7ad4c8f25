# The refresh benchmark: a Windows program run by scripts/bench, never by CTest.
file(GLOB QUORL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
add_executable(RefreshBench ${QUORL_BENCH_SOURCES} ${QUORL_RESOURCES})
quorl_target_options(RefreshBench)
target_link_libraries(RefreshBench PRIVATE quorl_app psapi iphlpapi)
