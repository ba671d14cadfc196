/*
 * Draws what depth sensors and cameras see of a scene with OpenGL, on one thread that owns a
 * headless context and runs queued jobs in turn. Loading a scene turns its surfaces into vertices
 * and GPU records and builds the shading programs its kinds of surface need. Drawing then stores
 * an id per pixel in a visibility pass, and shading passes, sorted through a second depth buffer,
 * turn the ids into sensor readings or camera colours that are read back to memory. The factory
 * loads the scene before it hands a rasteriser out, as drawing relies on it.
 */
#include "backends/gl/gl_sensor_rasterizer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <limits>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "backends/gl/gl_context.hpp"
#include "core/asset_root.hpp"

namespace kelvaron {
namespace {

constexpr float kNear = 1e-4f;  // the ray caster's least distance
// Texture units 2 to 5 hold these and unit 6 the gamma table, so a fifth texture would land on the
// table's unit.
constexpr int kMaxTextures = 4;
constexpr int kMaxLights = 8;

Result<std::string> ReadShader(const std::string& name) {
  const auto path = DefaultAssetRoot() / "shaders" / "sensors" / name;
  std::ifstream in(path);
  if (!in) return Fail(path.string() + ": cannot read the sensor shader");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Must run on the thread where the context is current. The caller owns the shader returned; on
// failure it is already deleted, and the driver's log goes into the error under `name`.
Result<GLuint> CompileStage(GLenum type, const std::string& source, const std::string& name) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(std::size_t(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  glDeleteShader(shader);
  return Fail(name + ": " + log);
}

// common + stage files, as one program; `defines` go first.
Result<GLuint> BuildProgram(const std::string& vertex, const std::string& fragment,
                            const std::string& defines) {
  auto common = ReadShader("sensor_common.inc");
  if (!common) return Fail(common.Error());
  auto vs = ReadShader(vertex);
  if (!vs) return Fail(vs.Error());
  auto fs = ReadShader(fragment);
  if (!fs) return Fail(fs.Error());
  // GLSL wants #version before anything else, and the defines come next so that the common code
  // and the stage both see them.
  const std::string head = "#version 450 core\n" + defines + *common + "\n";
  auto v = CompileStage(GL_VERTEX_SHADER, head + *vs, vertex);
  if (!v) return Fail(v.Error());
  auto f = CompileStage(GL_FRAGMENT_SHADER, head + *fs, fragment);
  if (!f) {
    glDeleteShader(*v);
    return Fail(f.Error());
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, *v);
  glAttachShader(program, *f);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and goes when the program does, so from
  // now on the program is the one object to free.
  glDeleteShader(*v);
  glDeleteShader(*f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(std::size_t(std::max(length, 1)), '\0');
  glGetProgramInfoLog(program, length, nullptr, log.data());
  glDeleteProgram(program);
  return Fail(vertex + " + " + fragment + ": " + log);
}

// The thread that owns the context, and the programs built in it. Jobs run in order.
class SensorGlThread {
 public:
  static Result<std::shared_ptr<SensorGlThread>> Start() {
    auto thread = std::shared_ptr<SensorGlThread>(new SensorGlThread());
    // Building the context and programs is itself a job, since GL calls must come from the thread
    // where the context is current. If it fails, the last pointer goes away here and the
    // destructor still stops and joins the thread.
    auto started = thread->Run([&]() -> Result<void> { return thread->Initialise(); });
    if (!started) return Fail(started.Error());
    return thread;
  }
  ~SensorGlThread() {
    // GL objects go first, then the context, both on the thread that uses them; only then is the
    // loop told to stop, so this last job is sure to run.
    Run([this] {
      // After a failed start these may still be 0, with no context to call into, so zeros are
      // skipped.
      for (GLuint p : {_round, _flat})
        if (p) glDeleteProgram(p);
      for (const auto& [key, p] : _shading) glDeleteProgram(p);
      _context.reset();
    });
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _stop = true;
    }
    _wake.notify_one();
    _thread.join();
  }

  // Runs `job` on the thread and returns its result.
  template <typename Fn>
  auto Run(Fn&& job) -> decltype(job()) {
    // The caller blocks until the job is done, so jobs may capture locals by reference, and an
    // exception thrown in one comes out of get() here. Calling Run from inside a job would wait
    // for itself forever.
    std::packaged_task<decltype(job())()> task(std::forward<Fn>(job));
    auto result = task.get_future();
    {
      std::lock_guard<std::mutex> lock(_mutex);
      // std::function needs a copyable callable and a packaged_task can only be moved, so the
      // queue holds a reference to it.
      _jobs.emplace_back([&task] { task(); });
    }
    _wake.notify_one();
    return result.get();
  }

  GLuint Round() const { return _round; }
  GLuint Flat() const { return _flat; }
  // The shading pass for one kind of surface (KindOf), for the background (-1), or the pass that
  // sorts the pixels by surface (kSortPass), in a scene of `lights` lights; built on first use,
  // on the thread.
  static constexpr int kSortPass = -2;
  // The cache has no lock of its own, so this may only be called from a job. Programs stay until
  // the thread ends, so a later scene with the same kinds and light count compiles nothing. A
  // failed build is not cached.
  Result<GLuint> Shading(int kind, int lights) {
    const auto key = std::make_pair(kind, lights);
    auto it = _shading.find(key);
    if (it != _shading.end()) return it->second;
    auto define = [](const char* name, int value) {
      return "#define " + std::string(name) + " " + std::to_string(value) + "\n";
    };
    std::string defines = define("KV_LIGHTS", lights);
    if (kind == kSortPass) {
      defines += define("KV_KINDS", 1);
    } else if (kind < 0) {
      defines += define("KV_BACKGROUND", 1);
    } else {
      // The reverse of the packing in KindOf; both must change together. For kind 184 the pattern
      // is 184 / 5 % 5 = 36 % 5 = 1.
      defines += define("KV_SHAPE", kind % 5) + define("KV_PATTERN", kind / 5 % 5) +
                 define("KV_TEXTURED", kind / 25 % 2) + define("KV_COLORED", kind / 50 % 2) +
                 define("KV_SPECULAR", kind / 100);
    }
    auto program = BuildProgram("sensor_shading.vert", "sensor_shading.frag", defines);
    if (!program) return Fail(program.Error());
    _shading.emplace(key, *program);
    return *program;
  }

 private:
  SensorGlThread() : _thread([this] { Loop(); }) {}

  Result<void> Initialise() {
    GlContext::Options options;
    options.headless = true;
    options.ownDisplay = true;  // drawing beside the renderer's, not after it
    auto context = GlContext::Create(options);
    if (!context) return Fail(context.Error());
    _context = std::move(context).Value();
    auto round = BuildProgram("sensor_visibility.vert", "sensor_visibility.frag",
                              "#define KV_LIGHTS 0\n#define KV_ROUND 1\n");
    if (!round) return Fail(round.Error());
    _round = *round;
    auto flat = BuildProgram("sensor_visibility.vert", "sensor_visibility.frag", "#define KV_LIGHTS 0\n");
    if (!flat) return Fail(flat.Error());
    _flat = *flat;
    return {};
  }

  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(_mutex);
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        // Stop counts only once the queue is empty, so jobs queued before it still run.
        if (_jobs.empty()) return;
        job = std::move(_jobs.front());
        _jobs.pop_front();
      }
      job();
    }
  }

