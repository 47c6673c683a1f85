// A floor for finding the font: loads fontconfig's configuration and matches
// a sans-serif face, as the program does before its first text.
#include <fontconfig/fontconfig.h>

int main()
{
    FcConfig *config = FcInitLoadConfigAndFonts();
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    return match ? 0 : 1;
}
