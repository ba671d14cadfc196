#pragma once
// The simulated sensors' rasteriser (platform/sensor_rasterizer.hpp) on OpenGL. It draws on a
// headless context of its own, on a thread of its own, so that the sensors can make images from
// whichever thread asks (the runtime's pipeline worker, or the main thread while the renderer's
// context is current there) without touching the renderer's context. Every rasteriser the
// factory makes shares that thread and context, started with the first one; calls queue on it.
//
// Two passes per image: visibility (shapes as exact per-pixel ray casts over a box drawn about
// each, meshes as triangles, reversed float depth), then one full-image shading pass that works
// out each pixel's hit as the ray caster does (assets/shaders/sensors/). A scene needs at most
// four textured materials; a scene with more, no context, or shaders that do not build fail the
// factory's call with the reason, and the caller keeps to its own ray caster.
#include "platform/sensor_rasterizer.hpp"

namespace kelvaron {

SensorRasterizerFactory GlSensorRasterizers();

}  // namespace kelvaron
