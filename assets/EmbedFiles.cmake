# cmake -DOUTPUT=file.cpp -DDIR=folder "-DFILES=name;file;name;file..." -P EmbedFiles.cmake
# Writes a C++ source defining each file's bytes as std::span<const std::uint8_t> NAME in
# namespace horavell::pictureFiles (declared by ui/PictureFiles.h).
set(text "// Made from the files in assets/ when the program is built.\n")
string(APPEND text
       "#include \"ui/PictureFiles.h\"\n\nnamespace horavell::pictureFiles {\nnamespace {\n"
)
set(spans "")
list(LENGTH FILES count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET FILES ${i} name)
    list(GET FILES ${j} file)
    file(READ "${DIR}/${file}" hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
                         "\\1\n    " bytes "${bytes}"
    )
    string(APPEND text "// ${file}\nconst std::uint8_t ${name}Bytes[] = {\n    ${bytes}\n};\n")
    string(APPEND spans "const std::span<const std::uint8_t> ${name}{${name}Bytes};\n")
endforeach()
string(APPEND text "} // namespace\n\n${spans}\n} // namespace horavell::pictureFiles\n")
file(WRITE "${OUTPUT}" "${text}")
