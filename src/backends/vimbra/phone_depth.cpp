#include "backends/vimbra/phone_depth.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "backends/vimbra/sensor_noise.hpp"

namespace kelvaron::vimbra {
namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();
// A region drops out when this share of it is bare or dark: an edge through it (texture where two
// bare surfaces meet) does not save it.
constexpr double kBareShare = 0.8;

// Whole millimetres, rounded half away from zero as lround does, within 1..32767 (NaN gives 1),
// without the library call: every pixel of both images takes one.
std::uint16_t ToMillimetres(float metres) {
  const float v = metres * 1000.0f;
  if (v >= 32767.0f) return 32767;
  if (!(v >= 0.5f)) return 1;
  // Below 2^15 the truncation is exact, and so is the fraction left over.
  const int whole = int(v);
  return std::uint16_t(whole + (v - float(whole) >= 0.5f ? 1 : 0));
}

float Ramp(float v, float lo, float hi) {
  return hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f) : (v >= hi ? 1.0f : 0.0f);
}

// No hit reads as infinitely far, so that silhouettes against empty space are silhouettes too.
float Far(float z) {
  return z > 0.0f ? z : kFar;
}

// Pixel lengths of the profile are for 160-pixel-wide images.
float Scale(const DepthScan& scan) {
  return float(scan.width) / 160.0f;
}

// Runs rows(begin, end) over [0, count) for an image of `pixels`, on as many threads as the image
// keeps busy: each step costs some 5 ns a pixel, so a thread woken for fewer than
// kPixelsPerThread pixels (about 20 us of work) costs about as much as it saves. A 160 x 120 image
// takes four threads, a 640 x 480 one all of them.
template <typename Rows>
void ForRows(RowPool& pool, int count, std::size_t pixels, const Rows& rows) {
  constexpr std::size_t kPixelsPerThread = 4'096;
  const int threads = int(std::min<std::size_t>(pixels / kPixelsPerThread, 256));
  if (threads <= 1) {
    rows(0, count);
  } else {
    pool.ParallelFor(count, rows, threads);
  }
}

// Columns a chunk of a pass down the columns takes at least: neighbouring columns share cache
// lines, which threads writing them side by side would pass back and forth.
constexpr int kColumnBlock = 16;

// Step 1 along one line of pixels (stride apart): thin foreground runs take the background.
void LoseThinRuns(float* d, int count, std::ptrdiff_t stride, int maxRun, float jump) {
  for (int s = 1; s + 1 < count; ++s) {
    const float before = Far(d[(s - 1) * stride]);
    if (!(Far(d[s * stride]) < before * (1.0f - jump))) continue;
    float nearest = Far(d[s * stride]);
    for (int e = s + 1; e < count && e - s <= maxRun; ++e) {
      const float z = Far(d[e * stride]);
      if (z > nearest * (1.0f + jump)) {
        // Background on both sides: fill the run by interpolating the sides in inverse depth.
        const float after = z;
        for (int k = s; k < e; ++k) {
          if (before == kFar || after == kFar) {
            d[k * stride] = 0.0f;
          } else {
            const float t = float(k - s + 1) / float(e - s + 1);
            d[k * stride] = 1.0f / ((1.0f - t) / before + t / after);
          }
        }
        s = e - 1;
        break;
      }
      nearest = std::min(nearest, z);
    }
  }
}

// out[x] = min(out[x], in[x]) over [0, n), in blocks of a fixed length, which the compiler turns
// into vector code at the project's optimisation level. The minimum of a set of depths is the
// same in any order.
void MinInto(float* __restrict out, const float* __restrict in, int n) {
  constexpr int kBlock = 16;
  int x = 0;
  for (; x + kBlock <= n; x += kBlock)
    for (int k = 0; k < kBlock; ++k) out[x + k] = std::min(out[x + k], in[x + k]);
  for (; x < n; ++x) out[x] = std::min(out[x], in[x]);
}

