// The importer's camera model: distortion and its inverse on points worked
// out by hand, and back-projection onto the ground.
#include "lens.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Lens, DistortsHandComputedPoints) {
  const struct {
    const char* name;
    double x, y;
    lens::Distortion d;  // k1 k2 p1 p2 k3
    double xd, yd;
  } kCases[] = {
      // No coefficients: the point stays.
      {"none", 0.3, -0.4, {}, 0.3, -0.4},
      // r2 = 0.25, radial 1 - 0.2 * 0.25 = 0.95.
      {"k1", 0.3, -0.4, {-0.2, 0, 0, 0, 0}, 0.285, -0.38},
      // r2 = 0.05: radial 1 + 0.1 r2 + 0.01 r2^2 + 0.001 r2^3 =
      // 1.005025125; x shift 2 p1 x y + p2 (r2 + 2 x^2) = 0.0004 + 0.0014,
      // y shift p1 (r2 + 2 y^2) + 2 p2 x y = 0.0013 + 0.0008.
      {"all five",
       0.1,
       0.2,
       {0.1, 0.01, 0.01, 0.02, 0.001},
       0.1005025125 + 0.0018,
       0.201005025 + 0.0021},
      // Tangential only, on an axis: x shift p2 (r2 + 2 x^2) = 0.01 * 0.75,
      // y shift p1 r2 = 0.02 * 0.25; the cross terms vanish.
      {"tangential", 0.5, 0, {0, 0, 0.02, 0.01, 0}, 0.5075, 0.005},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Eigen::Vector2d q = lens::distort({c.x, c.y}, c.d);
    EXPECT_NEAR(c.xd, q.x(), 1e-12);
    EXPECT_NEAR(c.yd, q.y(), 1e-12);
    Eigen::Vector2d p;
    ASSERT_TRUE(lens::undistort(q, c.d, &p));
    EXPECT_NEAR(c.x, p.x(), 1e-10);
    EXPECT_NEAR(c.y, p.y(), 1e-10);
  }
}

// With k1 = -1 the model folds over at r = 0.58: the distorted point (2, 0)
// has no preimage near it, and the iteration must say so.
TEST(Lens, UndistortReportsWhenItDoesNotConverge) {
  lens::Distortion d;
  d.k1 = -1;
  Eigen::Vector2d p;
  EXPECT_FALSE(lens::undistort({2.0, 0.0}, d, &p));
}

// A camera at (0, -10, 1.5) looking along +y (rvec (pi/2, 0, 0), tvec
// (0, 1.5, 10)), f = 1000, centre (960, 540). Pixel (1110, 840) is the
// normalised ray (0.15, 0.3, 1) = world direction (0.15, 1, -0.3), which
// drops 1.5 m after 5 units: (0.75, -5, 0).
TEST(Lens, BackProjectsOntoTheGround) {
  lens::Camera cam;
  cam.K << 1000, 0, 960, 0, 1000, 540, 0, 0, 1;
  cam.R = lens::rotationFromVector({M_PI / 2, 0, 0});
  cam.t = {0, 1.5, 10};
  Eigen::Vector3d g;
  ASSERT_TRUE(lens::pixelToGround(cam, {1110, 840}, &g));
  EXPECT_NEAR(0.75, g.x(), 1e-9);
  EXPECT_NEAR(-5, g.y(), 1e-9);
  EXPECT_EQ(0, g.z());
  // On and above the horizon the ray never meets the ground.
  EXPECT_FALSE(lens::pixelToGround(cam, {1110, 540}, &g));
  EXPECT_FALSE(lens::pixelToGround(cam, {1110, 300}, &g));
  // With distortion, projecting a ground point and back again returns it.
  cam.distortion.k1 = -0.2;
  cam.distortion.k2 = 0.05;
  cam.distortion.p1 = 0.001;
  cam.distortion.p2 = -0.002;
  Eigen::Vector2d pix;
  ASSERT_TRUE(lens::project(cam, {2, 1, 0}, &pix));
  ASSERT_TRUE(lens::pixelToGround(cam, pix, &g));
  EXPECT_NEAR(2, g.x(), 1e-9);
  EXPECT_NEAR(1, g.y(), 1e-9);
}

}  // namespace
