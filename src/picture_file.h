// The chart's picture, kept in the file named on the command line.
#ifndef PICTURE_FILE_H
#define PICTURE_FILE_H

#include <string>
#include <sys/stat.h>

// The picture format a name's extension asks for, whatever its case:
// SVG_PICTURE for .svg, PDF_PICTURE for .pdf, else PNG_PICTURE.
int pictureFormatOf(const char *path);

// The extension of a picture format's files: "png", "svg" or "pdf".
const char *pictureExtension(int format);

// Why a name cannot take a picture of the format: its extension names
// another picture or document format; "" when it can.
std::string pictureNameRefusal(const char *path, int format);

// Whether the named picture file is the given file (however either is
// named), so that writing the picture would replace it or mix into what is
// written there: a regular file, a pipe, a socket, or a terminal when
// fileIsTerminal says the file is one. Another device, such as /dev/null,
// can take both.
bool pictureLeadsTo(const char *path, const struct stat &file, bool fileIsTerminal = false);

// Whether the name leads to a terminal, the process's own (/dev/tty) among
// them, however it is named.
bool pictureIsTerminal(const char *path);

// The file named for the picture: null for none, "-" for standard output's.
class PictureFile {
public:
    // format is a picture format of the graphics library (PNG_PICTURE, ...).
    PictureFile(const char *path, const char *title, int format);
    ~PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    // For "-": keeps standard output's file for the picture and sends the
    // program's own text to standard error from here on. "", or why not
    // (standard output is a terminal, which a picture would garble).
    std::string takeStandardOutput();

    // Without a name, and without a display named or a terminal for
    // standard output, says that no picture is wanted. Else writes the
    // current window's picture (titled title), in its format, to the named
    // file,
    // as the kernel resolves the name: what ">" would refuse is refused. A
    // regular file there is replaced whole, keeping its owner, group, mode
    // and extended attributes (or, where a new file could not keep them,
    // written into), or left as it was when the picture cannot be written.
    // A character device or a named pipe (/dev/null, a process's input) is
    // written straight. The ending signals wait until
    // it is done. Returns "", or what to tell the user.
    std::string keep();

private:
    std::string path;
    std::string title;
    int format;
    int stream = -1;  // standard output's file, for "-"
};

#endif
