// Finds a font family's face file through fontconfig, which is loaded only
// when first asked: most runs never need it, as the faces the library was
// built with are there.
#ifndef GRAPHICS_FONT_LOOKUP_H
#define GRAPHICS_FONT_LOOKUP_H

#include <string>

struct FontconfigCalls;
struct _FcConfig;

class FontLookup {
public:
    FontLookup() = default;
    ~FontLookup();
    FontLookup(const FontLookup &) = delete;
    FontLookup &operator=(const FontLookup &) = delete;

    // The file and face index of a scalable face for family; false when
    // there is none, with why in failure when fontconfig cannot be loaded.
    bool find(const char *family, std::string &path, int &index, std::string &failure);

private:
    const FontconfigCalls *fontconfig = nullptr;
    _FcConfig *configuration = nullptr;

    _FcConfig *config(std::string &failure);
};

#endif
