# Writes a C++ source holding the application icon's PNG bytes.
#   cmake -DINPUT=<icon.png> -DOUTPUT=<source.cpp> -P embed_icon.cmake
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}. Do not edit.\n"
  "#include \"desktop/framework/app_icon.h\"\n\n"
  "namespace tovlane::desktop {\n"
  "namespace {\nconst unsigned char kIcon[] = {${bytes}};\n}  // namespace\n\n"
  "std::span<const unsigned char> app_icon_png() { return kIcon; }\n\n"
  "}  // namespace tovlane::desktop\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
