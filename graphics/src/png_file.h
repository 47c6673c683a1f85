// Pictures of windows kept as PNG files.
#ifndef GRAPHICS_PNG_FILE_H
#define GRAPHICS_PNG_FILE_H

#include "surface.h"

// Saves the window's picture, exactly its pixels, as a PNG file in the
// current directory named after its title: "Title.png", or "Title-2.png",
// "Title-3.png", ... when that name is taken; an existing file is never
// overwritten and a failed write leaves no file. One notice says where the
// picture went or why it could not be saved; offScreenReason, when not
// empty, says why the window was drawn off screen.
void keepPicture(Surface &surface, const std::string &offScreenReason);

// Keeps the picture of a window that closes: in the file the window was
// given, replacing any file of that name whole and saying only why when it
// cannot; or else, for a window that was not on screen (offScreenReason says
// why), as keepPicture does.
void keepPictureOnClose(Surface &surface, const std::string &offScreenReason);

// Whether a picture could not be written to the file its window was given,
// since this was last asked.
bool takePictureFileFailure();

#endif
