# Compiles the staff role-fit weights into tessary_core. The page imports the same file
# (web/src/staff/staff_role_weights.json), so the two sides score with one catalogue.

set(TESSARY_STAFF_ROLE_WEIGHTS_JSON ${PROJECT_SOURCE_DIR}/web/src/staff/staff_role_weights.json)
set(TESSARY_STAFF_ROLE_WEIGHTS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/db/queries/staff_role_weights_text.cpp)
add_custom_command(
    OUTPUT ${TESSARY_STAFF_ROLE_WEIGHTS_CPP}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${TESSARY_STAFF_ROLE_WEIGHTS_JSON} -DSYMBOL=STAFF_ROLE_WEIGHTS
            -DNAMESPACE=tessary::db::queries -DOUTPUT=${TESSARY_STAFF_ROLE_WEIGHTS_CPP}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/reader_tables.cmake
    DEPENDS ${TESSARY_STAFF_ROLE_WEIGHTS_JSON} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/reader_tables.cmake
    COMMENT "Compiling the staff role-fit weights"
    VERBATIM)
target_sources(tessary_core PRIVATE ${TESSARY_STAFF_ROLE_WEIGHTS_CPP})
