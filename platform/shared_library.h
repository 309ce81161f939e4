#pragma once

#include <string>

namespace tessary::platform {

// A shared library opened at the moment it is first needed instead of by the loader before
// main: every library the executable names is mapped before the first frame can be drawn,
// with all the libraries it names in turn. An opened library stays loaded until the process
// ends (the libraries behind it may keep threads and exit handlers that must not be unmapped).
class SharedLibrary {
  public:
    // Opens `name` (opening one already loaded returns the same library); false, with the
    // loader's reason in `error`, when it cannot be opened.
    bool open(const std::string& name, std::string& error);

    // Points `function` at `symbol`; false, with the reason in `error`, when the library has no
    // such symbol. `Function` is the symbol's own function-pointer type.
    template <typename Function>
    bool bind(Function& function, const char* symbol, std::string& error) const {
        void* address = find(symbol, error);
        function = reinterpret_cast<Function>(address);
        return address != nullptr;
    }

  private:
    void* find(const char* symbol, std::string& error) const;

    void* handle_ = nullptr;  // never closed: see above
};

}  // namespace tessary::platform
