// The plane and vector operations of stage collision, in 32-bit floats in
// the order given in d3dx9.h.
#include <cmath>

#include "platform/d3d/d3dx9.h"

namespace {

// Builds planes from three points and meets them with lines, through small by-value helpers for
// difference, cross and dot product. The sign of d set when a plane is made is the one the
// intersection relies on.
D3DXVECTOR3 Subtract(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    if (!out || !v) return out;
    const D3DXVECTOR3 in = *v;
    const float length = std::sqrt(Dot(in, in));
    // Only an exact zero is caught; dividing by it would give NaN components.
    if (length == 0.0f)
        *out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    else
        *out = D3DXVECTOR3{in.x / length, in.y / length, in.z / length};
    return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
    if (!out || !p1 || !p2 || !p3) return out;
    // Points (0,0,0), (1,0,0), (0,1,0) give (0,0,1); swapping the last two flips it. Points on one
    // line can give a zero normal, hence a plane that no line meets.
    const D3DXVECTOR3 normal = Cross(Subtract(*p2, *p1), Subtract(*p3, *p1));
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &normal);
    *out = D3DXPLANE{n.x, n.y, n.z, -Dot(*p1, n)};
    return out;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* plane, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
    if (!out || !plane || !v1 || !v2) return nullptr;
    const D3DXVECTOR3 dir = Subtract(*v2, *v1);
    const D3DXVECTOR3 n{plane->a, plane->b, plane->c};
    const float den = Dot(n, dir);
    if (den == 0.0f) return nullptr;
    // Plane (0,0,1,-5) with z from 0 to 10: den 10, s -0.5, point z 5. s is not clamped, so hits
    // beyond v1 and v2 count.
    const float s = (plane->d + Dot(n, *v1)) / den;
    const D3DXVECTOR3 start = *v1;
    *out = D3DXVECTOR3{start.x - s * dir.x, start.y - s * dir.y, start.z - s * dir.z};
    return out;
}
