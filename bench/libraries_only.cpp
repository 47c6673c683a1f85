// A floor for the cost of loading the shared libraries every run of the
// program loads: it links them as the program does (FreeType and libpng,
// the C++ runtime linked in) and does nothing. libxcb, the line editor and
// fontconfig are loaded only by the runs that use them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <string>

int main(int argc, char **)
{
    // Never true; keeps every library referenced, so none is dropped at link time.
    if (argc > 1000) {
        FT_Library library;
        FT_Init_FreeType(&library);
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        return int(std::string("x").size());
    }
    return 0;
}
