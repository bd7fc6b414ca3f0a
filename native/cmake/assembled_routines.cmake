# Assembles the test kit's routines (testkit/routines/*.S, GNU as in Intel syntax) into the test kit, each
# linked at the address its first line names (`# address: 0x...`), so that its RIP-relative operands and
# calls land where a test places it.
#
# Included by native/CMakeLists.txt it defines tessary_assemble_routines(target), which adds the build
# step to that target; run as a script (cmake -DROUTINES=a.S;b.S -DWORK=dir -DOUTPUT=table.cpp -DAS=...
# -DLD=... -DOBJCOPY=... -DNM=... -P assembled_routines.cmake) it is that step: for each file it assembles
# (as), links (ld -Ttext), takes the bytes (objcopy -O binary) and the labels (nm), and writes one C++ file
# with the table behind testkit/assembled_routines.hpp.

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_policy(VERSION 3.25)
    file(MAKE_DIRECTORY ${WORK})
    set(arrays "")
    set(entries "")
    set(index 0)
    foreach(source ${ROUTINES})
        get_filename_component(stem ${source} NAME_WE)
        file(STRINGS ${source} first_line LIMIT_COUNT 1)
        if(NOT first_line MATCHES "^# address: (0x[0-9a-fA-F]+)[ \t]*$")
            message(FATAL_ERROR "${source}: the first line must be `# address: 0x...` (the link address)")
        endif()
        set(address ${CMAKE_MATCH_1})
        set(object ${WORK}/${stem}.o)
        set(linked ${WORK}/${stem}.elf)
        set(binary ${WORK}/${stem}.bin)
        execute_process(COMMAND ${AS} --64 -o ${object} ${source} COMMAND_ERROR_IS_FATAL ANY)
        # -N: the data right behind the code, no page alignment between them (and no warning about it).
        execute_process(
            COMMAND ${LD} -N --no-warn-rwx-segments --build-id=none -e ${address} -Ttext=${address}
                    -o ${linked} ${object}
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${OBJCOPY} -O binary ${linked} ${binary} COMMAND_ERROR_IS_FATAL ANY)
        # The labels of the routine's own source (not the ones the linker adds), at their linked addresses.
        execute_process(COMMAND ${NM} --defined-only --format=posix ${object}
                        OUTPUT_VARIABLE own_symbols COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${NM} --defined-only --format=posix ${linked}
                        OUTPUT_VARIABLE linked_symbols COMMAND_ERROR_IS_FATAL ANY)
        set(own_names "")
        string(REPLACE "\n" ";" own_lines "${own_symbols}")
        foreach(line ${own_lines})
            if(line MATCHES "^([^ ]+) [tTdDrRbB] ")
                list(APPEND own_names ${CMAKE_MATCH_1})
            endif()
        endforeach()
        set(symbols "")
        string(REPLACE "\n" ";" linked_lines "${linked_symbols}")
        foreach(line ${linked_lines})
            if(line MATCHES "^([^ ]+) [a-zA-Z] ([0-9a-fA-F]+)")
                set(name ${CMAKE_MATCH_1})
                set(value ${CMAKE_MATCH_2})
                if(name IN_LIST own_names)
                    string(APPEND symbols "    {\"${name}\", 0x${value}},\n")
                endif()
            endif()
        endforeach()
        file(READ ${binary} hex HEX)
        string(LENGTH "${hex}" digits)
        math(EXPR size "${digits} / 2")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND arrays "constexpr std::array<std::uint8_t, ${size}> routine_${index}_bytes{${bytes}};\n")
        string(APPEND arrays "constexpr AssembledSymbol routine_${index}_symbols[] = {\n${symbols}    {{}, 0}};\n")
        string(APPEND entries "    {\"${stem}\", ${address}, routine_${index}_bytes, "
                              "std::span(routine_${index}_symbols, std::size(routine_${index}_symbols) - 1)},\n")
        math(EXPR index "${index} + 1")
    endforeach()
    set(out "// Generated from testkit/routines/*.S by native/cmake/assembled_routines.cmake. Do not edit.\n")
    string(APPEND out "#include <array>\n#include <cstdint>\n#include <iterator>\n#include <span>\n\n")
    string(APPEND out "#include \"assembled_routines.hpp\"\n\nnamespace tessary::testkit {\n\n")
    string(APPEND out "namespace {\n\n${arrays}\n} // namespace\n\n")
    string(APPEND out "extern const std::span<const AssembledRoutine> ASSEMBLED_ROUTINES;\n")
    string(APPEND out "constinit const AssembledRoutine assembled_routine_table[] = {\n${entries}};\n")
    string(APPEND out "constinit const std::span<const AssembledRoutine> ASSEMBLED_ROUTINES(assembled_routine_table);\n")
    string(APPEND out "\n} // namespace tessary::testkit\n")
    file(WRITE ${OUTPUT}.tmp "${out}")
    file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
    file(REMOVE ${OUTPUT}.tmp)
    return()
endif()

find_program(TESSARY_AS as REQUIRED)
find_program(TESSARY_LD ld REQUIRED)
find_program(TESSARY_OBJCOPY objcopy REQUIRED)
find_program(TESSARY_NM nm REQUIRED)
set(TESSARY_ROUTINES_CMAKE ${CMAKE_CURRENT_LIST_FILE})

function(tessary_assemble_routines target)
    file(GLOB routines CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testkit/routines/*.S)
    list(SORT routines)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/generated/testkit/routines)
    set(table ${CMAKE_CURRENT_BINARY_DIR}/generated/testkit/assembled_routine_table.cpp)
    list(JOIN routines "$<SEMICOLON>" routine_list)
    add_custom_command(
        OUTPUT ${table}
        COMMAND ${CMAKE_COMMAND} "-DROUTINES=${routine_list}" -DWORK=${work} -DOUTPUT=${table}
                -DAS=${TESSARY_AS} -DLD=${TESSARY_LD} -DOBJCOPY=${TESSARY_OBJCOPY} -DNM=${TESSARY_NM}
                -P ${TESSARY_ROUTINES_CMAKE}
        DEPENDS ${routines} ${TESSARY_ROUTINES_CMAKE}
        COMMENT "Assembling the test kit's routines"
        VERBATIM)
    target_sources(${target} PRIVATE ${table})
endfunction()
