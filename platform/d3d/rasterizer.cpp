#include "platform/d3d/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::d3d {
namespace {

constexpr double kSubpixel = 256.0;           // vertex positions snap to 1/256 pixel
constexpr double kGuardBand = 1048576.0;      // 2^20 pixels either way
constexpr double kFixedOne = 65536.0;         // 16.16 fixed point of interpolants
constexpr double kFixedLimit = 35184372088832.0;  // 2^45: keeps every sum in range

// Round-to-nearest product and blend sums of 8-bit channels.
inline int Div255(int x) { return (x + 127) / 255; }
inline int Sat(int x) { return x > 255 ? 255 : x; }

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    std::int64_t q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}
inline std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

inline std::int64_t ToFixed(double v) {
    if (!(v == v)) return 0;
    v *= kFixedOne;
    if (v > kFixedLimit) v = kFixedLimit;
    if (v < -kFixedLimit) v = -kFixedLimit;
    return std::llrint(v);
}

inline bool Compare(DWORD func, int value, int reference) {
    switch (func) {
        case D3DCMP_NEVER: return false;
        case D3DCMP_LESS: return value < reference;
        case D3DCMP_EQUAL: return value == reference;
        case D3DCMP_LESSEQUAL: return value <= reference;
        case D3DCMP_GREATER: return value > reference;
        case D3DCMP_NOTEQUAL: return value != reference;
        case D3DCMP_GREATEREQUAL: return value >= reference;
        default: return true;  // D3DCMP_ALWAYS and anything unknown
    }
}

inline int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFFu); }

inline std::uint32_t Pack(int a, int r, int g, int b) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

inline std::uint32_t Modulate(std::uint32_t x, std::uint32_t y) {
    return Pack(Div255(Channel(x, 24) * Channel(y, 24)), Div255(Channel(x, 16) * Channel(y, 16)),
                Div255(Channel(x, 8) * Channel(y, 8)), Div255(Channel(x, 0) * Channel(y, 0)));
}

// One channel (at `shift`) of a texture stage operation.
inline int StageOp(DWORD op, int arg1, int arg2, int current) {
    switch (op) {
        case D3DTOP_SELECTARG1: return arg1;
        case D3DTOP_SELECTARG2: return arg2;
        case D3DTOP_MODULATE: return Div255(arg1 * arg2);
        case D3DTOP_ADD: return Sat(arg1 + arg2);
        default: return current;  // D3DTOP_DISABLE and anything unknown
    }
}

inline int BlendFactor(DWORD factor, int srcChannel, int srcAlpha, int dstChannel) {
    switch (factor) {
        case D3DBLEND_ONE: return 255;
        case D3DBLEND_SRCCOLOR: return srcChannel;
        case D3DBLEND_INVSRCCOLOR: return 255 - srcChannel;
        case D3DBLEND_SRCALPHA: return srcAlpha;
        case D3DBLEND_INVSRCALPHA: return 255 - srcAlpha;
        case D3DBLEND_DESTALPHA: return 255;  // the back buffer has no alpha: it reads as 1
        case D3DBLEND_INVDESTALPHA: return 0;
        case D3DBLEND_DESTCOLOR: return dstChannel;
        case D3DBLEND_INVDESTCOLOR: return 255 - dstChannel;
        case D3DBLEND_SRCALPHASAT: return 0;  // min(As, 1 - Ad) with Ad = 1
        default: return 0;                    // D3DBLEND_ZERO and anything unknown
    }
}

enum TexMode { kNoTexture = 0, kPoint = 1, kLinear = 2 };
enum BlendKind { kOpaque = 0, kAlphaBlend = 1, kAdditive = 2, kGeneralBlend = 3 };
enum StageKind { kDiffuseOnly = 0, kTexTimesDiffuse = 1, kGeneralStage = 2 };

struct Context {
    const PixelState* state;
    std::uint32_t* colour;
    std::uint16_t* depth;
    int width;
    const std::uint32_t* texels;
    int texWidth;
    int texHeight;
    bool wrapU;
    bool wrapV;
    StageKind stage;
    bool whiteDiffuse;  // constant diffuse 0xFFFFFFFF
    std::uint32_t constDiffuse;
    bool depthTest;
    bool depthWrite;
    bool lessEqual;     // the usual depth test
    bool alphaGreater;  // the usual alpha test
    // per-pixel steps of the 16.16 interpolants
    std::int64_t dz, ds, dt, da, dr, dg, db;
};

