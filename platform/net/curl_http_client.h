#pragma once
// The desktop HTTP client: libcurl on one worker thread. Kept apart from http_client.h so that
// no curl header reaches the rest of the program and a build without curl can leave it out.
#include <memory>

#include "platform/net/http_client.h"

namespace engine {

/// Starts the worker thread; the client's destructor stops it and drops unfinished requests.
std::unique_ptr<HttpClient> open_curl_http_client();

}  // namespace engine
