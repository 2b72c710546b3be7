# cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=name -P EmbedText.cmake
# Writes a C++ source that holds the bytes of INPUT as nc::SYMBOL (a char array) and
# nc::SYMBOLSize, so that data the program needs is part of the library that uses it.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
# Lines of a few hundred characters keep the file readable for the compiler's messages.
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n" body "${body}")
file(WRITE "${OUTPUT}.tmp"
     "// Made by EmbedText.cmake from ${INPUT}: do not edit.\n"
     "#include <cstddef>\n"
     "namespace nc {\n"
     "extern const char ${SYMBOL}[];\n"
     "extern const size_t ${SYMBOL}Size;\n"
     "const char ${SYMBOL}[] = {\n${body}'\\0'};\n"
     "const size_t ${SYMBOL}Size = ${bytes};\n"
     "} // namespace nc\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
