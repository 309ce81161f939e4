#include "platform/shared_library.h"

#include <dlfcn.h>

namespace tessary::platform {

namespace {

std::string lastError(const char* fallback) {
    const char* text = dlerror();
    return text != nullptr ? text : fallback;
}

}  // namespace

bool SharedLibrary::open(const std::string& name, std::string& error) {
    // Bound lazily, as the libraries the executable names are: binding every function of the
    // library and its dependencies now holds the loader's lock for milliseconds, and the main
    // thread waits on that lock while it loads the window's graphics drivers. RTLD_LOCAL: its
    // symbols serve the table looked up here, not libraries loaded after it.
    handle_ = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) error = lastError(("cannot open " + name).c_str());
    return handle_ != nullptr;
}

void* SharedLibrary::find(const char* symbol, std::string& error) const {
    if (handle_ == nullptr) {
        error = std::string("no library is open to look up ") + symbol;
        return nullptr;
    }
    dlerror();  // forget an earlier failure
    void* address = dlsym(handle_, symbol);
    if (address == nullptr) error = lastError((std::string("no symbol ") + symbol).c_str());
    return address;
}

}  // namespace tessary::platform
