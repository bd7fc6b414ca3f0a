# Compiles the tactic role tables (src/tactic/role_tables.json) into tessary_core, with the reader's
# table step (reader_tables.cmake run as a script).

set(TESSARY_ROLE_TABLES_JSON ${CMAKE_CURRENT_SOURCE_DIR}/src/tactic/role_tables.json)
set(TESSARY_ROLE_TABLES_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/tactic/role_tables_text.cpp)
add_custom_command(
    OUTPUT ${TESSARY_ROLE_TABLES_CPP}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${TESSARY_ROLE_TABLES_JSON} -DSYMBOL=ROLE_TABLES_JSON
            -DNAMESPACE=tessary::tactic -DOUTPUT=${TESSARY_ROLE_TABLES_CPP}
            -P ${CMAKE_CURRENT_LIST_DIR}/reader_tables.cmake
    DEPENDS ${TESSARY_ROLE_TABLES_JSON} ${CMAKE_CURRENT_LIST_DIR}/reader_tables.cmake
    COMMENT "Compiling the tactic role tables"
    VERBATIM)
target_sources(tessary_core PRIVATE ${TESSARY_ROLE_TABLES_CPP})
