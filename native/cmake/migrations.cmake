# Compiles the numbered SQL migration files under src/db/migrations/ into tessary_core.
#
# This file has two roles. Included by native/CMakeLists.txt, it adds the build step; run as a script
# (cmake -DMIGRATIONS_DIR=... -DOUTPUT=... -P migrations.cmake), it is that step: it writes one C++ file
# holding every migration text as a raw string literal, in version order, per component.

if(CMAKE_SCRIPT_MODE_FILE)
    set(delimiter "tessary_sql")
    set(out "// Generated from src/db/migrations/ by native/cmake/migrations.cmake. Do not edit.\n")
    string(APPEND out "#include \"db/migrations.hpp\"\n\nnamespace tessary::db {\n\nnamespace {\n")
    foreach(component global save)
        file(GLOB files RELATIVE ${MIGRATIONS_DIR}/${component} ${MIGRATIONS_DIR}/${component}/*.sql)
        list(SORT files)
        string(TOUPPER ${component} upper)
        string(APPEND out "\nconstexpr Migration ${upper}_ENTRIES[] = {\n")
        set(expected 1)
        foreach(name ${files})
            if(NOT name MATCHES "^([0-9][0-9][0-9])_[a-z0-9_]+\\.sql$")
                message(FATAL_ERROR "migration file ${component}/${name}: not named NNN_name.sql")
            endif()
            math(EXPR version "${CMAKE_MATCH_1}")  # drops the leading zeros
            if(NOT version EQUAL expected)
                message(FATAL_ERROR "migration ${component}/${name}: expected version ${expected}")
            endif()
            math(EXPR expected "${expected} + 1")
            file(READ ${MIGRATIONS_DIR}/${component}/${name} sql)
            string(FIND "${sql}" ")${delimiter}\"" clash)
            if(NOT clash EQUAL -1)
                message(FATAL_ERROR "migration ${component}/${name} contains the literal's delimiter")
            endif()
            string(APPEND out "    {${version}, R\"${delimiter}(${sql})${delimiter}\"},\n")
        endforeach()
        string(APPEND out "};\n")
    endforeach()
    string(APPEND out "\n} // namespace\n\n")
    string(APPEND out "constinit const std::span<const Migration> GLOBAL_MIGRATIONS{GLOBAL_ENTRIES};\n")
    string(APPEND out "constinit const std::span<const Migration> SAVE_MIGRATIONS{SAVE_ENTRIES};\n")
    string(APPEND out "\n} // namespace tessary::db\n")
    # Rewrite only on change, so an unchanged migration set does not rebuild the library.
    file(WRITE ${OUTPUT}.tmp "${out}")
    file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
    file(REMOVE ${OUTPUT}.tmp)
    return()
endif()

set(TESSARY_MIGRATIONS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/db/migrations)
set(TESSARY_MIGRATIONS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/db/migration_texts.cpp)
file(GLOB TESSARY_MIGRATION_FILES CONFIGURE_DEPENDS
    ${TESSARY_MIGRATIONS_DIR}/global/*.sql ${TESSARY_MIGRATIONS_DIR}/save/*.sql)
add_custom_command(
    OUTPUT ${TESSARY_MIGRATIONS_CPP}
    COMMAND ${CMAKE_COMMAND} -DMIGRATIONS_DIR=${TESSARY_MIGRATIONS_DIR} -DOUTPUT=${TESSARY_MIGRATIONS_CPP}
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${TESSARY_MIGRATION_FILES} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Compiling the SQL migrations"
    VERBATIM)
target_sources(tessary_core PRIVATE ${TESSARY_MIGRATIONS_CPP})
