# Checks that one module of native/src never reaches another through its includes, directly or through
# the headers of any other module, so that the two keep depending on each other in one direction only.
#
#   cmake -DSOURCE_DIR=<native/src> -DLOWER=reader -DUPPER=compat -P check_layering.cmake
#
# Every file under SOURCE_DIR/LOWER is read; each quoted include that names a file under SOURCE_DIR is
# followed into that file, and so on. An include that lands under SOURCE_DIR/UPPER fails the check with
# the chain of files that leads there.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT LOWER OR NOT UPPER)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DLOWER=... -DUPPER=... -P check_layering.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}/${LOWER}" OR NOT IS_DIRECTORY "${SOURCE_DIR}/${UPPER}")
    message(FATAL_ERROR "no module folder ${SOURCE_DIR}/${LOWER} or ${SOURCE_DIR}/${UPPER}")
endif()

file(GLOB_RECURSE start_files RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${LOWER}/*.hpp" "${SOURCE_DIR}/${LOWER}/*.cpp" "${SOURCE_DIR}/${LOWER}/*.h")
list(SORT start_files)

# Breadth first over the include graph; `via_<file>` remembers which file first included it.
set(queue ${start_files})
set(seen ${start_files})
set(violations "")
while(queue)
    list(POP_FRONT queue current)
    file(STRINGS "${SOURCE_DIR}/${current}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
        # Quoted includes are written from native/src; one beside the including file is tried too.
        get_filename_component(current_dir "${current}" DIRECTORY)
        if(EXISTS "${SOURCE_DIR}/${included}")
            set(target "${included}")
        elseif(current_dir AND EXISTS "${SOURCE_DIR}/${current_dir}/${included}")
            set(target "${current_dir}/${included}")
        else()
            continue() # generated or outside native/src
        endif()
        if(target MATCHES "^${UPPER}/")
            set(chain "${target}")
            set(step "${current}")
            while(step)
                string(PREPEND chain "${step} -> ")
                string(MAKE_C_IDENTIFIER "via_${step}" key)
                set(step "${${key}}")
            endwhile()
            list(APPEND violations "${chain}")
            continue()
        endif()
        if(NOT target IN_LIST seen)
            list(APPEND seen "${target}")
            list(APPEND queue "${target}")
            string(MAKE_C_IDENTIFIER "via_${target}" key)
            set(${key} "${current}")
        endif()
    endforeach()
endwhile()

if(violations)
    list(LENGTH violations count)
    string(REPLACE ";" "\n  " listed "${violations}")
    message(FATAL_ERROR "${LOWER}/ reaches ${UPPER}/ through its includes (${count}); ${UPPER}/ builds on "
                        "${LOWER}/, never the other way round:\n  ${listed}")
endif()
list(LENGTH seen count)
message(STATUS "${LOWER}/ does not reach ${UPPER}/ (${count} files followed)")
