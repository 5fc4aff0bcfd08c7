# cmake -DIN=file -DOUT=file.cpp -P EmbedFile.cmake: the bytes of IN as a C++ array.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include <cstddef>\n"
  "namespace qor::dbtool {\n"
  "extern const unsigned char kSampleSeason[];\n"
  "extern const std::size_t kSampleSeasonSize;\n"
  "const unsigned char kSampleSeason[] = {${bytes}};\n"
  "const std::size_t kSampleSeasonSize = ${size};\n"
  "}\n")
