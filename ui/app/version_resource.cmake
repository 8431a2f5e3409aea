# Generates the program's version resource: the 52-byte fixed file-information record of the
# project version, written into a C++ source as resource number 1.
#   korvane_version_resource(<out-var>)  sets <out-var> to the generated source file.

# Appends a source line with the four little-endian bytes of a 32-bit value to `var`.
function(_korvane_append_le32 var value)
    set(line "   ")
    foreach(shift 0 8 16 24)
        math(EXPR byte "(${value} >> ${shift}) & 0xFF" OUTPUT_FORMAT HEXADECIMAL)
        string(APPEND line " ${byte},")
    endforeach()
    set(${var} "${${var}}${line}\n" PARENT_SCOPE)
endfunction()

function(korvane_version_resource out_var)
    set(parts)
    foreach(part MAJOR MINOR PATCH TWEAK)
        set(n "${PROJECT_VERSION_${part}}")
        if(n STREQUAL "")
            set(n 0)
        endif()
        if(n GREATER 65535)
            message(FATAL_ERROR "Version part ${part} (${n}) does not fit in 16 bits")
        endif()
        list(APPEND parts ${n})
    endforeach()
    list(GET parts 0 major)
    list(GET parts 1 minor)
    list(GET parts 2 release)
    list(GET parts 3 build)
    math(EXPR version_ms "(${major} << 16) | ${minor}")
    math(EXPR version_ls "(${release} << 16) | ${build}")

    set(KORVANE_VERSION_BYTES "")
    foreach(word
            0xFEEF04BD     # signature
            0x00010000     # structure version 1.0
            ${version_ms}  # file version, major and minor
            ${version_ls}  # file version, release and build
            ${version_ms}  # product version
            ${version_ls}
            0x3F           # flags mask: every defined flag
            0              # flags: a release build, no patches
            0              # OS: none of the known ones
            1              # type: application
            0              # subtype
            0              # date, high half: not stamped, so builds are reproducible
            0)             # date, low half
        _korvane_append_le32(KORVANE_VERSION_BYTES ${word})
    endforeach()

    set(out ${CMAKE_CURRENT_BINARY_DIR}/version_resource.cpp)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version_resource.cpp.in ${out} @ONLY)
    set(${out_var} ${out} PARENT_SCOPE)
endfunction()