struct SpanStart {
    std::int64_t z, s, t, a, r, g, b;
};

inline int Address(std::int64_t i, int size, bool wrap) {
    if (wrap) {
        std::int64_t m = i % size;
        return static_cast<int>(m < 0 ? m + size : m);
    }
    const std::int64_t last = size - 1;
    return static_cast<int>(std::min(std::max(i, std::int64_t{0}), last));
}

template <int Tex>
inline std::uint32_t Sample(const Context& c, std::int64_t s, std::int64_t t) {
    if constexpr (Tex == kPoint) {
        int x = Address(s >> 16, c.texWidth, c.wrapU);
        int y = Address(t >> 16, c.texHeight, c.wrapV);
        return c.texels[static_cast<std::size_t>(y) * c.texWidth + x];
    } else {
        std::int64_t s1 = s - 0x8000, t1 = t - 0x8000;
        int fx = static_cast<int>((s1 >> 8) & 0xFF), fy = static_cast<int>((t1 >> 8) & 0xFF);
        int x0 = Address(s1 >> 16, c.texWidth, c.wrapU), x1 = Address((s1 >> 16) + 1, c.texWidth, c.wrapU);
        int y0 = Address(t1 >> 16, c.texHeight, c.wrapV), y1 = Address((t1 >> 16) + 1, c.texHeight, c.wrapV);
        const std::uint32_t* row0 = c.texels + static_cast<std::size_t>(y0) * c.texWidth;
        const std::uint32_t* row1 = c.texels + static_cast<std::size_t>(y1) * c.texWidth;
        std::uint32_t c00 = row0[x0], c10 = row0[x1], c01 = row1[x0], c11 = row1[x1];
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int top = Channel(c00, shift) * (256 - fx) + Channel(c10, shift) * fx;
            int bottom = Channel(c01, shift) * (256 - fx) + Channel(c11, shift) * fx;
            int v = (top * (256 - fy) + bottom * fy + 32768) >> 16;
            out |= static_cast<std::uint32_t>(v) << shift;
        }
        return out;
    }
}

inline std::uint32_t StageArg(DWORD arg, std::uint32_t texel, std::uint32_t diffuse, D3DCOLOR factor) {
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE: return texel;
        case D3DTA_TFACTOR: return factor;
        default: return diffuse;  // D3DTA_DIFFUSE, and D3DTA_CURRENT at stage 0
    }
}

inline std::uint32_t GeneralStage(const PixelState& st, std::uint32_t texel, std::uint32_t diffuse) {
    std::uint32_t c1 = StageArg(st.colourArg1, texel, diffuse, st.textureFactor);
    std::uint32_t c2 = StageArg(st.colourArg2, texel, diffuse, st.textureFactor);
    std::uint32_t a1 = StageArg(st.alphaArg1, texel, diffuse, st.textureFactor);
    std::uint32_t a2 = StageArg(st.alphaArg2, texel, diffuse, st.textureFactor);
    int r = StageOp(st.colourOp, Channel(c1, 16), Channel(c2, 16), Channel(diffuse, 16));
    int g = StageOp(st.colourOp, Channel(c1, 8), Channel(c2, 8), Channel(diffuse, 8));
    int b = StageOp(st.colourOp, Channel(c1, 0), Channel(c2, 0), Channel(diffuse, 0));
    int a = StageOp(st.alphaOp, Channel(a1, 24), Channel(a2, 24), Channel(diffuse, 24));
    return Pack(a, r, g, b);
}

inline int Fixed8(std::int64_t v) {
    std::int64_t c = (v + 0x8000) >> 16;
    return c < 0 ? 0 : (c > 255 ? 255 : static_cast<int>(c));
}

