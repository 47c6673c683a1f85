#include "export/png_file.h"

#include "signal_hold.h"

#include "descriptor_wait.h"
#include "new_file.h"

#include "escape.h"
#include "notice.h"
#include "picture/palette.h"
#include "utf8.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <mutex>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// Where libpng's output goes: gathered into a buffer, so that a picture
// (a few kilobytes) is written in one call rather than one per chunk
// header, and the system's error number, or EIO for one of libpng's own,
// when the writer jumps back out.
struct PngOutput {
    explicit PngOutput(const ByteSink &sink) : sink(sink) {}

    const ByteSink &sink;
    int cause = 0;
    std::size_t used = 0;
    unsigned char gathered[16384];
};

void onPngError(png_structp png, png_const_charp)
{
    auto *output = static_cast<PngOutput *>(png_get_error_ptr(png));
    output->cause = errno ? errno : EIO;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Gives what was gathered to the sink; false, with errno kept for the
// reason, when that fails.
bool writeGathered(PngOutput &output)
{
    const int failure = output.sink(output.gathered, output.used);
    output.used = 0;
    errno = failure;
    return failure == 0;
}

// Takes libpng's output; a failed write stops the writer.
void gatherOutput(png_structp png, png_bytep data, png_size_t length)
{
    auto *output = static_cast<PngOutput *>(png_get_io_ptr(png));
    while (length > 0) {
        if (output->used == sizeof output->gathered && !writeGathered(*output))
            png_error(png, "write failed");
        std::size_t part = std::min(length, sizeof output->gathered - output->used);
        std::memcpy(output->gathered + output->used, data, part);
        output->used += part;
        data += part;
        length -= part;
    }
}

void flushGathered(png_structp png)
{
    if (!writeGathered(*static_cast<PngOutput *>(png_get_io_ptr(png))))
        png_error(png, "write failed");
}

// Packs a row two pixels to a byte, the first in the high half. The rows
// never overlap, and saying so lets the compiler pack many pixels at once.
void packRow(const std::uint8_t *__restrict pixels, png_bytep __restrict row, int width)
{
    const int pairs = width / 2;
    for (int pair = 0; pair < pairs; ++pair)
        row[pair] = png_byte(pixels[2 * pair] << 4 | pixels[2 * pair + 1]);
    if (width % 2 != 0)
        row[pairs] = png_byte(pixels[width - 1] << 4);
}

// Writes the picture as a 16-colour palette PNG, two pixels to a byte. Only
// plain data lives here, since libpng leaves through longjmp on an error.
bool writePng(const Framebuffer &frame, png_bytep row, PngOutput &output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        output.cause = ENOMEM;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, gatherOutput, flushGathered);
    // A chart is mostly long runs of one colour: the fastest deflate level
    // costs a fraction of the default one for a file hardly any larger. A
    // 4 KiB window (a dozen rows of 320 bytes) and a small hash table find
    // the same runs, and spare a run the quarter megabyte of fresh memory
    // that the defaults take, for a file about a tenth larger.
    png_set_compression_level(png, 1);
    png_set_compression_window_bits(png, 12);
    png_set_compression_mem_level(png, 4);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[colorCount];
    for (int color = 0; color < colorCount; ++color) {
        Rgb rgb = paletteColor(color);
        palette[color] = png_color{rgb.red, rgb.green, rgb.blue};
    }
    png_set_PLTE(png, info, palette, colorCount);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        packRow(frame.row(y), row, frame.width);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (!writeGathered(output)) {
        output.cause = errno;
        return false;
    }
    return true;
}

// Turns a title into a file name that stays in the current directory,
// shortened by whole characters so that it and its number and extension
// ("-100000.png") fit the file system's limit on a name.
std::string fileStem(const std::string &title)
{
    std::string stem;
    for (char c : title)
        stem += (c == '/' || c == '\0') ? '_' : c;
    if (stem.empty() || stem == "." || stem == "..")
        stem = "picture" + stem;
    long nameMax = pathconf(".", _PC_NAME_MAX);
    const int room = int(nameMax > 0 && nameMax < 4096 ? nameMax : 255) - int(sizeof "-100000.png" - 1);
    if (int(stem.size()) > room)
        stem.resize(std::size_t(wholeCharacters(stem.c_str(), room)));
    return stem;
}

