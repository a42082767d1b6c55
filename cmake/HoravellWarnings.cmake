# The project's own targets build with these warnings; third-party code does not.
function(horavell_warnings target)
    target_compile_options(
        ${target}
        PRIVATE
            -Wall
            -Wextra
            -Wshadow
            -Wnon-virtual-dtor
            -Wold-style-cast
            $<$<BOOL:${HORAVELL_WERROR}>:-Werror>
            # GCC 12 warns of an overlapping memcpy inside std::string's assignment from a literal
            # once it inlines at -O2 (GCC bug 105329), which would fail every optimised build.
            $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
    )
endfunction()