// Minima over the square windows of radius r and r + 1 around each pixel, with 0 read as far,
// separably: Rows(y) takes the minima along row y, and once every row has had that, Column(y)
// those down the columns for row y. Each min runs along whole rows, shifted by the window's
// offsets, rather than window by window.
class WindowMins {
 public:
  // For an image of this size and radius; Rows writes every pixel before Column reads any.
  void Reset(int width, int height, int r) {
    _w = width;
    _h = height;
    _r = r;
    _inner.resize(std::size_t(_w) * std::size_t(_h));
    _outer.resize(_inner.size());
  }
  // `far` is scratch of one row.
  void Rows(const float* line, int y, std::vector<float>& far) {
    far.resize(std::size_t(_w));
    for (int x = 0; x < _w; ++x) far[std::size_t(x)] = Far(line[x]);
    float* inner = &_inner[std::size_t(y * _w)];
    float* outer = &_outer[std::size_t(y * _w)];
    std::copy(far.begin(), far.end(), inner);
    for (int d = 1; d <= _r && d < _w; ++d) {
      MinInto(inner, far.data() + d, _w - d);  // the pixel d to the right
      MinInto(inner + d, far.data(), _w - d);  // the pixel d to the left
    }
    std::copy(inner, inner + _w, outer);
    if (_r + 1 < _w) {
      MinInto(outer, far.data() + _r + 1, _w - _r - 1);
      MinInto(outer + _r + 1, far.data(), _w - _r - 1);
    }
  }
  // `inner` and `outer` hold a row each.
  void Column(int y, float* inner, float* outer) const {
    std::fill(inner, inner + _w, kFar);
    std::fill(outer, outer + _w, kFar);
    for (int k = std::max(0, y - _r - 1); k <= std::min(_h - 1, y + _r + 1); ++k) {
      MinInto(outer, &_outer[std::size_t(k * _w)], _w);
      if (k < y - _r || k > y + _r) continue;
      MinInto(inner, &_inner[std::size_t(k * _w)], _w);
    }
  }

 private:
  int _w = 0, _h = 0, _r = 0;
  std::vector<float> _inner, _outer;
};

// Sums of the luminance and of its square over windows, from integral images (one row and column
// of zeros in front) kept side by side, so that a window reads both from the same cache lines.
// Made in two passes: Rows(y) sums along row y, and once every row has had that, Columns(x0, x1)
// adds the rows above down those columns. Each sum adds the same two terms as one pass row after
// row.
class LuminanceSums {
 public:
  // For an image of this size; Rows and Columns then write all but the leading zeros.
  void Reset(int width, int height) {
    _w = width;
    _h = height;
    _sums.resize(2 * std::size_t(_w + 1) * std::size_t(_h + 1));
    std::fill(At(0, 0), At(0, 1), 0.0);
    for (int y = 1; y <= _h; ++y) At(0, y)[0] = At(0, y)[1] = 0.0;
  }
  void Rows(int y, const float* luminance) {
    double row = 0.0, rowSquares = 0.0;
    double* out = At(1, y + 1);
    for (int x = 0; x < _w; ++x) {
      const float v = luminance[x];
      out[2 * x] = row += double(v);
      out[2 * x + 1] = rowSquares += double(v * v);
    }
  }
  void Columns(int x0, int x1) {
    for (int y = 1; y < _h; ++y) {
      const double* above = At(1, y);
      double* out = At(1, y + 1);
      for (int k = 2 * x0; k < 2 * x1; ++k) out[k] += above[k];
    }
  }
  // The sums of the window of radius r around (x, y), clipped to the image, and its pixel count.
  void Window(int x, int y, int r, double& sum, double& squares, int& count) const {
    const int x0 = std::max(0, x - r), x1 = std::min(_w, x + r + 1);
    const int y0 = std::max(0, y - r), y1 = std::min(_h, y + r + 1);
    count = (x1 - x0) * (y1 - y0);
    const double *a = At(x1, y1), *b = At(x0, y1), *c = At(x1, y0), *d = At(x0, y0);
    sum = a[0] - b[0] - c[0] + d[0];
    squares = a[1] - b[1] - c[1] + d[1];
  }

 private:
  double* At(int x, int y) { return _sums.data() + Offset(x, y); }
  const double* At(int x, int y) const { return _sums.data() + Offset(x, y); }
  std::size_t Offset(int x, int y) const {
    return 2 * (std::size_t(y) * std::size_t(_w + 1) + std::size_t(x));
  }
  int _w = 0, _h = 0;
  std::vector<double> _sums;
};

