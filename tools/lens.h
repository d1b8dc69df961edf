// The camera model of the dataset importer: a pinhole with intrinsic matrix
// K, lens distortion with radial terms k1, k2, k3 and tangential terms p1,
// p2, and an extrinsic rotation R and translation t that take world points
// to camera coordinates (x_cam = R x_world + t). Header-only so that the
// tests can check it without running the importer.
#ifndef TOOLS_LENS_H
#define TOOLS_LENS_H

#include <Eigen/Dense>
#include <cmath>

namespace lens {

/// Coefficients in the order calibration files list them: k1 k2 p1 p2 k3.
class Distortion {
 public:
  double k1 = 0, k2 = 0, p1 = 0, p2 = 0, k3 = 0;
};

/// Distorts a point (x, y) of the normalised image plane (camera
/// coordinates divided by depth), with r2 = x^2 + y^2:
///   radial = 1 + k1 r2 + k2 r2^2 + k3 r2^3
///   x' = x radial + 2 p1 x y + p2 (r2 + 2 x^2)
///   y' = y radial + p1 (r2 + 2 y^2) + 2 p2 x y
inline Eigen::Vector2d distort(const Eigen::Vector2d& p, const Distortion& d) {
  const double x = p.x(), y = p.y();
  const double r2 = x * x + y * y;
  const double radial = 1 + r2 * (d.k1 + r2 * (d.k2 + r2 * d.k3));
  return {x * radial + 2 * d.p1 * x * y + d.p2 * (r2 + 2 * x * x),
          y * radial + d.p1 * (r2 + 2 * y * y) + 2 * d.p2 * x * y};
}

// The fixed-point iteration below converges quickly for the mild
// distortion of real lenses; these bound it when it does not.
const int kUndistortIterations = 100;
const double kUndistortTolerance = 1e-12;  // normalised units, per step
const double kUndistortResidual = 1e-9;    // accepted |distort(p) - q|

/// Inverts `distort` by fixed-point iteration from p = q:
///   p <- (q - tangential(p)) / radial(p).
/// Returns false, leaving *p at the last iterate, when the iteration does
/// not settle on a point that distorts back to q (strong distortion far
/// from the centre, where the model is no longer invertible).
inline bool undistort(const Eigen::Vector2d& q, const Distortion& d,
                      Eigen::Vector2d* p) {
  Eigen::Vector2d cur = q;
  for (int i = 0; i < kUndistortIterations; i++) {
    const double x = cur.x(), y = cur.y();
    const double r2 = x * x + y * y;
    const double radial = 1 + r2 * (d.k1 + r2 * (d.k2 + r2 * d.k3));
    if (!(std::fabs(radial) > 1e-12)) break;
    const Eigen::Vector2d tangential(
        2 * d.p1 * x * y + d.p2 * (r2 + 2 * x * x),
        d.p1 * (r2 + 2 * y * y) + 2 * d.p2 * x * y);
    const Eigen::Vector2d next = (q - tangential) / radial;
    const bool settled = (next - cur).norm() < kUndistortTolerance;
    cur = next;
    if (settled || !cur.allFinite()) break;
  }
  *p = cur;
  return cur.allFinite() && (distort(cur, d) - q).norm() < kUndistortResidual;
}

class Camera {
 public:
  Eigen::Matrix3d K = Eigen::Matrix3d::Identity();
  Distortion distortion;
  Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
  Eigen::Vector3d t = Eigen::Vector3d::Zero();
};

/// The pixel where a world point appears; false if it lies behind the
/// camera.
inline bool project(const Camera& cam, const Eigen::Vector3d& world,
                    Eigen::Vector2d* pixel) {
  const Eigen::Vector3d c = cam.R * world + cam.t;
  if (!(c.z() > 0)) return false;
  const Eigen::Vector2d q = distort(c.head<2>() / c.z(), cam.distortion);
  *pixel = (cam.K * Eigen::Vector3d(q.x(), q.y(), 1)).head<2>();
  return true;
}

/// Back-projects a pixel onto the ground plane z = 0: undistorts it, casts
/// the ray from the camera centre -R^T t through it and intersects the
/// plane. False when the pixel cannot be undistorted or its ray does not
/// meet the ground in front of the camera (a point on or above the
/// horizon).
inline bool pixelToGround(const Camera& cam, const Eigen::Vector2d& pixel,
                          Eigen::Vector3d* ground) {
  const Eigen::Vector3d h =
      cam.K.inverse() * Eigen::Vector3d(pixel.x(), pixel.y(), 1);
  Eigen::Vector2d n;
  if (!undistort(h.head<2>() / h.z(), cam.distortion, &n)) return false;
  const Eigen::Vector3d centre = -cam.R.transpose() * cam.t;
  const Eigen::Vector3d ray =
      cam.R.transpose() * Eigen::Vector3d(n.x(), n.y(), 1);
  if (!(std::fabs(ray.z()) > 1e-12)) return false;
  const double s = -centre.z() / ray.z();
  if (!(s > 0)) return false;
  *ground = centre + s * ray;
  ground->z() = 0;  // exact, not a rounding away from it
  return true;
}

/// The rotation matrix of a rotation vector (axis times angle in radians).
inline Eigen::Matrix3d rotationFromVector(const Eigen::Vector3d& v) {
  const double angle = v.norm();
  if (angle < 1e-15) return Eigen::Matrix3d::Identity();
  return Eigen::AngleAxisd(angle, v / angle).toRotationMatrix();
}

}  // namespace lens

#endif  // TOOLS_LENS_H
