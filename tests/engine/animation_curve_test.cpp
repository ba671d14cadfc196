// Animation curves: Hermite segments between keys, held ends, degenerate curves, and scene data.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation_curve.hpp"

namespace kelvaron {
namespace {

// Between two keys the curve depends on the left key's outgoing slope and the right key's incoming
// one; before the first key and after the last it keeps their values, so linear gives 0 at -1 and
// 1 at 3.
TEST(AnimationCurveTest, EvaluatesSegmentsAndHoldsTheEnds) {
  const AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 1);
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // A key is time, value, incoming slope, outgoing slope. Halfway, the start slope 3 has weight
  // 0.125 and the end value 1 has weight 0.5, so the result is 0.375 + 0.5 = 0.875.
  const AnimationCurve steep({{0, 0, 0, 3}, {1, 1, 0, 0}});  // overshoots, then settles
  struct Case {
    const AnimationCurve* curve;
    float t, expected;
  } cases[] = {
      {&linear, -1, 0},    {&linear, 0.5f, 0.25f}, {&linear, 1, 0.5f},  {&linear, 3, 1},
      {&ease, 0.5f, 0.5f}, {&ease, 0.25f, 0.15625f},  // 3u^2 - 2u^3
      {&ease, 1.5f, 1},    {&steep, 0.5f, 0.875f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << "at " << c.t;
  EXPECT_GT(steep.Evaluate(0.3f), AnimationCurve::Linear(0, 0, 1, 1).Evaluate(0.3f));
}

TEST(AnimationCurveTest, DegenerateCurvesAndKeyOrder) {
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  // With a single key there is no segment, so its slopes of 1 play no part and the value 7 holds
  // at any distance.
  EXPECT_EQ(AnimationCurve({{2, 7, 1, 1}}).Evaluate(-5), 7.0f);
  EXPECT_EQ(AnimationCurve::Linear(1, 3, 1, 5).Length(), 1) << "a second key at the same time replaces the first";
  AnimationCurve curve;
  curve.AddKey({1, 10});
  // AddKey returns the index at which the key ends up in time order, not the order of adding: time
  // 0 goes in front of time 1.
  EXPECT_EQ(curve.AddKey({0, 0}), 0);
  curve.AddKey({1, 20});
  ASSERT_EQ(curve.Length(), 2);
  EXPECT_EQ(curve.Keys()[1].value, 20.0f);
  // NaN compares false with every key time, so a search by time alone could fall through; the
  // result must still be a finite number.
  EXPECT_TRUE(std::isfinite(curve.Evaluate(NAN)));
}

TEST(AnimationCurveTest, ReadsAndWritesSceneData) {
  // Curve keys are plain numbers, so reading them needs no object or asset, and a context that
  // resolves nothing is enough.
  struct NoRefs : SettingContext {
    Object* Resolve(const SettingRef&, std::string&) override { return nullptr; }
    std::shared_ptr<Object> LoadAsset(std::type_index, const std::string&, std::string&) override {
      return nullptr;
    }
  } ctx;
  AnimationCurve curve;
  std::string err;
  // A key may be given as time and value alone or with both slopes after them.
  const SettingValue keys = SettingValue::List{SettingValue::List{0, 0}, SettingValue::List{1, 1, 2, 0}};
  ASSERT_TRUE(SettingConverter<AnimationCurve>::Read(keys, curve, ctx, err)) << err;
  EXPECT_EQ(curve.Keys()[1].inTangent, 2.0f);
  AnimationCurve again;
  // The second accepted form is a map with the list under "keys"; wrapping what Write returns
  // checks that form and the round trip together.
  ASSERT_TRUE(SettingConverter<AnimationCurve>::Read(
      SettingValue::Map{{"keys", SettingConverter<AnimationCurve>::Write(curve)}}, again, ctx, err));
  EXPECT_FLOAT_EQ(again.Evaluate(0.4f), curve.Evaluate(0.4f));
  // A key needs at least a time and a value, and the error gives the index of the bad key in the
  // list.
  EXPECT_FALSE(SettingConverter<AnimationCurve>::Read(SettingValue::List{SettingValue::List{0}},
                                                      curve, ctx, err));
  EXPECT_NE(err.find("[0]"), std::string::npos) << err;
}

}  // namespace
}  // namespace kelvaron