// The field's working images, kept by each thread that makes fields, so that a frame does not map
// (and fault in) fresh pages for them. A pure cache: each is reset or written in full before it is
// read.
struct FieldScratch {
  LuminanceSums sums;
  WindowMins mins;
  std::vector<int> poorRows;
};
thread_local FieldScratch tFieldScratch;

// CorrelatedNoise over a whole image, with the grid's values drawn once instead of per pixel.
class NoiseGrid {
 public:
  NoiseGrid(std::uint32_t seed, int width, int height, float cell) : _cell(cell) {
    _cols = int(std::floor(float(width - 1) / cell)) + 2;
    const int rows = int(std::floor(float(height - 1) / cell)) + 2;
    _values.resize(std::size_t(_cols) * std::size_t(rows));
    for (int b = 0; b < rows; ++b)
      for (int a = 0; a < _cols; ++a)
        _values[std::size_t(b * _cols + a)] =
            QuickGaussian(Hash32(seed, std::uint32_t(a) * 0x9e37u + 17u, std::uint32_t(b)));
  }
  // Where a pixel coordinate falls along one axis of the grid: its cell and the fraction across.
  struct Split {
    int cell;
    float fraction;
  };
  Split SplitOf(int v) const {
    const float g = float(v) / _cell;
    const int cell = int(g);
    return {cell, g - float(cell)};
  }
  // Where pixel (x, y) falls on the grid: the cell and the bilinear weights, and their norm.
  // Grids of one size and cell share it, so a pixel of several grids computes it once.
  struct Place {
    std::size_t index;
    float w00, w10, w01, w11, norm;
  };
  Place PlaceOf(Split sx, Split sy) const {
    const float fx = sx.fraction, fy = sy.fraction;
    const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    return {std::size_t(sy.cell * _cols + sx.cell), w00, w10, w01, w11,
            std::sqrt(w00 * w00 + w10 * w10 + w01 * w01 + w11 * w11)};
  }
  float At(const Place& p) const {
    const float* row = &_values[p.index];
    const float v = p.w00 * row[0] + p.w10 * row[1] + p.w01 * row[_cols] + p.w11 * row[_cols + 1];
    return v / p.norm;
  }
  float At(int x, int y) const { return At(PlaceOf(SplitOf(x), SplitOf(y))); }

 private:
  float _cell;
  int _cols = 0;
  std::vector<float> _values;
};

}  // namespace

float CorrelatedNoise(std::uint32_t seed, float x, float y, float cell) {
  const float gx = x / cell, gy = y / cell;
  const int ix = int(std::floor(gx)), iy = int(std::floor(gy));
  const float fx = gx - float(ix), fy = gy - float(iy);
  auto node = [&](int a, int b) {
    return QuickGaussian(Hash32(seed, std::uint32_t(a) * 0x9e37u + 17u, std::uint32_t(b)));
  };
  const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  const float v = w00 * node(ix, iy) + w10 * node(ix + 1, iy) + w01 * node(ix, iy + 1) +
                  w11 * node(ix + 1, iy + 1);
  return v / std::sqrt(w00 * w00 + w10 * w10 + w01 * w01 + w11 * w11);
}

