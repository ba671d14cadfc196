// Simulated sessions that a C program makes through the C library: configure, resume, update,
// pause, destroy, and which session the acquire functions serve.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backends/vimbra/vimbra_frame.hpp"
#include "backends/vimbra/vimbra_runtime.hpp"
#include "backends/vimbra_sdk_c/simulated_session.hpp"
#include "platform/vimbra_sdk_c.h"

namespace kelvaron::vimbra {
namespace {

// A session on the room with a small camera, seed 5, configured but not resumed.
ArSession* SmallRoomSession(const char* sensor = "phone") {
  ArSession* session = nullptr;
  ArSimulationConfig* config = nullptr;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns a handle.
  EXPECT_EQ(ArSession_createSimulated(&session), AR_SUCCESS);
  EXPECT_EQ(ArSimulationConfig_create(&config), AR_SUCCESS);
  EXPECT_EQ(ArSimulationConfig_setSensorProfile(config, sensor), AR_SUCCESS);
  EXPECT_EQ(ArSimulationConfig_setSeed(config, 5), AR_SUCCESS);
  EXPECT_EQ(ArSimulationConfig_setCameraSize(config, 160, 120), AR_SUCCESS);
  EXPECT_EQ(ArSession_configureSimulation(session, config), AR_SUCCESS)
      << ArSession_getErrorMessage(session);
  // The config goes away before any test resumes the session, so these tests also show that a
  // configured session no longer needs it.
  ArSimulationConfig_destroy(config);
  // The caller owns the session and has to end it with ArSession_destroy.
  return session;
}

// An empty result stands for a refused acquire, whatever the error code was; the tests below read
// empty() as "this session is not served".
std::vector<std::uint16_t> DepthOf(const ArSession* session, const ArFrame* frame) {
  ArImage* image = nullptr;
  if (ArFrame_acquireDepthImage(session, frame, &image) != AR_SUCCESS) return {};
  const uint8_t* data = nullptr;
  int32_t length = 0;
  ArImage_getPlaneData(session, image, 0, &data, &length);
  // The length counts bytes and a sample takes two, so 38400 bytes make 19200 depths.
  std::vector<std::uint16_t> depth(std::size_t(length) / 2);
  // Copied while the image is still held, and by memcpy because a byte pointer promises no 16-bit
  // alignment.
  std::memcpy(depth.data(), data, depth.size() * 2);
  ArImage_release(image);
  return depth;
}

TEST(VimbraSdkCSession, FramesComeOnlyAfterResumeAndMatchTheSameSessionInCpp) {
  ArSession* session = SmallRoomSession();
  const ArFrame* frame = nullptr;
  EXPECT_EQ(ArSession_update(session, &frame), AR_ERROR_SESSION_PAUSED);
  EXPECT_EQ(frame, nullptr);
  ASSERT_EQ(ArSession_resume(session), AR_SUCCESS);

  // These have to repeat what SmallRoomSession sets; a different seed, profile or camera size
  // would make the depth comparison below fail.
  SimulatedSessionSettings settings;
  settings.sensor = "phone";
  settings.seed = 5;
  settings.camera = {160, 120};
  auto cpp = SimulatedSession::Create(settings);
  ASSERT_TRUE(cpp) << cpp.Error();
  (*cpp)->Resume();  // takes the binding; the C session gets it back below
  // No update has succeeded yet, so both sessions enter the loop at their first frame. DepthOf
  // needs the C session bound, while the C++ frame is read directly and needs no binding.
  ASSERT_EQ(ArSession_resume(session), AR_SUCCESS);
  std::int64_t previous = 0;
  for (int i = 0; i < 4; ++i) {
    // One update and one step per pass keep the two in lockstep; an extra call on either side
    // would shift every later comparison by a frame.
    ASSERT_EQ(ArSession_update(session, &frame), AR_SUCCESS);
    ASSERT_TRUE((*cpp)->Step());
    std::int64_t timestamp = 0;
    ArFrame_getTimestamp(session, frame, &timestamp);
    EXPECT_EQ(timestamp, (*cpp)->Frame().TimestampNs());
    EXPECT_GT(timestamp, previous);
    previous = timestamp;
    const auto& cppFrame = static_cast<const VimbraFrame&>((*cpp)->Frame());
    EXPECT_EQ(DepthOf(session, frame), cppFrame.Depth()->millimetres) << "frame " << i;
  }
  float pose[16];
  ArFrame_getCameraPoseMatrix(session, frame, pose);
  const Mat4 expected = (*cpp)->Frame().CameraPose().ToMatrix();
  // The C array is column-major like glm: pose[13] is compared with expected[3][1], the y of the
  // translation.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(pose[c * 4 + r], expected[c][r]);

  ASSERT_EQ(ArSession_pause(session), AR_SUCCESS);
  EXPECT_EQ(ArSession_update(session, &frame), AR_ERROR_SESSION_PAUSED);
  ArSession_destroy(session);
}

TEST(VimbraSdkCSession, TheLastSessionResumedIsTheOneServed) {
  ArSession* first = SmallRoomSession();
  ArSession* second = SmallRoomSession("ideal");
  const ArFrame* frame = nullptr;
  ASSERT_EQ(ArSession_resume(first), AR_SUCCESS);
  ASSERT_EQ(ArSession_update(first, &frame), AR_SUCCESS);
  // Kept apart because the later updates overwrite frame, and the first session's own frame is
  // needed once it has lost the binding.
  const ArFrame* firstFrame = frame;
  EXPECT_FALSE(DepthOf(first, firstFrame).empty());

  ASSERT_EQ(ArSession_resume(second), AR_SUCCESS);
  EXPECT_TRUE(DepthOf(first, firstFrame).empty()) << "a session no longer bound is still served";
  // The first session was never paused, only displaced, and the error tells the two apart:
  // AR_ERROR_SESSION_PAUSED would mean that a resume is missing.
  EXPECT_EQ(ArSession_update(first, &frame), AR_ERROR_ILLEGAL_STATE);
  ASSERT_EQ(ArSession_update(second, &frame), AR_SUCCESS);
  EXPECT_FALSE(DepthOf(second, frame).empty());
  // Another session's handle with this session's frame is refused.
  EXPECT_TRUE(DepthOf(first, frame).empty());

  // Destroying the bound session leaves nothing bound: the binding does not fall back to the first
  // session, though that one is still alive. The acquire after it deliberately passes the
  // destroyed handle.
  ArSession_destroy(second);
  EXPECT_TRUE(DepthOf(second, frame).empty());
  EXPECT_EQ(VimbraRuntime::Current(), nullptr);
  ArSession_destroy(first);
}

TEST(VimbraSdkCSession, BadSettingsAreRefusedAndTheSessionKeepsWhatItHad) {
  ArSimulationConfig* config = nullptr;
  ASSERT_EQ(ArSimulationConfig_create(&config), AR_SUCCESS);
  EXPECT_EQ(ArSimulationConfig_setCameraSize(config, 0, 120), AR_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ArSimulationConfig_setScreen(config, 540, 1170, 5), AR_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ArSimulationConfig_setFrameTime(config, 0.0), AR_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ArSimulationConfig_setWorld(config, ""), AR_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(ArSimulationConfig_setWorld(nullptr, "room"), AR_ERROR_INVALID_ARGUMENT);

  ArSession* session = SmallRoomSession();
  const struct {
    const char* world;
    const char* sensor;
    const char* dataset;
    const char* message;
  } cases[] = {
      {"no-such-world", nullptr, nullptr, "no-such-world"},
      {"room", "no-such-profile", nullptr, "no-such-profile"},
      {"room", nullptr, "/nonexistent/recording.mp4", "/nonexistent/recording.mp4"},
  };
  // Each pass sets all three fields, so the previous case's bad value cannot linger: the null
  // profile in the third case replaces "no-such-profile", and the error then has to name the
  // dataset.
  for (const auto& c : cases) {
    ArSimulationConfig_setWorld(config, c.world);
    ArSimulationConfig_setSensorProfile(config, c.sensor);
    ArSimulationConfig_setDataset(config, c.dataset);
    EXPECT_EQ(ArSession_configureSimulation(session, config), AR_ERROR_INVALID_ARGUMENT);
    EXPECT_NE(std::string(ArSession_getErrorMessage(session)).find(c.message), std::string::npos)
        << ArSession_getErrorMessage(session);
  }
  ArSimulationConfig_destroy(config);
  // The session runs on as configured before.
  ASSERT_EQ(ArSession_resume(session), AR_SUCCESS);
  const ArFrame* frame = nullptr;
  ASSERT_EQ(ArSession_update(session, &frame), AR_SUCCESS);
  EXPECT_FALSE(DepthOf(session, frame).empty());
  ArSession_destroy(session);

  // Handles that are not sessions.
  EXPECT_EQ(ArSession_resume(nullptr), AR_ERROR_INVALID_ARGUMENT);
  // The pointer is stale on purpose: a destroyed session has to be answered like any handle that
  // is not a session, with an error code and a fixed message.
  EXPECT_EQ(ArSession_resume(session), AR_ERROR_INVALID_ARGUMENT);
  EXPECT_STREQ(ArSession_getErrorMessage(session), "not a simulated session");
  ArSession_destroy(session);  // a second time: ignored
}

}  // namespace
}  // namespace kelvaron::vimbra
