# What the ARM build and the tests' host build share: the language, the warnings and the libraries.
get_filename_component(ZARVO_ROOT "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_compile_options(-g -Wall -Werror
    "$<$<COMPILE_LANGUAGE:CXX>:-Wextra;-Wshadow;-Wconversion;-Wno-sign-conversion>")
include_directories("${ZARVO_ROOT}")

# An object library of the named files, which may lie anywhere under the user's folder or, without
# one, in the fetched copy. cmake/NAME holds the header that fits the library to this image.
function(add_dependency name user_folder)
    set(folder "${user_folder}")
    if(NOT folder)
        set(folder "${ZARVO_ROOT}/build/libraries/${name}")
        execute_process(
            COMMAND "${ZARVO_ROOT}/scripts/fetch-libraries" "${ZARVO_ROOT}/build/libraries" ${name}
            COMMAND_ERROR_IS_FATAL ANY)
    endif()

    add_library(${name} OBJECT)
    target_include_directories(${name} SYSTEM PUBLIC "${ZARVO_ROOT}/cmake/${name}")
    foreach(file IN LISTS ARGN)
        file(GLOB_RECURSE path "${folder}/${file}")
        list(LENGTH path count)
        if(NOT count EQUAL 1)
            message(FATAL_ERROR "${name}: expected one ${file} under ${folder}, found ${count}")
        endif()
        get_filename_component(parent "${path}" DIRECTORY)
        target_sources(${name} PRIVATE "${path}")
        target_include_directories(${name} SYSTEM PUBLIC "${parent}")
    endforeach()
endfunction()

add_dependency(libfdt "${LIBFDT_DIR}"
    libfdt.h fdt.c fdt_empty_tree.c fdt_ro.c fdt_rw.c fdt_sw.c fdt_wip.c)
# A checkout has a header of that name beside its sources, which an include path cannot outrank.
target_compile_options(libfdt PUBLIC "$<$<COMPILE_LANGUAGE:C,CXX>:SHELL:-include libfdt_env.h>")
