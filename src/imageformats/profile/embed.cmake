# Writes a C++ source holding the bytes of INPUT as quill::kCmykProfileData.
# Usage: cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include \"imageformats/cmykprofile.h\"\nnamespace quill {\nconst uint8_t kCmykProfileData[] = {\n${bytes}\n};\nconst size_t kCmykProfileDataSize = ${size};\n}  // namespace quill\n")