// The absolute path of a file in the current directory, as far as it can be
// known (a current directory that has been removed has none).
std::string pathOf(const std::string &name)
{
    char directory[4096];
    if (!getcwd(directory, sizeof directory))
        return name;
    std::string path = directory;
    return path.back() == '/' ? path + name : path + "/" + name;
}

// Writes the picture to sink; 0, or the errno value of the failure.
int writePngTo(const ByteSink &sink, const Framebuffer &frame, png_bytep row)
{
    PngOutput output(sink);
    errno = 0;
    return writePng(frame, row, output) ? 0 : output.cause;
}

// Names the file after the title, creates it without overwriting anything
// and writes the picture's bytes into it. Returns true with the file's
// path, or false with the path it tried and the reason; a failed write
// leaves no file.
bool writeNewNumberedFile(const std::vector<unsigned char> &bytes, const std::string &title, std::string &path,
                          std::string &reason)
{
    const std::string stem = fileStem(title);
    std::string name;
    int fd = createNumberedFile(
        AT_FDCWD,
        [&](int number) { return number == 1 ? stem + ".png" : stem + "-" + std::to_string(number) + ".png"; }, 0644,
        name);
    path = pathOf(name);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    int failure = writeWaiting(fd, bytes.data(), bytes.size()) == bytes.size() ? 0 : errno;
    if (close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0)
        return true;
    reason = std::strerror(failure);
    unlink(name.c_str());
    return false;
}

// Runs write with SIGXFSZ held, so that a file size limit fails the write
// (EFBIG) rather than ending the process.
template <class Write>
auto withoutSizeSignal(Write write)
{
    SignalHold held(SIGXFSZ);
    return write();
}

// Runs write on the window's picture under its lock: the picture is written
// as it is at that moment, with no copy of it made; drawing waits meanwhile.
template <class Write>
auto withPicture(Surface &surface, Write write)
{
    std::lock_guard<std::mutex> guard(surface.lock);
    const Framebuffer &picture = surface.frame;
    return write(picture);
}

}  // namespace

void savePictureAsNewFile(Surface &surface, const std::string &offScreenReason)
{
    const std::string shownTitle = escaped(surface.title.c_str());
    const char *title = shownTitle.c_str();
    const char *why = offScreenReason.c_str();
    const char *joint = offScreenReason.empty() ? "" : "; ";
    const char *where = offScreenReason.empty() ? "" : " was drawn off screen and";
    try {
        // The picture is made in memory first, under the surface's lock, so
        // that a save short of memory leaves no file behind, and the file is
        // written outside the lock.
        std::vector<unsigned char> bytes;
        std::string path, reason;
        const int made = writePicture(surface, memorySink(bytes));
        bool saved = made == 0 && withoutSizeSignal([&] {
            return writeNewNumberedFile(bytes, surface.title, path, reason);
        });
        if (made != 0) {
            if (made == ENOMEM)
                throw std::bad_alloc();
            reason = std::strerror(made);
        }
        std::string shownPath = escaped(path.c_str());
        if (saved)
            notice("%s%swindow \"%s\"%s saved as %s", why, joint, title, where, shownPath.c_str());
        else
            notice("%s%swindow \"%s\"%s could not be saved as %s: %s", why, joint, title, where, shownPath.c_str(),
                   reason.c_str());
    } catch (const std::bad_alloc &) {
        // Short of memory: a save that fails like any other, the program goes
        // on; said without asking for more.
        notice("%s%swindow \"%s\"%s could not be saved: out of memory", why, joint, title, where);
    }
}

int writePicture(Surface &surface, const ByteSink &sink)
{
    try {
        std::vector<png_byte> row(std::size_t(surface.frame.width + 1) / 2);
        return withPicture(surface, [&](const Framebuffer &picture) { return writePngTo(sink, picture, row.data()); });
    } catch (const std::bad_alloc &) {
        return ENOMEM;
    }
}
