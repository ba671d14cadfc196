/* vimbra_sdk_c: the AR runtime's native C library.
 *
 * Depth, raw depth, raw depth confidence and camera images of the current AR frame, and the
 * confidence of the depth in a screen region. All functions run on the caller's thread and return
 * at once; none blocks on the sensors.
 *
 * Binding. The library serves exactly one session at a time: the runtime instance that the app
 * (or a test) has bound as the current one (on the desktop, VimbraRuntime::SetCurrent), or the
 * simulated session a C program made and resumed (Simulated sessions, below). A C API
 * has no context argument through which a caller could name "its" runtime, so the handles below
 * are only meaningful for the bound session: a session handle or frame handle of any other
 * session, or one kept after the binding changed, is refused with AR_ERROR_INVALID_ARGUMENT (or,
 * for the functions without a status, leaves the outputs at their "nothing" values).
 *
 * Handles. ArSession and ArFrame handles come from the bound session (its native session); the
 * frame handle always designates the session's current frame, so it stays the same across frames.
 * ArImage handles come from the acquire functions and own their image: each successful acquire
 * must be matched by one ArImage_release. An image stays readable after the session has moved on
 * to later frames (it keeps its own copy of the pixels).
 *
 * Images.
 *   Depth (AR_IMAGE_FORMAT_DEPTH16): one plane of 16-bit little-endian millimetres along the
 *     camera's viewing axis, 0 = no depth; pixel stride 2, row stride 2 * width. Row 0 is the row
 *     of the image's top edge (the sensor's +Y side); platform/ar/ar_frame.hpp has the frames.
 *   Raw depth (DEPTH16): same layout, unsmoothed, with holes (0) where the sensor measured
 *     nothing. Raw images arrive at their own rate; a frame without a new one returns the latest
 *     one again, with its own (older) timestamp.
 *   Raw depth confidence (AR_IMAGE_FORMAT_Y8): one plane, one byte per raw depth pixel, pixel
 *     stride 1, row stride width; 0 exactly where the raw depth is 0, else 1..255.
 *   Camera (AR_IMAGE_FORMAT_YUV_420_888): planes Y, U, V. Y has pixel stride 1 and a row stride
 *     of at least the width; U and V are half size in both directions and interleaved in one
 *     buffer (V first), so both have pixel stride 2 and the same row stride, and each plane's
 *     data length stops at its own last sample.
 *   Timestamps are nanoseconds of the runtime's clock.
 *
 * Simulated sessions. A program without the app makes its own session on the desktop
 * simulation: create it, configure it (world, sensor profile, seed, camera size, screen, or a
 * dataset to play in place of the world), resume it (which binds it as the native session, so the
 * acquire functions above serve it), update it once per frame, and destroy it:
 *
 *   ArSession* session = NULL;
 *   ArSimulationConfig* config = NULL;
 *   ArSession_createSimulated(&session);
 *   ArSimulationConfig_create(&config);
 *   ArSimulationConfig_setWorld(config, "room");
 *   if (ArSession_configureSimulation(session, config) != AR_SUCCESS)
 *     fprintf(stderr, "%s\n", ArSession_getErrorMessage(session));
 *   ArSimulationConfig_destroy(config);
 *   ArSession_resume(session);
 *   const ArFrame* frame = NULL;
 *   while (ArSession_update(session, &frame) == AR_SUCCESS) {
 *     ArImage* depth = NULL;
 *     if (ArFrame_acquireDepthImage(session, frame, &depth) == AR_SUCCESS) { ...; ArImage_release(depth); }
 *   }
 *   ArSession_destroy(session);
 *
 * All of them run on the caller's thread; a session is used from one thread at a time.
 */
#ifndef KELVARON_PLATFORM_VIMBRA_SDK_C_H_
#define KELVARON_PLATFORM_VIMBRA_SDK_C_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ArSession_ ArSession;
typedef struct ArFrame_ ArFrame;
typedef struct ArImage_ ArImage;

