// A floor for the cost of loading the shared libraries the program uses:
// it links them all and does nothing.
#include <X11/Xlib.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdlib>
#include <string>

int main(int argc, char **)
{
    // Never true; keeps every library referenced, so none is dropped at link time.
    if (argc > 1000) {
        FT_Library library;
        FT_Init_FreeType(&library);
        FcInit();
        XOpenDisplay(nullptr);
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        return int(std::string("x").size());
    }
    return 0;
}