template <int Tex, bool ConstColour, int Blend>
void Span(const Context& c, int y, int xBegin, int xEnd, SpanStart v) {
    std::uint32_t* out = c.colour + static_cast<std::size_t>(y) * c.width;
    std::uint16_t* depth = c.depth ? c.depth + static_cast<std::size_t>(y) * c.width : nullptr;
    const PixelState& st = *c.state;
    for (int x = xBegin; x <= xEnd; ++x, v.z += c.dz, v.s += c.ds, v.t += c.dt) {
        if constexpr (!ConstColour) {
            if (x != xBegin) {
                v.a += c.da;
                v.r += c.dr;
                v.g += c.dg;
                v.b += c.db;
            }
        }
        int d = 0;
        if (c.depthTest || c.depthWrite) {
            std::int64_t dz = (v.z + 0x8000) >> 16;
            d = dz < 0 ? 0 : (dz > 65535 ? 65535 : static_cast<int>(dz));
            if (c.depthTest) {
                if (c.lessEqual ? d > depth[x] : !Compare(st.zFunc, d, depth[x])) continue;
            }
        }
        std::uint32_t diffuse;
        if constexpr (ConstColour)
            diffuse = c.constDiffuse;
        else
            diffuse = Pack(Fixed8(v.a), Fixed8(v.r), Fixed8(v.g), Fixed8(v.b));

        std::uint32_t src;
        if constexpr (Tex == kNoTexture) {
            src = diffuse;
        } else {
            std::uint32_t texel = Sample<Tex>(c, v.s, v.t);
            if (c.stage == kTexTimesDiffuse)
                src = (ConstColour && c.whiteDiffuse) ? texel : Modulate(texel, diffuse);
            else
                src = GeneralStage(st, texel, diffuse);
        }
        int sa = Channel(src, 24);
        if (st.alphaTest) {
            if (c.alphaGreater ? sa <= static_cast<int>(st.alphaRef)
                               : !Compare(st.alphaFunc, sa, static_cast<int>(st.alphaRef)))
                continue;
        }
        if (c.depthWrite) depth[x] = static_cast<std::uint16_t>(d);

        int sr = Channel(src, 16), sg = Channel(src, 8), sb = Channel(src, 0);
        if constexpr (Blend == kOpaque) {
            out[x] = 0xFF000000u | (src & 0x00FFFFFFu);
        } else {
            std::uint32_t dst = out[x];
            int dr = Channel(dst, 16), dg = Channel(dst, 8), db = Channel(dst, 0);
            int r, g, b;
            if constexpr (Blend == kAlphaBlend) {
                if (sa == 255) {  // opaque: the source alone, as the sum below gives
                    out[x] = 0xFF000000u | (src & 0x00FFFFFFu);
                    continue;
                }
                int ia = 255 - sa;
                r = Div255(sr * sa + dr * ia);
                g = Div255(sg * sa + dg * ia);
                b = Div255(sb * sa + db * ia);
            } else if constexpr (Blend == kAdditive) {
                r = Sat(Div255(sr * sa + dr * 255));
                g = Sat(Div255(sg * sa + dg * 255));
                b = Sat(Div255(sb * sa + db * 255));
            } else {
                DWORD fs = st.srcBlend, fd = st.destBlend;
                r = Sat(Div255(sr * BlendFactor(fs, sr, sa, dr) + dr * BlendFactor(fd, sr, sa, dr)));
                g = Sat(Div255(sg * BlendFactor(fs, sg, sa, dg) + dg * BlendFactor(fd, sg, sa, dg)));
                b = Sat(Div255(sb * BlendFactor(fs, sb, sa, db) + db * BlendFactor(fd, sb, sa, db)));
            }
            out[x] = Pack(255, r, g, b);
        }
    }
}

using SpanFn = void (*)(const Context&, int, int, int, SpanStart);

template <int Tex, bool ConstColour>
SpanFn PickBlend(int blend) {
    switch (blend) {
        case kOpaque: return &Span<Tex, ConstColour, kOpaque>;
        case kAlphaBlend: return &Span<Tex, ConstColour, kAlphaBlend>;
        case kAdditive: return &Span<Tex, ConstColour, kAdditive>;
        default: return &Span<Tex, ConstColour, kGeneralBlend>;
    }
}

template <int Tex>
SpanFn PickColour(bool constColour, int blend) {
    return constColour ? PickBlend<Tex, true>(blend) : PickBlend<Tex, false>(blend);
}

SpanFn PickSpan(int tex, bool constColour, int blend) {
    switch (tex) {
        case kPoint: return PickColour<kPoint>(constColour, blend);
        case kLinear: return PickColour<kLinear>(constColour, blend);
        default: return PickColour<kNoTexture>(constColour, blend);
    }
}

