// Cutting the segments of one box against the faces of another: the contact
// stage of the box-against-box tests. Everything lives on the caller's stack.
#pragma once

#include "physics/collision/box_geometry.h"

namespace kro {

// The face side of a clipping pass: world points (the face planes pass through
// their first corners), outward normals, and the rectangle each face covers:
// the in-face test measures from centre along the world unit axes against the
// raw half extents.
struct ClipFaces {
  const Vec3* points;
  Vec3 normals[kBoxFaceCount];
  Vec3 centre;
  Vec3 axes[3];
  Vec3 half;
};

// How a crossing is computed; the tests differ in the rounding of t and of the point.
enum class CrossingForm {
  kQuotient,          // t = -di / (dj - di), X = Pi + t (Pj - Pi)
  kReciprocal,        // t = (-1 / (dj - di)) di, X = Pi + t (Pj - Pi)
  kReciprocalWeighted,  // t as above, X = (1 - t) Pi + t Pj
};

// Calls found(f, s, x, di, dj) for each face f (in order) and segment s of the
// other box (in order) whose end points lie strictly on opposite sides of the
// face plane and whose crossing x lies strictly within the face rectangle.
template <typename Found>
void clipSegmentsAgainstFaces(const ClipFaces& faces, const Vec3* segmentPoints, CrossingForm form,
                              Found&& found) {
  for (int f = 0; f < kBoxFaceCount; ++f) {
    const Vec3& n = faces.normals[f];
    const float offset = dot(n, faces.points[boxFaces[f][0]]);
    float dist[kBoxPointCount];
    for (int j = 0; j < kBoxPointCount; ++j) dist[j] = dot(n, segmentPoints[j]) - offset;
    const BoxFaceFrame& frame = boxFaceFrames[f];
    const Vec3& t1 = faces.axes[frame.firstAxis];
    const Vec3& t2 = faces.axes[frame.secondAxis];
    const float k1 = component(faces.half, frame.firstAxis);
    const float k2 = component(faces.half, frame.secondAxis);
    for (int s = 0; s < kBoxSegmentCount; ++s) {
      const int i = boxSegments[s][0];
      const int j = boxSegments[s][1];
      const float di = dist[i];
      const float dj = dist[j];
      if (!(di * dj < 0.0f)) continue;
      const Vec3& pi = segmentPoints[i];
      const Vec3& pj = segmentPoints[j];
      Vec3 x{};
      if (form == CrossingForm::kQuotient) {
        x = add(pi, scale(sub(pj, pi), -di / (dj - di)));
      } else {
        const float t = (-1.0f / (dj - di)) * di;
        x = form == CrossingForm::kReciprocal ? add(pi, scale(sub(pj, pi), t))
                                              : add(scale(pi, 1.0f - t), scale(pj, t));
      }
      const Vec3 r = sub(x, faces.centre);
      if (!(absFloat(dot(r, t1)) < k1 && absFloat(dot(r, t2)) < k2)) continue;
      found(f, s, x, di, dj);
    }
  }
}

}  // namespace kro
