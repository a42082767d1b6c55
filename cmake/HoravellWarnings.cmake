# The project's own targets build with these warnings; third-party code does not.
function(horavell_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        $<$<BOOL:${HORAVELL_WERROR}>:-Werror>)
endfunction()
