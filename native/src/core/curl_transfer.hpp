#pragma once

#include <curl/curl.h>

namespace tessary {

// What every transfer of ours sets on its handle: http or https only, no redirect followed, the peer's
// certificate and name checked, no signals (transfers run on worker threads), our user agent and the
// buffer curl writes its failure detail to (CURL_ERROR_SIZE bytes, alive as long as the transfer).
inline void set_checked_transfer(CURL* c, const char* url, const char* agent, char* error_detail) {
    curl_easy_setopt(c, CURLOPT_URL, url);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_detail);
}

} // namespace tessary
