/*
 * Looks up by name the libcurl functions the HTTP client uses and returns them as one table of
 * function pointers. The caller gets either a table in which every lookup succeeded or an error,
 * so it can call through the pointers without testing each one.
 */
#include "platform/curl/curl_library.h"

#include "platform/shared_library.h"

namespace tessary::platform {

Result<CurlLibrary> loadCurlLibrary(const std::string& name) {
    SharedLibrary shared;
    std::string why;
    CurlLibrary l;
    // The chain stops at the first step that fails, so no later call can overwrite the reason in
    // why. Opening has to come first. A pointer added to CurlLibrary needs its own bind here, or
    // it stays null in a table reported as good.
    const bool ok = shared.open(name, why) &&
                    shared.bind(l.version_info, "curl_version_info", why) &&
                    shared.bind(l.global_init, "curl_global_init", why) &&
                    shared.bind(l.global_cleanup, "curl_global_cleanup", why) &&
                    shared.bind(l.easy_init, "curl_easy_init", why) &&
                    shared.bind(l.easy_setopt, "curl_easy_setopt", why) &&
                    shared.bind(l.easy_getinfo, "curl_easy_getinfo", why) &&
                    shared.bind(l.easy_cleanup, "curl_easy_cleanup", why) &&
                    shared.bind(l.easy_strerror, "curl_easy_strerror", why) &&
                    shared.bind(l.multi_init, "curl_multi_init", why) &&
                    shared.bind(l.multi_cleanup, "curl_multi_cleanup", why) &&
                    shared.bind(l.multi_add_handle, "curl_multi_add_handle", why) &&
                    shared.bind(l.multi_remove_handle, "curl_multi_remove_handle", why) &&
                    shared.bind(l.multi_perform, "curl_multi_perform", why) &&
                    shared.bind(l.multi_info_read, "curl_multi_info_read", why) &&
                    shared.bind(l.multi_poll, "curl_multi_poll", why) &&
                    shared.bind(l.multi_wakeup, "curl_multi_wakeup", why) &&
                    shared.bind(l.multi_strerror, "curl_multi_strerror", why);
    if (!ok) return Status::error("libcurl cannot be loaded: " + why);
    return l;
}

}  // namespace tessary::platform
