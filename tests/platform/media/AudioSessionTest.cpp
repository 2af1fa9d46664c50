/*
 * Checks the shared audio session inside a test process. The category decides the output route,
 * and recording needs both a recording category and an active session. While a refusal reason is
 * set, every change fails, reports that reason through the optional error string and leaves the
 * session as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/media/AudioSession.h"
#include "support/TestProcess.h"

namespace {

using platform::media::AudioOutputRoute;
using platform::media::AudioSession;
using platform::media::AudioSessionCategory;

TEST(AudioSession, TheCategoryDecidesTheRouteAndWhetherRecordingCanBeDone) {
  velmo_test::TestProcess app;
  auto& session = AudioSession::sharedInstance();
  EXPECT_EQ(session.category(), AudioSessionCategory::SoloAmbient);
  EXPECT_FALSE(session.isActive());
  EXPECT_EQ(session.outputRoute(), AudioOutputRoute::Speaker);

  ASSERT_TRUE(session.setCategory(AudioSessionCategory::PlayAndRecord));
  EXPECT_EQ(session.outputRoute(), AudioOutputRoute::Receiver);
  // Choosing PlayAndRecord sets the route to Receiver at once, but recording still waits on
  // activation.
  EXPECT_FALSE(session.canRecord());  // not yet active
  ASSERT_TRUE(session.setActive(true));
  EXPECT_TRUE(session.canRecord());

  // The session stays active here, so losing recording comes from the category alone.
  ASSERT_TRUE(session.setCategory(AudioSessionCategory::Playback));
  EXPECT_EQ(session.outputRoute(), AudioOutputRoute::Speaker);
  EXPECT_FALSE(session.canRecord());
}

TEST(AudioSession, WhileAnotherAppHoldsTheAudioEveryChangeFailsWithTheReason) {
  velmo_test::TestProcess app;
  auto& session = AudioSession::sharedInstance();
  // Once a reason is set, each setter returns false and copies it into the error string.
  session.refuseChanges("a call is in progress");
  std::string error;
  EXPECT_FALSE(session.setCategory(AudioSessionCategory::PlayAndRecord, &error));
  EXPECT_EQ(error, "a call is in progress");
  error.clear();
  EXPECT_FALSE(session.setActive(true, &error));
  EXPECT_EQ(error, "a call is in progress");
  // Refused calls leave the starting state unchanged.
  EXPECT_EQ(session.category(), AudioSessionCategory::SoloAmbient);
  EXPECT_FALSE(session.isActive());

  // Passing nullopt lifts the refusal, and the same calls then succeed.
  session.refuseChanges(std::nullopt);
  EXPECT_TRUE(session.setCategory(AudioSessionCategory::PlayAndRecord));
  EXPECT_TRUE(session.setActive(true));
}

}  // namespace
