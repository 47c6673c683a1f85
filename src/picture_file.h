// The chart's picture, kept in the file named on the command line.
#ifndef PICTURE_FILE_H
#define PICTURE_FILE_H

#include <string>
#include <sys/stat.h>

// Why a name cannot take the picture, which is always PNG: its extension
// names another picture or document format; "" when it can.
std::string pictureNameRefusal(const char *path);

// Whether the named picture file is the given file (however either is
// named), so that writing the picture would replace it or mix into what is
// written there: a regular file, a pipe, a socket, or a terminal when
// fileIsTerminal says the file is one. Another device, such as /dev/null,
// can take both.
bool pictureLeadsTo(const char *path, const struct stat &file, bool fileIsTerminal = false);

// The file named for the picture: null for none, "-" for standard output's.
class PictureFile {
public:
    PictureFile(const char *path, const char *title);
    ~PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    // For "-": keeps standard output's file for the picture and sends the
    // program's own text to standard error from here on. "", or why not
    // (standard output is a terminal, which a picture would garble).
    std::string takeStandardOutput();

    // Writes the current window's picture (titled title) to the named file,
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
    int stream = -1;  // standard output's file, for "-"
};

#endif