PhoneDepthField MakePhoneDepthField(const DepthScan& scan, const SensorConfig& config,
                                    std::uint32_t viewSeed, RowPool& pool) {
  const std::uint32_t frame = viewSeed;
  const SensorProfile& p = config.profile;
  const int w = scan.width, h = scan.height;
  const std::size_t pixels = scan.depth.size();
  const float scale = Scale(scan);
  PhoneDepthField f;
  f.depth = scan.depth;
  f.dropped.assign(pixels, 0);
  f.texture.assign(pixels, 1.0f);
  f.kept.assign(pixels, 0.0f);
  f.inverse.assign(pixels, 0.0f);
  const std::vector<float>& lum = scan.luminance;

  const int thin = int(std::lround(p.thinStructurePx * scale));
  const float bleed = p.edgeBleedPx * scale;
  const int whole = int(std::floor(bleed));
  const float part = bleed - float(whole);
  const bool bleeds = bleed > 0.0f;
  const int region = int(std::lround(p.regionPx * scale));
  const int texR = std::max(1, int(std::lround(2.0f * scale)));
  LuminanceSums& sums = tFieldScratch.sums;
  sums.Reset(region > 0 ? w : 0, region > 0 ? h : 0);
  WindowMins& mins = tFieldScratch.mins;
  mins.Reset(bleeds ? w : 0, bleeds ? h : 0, whole);
  // Per row, how many pixels within `region` along it are bare or dark.
  std::vector<int>& poorRows = tFieldScratch.poorRows;
  poorRows.resize(region > 0 ? pixels : 0);

  // The steps, fused into four passes over the image, each waiting for the one before:
  // 1. along rows: thin structures; the luminance's running sums.
  ForRows(pool, h, pixels, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      if (thin > 0) LoseThinRuns(&f.depth[std::size_t(y * w)], w, 1, thin, p.edgeJump);
      if (region > 0) {
        sums.Rows(y, &lum[std::size_t(y * w)]);
      }
    }
  });
  // 2. down columns: thin structures; the luminance's sums finished.
  ForRows(pool, (w + kColumnBlock - 1) / kColumnBlock, pixels, [&](int b0, int b1) {
    const int x0 = b0 * kColumnBlock, x1 = std::min(w, b1 * kColumnBlock);
    if (thin > 0)
      for (int x = x0; x < x1; ++x) LoseThinRuns(&f.depth[std::size_t(x)], h, w, thin, p.edgeJump);
    if (region > 0) {
      sums.Columns(x0, x1);
    }
  });
  // 3. along rows: the minima for bleeding; texture, and which pixels are bare or dark.
  ForRows(pool, h, pixels, [&](int y0, int y1) {
    std::vector<std::uint8_t> poor(region > 0 ? std::size_t(w) : 0);
    std::vector<float> far;
    for (int y = y0; y < y1; ++y) {
      if (bleeds) mins.Rows(&f.depth[std::size_t(y * w)], y, far);
      if (region <= 0) continue;
      for (int x = 0; x < w; ++x) {
        int n = 0;
        double s1 = 0.0, s2 = 0.0;
        sums.Window(x, y, texR, s1, s2, n);
        const double mean = s1 / n;
        const float deviation = float(std::sqrt(std::max(0.0, s2 / n - mean * mean)));
        const std::size_t i = std::size_t(y * w + x);
        f.texture[i] = deviation;
        poor[std::size_t(x)] = deviation < p.textureMin || lum[i] < p.darkAlbedo;
      }
      int run = 0;  // a sliding count along the row: whole numbers, exact in any order
      for (int x = 0; x <= std::min(w - 1, region); ++x) run += poor[std::size_t(x)];
      for (int x = 0; x < w; ++x) {
        poorRows[std::size_t(y * w + x)] = run;
        if (x + region + 1 < w) run += poor[std::size_t(x + region + 1)];
        if (x - region >= 0) run -= poor[std::size_t(x - region)];
      }
    }
  });
  // 4. per row: bleeding (the whole pixels of edgeBleedPx always, the fraction at random), then
  // dropout (range, and large bare or dark regions). In place: the minima are all made, so no
  // pixel reads another's new depth.
  const std::uint32_t bleedSeed = Hash32(config.seed, frame, 0xb1eed);
  const float jump = 1.0f - p.edgeJump;
  const float cell = std::max(1.0f, p.errorCorrelationPx * scale);
  const NoiseGrid rangeNoise(Hash32(config.seed, frame, 0x7a9e), w, h, cell);
  // In bands of rows, fewer and taller than the pool's chunks: each band counts its first window
  // afresh (2 * region + 1 rows) and slides it from there.
  const int bands = std::max(1, std::min(h / 16, pool.ThreadCount() * 2));
  ForRows(pool, bands, pixels, [&](int b0, int b1) {
    const int y0 = h * b0 / bands, y1 = h * b1 / bands;
    std::vector<float> inner(bleeds ? std::size_t(w) : 0), outer(inner.size());
    std::vector<int> poorWindow(region > 0 ? std::size_t(w) : 0);
    for (int y = y0; y < y1; ++y) {
      float* depth = &f.depth[std::size_t(y * w)];
      if (bleeds) {
        mins.Column(y, inner.data(), outer.data());
        for (int x = 0; x < w; ++x) {
          const float z = Far(depth[x]);
          if (whole > 0 && inner[std::size_t(x)] < z * jump) {
            depth[x] = inner[std::size_t(x)];
          } else if (part > 0.0f && outer[std::size_t(x)] < z * jump &&
                     Uniform(Hash32(bleedSeed, std::uint32_t(y * w + x))) < part) {
            depth[x] = outer[std::size_t(x)];
          }
        }
      }
      // The window's count down the columns, slid from the row before within this band.
      const int top = std::max(0, y - region), bottom = std::min(h - 1, y + region);
      if (region > 0 && y == y0) {
        std::fill(poorWindow.begin(), poorWindow.end(), 0);
        for (int k = top; k <= bottom; ++k)
          for (int x = 0; x < w; ++x) poorWindow[std::size_t(x)] += poorRows[std::size_t(k * w + x)];
      } else if (region > 0) {
        for (int x = 0; x < w; ++x) {
          if (y + region < h) poorWindow[std::size_t(x)] += poorRows[std::size_t((y + region) * w + x)];
          if (y - region - 1 >= 0) poorWindow[std::size_t(x)] -= poorRows[std::size_t((y - region - 1) * w + x)];
        }
      }
      for (int x = 0; x < w; ++x) {
        const float z = depth[x];
        bool drop = false;
        if (p.maxRange > 0.0f && z > 0.0f) {
          const float fade = Ramp(z, p.rangeFadeStart, p.maxRange);
          drop = z >= p.maxRange || (fade > 0.0f && rangeNoise.At(x, y) < 4.0f * fade - 2.5f);
        }
        if (!drop && region > 0) {
          const int n = (std::min(w - 1, x + region) - std::max(0, x - region) + 1) * (bottom - top + 1);
          drop = double(poorWindow[std::size_t(x)]) >= kBareShare * double(n);
        }
        const std::size_t i = std::size_t(y * w + x);
        f.dropped[i] = drop ? 1 : 0;
        if (drop) continue;
        f.kept[i] = z;
        if (z >= config.depthMinRange && z <= config.depthMaxRange) f.inverse[i] = 1.0f / z;
      }
    }
  });
  return f;
}

