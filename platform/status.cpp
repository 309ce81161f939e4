/*
 * Turns errno values into Status errors: the number picks the kind and supplies the reason in the
 * message, and a number without a case of its own becomes IoError.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace tessary::platform {

StatusCode codeOfSystemError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return StatusCode::NotFound;
        case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
        // Where both names have one value, as on Linux, a second case would not compile.
        case EAGAIN:
#endif
        case EBUSY:
        case ETXTBSY:
            return StatusCode::Busy;
        case EISDIR:
        case ELOOP:
        case ENAMETOOLONG:
        case EINVAL:
            return StatusCode::Invalid;
        default:
            return StatusCode::IoError;
    }
}

Status systemError(const std::string& operation, const std::string& path) {
    return systemError(operation, path, errno);
}

Status systemError(const std::string& operation, const std::string& path, int error) {
    return Status::withCode(codeOfSystemError(error),
                            path + ": " + operation + " failed: " + std::strerror(error));
}

}  // namespace tessary::platform
