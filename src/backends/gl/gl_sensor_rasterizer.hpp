#pragma once
// The simulated sensors' rasteriser (platform/sensor_rasterizer.hpp) on OpenGL. It draws on a
// headless context of its own, on a thread of its own, so that the sensors can make images from
// whichever thread asks (the runtime's pipeline worker, or the main thread while the renderer's
// context is current there) without touching the renderer's context; its EGL display is its own
// too where the driver offers a device, so that the software rasteriser draws its images on
// threads of their own beside the renderer's. Every rasteriser in the process shares that thread
// and context, started with the first one and ended with the last; calls queue on it.
//
// Per image: a visibility pass (boxes, planes and meshes as triangles, spheres and cylinders ray
// cast per pixel over a box drawn about each, on a reversed float depth buffer), a pass that sorts
// the pixels by the surface they see, then one shading pass per surface in view, scissored to it
// and built for its kind of surface (shape, pattern, texture), which works each pixel's hit out
// exactly as the ray caster does (assets/shaders/sensors/). The software rasteriser runs every
// side of a branch that its pixels take differently, hence the passes by kind. A scene needs at
// most four textured materials and eight lights; a scene with more, no context, or shaders that
// do not build fail the factory's call with the reason, and the caller keeps to its ray caster.
#include "platform/sensor_rasterizer.hpp"

namespace kelvaron {

SensorRasterizerFactory GlSensorRasterizers();

}  // namespace kelvaron
