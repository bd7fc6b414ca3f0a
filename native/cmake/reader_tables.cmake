# Compiles the reader's data tables (src/reader/*.json) into tessary_core, and links ICU for the Unicode
# character classes the game-string readers test.
#
# Included by native/CMakeLists.txt it adds the build step; run as a script
# (cmake -DTABLE=... -DSYMBOL=... -DOUTPUT=... [-DNAMESPACE=...] -P reader_tables.cmake) it is that step: it
# writes one C++ file defining `const std::string_view <SYMBOL>` with the table's text as a raw string
# literal, in NAMESPACE (tessary::reader unless given).

if(CMAKE_SCRIPT_MODE_FILE)
    set(delimiter "tessary_table")
    if(NOT NAMESPACE)
        set(NAMESPACE tessary::reader)
    endif()
    file(READ ${TABLE} text)
    string(FIND "${text}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${TABLE} contains the literal's delimiter")
    endif()
    set(out "// Generated from ${TABLE} by native/cmake/reader_tables.cmake. Do not edit.\n")
    string(APPEND out "#include <string_view>\n\nnamespace ${NAMESPACE} {\n\n")
    string(APPEND out "extern const std::string_view ${SYMBOL};\n")
    string(APPEND out "const std::string_view ${SYMBOL} = R\"${delimiter}(${text})${delimiter}\";\n")
    string(APPEND out "\n} // namespace ${NAMESPACE}\n")
    file(WRITE ${OUTPUT}.tmp "${out}")
    file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
    file(REMOVE ${OUTPUT}.tmp)
    return()
endif()

pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET icu-uc)
target_link_libraries(tessary_core PUBLIC PkgConfig::ICU_UC)

set(TESSARY_ATTR_ORDER_JSON ${CMAKE_CURRENT_SOURCE_DIR}/src/reader/attr_order.json)
set(TESSARY_ATTR_ORDER_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/reader/attr_order_text.cpp)
add_custom_command(
    OUTPUT ${TESSARY_ATTR_ORDER_CPP}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${TESSARY_ATTR_ORDER_JSON} -DSYMBOL=ATTR_ORDER_JSON
            -DOUTPUT=${TESSARY_ATTR_ORDER_CPP} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${TESSARY_ATTR_ORDER_JSON} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Compiling the reader's attribute table"
    VERBATIM)
target_sources(tessary_core PRIVATE ${TESSARY_ATTR_ORDER_CPP})
