#pragma once
// libcurl's entry points, resolved from libcurl.so.4 on first use.
#include <curl/curl.h>

namespace platform::http::detail {

struct CurlLibrary {
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    void (*easyCleanup)(CURL*);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// Null when the library or one of its symbols is missing.
const CurlLibrary* curlLibrary();

}  // namespace platform::http::detail
