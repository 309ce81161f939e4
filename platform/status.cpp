#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace tessary::platform {

Status systemError(const std::string& operation, const std::string& path) {
    return systemError(operation, path, errno);
}

Status systemError(const std::string& operation, const std::string& path, int error) {
    return Status::error(path + ": " + operation + " failed: " + std::strerror(error));
}

}  // namespace tessary::platform
