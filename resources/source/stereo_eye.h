// Stereo eye rays: the eye position (and toe-in) for one ray direction.
//
// An eye record holds the tagged camera moved sideways by half the eye separation. That offset is only
// right for rays straight ahead; for wide projections the eye must follow each ray's direction and may
// toe in toward the zero-parallax distance. All vectors here are in camera axes unless said otherwise.
#pragma once

#include "c4d_matrix.h"
#include "image_area.h"

// What stays fixed for one eye over a whole channel, so the per-ray work is a few products.
struct EyeFrame
{
  Matrix camera;        // the camera's global matrix
  Matrix cameraDome;    // camera * MatrixRotX(-pi/2): the toe-in frame of a fulldome
  Matrix cameraInverse;      // ~camera
  Matrix cameraDomeInverse;  // ~cameraDome
  Matrix eye;           // the eye record's matrix E
  Vector offset;        // L: the eye's offset from the camera centre, in the eye's own axes
  Bool toeInEye = false;  // the record names eye "0" or "1": only those can toe in
  // For a camera whose axes are a rotation (unit length, at right angles, right-handed), the toe-in axis is
  // worked out in camera axes: the eye matrix in the camera's and in the dome camera's axes.
  Bool rigidCamera = false;
  Matrix eyeInCamera;      // cameraInverse * eye
  Matrix eyeInCameraDome;  // cameraDomeInverse * eye
};

// Prepares the per-channel part of the eye computation.
EyeFrame PrepareEyeFrame(const Matrix& cameraMg, const ImageArea& eye);

// The eye matrix for the ray direction d: its origin is the eye position for this ray, its axes turn
// the camera-space d into the world direction. mode is the tag's stereo offset mode, dome the fulldome
// switch, b the zero-parallax distance (0: no convergence), c the eye separation and s the stereo-map
// factor. convergence (P) and toeAxis (A) receive the toe-in point and axis, zero without toe-in.
Matrix ComputeEyeMatrix(const EyeFrame& frame, const Vector& d, Int32 mode, Bool dome, Float b, Float c, Float s,
                        Vector& convergence, Vector& toeAxis);

// The eye's ray for direction d: the origin and the world direction of ComputeEyeMatrix's result (its origin,
// and its axes applied to d), computed without building the intermediate matrices.
void ComputeEyeRay(const EyeFrame& frame, const Vector& d, Int32 mode, Bool dome, Float b, Float c, Float s,
                   Vector& origin, Vector& direction);

// The same for a camera matrix and an eye record given directly.
Matrix ComputeEyeMatrix(const Matrix& cameraMg, const ImageArea& eye, const Vector& d, Int32 mode, Bool dome,
                        Float b, Float c, Float s, Vector& convergence, Vector& toeAxis);