std::uint32_t PhoneViewSeed(const SensorConfig& config, std::uint32_t frame) {
  return Hash32(config.seed, frame, 0x71e3u);
}

DepthImage16 PhoneSmoothedDepth(const DepthScan& scan, const SensorConfig& config,
                                std::uint32_t frame, std::int64_t timestampNs, RowPool& pool) {
  return PhoneSmoothedDepth(
      scan, MakePhoneDepthField(scan, config, PhoneViewSeed(config, frame), pool), config,
      frame, timestampNs, pool);
}

RawDepthImages PhoneRawDepth(const DepthScan& scan, const SensorConfig& config,
                             std::uint32_t rawIndex, std::int64_t timestampNs, RowPool& pool) {
  return PhoneRawDepth(
      scan, MakePhoneDepthField(scan, config, PhoneViewSeed(config, rawIndex * 2u + 1u), pool),
      config, rawIndex, timestampNs, pool);
}

DepthImage16 PhoneSmoothedDepth(const DepthScan& scan, const PhoneDepthField& f,
                                const SensorConfig& config, std::uint32_t frame,
                                std::int64_t timestampNs, RowPool& pool) {
  const SensorProfile& p = config.profile;
  DepthImage16 out;
  out.width = scan.width;
  out.height = scan.height;
  out.timestampNs = timestampNs;
  out.millimetres.assign(f.depth.size(), 0);
  const int w = scan.width, h = scan.height;
  // The field's inverse depth, made once: every pixel reads it nine times. (The weights are powers
  // of two, so weight * (1 / z) is weight / z to the bit.)
  const std::vector<float>& inverse = f.inverse;
  auto usable = [&](std::size_t i) { return inverse[i] != 0.0f; };
  const float cell = std::max(1.0f, p.errorCorrelationPx * Scale(scan));
  const NoiseGrid still(Hash32(config.seed, 0x5717u, 1u), w, h, cell);
  const NoiseGrid moving(Hash32(config.seed, frame, 0xf11cu), w, h, cell);
  const float stillShare = std::sqrt(std::max(0.0f, 1.0f - p.flicker * p.flicker));
  static constexpr float kWeights[3] = {1.0f, 2.0f, 1.0f};
  // Every row splits the same columns.
  std::vector<NoiseGrid::Split> columns(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) columns[std::size_t(x)] = still.SplitOf(x);
  ForRows(pool, h, scan.depth.size(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const NoiseGrid::Split row = still.SplitOf(y);
      for (int x = 0; x < w; ++x) {
        const std::size_t i = std::size_t(y * w + x);
        if (!usable(i)) continue;
        float sum = 0.0f, weight = 0.0f;
        if (x > 0 && y > 0 && x + 1 < w && y + 1 < h) {
          // Inside the image, without branches: a neighbour without depth has inverse 0 and adds
          // +0 to both sums, which leaves them as they were, bit for bit.
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const float v = inverse[std::size_t((y + dy) * w + x + dx)];
              const float wgt = kWeights[dx + 1] * kWeights[dy + 1];
              sum += wgt * v;
              weight += v != 0.0f ? wgt : 0.0f;
            }
        } else {
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
              const std::size_t j = std::size_t(ny * w + nx);
              if (!usable(j)) continue;
              const float wgt = kWeights[dx + 1] * kWeights[dy + 1];
              sum += wgt * inverse[j];
              weight += wgt;
            }
        }
        const float z = weight / sum;
        const NoiseGrid::Place place = still.PlaceOf(columns[std::size_t(x)], row);
        const float noise = stillShare * still.At(place) + p.flicker * moving.At(place);
        const float measured = z + p.ErrorAt(z) * noise;
        if (measured > 0.0f) out.millimetres[i] = ToMillimetres(measured);
      }
    }
  });
  return out;
}

