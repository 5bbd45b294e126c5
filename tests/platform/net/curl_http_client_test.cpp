// The real HTTP client against a server on 127.0.0.1: answers arrive through poll(), and every
// limit holds.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/net/curl_http_client.h"
#include "support/fixture_http_server.h"
#include "support/hang_guard.h"

namespace {

// Starts a request and polls until it is done, since nothing else here delivers an answer. Both
// tests run a local fixture server, add a path without its leading slash to base(), and judge the
// shared result by its error, status and body. When the deadline passes first, the result comes
// back with done still false, so callers check it.
std::shared_ptr<const engine::HttpResult> fetch(engine::HttpClient& client, const std::string& url,
                                                const engine::HttpLimits& limits = {}) {
  auto r = client.get(url, limits);
  const auto deadline = qf_test::hang_deadline(std::chrono::minutes(2));
  while (!r->done && std::chrono::steady_clock::now() < deadline) {
    client.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r;
}

TEST(CurlHttpClient, GetsAnAnswerOnlyThroughPoll) {
  qf_test::FixtureHttpServer server;
  server.set("/hello", {200, "hi there"});
  auto client = engine::open_curl_http_client();
  auto r = client->get(server.base() + "hello", {});
  // Leaves a local answer ample time to arrive, so a result still not done points to the missing
  // poll().
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(r->done);  // the worker finished, but the main loop has not polled yet
  r = fetch(*client, server.base() + "hello");
  ASSERT_TRUE(r->ok()) << r->error;
  EXPECT_EQ(r->text(), "hi there");
  EXPECT_EQ(r->status, 200);
}

TEST(CurlHttpClient, LimitsAndSchemesHold) {
  qf_test::FixtureHttpServer server;
  using Mode = qf_test::FixtureHttpServer::Mode;
  server.set("/big", {200, std::string(2000, 'b')});
  server.set("/endless", {200, "", Mode::Endless});
  server.set("/stall", {200, "", Mode::Stall});
  // Redirects to itself, so the chain ends only where the client stops following it.
  server.set("/loop", {302, "", Mode::Redirect, "/loop"});
  server.set("/to-file", {302, "", Mode::Redirect, "file:///etc/passwd"});
  server.set("/hop", {302, "", Mode::Redirect, "/big"});
  server.set("/err", {500, "x"});
  engine::HttpLimits small;
  // Half of the 2000 bytes that /big serves.
  small.max_body_bytes = 1000;
  small.total_timeout_seconds = 1.0;
  struct Case {
    const char* name;
    std::string url;
    // A fragment of the expected message; some lack their first letter so that either case
    // matches, as "imed" does in "Timed" and "timed".
    const char* error;  // nullptr: succeeds
  } cases[] = {
      {"body over the cap", server.base() + "big", "larger than 1000"},
      {"endless body", server.base() + "endless", "larger than 1000"},
      {"stalled server", server.base() + "stall", "imed"},
      {"redirect loop", server.base() + "loop", "edirect"},
      {"redirect to file:", server.base() + "to-file", "rotocol"},
      {"HTTP 500", server.base() + "err", "HTTP 500"},
      {"not a web address", "file:///etc/passwd", "only http and https"},
      {"nothing listening", "http://127.0.0.1:1/", "onnect"},
  };
  auto client = engine::open_curl_http_client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = fetch(*client, c.url, small);
    ASSERT_TRUE(r->done);
    EXPECT_NE(r->error.find(c.error), std::string::npos) << r->error;
    // A failed request exposes no partial body, even where the server did send bytes.
    EXPECT_TRUE(r->body.empty());
  }
  // Default limits, because the 2000 bytes behind /hop would break the cap of 1000 in small.
  engine::HttpLimits roomy;
  auto hop = fetch(*client, server.base() + "hop", roomy);
  EXPECT_TRUE(hop->ok()) << hop->error;  // one redirect to http is followed
  EXPECT_EQ(hop->body.size(), 2000u);
}

}  // namespace