  std::unique_ptr<GlContext> _context;
  GLuint _round = 0, _flat = 0;
  std::map<std::pair<int, int>, GLuint> _shading;  // by kind and light count
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _jobs;
  bool _stop = false;
  std::thread _thread;  // last: starts once the members above exist
};

// GPU records of the scene, laid out as the shaders' storage blocks.
struct SurfaceRecord {
  float center[4], axisX[4], axisY[4], axisZ[4], half[4];
  // Shape code, material index, first triangle in the triangle list, and 1 when the surface has
  // vertex colours.
  int info[4];
  int kind[4];
};
// A corner and the two edges leaving it, in world space, then the three vertex colours, which stay
// zero for a mesh without colours.
struct TriangleRecord {
  float v0[4], e1[4], e2[4], c0[4], c1[4], c2[4];
};
// The fourth components carry scalars: color holds the pattern, color2 the scale, texture the
// texture scale. params is amount, specular, shininess and texture slot.
struct MaterialRecord {
  float color[4], color2[4], params[4], texture[4], texel[4];
};

struct Vertex {
  Vec3 position;  // world
  int surface;
};

// The corners of a box's 12 triangles (bit 0: +x, bit 1: +y, bit 2: +z).
constexpr int kBoxCorners[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};

void Put(float* out, const Vec3& v, float w) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = w;
}

// These numbers go into the surface records and into KindOf, whose packing leaves room for 0 to 4
// only. A value outside the enum counts as a box.
int ShapeCode(RasterShape s) {
  switch (s) {
    case RasterShape::Box: return 0;
    case RasterShape::Plane: return 1;
    case RasterShape::Sphere: return 2;
    case RasterShape::Cylinder: return 3;
    case RasterShape::Mesh: return 4;
  }
  return 0;
}

// Which shading pass draws a surface: its shape, pattern, texture and colours decide which code
// it runs.
int KindOf(const RasterSurface& s, const RasterMaterial& m) {
  const bool textured = m.texture && m.texture->width > 0 && m.texture->height > 0;
  // Shape and pattern take five values each, the flags two. A mesh (4) with pattern 1, a texture,
  // vertex colours and specular gives 4 + 5 + 25 + 50 + 100 = 184. A pattern of 5 or more would
  // spill into the texture's place.
  return ShapeCode(s.shape) + 5 * int(m.pattern) + 25 * (textured ? 1 : 0) +
         50 * (s.colors.empty() ? 0 : 1) + 100 * (m.specular > 0.0f ? 1 : 0);
}

