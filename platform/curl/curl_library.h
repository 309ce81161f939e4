#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/result.h"

namespace tessary::platform {

// libcurl's entry points, looked up in the library opened on the first request rather than
// linked: libcurl and the TLS, Kerberos, LDAP and SSH libraries behind it would otherwise all be
// mapped before the first frame, for a bulletin fetched only after start-up. Each pointer has
// the type of libcurl's own declaration (the option and information calls are variadic there).
struct CurlLibrary {
    decltype(&::curl_version_info) version_info = nullptr;
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_strerror) multi_strerror = nullptr;
};

// Opens libcurl under `name`; the error names libcurl and says which library or function cannot
// be found.
Result<CurlLibrary> loadCurlLibrary(const std::string& name);

}  // namespace tessary::platform
