// A shared library opened when a run first needs it rather than when the
// program starts, so that a run pays only for the libraries it uses.
#ifndef RUNTIME_SHARED_LIBRARY_H
#define RUNTIME_SHARED_LIBRARY_H

#include <mutex>
#include <string>

class SharedLibrary {
public:
    // Opens the library by its file name (its soname, "libxcb.so.1"), with
    // the libraries it needs. False, with why in failure(), when it cannot
    // be opened.
    bool open(const char *fileName);

    // Sets pointer to the named function or variable of the library (or of
    // a library it needs); false, with why in failure(), when there is none.
    template <class Pointer>
    bool find(const char *name, Pointer &pointer)
    {
        void *address = symbol(name);
        pointer = reinterpret_cast<Pointer>(address);
        return address != nullptr;
    }

    // Why the library or one of its symbols could not be had: the loader's
    // own words.
    const std::string &failure() const { return why; }

private:
    void *symbol(const char *name);

    void *handle = nullptr;  // kept open for the life of the process
    std::string why;
};

// A table of a library's symbols is a struct whose list macro, given one
// of these, declares a pointer for each symbol and finds them all:
//   struct Calls {
//       LIST(RUNTIME_SYMBOL_POINTER)
//       bool findAll(SharedLibrary &library) { return true LIST(RUNTIME_SYMBOL_FOUND); }
//   };
#define RUNTIME_SYMBOL_POINTER(name) decltype(&::name) name = nullptr;
#define RUNTIME_SYMBOL_FOUND(name) &&library.find(#name, name)

// A table of a library's functions (Calls, whose findAll(SharedLibrary &)
// finds each of them), loaded once for the process; null, with the
// loader's words in failure, when the library or a function is not there.
template <class Calls>
const Calls *loadedOnce(const char *fileName, std::string &failure)
{
    static std::once_flag once;
    static SharedLibrary library;
    static Calls calls;
    static bool loaded = false;
    std::call_once(once, [fileName] { loaded = library.open(fileName) && calls.findAll(library); });
    if (!loaded)
        failure = library.failure();
    return loaded ? &calls : nullptr;
}

#endif
