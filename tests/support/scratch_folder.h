// A fresh temporary folder for a test, removed with everything in it.
#ifndef TESTS_SCRATCH_FOLDER_H
#define TESTS_SCRATCH_FOLDER_H

#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();

    const std::string &path() const { return folder; }

    // The path of a file in the folder.
    std::string operator/(const std::string &name) const { return folder + "/" + name; }

    // Writes a file in the folder, byte for byte.
    void write(const std::string &name, const std::string &content) const;

    // The bytes of a file in the folder; "" when there is none.
    std::string read(const std::string &name) const;

    // Copies the worked example's data file in as example.txt.
    void addExample() const;

    // Copies the built program in and lets anyone use the folder: for tests
    // that run it as another user (root may do anything, and the build
    // folder may lie in root's home). Returns the copy's path.
    std::string addProgramForAnyone() const;

    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

private:
    std::string folder;
};

#endif
