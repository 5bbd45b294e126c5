/*
 * Runs a table of addresses through a recording opener and checks three results for each: the
 * returned flag, the number of recorded openings and the refusal in the log.
 */
#include <gtest/gtest.h>

#include "platform/device/url_opener.h"
#include "support/log_capture.h"

namespace {

TEST(UrlOpener, OnlyHttpAndHttpsReachThePlatform) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://store.example/app?id=1", true},
      {"http://more.example/", true},
      {"HTTPS://store.example/", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"intent://scan/#Intent;scheme=zxing;end", false},
      {"/usr/bin/xterm", false},
      {"", false},
      {"https://", false},
      {"https://host/a b", false},
      {"https://host/\n; rm -rf ~", false},
      {"market://details?id=x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Capture and opener are built anew for each case, so the count and the logged refusal belong
    // to this address alone.
    qf_test::LogCapture log;
    engine::RecordingUrlOpener opener;
    EXPECT_EQ(opener.open(c.url), c.opened);
    EXPECT_EQ(opener.opened.size(), c.opened ? 1u : 0u);
    EXPECT_EQ(log.any_containing("refused to open"), !c.opened);
  }
}

}  // namespace
