#pragma once
// The browser's HTTP client: each GET is a fetch() (platform/web/page_runtime.js) polled once a
// frame. The same limits as the desktop hold: the whole request within its time, the body cut off
// (and failed) past its size, only http(s) at the start and at the end of any redirects. What
// a browser keeps to itself stays there: it follows up to its own number of redirects and has
// no separate connect timeout, so `connect_timeout_seconds` and `max_redirects` fold into the
// total time. The server must allow the page's origin (CORS).
#include <memory>

#include "platform/net/http_client.h"

namespace engine {

std::unique_ptr<HttpClient> open_web_http_client();

}  // namespace engine
