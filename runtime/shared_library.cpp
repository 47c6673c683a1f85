#include "shared_library.h"

#include <dlfcn.h>

bool SharedLibrary::open(const char *fileName)
{
    if (handle)
        return true;
    // Every symbol resolved now, so that a library that does not fit fails
    // here, once, and never in the middle of a call.
    handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        why = error ? error : fileName;
        return false;
    }
    return true;
}

void *SharedLibrary::symbol(const char *name)
{
    if (!handle)
        return nullptr;
    dlerror();
    void *address = dlsym(handle, name);
    if (!address) {
        const char *error = dlerror();
        why = error ? error : name;
    }
    return address;
}
