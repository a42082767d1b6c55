# cmake-format (Debian's cmake-format package): the layout of every CMakeLists.txt and
# cmake/*.cmake file, checked in CI by scripts/test.sh lint.
with section("format"):
    line_width = 100
    tab_size = 4
    max_subgroups_hwrap = 3
    max_pargs_hwrap = 16
    dangle_parens = True
    dangle_align = "prefix"
    command_case = "lower"
    keyword_case = "unchanged"

with section("markup"):
    enable_markup = False
