/*
 * Makes a uniquely named folder under /tmp for the lifetime of one object and moves test files in
 * and out of it by name.
 */
#include "scratch_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

ScratchFolder::ScratchFolder()
{
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/histogram-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("no scratch folder");
    folder = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload reports a failed removal through ignored, as an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void ScratchFolder::write(const std::string &name, const std::string &content) const
{
    std::ofstream(*this / name, std::ios::binary) << content;
}

void ScratchFolder::addExample() const
{
    std::filesystem::copy_file(HISTOGRAM_EXAMPLE, *this / "example.txt",
                               std::filesystem::copy_options::overwrite_existing);
}

std::string ScratchFolder::read(const std::string &name) const
{
    std::ifstream file(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ScratchFolder::addProgramForAnyone() const
{
    std::string copy = *this / "histogram";
    std::filesystem::copy_file(HISTOGRAM_PROGRAM, copy, std::filesystem::copy_options::overwrite_existing);
    chmod(copy.c_str(), 0755);
    // mkdtemp makes the folder with mode 0700, which would keep other users out.
    chmod(folder.c_str(), 0777);
    return copy;
}