/* Status codes returned by the acquire functions. */
typedef int32_t ArStatus;
enum {
  AR_SUCCESS = 0,
  /* A null or foreign handle, or a null output pointer. */
  AR_ERROR_INVALID_ARGUMENT = -1,
  /* The session is paused; resume it first. */
  AR_ERROR_SESSION_PAUSED = -2,
  /* The camera is not tracking, so there is no image for this frame. */
  AR_ERROR_NOT_TRACKING = -3,
  /* The image does not exist yet (the sensor is starting, or no raw image was taken so far). */
  AR_ERROR_NOT_YET_AVAILABLE = -4,
  /* The device does not support depth. */
  AR_ERROR_UNSUPPORTED_CONFIGURATION = -5,
  /* Depth is switched off in the session's configuration. */
  AR_ERROR_ILLEGAL_STATE = -6,
  /* Anything else went wrong. */
  AR_ERROR_FATAL = -7
};

/* Image formats (ArImage_getFormat). */
typedef int32_t ArImageFormat;
enum {
  AR_IMAGE_FORMAT_INVALID = 0,
  AR_IMAGE_FORMAT_YUV_420_888 = 1,
  AR_IMAGE_FORMAT_DEPTH16 = 2,
  AR_IMAGE_FORMAT_Y8 = 3
};

/* The status's name as written here ("AR_SUCCESS", "AR_ERROR_NOT_YET_AVAILABLE", ...), or
 * "AR_STATUS_UNKNOWN" for a value not listed. Never null. */
const char* ArStatus_getName(ArStatus status);

/* Acquire an image of the current frame. On success *out_image is a new handle that the caller
 * must release; on failure it is set to null (when out_image is not null). */
ArStatus ArFrame_acquireDepthImage(const ArSession* session, const ArFrame* frame,
                                   ArImage** out_image);
ArStatus ArFrame_acquireRawDepthImage(const ArSession* session, const ArFrame* frame,
                                      ArImage** out_image);
ArStatus ArFrame_acquireRawDepthConfidenceImage(const ArSession* session, const ArFrame* frame,
                                                ArImage** out_image);
ArStatus ArFrame_acquireCameraImage(const ArSession* session, const ArFrame* frame,
                                    ArImage** out_image);

/* Confidence of the depth inside a screen rectangle: the mean of the raw depth confidence over
 * the raw depth pixels that the rectangle covers, scaled to 0..1 (a byte of 255 reads as 1), with
 * pixels without raw depth counting as 0. The rectangle is in screen pixels of the current screen
 * with the origin at the top-left corner, x to the right and y downward (x, y = its top-left
 * corner); it is clipped to the screen and mapped onto the raw depth image through the current
 * display UVs. *out_region_confidence is -1 when there is no value: an empty rectangle after
 * clipping, no raw depth image yet, depth unavailable, or invalid handles. */
void ArFrame_getDepthRegionConfidence_private(const ArSession* session, const ArFrame* frame,
                                              int32_t rect_x, int32_t rect_y, int32_t rect_width,
                                              int32_t rect_height, float* out_region_confidence);

/* Image queries. Invalid handles or plane indices give 0 (null for data). */
void ArImage_getWidth(const ArSession* session, const ArImage* image, int32_t* out_width);
void ArImage_getHeight(const ArSession* session, const ArImage* image, int32_t* out_height);
void ArImage_getFormat(const ArSession* session, const ArImage* image, ArImageFormat* out_format);
void ArImage_getNumberOfPlanes(const ArSession* session, const ArImage* image,
                               int32_t* out_num_planes);
void ArImage_getTimestamp(const ArSession* session, const ArImage* image, int64_t* out_timestamp);
/* The plane's first byte and its length in bytes. The data stays valid until the image is
 * released. */
void ArImage_getPlaneData(const ArSession* session, const ArImage* image, int32_t plane_index,
                          const uint8_t** out_data, int32_t* out_data_length);
void ArImage_getPlanePixelStride(const ArSession* session, const ArImage* image,
                                 int32_t plane_index, int32_t* out_pixel_stride);
void ArImage_getPlaneRowStride(const ArSession* session, const ArImage* image, int32_t plane_index,
                               int32_t* out_row_stride);

/* Releases an image acquired above; null is ignored, and so is a handle that is not live (already
 * released or never acquired). */
void ArImage_release(ArImage* image);

/* ---- Simulated sessions (see the top of this file) ---- */

typedef struct ArSimulationConfig_ ArSimulationConfig;

/* Screen orientations, as the engine numbers them. */
typedef int32_t ArScreenOrientation;
enum {
  AR_SCREEN_ORIENTATION_PORTRAIT = 1,
  AR_SCREEN_ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
  AR_SCREEN_ORIENTATION_LANDSCAPE_LEFT = 3,
  AR_SCREEN_ORIENTATION_LANDSCAPE_RIGHT = 4
};