// A surface's world-space bounding box (lo, hi).
std::pair<Vec3, Vec3> BoundsOf(const RasterSurface& s) {
  // Starting inside out lets the first point set both ends. A mesh without vertices stays inside
  // out, which ScreenBox takes as nothing to draw.
  Vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  auto add = [&](const Vec3& local) {
    const Vec3 w = s.pose.TransformPoint(local);
    lo = glm::min(lo, w);
    hi = glm::max(hi, w);
  };
  if (s.shape == RasterShape::Mesh) {
    for (const Vec3& v : s.vertices) add(v);
  } else {
    for (int c = 0; c < 8; ++c)
      add(Vec3((c & 1) ? s.half.x : -s.half.x, (c & 2) ? s.half.y : -s.half.y, (c & 4) ? s.half.z : -s.half.z));
  }
  return {lo, hi};
}

// The pixels (x0, y0, x1, y1; window rows, exclusive ends) that a box can cover in the view, a
// pixel wider on each side; the whole image when part of it is not in front of the sensor.
std::array<int, 4> ScreenBox(const std::pair<Vec3, Vec3>& box, const RasterView& view) {
  const Vec2i size = view.intrinsics.ImageDimensions;
  const std::array<int, 4> all = {0, 0, size.x, size.y};
  if (!(box.first.x <= box.second.x)) return {0, 0, 0, 0};  // no vertices
  const glm::mat3 toView = glm::transpose(glm::mat3_cast(view.pose.rotation));
  const CameraIntrinsics& k = view.intrinsics;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (int c = 0; c < 8; ++c) {
    const Vec3 w((c & 1) ? box.second.x : box.first.x, (c & 2) ? box.second.y : box.first.y,
                 (c & 4) ? box.second.z : box.first.z);
    const Vec3 v = toView * (w - view.pose.position);
    // A corner beside or behind the sensor would divide by almost zero or project mirrored, so it
    // gives no usable bound. Written with ! so that a NaN lands here too.
    if (!(v.z > 1e-3f)) return all;
    // With focal length 500, principal point (320, 240) and a corner at (1, 1, 2), x is 250 +
    // 320.5 = 570.5 and y is 240.5 - 250 = -9.5. Higher points get smaller rows.
    const float x = k.FocalLength.x * v.x / v.z + k.PrincipalPoint.x + 0.5f;
    const float y = k.PrincipalPoint.y + 0.5f - k.FocalLength.y * v.y / v.z;
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  // Clamping comes before the cast, as a corner close to the sensor can project beyond the range
  // of int. In an image 640 wide, a right edge of 570.5 becomes 571 + 1 = 572; a top edge of -9.5
  // becomes 0.
  auto clampTo = [](float v, int n) { return int(std::clamp(v, 0.0f, float(n))); };
  return {clampTo(std::floor(x0) - 1.0f, size.x), clampTo(std::floor(y0) - 1.0f, size.y),
          clampTo(std::ceil(x1) + 1.0f, size.x), clampTo(std::ceil(y1) + 1.0f, size.y)};
}

// The images of one size: the visibility pass's targets and the shading pass's.
struct Targets {
  // id and depth belong to the visibility framebuffer; kinds, sensed and color to the shading one.
  // kinds is a depth texture used for sorting pixels by surface, not for distances.
  GLuint id = 0, depth = 0, kinds = 0, sensed = 0, color = 0;
  GLuint visibility = 0, shading = 0;
};

// The public calls do their work in a job, so the scene's members are used on the shared thread
// and need no lock. Upload appends to them without clearing, so an instance takes one scene.
class GlSensorRasterizer final : public ISensorRasterizer {
 public:
  GlSensorRasterizer(std::shared_ptr<SensorGlThread> thread) : _thread(std::move(thread)) {}
  ~GlSensorRasterizer() override {
    // Several rasterisers can share the context, so this one must delete its own objects; the
    // context may live on.
    _thread->Run([this] { Release(); });
  }

  Result<void> Load(const RasterScene& scene) {
    return _thread->Run([&]() -> Result<void> { return Upload(scene); });
  }

  Result<RasterDepthImages> RenderDepth(const RasterView& view) override {
    return _thread->Run([&]() -> Result<RasterDepthImages> {
      const Vec2i size = view.intrinsics.ImageDimensions;
      if (size.x <= 0 || size.y <= 0) return Fail("the depth view has no pixels");
      Draw(view, false, {});
      std::vector<float> texels(std::size_t(size.x) * std::size_t(size.y) * 4);
      glNamedFramebufferReadBuffer(TargetsFor(size).shading, GL_COLOR_ATTACHMENT0);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetsFor(size).shading);
      glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_FLOAT, texels.data());
      RasterDepthImages out;
      out.width = size.x;
      out.height = size.y;
      const std::size_t n = texels.size() / 4;
      out.depth.resize(n);
      out.facing.resize(n);
      out.luminance.resize(n);
      out.surface.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        out.depth[i] = texels[i * 4];
        out.facing[i] = texels[i * 4 + 1];
        out.luminance[i] = texels[i * 4 + 2];
        // The surface number travels as a float, which holds whole numbers exactly up to 16777216.
        out.surface[i] = int(texels[i * 4 + 3]);
      }
      return out;
    });
  }

  Result<std::vector<std::uint8_t>> RenderCamera(const RasterView& view,
                                                 const RasterCameraSettings& camera) override {
    return _thread->Run([&]() -> Result<std::vector<std::uint8_t>> {
      const Vec2i size = view.intrinsics.ImageDimensions;
      if (size.x <= 0 || size.y <= 0) return Fail("the camera view has no pixels");
      Draw(view, true, camera);
      std::vector<std::uint8_t> rgba(std::size_t(size.x) * std::size_t(size.y) * 4);
      glNamedFramebufferReadBuffer(TargetsFor(size).shading, GL_COLOR_ATTACHMENT1);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, TargetsFor(size).shading);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      // The colour image has an integer format, which can only be read with an _INTEGER pixel
      // format.
      glReadPixels(0, 0, size.x, size.y, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, rgba.data());
      return rgba;
    });
  }

 private:
  struct MeshDraw {
    int surface;
    GLsizei count;
    std::size_t firstIndex;
  };

  Result<void> Upload(const RasterScene& scene) {
    std::vector<SurfaceRecord> surfaces;
    std::vector<TriangleRecord> triangles;
    std::vector<int> round;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    // Boxes and planes first, in one draw; then each mesh, whose triangles are numbered.
    for (std::size_t i = 0; i < scene.surfaces.size(); ++i) {
      const RasterSurface& s = scene.surfaces[i];
      const Vec3 h = s.half;
      if (s.shape == RasterShape::Box) {
        for (int c : kBoxCorners) {
          const Vec3 corner((c & 1) ? h.x : -h.x, (c & 2) ? h.y : -h.y, (c & 4) ? h.z : -h.z);
          indices.push_back(std::uint32_t(vertices.size()));
          vertices.push_back({s.pose.TransformPoint(corner), int(i)});
        }
      } else if (s.shape == RasterShape::Plane) {
        for (int c : {0, 1, 3, 0, 3, 2}) {
          // Here bit 1 picks the z side, unlike in kBoxCorners; corner 3 is (+x, 0, +z).
          const Vec3 corner((c & 1) ? h.x : -h.x, 0.0f, (c & 2) ? h.z : -h.z);
          indices.push_back(std::uint32_t(vertices.size()));
          vertices.push_back({s.pose.TransformPoint(corner), int(i)});
        }
      }
    }
    // Taken before any mesh adds its indices: this count is what Draw sends in its first call.
    _flatCount = GLsizei(indices.size());
    for (std::size_t i = 0; i < scene.surfaces.size(); ++i) {
      const RasterSurface& s = scene.surfaces[i];
      SurfaceRecord r{};
      const glm::mat3 rotation = glm::mat3_cast(s.pose.rotation);
      Put(r.center, s.pose.position, 0.0f);
      Put(r.axisX, rotation[0], 0.0f);
      Put(r.axisY, rotation[1], 0.0f);
      Put(r.axisZ, rotation[2], 0.0f);
      Put(r.half, s.half, 0.0f);
      r.info[0] = ShapeCode(s.shape);
      r.info[1] = s.material;
      // The triangles of the meshes before this one: after meshes of 12 and 20 triangles, the
      // third starts at 32.
      r.info[2] = int(triangles.size());
      r.info[3] = s.colors.empty() ? 0 : 1;
      _bounds.push_back(BoundsOf(s));
      if (s.material < 0 || std::size_t(s.material) >= scene.materials.size())
        return Fail("surface " + std::to_string(i) + " names material " + std::to_string(s.material) +
                    " of " + std::to_string(scene.materials.size()));
      r.kind[0] = KindOf(s, scene.materials[std::size_t(s.material)]);
      if (std::find(_kinds.begin(), _kinds.end(), r.kind[0]) == _kinds.end()) _kinds.push_back(r.kind[0]);
      if (s.shape == RasterShape::Sphere || s.shape == RasterShape::Cylinder) {
        round.push_back(int(i));
      } else if (s.shape == RasterShape::Mesh && !s.triangles.empty()) {
        const std::size_t n = s.vertices.size();
        // Indices are checked before use, as the loop below reads vertices with them. A mesh
        // without triangles skips this block and is left with a record only.
        for (const auto& tri : s.triangles)
          for (int k : tri)
            if (k < 0 || std::size_t(k) >= n)
              return Fail("mesh surface " + std::to_string(i) + " names vertex " + std::to_string(k) + " of " +
                          std::to_string(n));
        if (!s.colors.empty() && s.colors.size() != n)
          return Fail("mesh surface " + std::to_string(i) + " has " + std::to_string(s.colors.size()) +
                      " colours for " + std::to_string(n) + " vertices");
        // Mesh indices count from the mesh's own first vertex. After two boxes base is 72, so the
        // mesh's vertex 5 becomes 77.
        const std::uint32_t base = std::uint32_t(vertices.size());
        for (const Vec3& v : s.vertices) vertices.push_back({s.pose.TransformPoint(v), int(i)});
        // Recorded before the loop below appends this mesh's indices, so indices.size() is where
        // they begin.
        _meshes.push_back({int(i), GLsizei(s.triangles.size() * 3), indices.size()});
        for (const auto& tri : s.triangles) {
          TriangleRecord t{};
          const Vec3 a = vertices[base + std::size_t(tri[0])].position;
          const Vec3 b = vertices[base + std::size_t(tri[1])].position;
          const Vec3 c = vertices[base + std::size_t(tri[2])].position;
          Put(t.v0, a, 0.0f);
          Put(t.e1, b - a, 0.0f);
          Put(t.e2, c - a, 0.0f);
          if (!s.colors.empty()) {
            Put(t.c0, s.colors[std::size_t(tri[0])], 1.0f);
            Put(t.c1, s.colors[std::size_t(tri[1])], 1.0f);
            Put(t.c2, s.colors[std::size_t(tri[2])], 1.0f);
          }
          triangles.push_back(t);
          for (int k : tri) indices.push_back(base + std::uint32_t(k));
        }
      }
      surfaces.push_back(r);
    }
    std::vector<MaterialRecord> materials;
    for (const RasterMaterial& m : scene.materials) {
      MaterialRecord r{};
      Put(r.color, m.color, float(int(m.pattern)));
      Put(r.color2, m.color2, m.scale);
      r.params[0] = m.amount, r.params[1] = m.specular, r.params[2] = m.shininess;
      // -1 marks no texture. Slot s is bound at unit 2 + s, so the order of _textures must not
      // change afterwards.
      r.params[3] = -1.0f;
      if (m.texture && m.texture->width > 0 && m.texture->height > 0) {
        // The limit counts textured materials, so two that share one image take two slots.
        if (_textures.size() >= std::size_t(kMaxTextures))
          return Fail("more than " + std::to_string(kMaxTextures) + " textured materials");
        r.params[3] = float(_textures.size());
        _textures.push_back(MakeTexture(*m.texture));
        Put(r.texture, m.texture->mean, m.textureScale);
        r.texel[0] = float(m.texture->width);
      } else {
        Put(r.texture, Vec3(0.5f), m.textureScale);
      }
      materials.push_back(r);
    }
    if (scene.lights.size() > std::size_t(kMaxLights))
      return Fail("more than " + std::to_string(kMaxLights) + " lights");
    for (const RasterLight& l : scene.lights) {
      // Three groups of four: position and directional flag, direction and intensity, colour and
      // range. SetShading uploads them from offsets 0, 4 and 8.
      std::array<float, 12> r{};
      Put(&r[0], l.position, l.directional ? 1.0f : 0.0f);
      Put(&r[4], l.direction, l.intensity);
      Put(&r[8], l.color, l.range);
      _lights.push_back(r);
    }
    _round = GLsizei(round.size());
    // Compiling now makes a shader error fail the load, and lets RunShadingPass use the result
    // unchecked. _lights must be full by here, as its size picks the programs.
    for (int kind : {SensorGlThread::kSortPass, -1})
      if (auto built = _thread->Shading(kind, int(_lights.size())); !built) return Fail(built.Error());
    for (int kind : _kinds)
      if (auto built = _thread->Shading(kind, int(_lights.size())); !built) return Fail(built.Error());
    // The gamma table, as the ray caster's camera image makes it.
    std::vector<float> gamma(4097);
    // Entry i stands for the linear value i / 4096, and the extra entry gives 1.0 a place of its
    // own. Entry 2048 is 255 * 0.5^(1 / 2.2), about 186.1.
    for (int i = 0; i <= 4096; ++i) gamma[std::size_t(i)] = 255.0f * std::pow(float(i) / 4096.0f, 1.0f / 2.2f);
    glCreateTextures(GL_TEXTURE_2D, 1, &_gamma);
    glTextureStorage2D(_gamma, 1, GL_R32F, 4097, 1);
    glTextureSubImage2D(_gamma, 0, 0, 0, 4097, 1, GL_RED, GL_FLOAT, gamma.data());
    _ambient = scene.ambient;
    _background = scene.background;
    // The records stay on the CPU too: each surface's shading pass has its own as uniforms.
    _surfaces = surfaces;
    _materials = materials;
    // The array index is the binding point Draw uses; slot 3 stays 0 and is passed over there.
    _buffers[0] = MakeBuffer(surfaces);
    _buffers[1] = MakeBuffer(triangles);
    _buffers[2] = MakeBuffer(materials);
    _buffers[4] = MakeBuffer(round);

    // Needed even without vertices: a core profile refuses to draw with no vertex array bound,
    // also when the shader reads no attributes.
    glCreateVertexArrays(1, &_vao);
    if (!vertices.empty()) {
      glCreateBuffers(1, &_positions);
      glNamedBufferStorage(_positions, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), 0);
      glCreateBuffers(1, &_indices);
      glNamedBufferStorage(_indices, GLsizeiptr(indices.size() * 4), indices.data(), 0);
      glVertexArrayVertexBuffer(_vao, 0, _positions, 0, sizeof(Vertex));
      glVertexArrayElementBuffer(_vao, _indices);
      glEnableVertexArrayAttrib(_vao, 0);
      glVertexArrayAttribFormat(_vao, 0, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, position));
      glVertexArrayAttribBinding(_vao, 0, 0);
      glEnableVertexArrayAttrib(_vao, 1);
      glVertexArrayAttribIFormat(_vao, 1, 1, GL_INT, offsetof(Vertex, surface));
      glVertexArrayAttribBinding(_vao, 1, 0);
    }
    // GL keeps an error flag until it is read, so one check covers the calls above.
    if (glGetError() != GL_NO_ERROR) return Fail("the scene could not be uploaded to the GPU");
    return {};
  }

  template <typename T>
  static GLuint MakeBuffer(const std::vector<T>& records) {
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    // Storage blocks may not be empty: one zeroed record stands in.
    const std::vector<T> one(1);
    const std::vector<T>& data = records.empty() ? one : records;
    glNamedBufferStorage(buffer, GLsizeiptr(data.size() * sizeof(T)), data.data(), 0);
    return buffer;
  }

  // Reads three floats per texel. The size must be above zero, which Upload checks, as GL rejects
  // empty storage. Repeat wrapping tiles the image for coordinates outside 0 to 1.
  static GLuint MakeTexture(const RasterTexture& t) {
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGB32F, t.width, t.height);
    glTextureSubImage2D(texture, 0, 0, 0, t.width, t.height, GL_RGB, GL_FLOAT, t.texels.data());
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return texture;
  }

  static GLuint MakeTarget(GLenum format, Vec2i size) {
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, format, size.x, size.y);
    // Integer textures cannot be filtered; with a linear filter they would count as incomplete and
    // could not be sampled.
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
  }

  // Images are made at the first use of a size and kept until Release, so switching between sizes
  // allocates nothing new. The reference stays valid as more sizes are added, since std::map does
  // not move its entries.
  const Targets& TargetsFor(Vec2i size) {
    const auto key = std::make_pair(size.x, size.y);
    auto it = _targets.find(key);
    if (it != _targets.end()) return it->second;
    Targets t;
    t.id = MakeTarget(GL_RGBA32I, size);
    t.depth = MakeTarget(GL_DEPTH_COMPONENT32F, size);
    t.kinds = MakeTarget(GL_DEPTH_COMPONENT32F, size);
    t.sensed = MakeTarget(GL_RGBA32F, size);
    t.color = MakeTarget(GL_RGBA8UI, size);
    glCreateFramebuffers(1, &t.visibility);
    glNamedFramebufferTexture(t.visibility, GL_COLOR_ATTACHMENT0, t.id, 0);
    glNamedFramebufferTexture(t.visibility, GL_DEPTH_ATTACHMENT, t.depth, 0);
    glCreateFramebuffers(1, &t.shading);
    glNamedFramebufferTexture(t.shading, GL_COLOR_ATTACHMENT0, t.sensed, 0);
    glNamedFramebufferTexture(t.shading, GL_COLOR_ATTACHMENT1, t.color, 0);
    glNamedFramebufferTexture(t.shading, GL_DEPTH_ATTACHMENT, t.kinds, 0);
    return _targets.emplace(key, t).first->second;
  }

  // The view's uniforms, on every program (same names in each).
  void SetView(GLuint program, const RasterView& view) const {
    // A name the program does not use has location -1, which GL ignores, so one setter serves
    // programs with different uniforms.
    const glm::mat3 rotation = glm::mat3_cast(view.pose.rotation);
    const CameraIntrinsics& k = view.intrinsics;
    glProgramUniform3fv(program, glGetUniformLocation(program, "u_origin"), 1, &view.pose.position.x);
    glProgramUniformMatrix3fv(program, glGetUniformLocation(program, "u_rotation"), 1, GL_FALSE,
                              &rotation[0][0]);
    glProgramUniform2f(program, glGetUniformLocation(program, "u_focal"), k.FocalLength.x, k.FocalLength.y);
    glProgramUniform2f(program, glGetUniformLocation(program, "u_principal"), k.PrincipalPoint.x,
                       k.PrincipalPoint.y);
    glProgramUniform2f(program, glGetUniformLocation(program, "u_size"), float(k.ImageDimensions.x),
                       float(k.ImageDimensions.y));
    glProgramUniform1f(program, glGetUniformLocation(program, "u_near"), kNear);
  }

  // Leaves the result in the shading framebuffer for the caller to read: attachment 1 for a
  // camera, attachment 0 otherwise. State is set again on each call, since rasterisers can share
  // the context.
  void Draw(const RasterView& view, bool camera, const RasterCameraSettings& settings) {
    const Vec2i size = view.intrinsics.ImageDimensions;
    const Targets& t = TargetsFor(size);
    for (int b = 0; b < 5; ++b)
      if (_buffers[b]) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(b), _buffers[b]);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // Keeps depth in 0 to 1 without the default remapping from -1 to 1, which would lose the float
    // precision reversed depth has far away.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);

    // Visibility: nearest first wins on reversed depth.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.visibility);
    glEnable(GL_DEPTH_TEST);
    // Larger is nearer, starting from 0 at the far end. A fragment of 0.02 passes, one of 0.05
    // replaces it, and a second 0.05 fails, so of equals the first drawn stays.
    glDepthFunc(GL_GREATER);
    // Clears obey the depth mask, and an earlier draw leaves it off, so it must be on before the
    // clears below.
    glDepthMask(GL_TRUE);
    const int noId[4] = {-1, -1, -1, 0};  // the background's
    const float far = 0.0f;
    glClearNamedFramebufferiv(t.visibility, GL_COLOR, 0, noId);
    glClearNamedFramebufferfv(t.visibility, GL_DEPTH, 0, &far);
    glBindVertexArray(_vao);
    // Triangles (early depth test), then the round shapes, whose fragments write their depth.
    const GLuint flat = _thread->Flat();
    glUseProgram(flat);
    SetView(flat, view);
    const GLint meshTriangles = glGetUniformLocation(flat, "u_meshTriangles");
    if (_flatCount > 0) {
      glProgramUniform1i(flat, meshTriangles, 0);
      glDrawElements(GL_TRIANGLES, _flatCount, GL_UNSIGNED_INT, nullptr);
    }
    glProgramUniform1i(flat, meshTriangles, 1);
    // A call for each mesh restarts the primitive numbering at 0. The offset is in bytes: first
    // index 72 becomes 288.
    for (const MeshDraw& m : _meshes)
      glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(m.firstIndex * 4));
    if (_round > 0) {
      glUseProgram(_thread->Round());
      SetView(_thread->Round(), view);
      glDrawArraysInstanced(GL_TRIANGLES, 0, 36, _round);
    }

    // Shading, once per pixel: the pixels sorted by kind into a depth buffer, then one pass per
    // kind whose early depth test (equal) passes its own pixels only. The software rasteriser runs
    // every side of a branch its pixels take differently, so each kind's pass runs only its code.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.shading);
    // The visibility framebuffer is no longer the target, so its id image can now be read as a
    // texture.
    glBindTextureUnit(1, t.id);
    glBindTextureUnit(6, _gamma);
    for (int i = 0; i < kMaxTextures; ++i) {
      // Free units get 0, so another scene's texture is not left bound in the shared context.
      const GLuint texture = i < int(_textures.size()) ? _textures[std::size_t(i)] : 0;
      glBindTextureUnit(GLuint(2 + i), texture);
    }
    const GLenum none[2] = {GL_NONE, GL_NONE};
    glNamedFramebufferDrawBuffers(t.shading, 2, none);
    // The sort pass writes depth alone, over whatever the last frame left, so no clear comes
    // before it. The depth test stays enabled, since GL writes depth only while it is on.
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    RunShadingPass(SensorGlThread::kSortPass, -1, view, camera, settings);

    const GLenum buffers[2] = {GLenum(camera ? GL_NONE : GL_COLOR_ATTACHMENT0), GLenum(camera ? GL_COLOR_ATTACHMENT1 : GL_NONE)};
    glNamedFramebufferDrawBuffers(t.shading, 2, buffers);
    glDepthFunc(GL_EQUAL);
    // With depth writes off, the sorted values stay intact for the passes that follow.
    glDepthMask(GL_FALSE);
    RunShadingPass(-1, -1, view, camera, settings);
    glEnable(GL_SCISSOR_TEST);
    // Surfaces of one kind share a program but not its uniforms, so the loop goes by surface. The
    // box only limits how many pixels are tried; the depth test picks the ones that change.
    for (std::size_t i = 0; i < _surfaces.size(); ++i) {
      const std::array<int, 4> box = ScreenBox(_bounds[i], view);
      if (box[2] <= box[0] || box[3] <= box[1]) continue;
      glScissor(box[0], box[1], box[2] - box[0], box[3] - box[1]);
      RunShadingPass(_surfaces[i].kind[0], int(i), view, camera, settings);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
  }

  // One shading pass: the sort pass, the background's (surface -1) or surface `surface`'s.
  void RunShadingPass(int kind, int surface, const RasterView& view, bool camera,
                      const RasterCameraSettings& settings) {
    const GLuint program = *_thread->Shading(kind, int(_lights.size()));  // built when loaded
    glUseProgram(program);
    SetView(program, view);
    SetShading(program, view, camera, settings);
    // The background gives 1 / 1048576, surface 0 gives 2 / 1048576, surface 1 gives 3 / 1048576.
    // Dividing by a power of two is exact in a float, which the equal test needs. The value stays
    // within the depth range of 0 to 1 while surface + 2 is at most 1048576.
    glProgramUniform1f(program, glGetUniformLocation(program, "u_surfaceDepth"),
                       float(surface + 2) / 1048576.0f);
    if (surface < 0) return glDrawArrays(GL_TRIANGLES, 0, 3);
    const SurfaceRecord& r = _surfaces[std::size_t(surface)];
    const MaterialRecord& m = _materials[std::size_t(r.info[1])];
    auto set = [program](const char* name, const float* v) {
      glProgramUniform4fv(program, glGetUniformLocation(program, name), 1, v);
    };
    set("u_surface.center", r.center);
    set("u_surface.axisX", r.axisX);
    set("u_surface.axisY", r.axisY);
    set("u_surface.axisZ", r.axisZ);
    set("u_surface.extent", r.half);
    glProgramUniform4iv(program, glGetUniformLocation(program, "u_surface.info"), 1, r.info);
    glProgramUniform4iv(program, glGetUniformLocation(program, "u_surface.kind"), 1, r.kind);
    set("u_material.color", m.color);
    set("u_material.color2", m.color2);
    set("u_material.params", m.params);
    set("u_material.texture", m.texture);
    set("u_material.texel", m.texel);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }

  void SetShading(GLuint program, const RasterView& view, bool camera,
                  const RasterCameraSettings& settings) const {
    // The units must match the ones Draw binds: 1 for the ids, 2 to 5 for the textures, 6 for the
    // gamma table.
    glProgramUniform1i(program, glGetUniformLocation(program, "u_id"), 1);
    glProgramUniform1i(program, glGetUniformLocation(program, "u_gamma"), 6);
    for (int i = 0; i < kMaxTextures; ++i) {
      const std::string name = "u_textures[" + std::to_string(i) + "]";
      glProgramUniform1i(program, glGetUniformLocation(program, name.c_str()), 2 + i);
    }
    glProgramUniform1i(program, glGetUniformLocation(program, "u_camera"), camera ? 1 : 0);
    glProgramUniform1f(program, glGetUniformLocation(program, "u_footprintFocal"),
                       view.footprintFocal > 0.0f ? view.footprintFocal : view.intrinsics.FocalLength.x);
    glProgramUniform1f(program, glGetUniformLocation(program, "u_exposure"), settings.exposure);
    glProgramUniform1f(program, glGetUniformLocation(program, "u_noise"), settings.noise);
    glProgramUniform1ui(program, glGetUniformLocation(program, "u_noiseSeed"), settings.noiseSeed);
    glProgramUniform3fv(program, glGetUniformLocation(program, "u_background"), 1, &_background.x);
    glProgramUniform3fv(program, glGetUniformLocation(program, "u_ambient"), 1, &_ambient.x);
    const char* names[3] = {"u_lightPosition", "u_lightDirection", "u_lightColor"};
    for (std::size_t i = 0; i < _lights.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        const std::string name = std::string(names[k]) + "[" + std::to_string(i) + "]";
        glProgramUniform4fv(program, glGetUniformLocation(program, name.c_str()), 1, &_lights[i][std::size_t(k) * 4]);
      }
  }

  // Also runs after an upload that stopped halfway: names not yet made are 0, which the delete
  // calls ignore.
  void Release() {
    for (auto& [key, t] : _targets) {
      const GLuint textures[5] = {t.id, t.depth, t.kinds, t.sensed, t.color};
      glDeleteTextures(5, textures);
      glDeleteFramebuffers(1, &t.visibility);
      glDeleteFramebuffers(1, &t.shading);
    }
    if (!_textures.empty()) glDeleteTextures(GLsizei(_textures.size()), _textures.data());
    glDeleteTextures(1, &_gamma);
    for (GLuint b : _buffers)
      if (b) glDeleteBuffers(1, &b);
    glDeleteBuffers(1, &_positions);
    glDeleteBuffers(1, &_indices);
    glDeleteVertexArrays(1, &_vao);
  }

  std::shared_ptr<SensorGlThread> _thread;
  GLuint _buffers[5] = {};
  GLuint _positions = 0, _indices = 0, _vao = 0, _gamma = 0;
  std::vector<GLuint> _textures;
  std::vector<MeshDraw> _meshes;
  std::vector<int> _kinds;  // of the scene's surfaces, each once
  std::vector<SurfaceRecord> _surfaces;
  std::vector<MaterialRecord> _materials;
  std::vector<std::pair<Vec3, Vec3>> _bounds;  // of each surface, world
  GLsizei _flatCount = 0;  // indices of the boxes' and planes' triangles, drawn first
  GLsizei _round = 0;      // spheres and cylinders
  std::vector<std::array<float, 12>> _lights;  // position, direction, colour (as the shaders')
  Vec3 _ambient{0.0f}, _background{0.0f};
  std::map<std::pair<int, int>, Targets> _targets;
};

}  // namespace

