# Compiles the ingest's data tables (src/reader/ingest/*.tsv) into tessary_core byte for byte (line
# endings included, which a raw string literal would not keep).
#
# Included by native/CMakeLists.txt it adds the build step; run as a script
# (cmake -DTABLE=... -DSYMBOL=... -DOUTPUT=... -P ingest_tables.cmake) it is that step: it writes one C++
# file defining `const std::string_view <SYMBOL>` over the table's bytes.

if(CMAKE_SCRIPT_MODE_FILE)
    file(READ ${TABLE} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    set(out "// Generated from ${TABLE} by native/cmake/ingest_tables.cmake. Do not edit.\n")
    string(APPEND out "#include <string_view>\n\nnamespace tessary::ingest {\n\nnamespace {\n")
    string(APPEND out "constexpr char ${SYMBOL}_BYTES[] = {${bytes}'\\0'};\n} // namespace\n\n")
    string(APPEND out "extern const std::string_view ${SYMBOL};\n")
    string(APPEND out "const std::string_view ${SYMBOL}{${SYMBOL}_BYTES, ${size}};\n")
    string(APPEND out "\n} // namespace tessary::ingest\n")
    file(WRITE ${OUTPUT}.tmp "${out}")
    file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
    file(REMOVE ${OUTPUT}.tmp)
    return()
endif()

set(TESSARY_DEMONYM_TSV ${CMAKE_CURRENT_SOURCE_DIR}/src/reader/ingest/demonyms.tsv)
set(TESSARY_DEMONYM_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/reader/ingest/demonym_table.cpp)
add_custom_command(
    OUTPUT ${TESSARY_DEMONYM_CPP}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${TESSARY_DEMONYM_TSV} -DSYMBOL=DEMONYM_TABLE
            -DOUTPUT=${TESSARY_DEMONYM_CPP} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${TESSARY_DEMONYM_TSV} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Compiling the demonym table"
    VERBATIM)
target_sources(tessary_core PRIVATE ${TESSARY_DEMONYM_CPP})