/* Session settings. A new config has the world "room", the world's own sensor profile (else
 * "phone"), seed 1, a 640 x 480 camera, a 540 x 1170 portrait screen, frames 1/30 s apart and no
 * dataset. The setters return AR_ERROR_INVALID_ARGUMENT for a null config or a value out of range
 * (and keep the previous value); names and paths are checked when a session is configured. */
ArStatus ArSimulationConfig_create(ArSimulationConfig** out_config);
void ArSimulationConfig_destroy(ArSimulationConfig* config);
/* A built-in world's name or a world file. */
ArStatus ArSimulationConfig_setWorld(ArSimulationConfig* config, const char* world);
/* A sensor profile's name ("phone", "ideal") or file; null or "" takes the world's own. */
ArStatus ArSimulationConfig_setSensorProfile(ArSimulationConfig* config, const char* profile);
ArStatus ArSimulationConfig_setSeed(ArSimulationConfig* config, uint32_t seed);
/* A dataset (MP4 recording) played once in place of the world; null or "" plays the world. */
ArStatus ArSimulationConfig_setDataset(ArSimulationConfig* config, const char* path);
/* The camera image, 2..8192 pixels a side; the field of view stays the same. */
ArStatus ArSimulationConfig_setCameraSize(ArSimulationConfig* config, int32_t width,
                                          int32_t height);
/* The phone's screen in pixels (1..16384 a side) and how it is held. */
ArStatus ArSimulationConfig_setScreen(ArSimulationConfig* config, int32_t width, int32_t height,
                                      ArScreenOrientation orientation);
/* Seconds from one frame to the next (more than 0, at most 10). */
ArStatus ArSimulationConfig_setFrameTime(ArSimulationConfig* config, double seconds);

/* A new simulated session, not yet configured and paused. */
ArStatus ArSession_createSimulated(ArSession** out_session);
/* Loads the world, sensor profile and dataset the config names and replaces the session's
 * simulation with them (paused, at its first frame; a bound session is unbound). On failure the
 * session keeps what it had, the result is AR_ERROR_INVALID_ARGUMENT and
 * ArSession_getErrorMessage says why (the file, where in it, what is wrong). */
ArStatus ArSession_configureSimulation(ArSession* session, const ArSimulationConfig* config);
/* Why the session's last configure failed, or "" after one that succeeded. Never null; valid
 * until the next call on the session. */
const char* ArSession_getErrorMessage(const ArSession* session);
/* Binds the session as the native session (configuring it with the default config first if it
 * never was) and lets frames come. AR_ERROR_INVALID_ARGUMENT for a handle that is not a live
 * simulated session, AR_ERROR_FATAL when the default world does not load. */
ArStatus ArSession_resume(ArSession* session);
/* Keeps the last frame readable and makes no new ones until resumed. */
ArStatus ArSession_pause(ArSession* session);
/* Makes the next frame and sets *out_frame to the session's frame handle (the first update after
 * a resume of a new configuration gives the first frame). AR_ERROR_SESSION_PAUSED while paused,
 * AR_ERROR_ILLEGAL_STATE when another session has been bound since this one resumed, and
 * AR_ERROR_NOT_YET_AVAILABLE once a played dataset has no more frames (the last one stays
 * readable). */
ArStatus ArSession_update(ArSession* session, const ArFrame** out_frame);
/* Ends the session (unbinding it); null and handles that are not live are ignored. Images
 * acquired from it stay readable until released. */
void ArSession_destroy(ArSession* session);

/* The frame's timestamp in nanoseconds, and the camera pose as a column-major 4 x 4
 * local-to-world matrix (left-handed, metres, Y up; the camera looks along +Z with +Y towards the
 * screen's top edge). Invalid handles give 0 and a zero matrix. */
void ArFrame_getTimestamp(const ArSession* session, const ArFrame* frame, int64_t* out_timestamp_ns);
void ArFrame_getCameraPoseMatrix(const ArSession* session, const ArFrame* frame,
                                 float* out_matrix_4x4);

#ifdef __cplusplus
}
#endif

#endif /* KELVARON_PLATFORM_VIMBRA_SDK_C_H_ */
