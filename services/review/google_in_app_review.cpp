/*
 * Both triggers run one shared review sequence, whose log lines start with "review:".
 */
#include "services/review/google_in_app_review.h"

#include "services/review/review_sequence.h"

void GoogleInAppReview::start() { OpenReview(); }

void GoogleInAppReview::OpenReview() { start_sequence(IE_Review(engine(), "review:")); }
