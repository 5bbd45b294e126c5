/*
 * Drives the review flow against a recording backend and checks the outcome through call counts
 * and log lines. The parameterised test sets error codes before opening a review through the ads
 * facade, then steps frames so that the request and the launch can finish. Two more tests cover
 * the order of those steps and the standalone component, which asks on its own when it starts.
 */
#include <gtest/gtest.h>

#include "../ads/ads_fixture.h"
#include "platform/core/world.h"
#include "services/review/google_in_app_review.h"

namespace {

using qf_test::AdsTest;

// An error of 0 means success. A failed request must leave launches at 0, while a failed launch
// still counts as 1.
struct ReviewCase {
  const char* name;
  int request_error;
  int launch_error;
  int launches;
  const char* failed_line;  // nullptr: none expected
  bool over_line;
};

class ReviewSequenceTest : public AdsTest, public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(ReviewSequenceTest, TheFacadesReviewLogsHowItWent) {
  const ReviewCase& c = GetParam();
  review->request_error = c.request_error;
  review->launch_error = c.launch_error;
  ads().OpenReview();
  game.frames(5);
  EXPECT_EQ(review->requests, 1);
  EXPECT_EQ(review->launches, c.launches);
  if (c.failed_line) {
    EXPECT_EQ(lines_with(c.failed_line), 1);
  }
  // Counts the line whatever its code, so an unexpected request failure is noticed in the cases
  // that expect none.
  EXPECT_EQ(lines_with("requestFlowOperation:"), c.failed_line ? 1 : 0);
  EXPECT_EQ(lines_with("ads: open review over !"), c.over_line ? 1 : 0);
  EXPECT_GE(lines_with("review: request flow"), 1);  // the desktop backend says what it did
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ReviewSequenceTest,
                         ::testing::Values(ReviewCase{"Success", 0, 0, 1, nullptr, true},
                                           ReviewCase{"RequestFails", 3, 0, 0,
                                                      "ads: requestFlowOperation:3", false},
                                           ReviewCase{"LaunchFails", 0, 2, 1, nullptr, false}),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(AdsTest, TheReviewWaitsForTheRequestBeforeLaunching) {
  ads().OpenReview();
  EXPECT_EQ(review->requests, 1);
  EXPECT_EQ(review->launches, 0);  // the request finishes on a later poll
  game.frames(3);
  EXPECT_EQ(review->launches, 1);
}

TEST_F(AdsTest, TheStandaloneReviewAsksWhenItStartsAndOnEveryOpenReview) {
  auto& r = game.engine().world().create_object("Review").add_component<GoogleInAppReview>();
  game.frames(3);
  // This first request comes from the component starting, before the test calls OpenReview().
  EXPECT_EQ(review->requests, 1);
  EXPECT_EQ(lines_with("review: open review over !"), 1);
  r.OpenReview();
  game.frames(3);
  EXPECT_EQ(review->requests, 2);
  EXPECT_EQ(lines_with("review: open review over !"), 2);
}

}  // namespace
