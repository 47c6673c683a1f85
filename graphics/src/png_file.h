// Pictures kept as PNG files.
#ifndef GRAPHICS_PNG_FILE_H
#define GRAPHICS_PNG_FILE_H

#include "framebuffer.h"

#include <string>

// Saves the picture, exactly its pixels, as a PNG file in the current
// directory named after the title: "Title.png", or "Title-2.png",
// "Title-3.png", ... when that name is taken; an existing file is never
// overwritten. Returns true with the file's path in where, or false with the
// reason in where.
bool savePicture(const Framebuffer &frame, const std::string &title, std::string &where);

// Saves the picture as savePicture does and says so in one line on standard
// error: "graphics: <subject> saved as <path>", or "graphics: <subject> could
// not be saved: <reason>".
void savePictureWithNotice(const Framebuffer &frame, const std::string &title, const std::string &subject);

#endif