bool IsArg(DWORD arg, DWORD what) { return (arg & ~D3DTA_SELECTMASK) == 0 && arg == what; }
bool IsDiffuseArg(DWORD arg) { return IsArg(arg, D3DTA_DIFFUSE) || IsArg(arg, D3DTA_CURRENT); }
bool IsTexTimesDiffuse(DWORD op, DWORD arg1, DWORD arg2) {
    return op == D3DTOP_MODULATE &&
           ((IsArg(arg1, D3DTA_TEXTURE) && IsDiffuseArg(arg2)) || (IsDiffuseArg(arg1) && IsArg(arg2, D3DTA_TEXTURE)));
}

struct Snapped {
    std::int64_t x, y;  // 1/256 pixel
};

bool Snap(const RasterVertex& v, Snapped& out) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    if (std::fabs(v.x) > kGuardBand || std::fabs(v.y) > kGuardBand) return false;
    out.x = std::llrint(static_cast<double>(v.x) * kSubpixel);
    out.y = std::llrint(static_cast<double>(v.y) * kSubpixel);
    return true;
}

struct Edge {
    std::int64_t a;     // change of the edge value per pixel step in x
    std::int64_t b;     // coefficient of the row position (1/256 pixel)
    std::int64_t base;  // constant part, with the fill-rule bias
};

Edge MakeEdge(const Snapped& from, const Snapped& to) {
    std::int64_t dx = to.x - from.x, dy = to.y - from.y;
    bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    Edge e;
    e.a = -dy * 256;
    e.b = dx;
    e.base = dy * from.x - dx * from.y + (topLeft ? 0 : -1);
    return e;
}

// Narrows [lo, hi] to the pixels of row `py` (1/256 pixel) inside the edge.
void ClipSpan(const Edge& e, std::int64_t py, std::int64_t& lo, std::int64_t& hi) {
    std::int64_t c = e.b * py + e.base;  // edge value at x = 0
    if (e.a > 0) {
        lo = std::max(lo, CeilDiv(-c, e.a));
    } else if (e.a < 0) {
        hi = std::min(hi, FloorDiv(c, -e.a));
    } else if (c < 0) {
        hi = lo - 1;
    }
}

}  // namespace

