#include "camera/Geometry.h"

#include <cmath>
#include <utility>

namespace mesarion::camera {

namespace {

// Solves the 8x8 system a·h = b in place by Gaussian elimination with partial pivoting.
bool solve8(std::array<std::array<double, 9>, 8>& a) {
  constexpr int n = 8;
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    }
    // The largest entry left in this column: near zero, the equations are dependent, as when three
    // points of `from` lie on a line.
    if (std::abs(a[pivot][col]) < 1e-12) return false;
    std::swap(a[col], a[pivot]);
    // Rows above the pivot are cleared too, so the matrix ends diagonal and needs no back
    // substitution.
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int c = col; c <= n; ++c) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = 0; r < n; ++r) a[r][n] /= a[r][r];
  return true;
}

// Moves points to their centroid and scales them to a mean distance of √2 from it,
// so that millimetres and pixels weigh alike in the least-squares system.
std::array<double, 9> normalising(const std::vector<Point>& points) {
  double cx = 0;
  double cy = 0;
  for (const Point& p : points) {
    cx += p.x;
    cy += p.y;
  }
  const auto n = static_cast<double>(points.size());
  cx /= n;
  cy /= n;
  double spread = 0;
  for (const Point& p : points) spread += std::hypot(p.x - cx, p.y - cy);
  spread /= n;
  const double s = spread > 1e-12 ? std::sqrt(2.0) / spread : 1.0;
  return {s, 0, -s * cx, 0, s, -s * cy, 0, 0, 1};
}

Point applyMatrix(const std::array<double, 9>& m, Point p) { return Homography(m).apply(p); }

}  // namespace

std::optional<Homography> Homography::fit(const std::vector<Point>& from, const std::vector<Point>& to) {
  if (from.size() < 4 || from.size() != to.size()) return std::nullopt;
  const auto a = normalising(from);
  const auto b = normalising(to);
  // The normal equations of the 2N linear equations in the eight unknowns (h33 = 1).
  std::array<std::array<double, 9>, 8> normal{};
  for (std::size_t i = 0; i < from.size(); ++i) {
    const Point p = applyMatrix(a, from[i]);
    const Point q = applyMatrix(b, to[i]);
    const std::array<std::array<double, 9>, 2> rows{
        {{p.x, p.y, 1, 0, 0, 0, -q.x * p.x, -q.x * p.y, q.x}, {0, 0, 0, p.x, p.y, 1, -q.y * p.x, -q.y * p.y, q.y}}};
    for (const auto& row : rows) {
      for (int r = 0; r < 8; ++r) {
        for (int c = 0; c <= 8; ++c) normal[r][c] += row[r] * row[c];
      }
    }
  }
  if (!solve8(normal)) return std::nullopt;
  std::array<double, 9> m{};
  for (int i = 0; i < 8; ++i) m[i] = normal[i][8];
  m[8] = 1;
  // Undo the normalisation: to = b⁻¹ · m · a.
  const auto bInverse = Homography(b).inverse();
  if (!bInverse) return std::nullopt;
  return Homography(multiply(bInverse->m_, multiply(m, a)));
}

std::array<double, 9> multiply(const std::array<double, 9>& a, const std::array<double, 9>& b) {
  std::array<double, 9> r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    }
  }
  return r;
}

std::optional<Homography> Homography::fromCorners(const std::array<Point, 4>& from, const std::array<Point, 4>& to) {
  std::array<std::array<double, 9>, 8> a{};
  for (int i = 0; i < 4; ++i) {
    const double x = from[i].x;
    const double y = from[i].y;
    const double u = to[i].x;
    const double v = to[i].y;
    // u = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), multiplied out to be linear in h; column 8 holds
    // the right-hand side.
    a[2 * i] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    a[2 * i + 1] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
  }
  if (!solve8(a)) return std::nullopt;
  std::array<double, 9> m{};
  for (int i = 0; i < 8; ++i) m[i] = a[i][8];
  m[8] = 1;
  return Homography(m);
}

Point Homography::apply(Point p) const {
  const double w = m_[6] * p.x + m_[7] * p.y + m_[8];
  return {(m_[0] * p.x + m_[1] * p.y + m_[2]) / w, (m_[3] * p.x + m_[4] * p.y + m_[5]) / w};
}

std::optional<Homography> Homography::inverse() const {
  const auto& m = m_;
  const double det =
      m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
  if (std::abs(det) < 1e-15) return std::nullopt;
  const double k = 1.0 / det;
  // The adjugate divided by the determinant.
  return Homography({(m[4] * m[8] - m[5] * m[7]) * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
                     (m[5] * m[6] - m[3] * m[8]) * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
                     (m[3] * m[7] - m[4] * m[6]) * k, (m[1] * m[6] - m[0] * m[7]) * k,
                     (m[0] * m[4] - m[1] * m[3]) * k});
}

}  // namespace mesarion::camera