SensorRasterizerFactory GlSensorRasterizers() {
  return [](const RasterScene& scene) -> Result<std::unique_ptr<ISensorRasterizer>> {
    // One thread and context for the process while any rasteriser lives: a context costs the
    // driver a set of threads of its own. Which thread draws never shows in an image.
    static std::mutex mutex;
    // Weak, so the thread ends with the last rasteriser and the next request starts a new one.
    static std::weak_ptr<SensorGlThread> shared;
    std::shared_ptr<SensorGlThread> thread;
    {
      // Held while the thread starts, so that two first callers at once end up with one thread.
      std::lock_guard<std::mutex> lock(mutex);
      thread = shared.lock();
      if (!thread) {
        auto started = SensorGlThread::Start();
        if (!started) return Fail("no GL rasteriser for the sensors: " + started.Error());
        thread = *started;
        shared = thread;
      }
    }
    auto rasterizer = std::make_unique<GlSensorRasterizer>(thread);
    // On failure the rasteriser is destroyed on return, and its destructor frees what was already
    // uploaded.
    if (auto loaded = rasterizer->Load(scene); !loaded)
      return Fail("no GL rasteriser for the sensors: " + loaded.Error());
    return std::unique_ptr<ISensorRasterizer>(std::move(rasterizer));
  };
}

}  // namespace kelvaron
