# cmake -DINPUT=program.exe -DOUTPUT=file.cpp -P EmbedInstaller.cmake
# Writes the bytes of the development installer into a source file of the
# service library.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
    "// Made at build time from the development installer program.\n"
    "#include <cstddef>\n"
    "extern const unsigned char velmoraDevInstallerProgram[] = {${bytes}};\n"
    "extern const std::size_t velmoraDevInstallerProgramSize = sizeof velmoraDevInstallerProgram;\n")