RawDepthImages PhoneRawDepth(const DepthScan& scan, const PhoneDepthField& f,
                             const SensorConfig& config, std::uint32_t rawIndex,
                             std::int64_t timestampNs, RowPool& pool) {
  const SensorProfile& p = config.profile;
  // The raw image sees what the smoothed one does: losses, bleeding and dropout, then the sensor
  // settings' holes and the raw image's own noise, both in one pass.
  SensorConfig raw = config;
  raw.profile = SensorProfile{};  // the ideal raw model, on the phone's view, without its noise
  raw.rawNoiseBase = 0.0f;
  raw.rawNoisePerSquareMetre = 0.0f;
  RawDepthImages out = EmptyRawDepth(scan, timestampNs);
  const std::uint32_t seed = Hash32(config.seed, rawIndex, 0x4a3);
  const float maxError = p.ErrorAt(config.rawMaxRange);
  ForRows(pool, scan.height, scan.depth.size(), [&](int y0, int y1) {
    RawDepthRows(scan, f.kept.data(), raw, rawIndex, y0, y1, out);
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < scan.width; ++x) {
        const std::size_t i = std::size_t(y * scan.width + x);
        if (out.depth.millimetres[i] == 0) continue;
        const float z = f.kept[i];
        const float sigma = p.ErrorAt(z) * p.rawNoiseScale;
        const float measured = z + sigma * Gaussian(seed, std::uint32_t(i), 7u);
        if (measured <= 0.0f) {
          out.depth.millimetres[i] = 0;
          out.confidence.values[i] = 0;
          continue;
        }
        out.depth.millimetres[i] = ToMillimetres(measured);
        // Confidence follows the error: it falls as sigma grows, on bare surfaces, and where the
        // value is not the surface's own (bled or filled in).
        float q = float(out.confidence.values[i]) / 255.0f;
        q *= 1.0f - 0.8f * std::clamp(sigma / std::max(maxError, 1e-6f), 0.0f, 1.0f);
        if (p.textureMin > 0.0f) q *= 0.4f + 0.6f * Ramp(f.texture[i], p.textureMin, 3.0f * p.textureMin);
        if (std::abs(f.depth[i] - scan.depth[i]) > p.edgeJump * z) q *= 0.2f;
        out.confidence.values[i] = std::uint8_t(std::clamp(std::lround(q * 255.0f), 1L, 255L));
      }
  });
  return out;
}

}  // namespace kelvaron::vimbra
