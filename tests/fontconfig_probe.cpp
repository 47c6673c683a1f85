// Loads fontconfig's configuration and fonts, as a program that looks a
// face up does, and ends.
#include <fontconfig/fontconfig.h>

int main()
{
    FcConfig *config = FcInitLoadConfigAndFonts();
    bool loaded = config != nullptr;
    FcConfigDestroy(config);
    return loaded ? 0 : 1;
}
