# The programs that the README pictures show, built only when scripts/screenshots asks for them: one source, built as
# each program under its own name with its own icon.
foreach(program webserver browser chat)
    add_executable(${program} EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/pictures/PictureProgram.cpp
        ${CMAKE_SOURCE_DIR}/tools/pictures/${program}.rc)
    quorl_target_options(${program})
    target_link_libraries(${program} PRIVATE ws2_32)
endforeach()
