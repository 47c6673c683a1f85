// Pictures of windows kept as PNG files.
#ifndef GRAPHICS_PNG_FILE_H
#define GRAPHICS_PNG_FILE_H

#include "export/byte_sink.h"
#include "picture/surface.h"

// Saves the window's picture, exactly its pixels, as a PNG file in the
// current directory named after its title: "Title.png", or "Title-2.png",
// "Title-3.png", ... when that name is taken; an existing file is never
// overwritten and a failed write leaves no file. One notice says where the
// picture went or why it could not be saved; offScreenReason, when not
// empty, says why the window was drawn off screen.
void savePictureAsNewFile(Surface &surface, const std::string &offScreenReason);

// Writes the window's picture as a PNG file to sink. Returns 0, or the
// errno value of the failure.
int writePicture(Surface &surface, const ByteSink &sink);

#endif