void DrawTriangle(const RenderTarget& target, const PixelState& state, const RasterVertex& a0,
                  const RasterVertex& b0, const RasterVertex& c0) {
    if (!target.colour || target.width <= 0 || target.height <= 0) return;
    const RasterVertex* v[3] = {&a0, &b0, &c0};
    Snapped p[3];
    for (int i = 0; i < 3; ++i)
        if (!Snap(*v[i], p[i])) return;

    std::int64_t area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (area == 0) return;
    // Positive area: clockwise on the screen (y grows downward).
    if (state.cull == D3DCULL_CCW && area < 0) return;
    if (state.cull == D3DCULL_CW && area > 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(p[1], p[2]);
        area = -area;
    }

    std::int64_t minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    std::int64_t minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    std::int64_t x0 = std::max<std::int64_t>(CeilDiv(minX, 256), 0);
    std::int64_t x1 = std::min<std::int64_t>(FloorDiv(maxX, 256), target.width - 1);
    std::int64_t y0 = std::max<std::int64_t>(CeilDiv(minY, 256), 0);
    std::int64_t y1 = std::min<std::int64_t>(FloorDiv(maxY, 256), target.height - 1);
    if (x0 > x1 || y0 > y1) return;

    Edge edges[3] = {MakeEdge(p[0], p[1]), MakeEdge(p[1], p[2]), MakeEdge(p[2], p[0])};

    // Attribute planes over the snapped positions, in pixels.
    const double px0 = p[0].x / kSubpixel, py0 = p[0].y / kSubpixel;
    const double ex1 = p[1].x / kSubpixel - px0, ey1 = p[1].y / kSubpixel - py0;
    const double ex2 = p[2].x / kSubpixel - px0, ey2 = p[2].y / kSubpixel - py0;
    const double det = ex1 * ey2 - ex2 * ey1;
    struct Plane {
        double at0, dx, dy;
        double At(double x, double y) const { return at0 + dx * (x - px0_) + dy * (y - py0_); }
        double px0_, py0_;
    };
    auto plane = [&](double a, double b, double c) {
        double d1 = b - a, d2 = c - a;
        Plane pl;
        pl.at0 = a;
        pl.dx = (d1 * ey2 - d2 * ey1) / det;
        pl.dy = (d2 * ex1 - d1 * ex2) / det;
        pl.px0_ = px0;
        pl.py0_ = py0;
        return pl;
    };
    auto channel = [&](int i, int shift) { return static_cast<double>((v[i]->diffuse >> shift) & 0xFFu); };

    const bool textured = state.texture.texels && state.texture.width > 0 && state.texture.height > 0;
    const double tw = textured ? state.texture.width : 0.0, th = textured ? state.texture.height : 0.0;
    Plane zp = plane(v[0]->z * 65535.0, v[1]->z * 65535.0, v[2]->z * 65535.0);
    Plane sp = plane(v[0]->u * tw, v[1]->u * tw, v[2]->u * tw);
    Plane tp = plane(v[0]->v * th, v[1]->v * th, v[2]->v * th);
    const bool constColour = v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse;
    Plane ap{}, rp{}, gp{}, bp{};
    if (!constColour) {
        ap = plane(channel(0, 24), channel(1, 24), channel(2, 24));
        rp = plane(channel(0, 16), channel(1, 16), channel(2, 16));
        gp = plane(channel(0, 8), channel(1, 8), channel(2, 8));
        bp = plane(channel(0, 0), channel(1, 0), channel(2, 0));
    }

    Context c{};
    c.state = &state;
    c.colour = target.colour;
    c.depth = target.depth;
    c.width = target.width;
    c.texels = state.texture.texels;
    c.texWidth = state.texture.width;
    c.texHeight = state.texture.height;
    c.wrapU = state.addressU == D3DTADDRESS_WRAP;
    c.wrapV = state.addressV == D3DTADDRESS_WRAP;
    c.constDiffuse = v[0]->diffuse;
    c.whiteDiffuse = constColour && v[0]->diffuse == 0xFFFFFFFFu;
    c.depthTest = state.zEnable && target.depth;
    c.depthWrite = state.zEnable && state.zWrite && target.depth;
    c.lessEqual = state.zFunc == D3DCMP_LESSEQUAL;
    c.alphaGreater = state.alphaFunc == D3DCMP_GREATER;
    if (!textured)
        c.stage = kDiffuseOnly;
    else if (IsTexTimesDiffuse(state.colourOp, state.colourArg1, state.colourArg2) &&
             IsTexTimesDiffuse(state.alphaOp, state.alphaArg1, state.alphaArg2))
        c.stage = kTexTimesDiffuse;
    else
        c.stage = kGeneralStage;
    c.dz = ToFixed(zp.dx);
    c.ds = ToFixed(sp.dx);
    c.dt = ToFixed(tp.dx);
    if (!constColour) {
        c.da = ToFixed(ap.dx);
        c.dr = ToFixed(rp.dx);
        c.dg = ToFixed(gp.dx);
        c.db = ToFixed(bp.dx);
    }

    int blend = kOpaque;
    if (state.blend) {
        if (state.srcBlend == D3DBLEND_SRCALPHA && state.destBlend == D3DBLEND_INVSRCALPHA)
            blend = kAlphaBlend;
        else if (state.srcBlend == D3DBLEND_SRCALPHA && state.destBlend == D3DBLEND_ONE)
            blend = kAdditive;
        else
            blend = kGeneralBlend;
    }
    SpanFn span = PickSpan(textured ? (state.linear ? kLinear : kPoint) : kNoTexture, constColour, blend);

    for (std::int64_t y = y0; y <= y1; ++y) {
        std::int64_t lo = x0, hi = x1;
        const std::int64_t py = y * 256;
        for (const Edge& e : edges) ClipSpan(e, py, lo, hi);
        if (lo > hi) continue;
        const double fx = static_cast<double>(lo), fy = static_cast<double>(y);
        SpanStart s{};
        s.z = ToFixed(zp.At(fx, fy));
        if (textured) {
            s.s = ToFixed(sp.At(fx, fy));
            s.t = ToFixed(tp.At(fx, fy));
        }
        if (!constColour) {
            s.a = ToFixed(ap.At(fx, fy));
            s.r = ToFixed(rp.At(fx, fy));
            s.g = ToFixed(gp.At(fx, fy));
            s.b = ToFixed(bp.At(fx, fy));
        }
        span(c, static_cast<int>(y), static_cast<int>(lo), static_cast<int>(hi), s);
    }
}

}  // namespace platform::d3d
