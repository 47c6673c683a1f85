/*
 * Turns a font family name into a font file path and face index by asking fontconfig, called
 * through function pointers from a library loaded at run time. A lookup first obtains the
 * configuration, which is loaded on first need and kept in the object until its destructor. It
 * then builds a pattern from the name, has fontconfig match it, and copies the answer out before
 * freeing both patterns.
 */
#include "picture/font_lookup.h"

#include "escape.h"
#include "shared_library.h"

#include <fontconfig/fontconfig.h>

// One list feeds both the pointer members and findAll, so another fontconfig function is added
// here alone.
#define GRAPHICS_FONTCONFIG_FUNCTIONS(FUNCTION)                                                                \
    FUNCTION(FcConfigDestroy) FUNCTION(FcConfigSubstitute) FUNCTION(FcDefaultSubstitute) FUNCTION(FcFontMatch) \
    FUNCTION(FcInitLoadConfigAndFonts) FUNCTION(FcNameParse) FUNCTION(FcPatternAddBool)                        \
    FUNCTION(FcPatternDestroy) FUNCTION(FcPatternGetInteger) FUNCTION(FcPatternGetString)

struct FontconfigCalls {
    GRAPHICS_FONTCONFIG_FUNCTIONS(RUNTIME_SYMBOL_POINTER)
    bool findAll(SharedLibrary &library) { return true GRAPHICS_FONTCONFIG_FUNCTIONS(RUNTIME_SYMBOL_FOUND); }
};

FontLookup::~FontLookup()
{
    if (configuration)
        fontconfig->FcConfigDestroy(configuration);
}

// Fontconfig's configuration, loaded once; null, with why in failure when
// fontconfig itself cannot be loaded.
FcConfig *FontLookup::config(std::string &failure)
{
    if (!fontconfig) {
        std::string why;
        fontconfig = loadedOnce<FontconfigCalls>("libfontconfig.so.1", why);
        if (!fontconfig) {
            failure = "fontconfig cannot be loaded: " + escaped(why.c_str());
            return nullptr;
        }
    }
    // A load that gives null is tried again at the next call.
    if (!configuration)
        configuration = fontconfig->FcInitLoadConfigAndFonts();
    return configuration;
}

bool FontLookup::find(const char *family, std::string &path, int &index, std::string &failure)
{
    FcConfig *config = this->config(failure);
    if (!config)
        return false;
    bool found = false;
    FcPattern *pattern = fontconfig->FcNameParse(reinterpret_cast<const FcChar8 *>(family));
    if (pattern) {
        fontconfig->FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        fontconfig->FcConfigSubstitute(config, pattern, FcMatchPattern);
        fontconfig->FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Fontconfig gives the closest face it has, so the file may belong to another family.
        FcPattern *match = fontconfig->FcFontMatch(config, pattern, &result);
        FcChar8 *file = nullptr;
        if (match && fontconfig->FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            // The string belongs to match, so it is copied before match is destroyed.
            path = reinterpret_cast<const char *>(file);
            if (fontconfig->FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
                index = 0;
            found = true;
        }
        if (match)
            fontconfig->FcPatternDestroy(match);
        fontconfig->FcPatternDestroy(pattern);
    }
    return found;
}
