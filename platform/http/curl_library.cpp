#include "platform/http/curl_library.h"

#include <dlfcn.h>

namespace platform::http::detail {
namespace {

template <class F>
bool resolve(void* handle, const char* name, F& target) {
    target = reinterpret_cast<F>(::dlsym(handle, name));
    return target != nullptr;
}

const CurlLibrary* load() {
    void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static CurlLibrary library{};
    bool ok = resolve(handle, "curl_global_init", library.globalInit) &&
              resolve(handle, "curl_easy_init", library.easyInit) &&
              resolve(handle, "curl_easy_setopt", library.easySetopt) &&
              resolve(handle, "curl_easy_perform", library.easyPerform) &&
              resolve(handle, "curl_easy_getinfo", library.easyGetinfo) &&
              resolve(handle, "curl_easy_cleanup", library.easyCleanup) &&
              resolve(handle, "curl_easy_strerror", library.easyStrerror) &&
              resolve(handle, "curl_slist_append", library.slistAppend) &&
              resolve(handle, "curl_slist_free_all", library.slistFreeAll);
    if (!ok || library.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &library;  // the handle stays open for the life of the process
}

}  // namespace

const CurlLibrary* curlLibrary() {
    static const CurlLibrary* library = load();  // thread-safe one-time load
    return library;
}

}  // namespace platform::http::detail
