#include "platform/d3d/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "platform/d3d/rasterizer_pixel.h"
#include "platform/d3d/rasterizer_run.h"

namespace platform::d3d {
namespace {

constexpr double kSubpixel = 256.0;           // vertex positions snap to 1/256 pixel
constexpr double kGuardBand = 1048576.0;      // 2^20 pixels either way
constexpr double kFixedOne = 65536.0;         // 16.16 fixed point of interpolants
constexpr double kFixedLimit = 35184372088832.0;  // 2^45: keeps every sum in range

using pixel::Channel;
using pixel::Div255;
using pixel::Modulate;
using pixel::Pack;
using pixel::Sat;

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
    std::int64_t q = n / d;
    if ((n % d) != 0 && n < 0) --q;
    return q;
}
inline std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

// Rounds to nearest in the current rounding mode, as std::llrint, for |v| <= 2^45.
inline std::int64_t RoundToInt(double v) {
#if defined(__SSE2__) && defined(__x86_64__)
    return _mm_cvtsd_si64(_mm_set_sd(v));
#else
    return std::llrint(v);
#endif
}

inline std::int64_t ToFixed(double v) {
    if (!(v == v)) return 0;
    v *= kFixedOne;
    if (v > kFixedLimit) v = kFixedLimit;
    if (v < -kFixedLimit) v = -kFixedLimit;
    return RoundToInt(v);
}

// The values of two attribute planes at one point, each exactly as
// ToFixed(at0 + dx (x - px0) + dy (y - py0)) gives it, side by side.  The
// sum is taken in that order, so its first part, which depends on the
// column alone, may be kept for the rows that start at the same column.
struct PlanePair {
    double at0[2], dx[2], dy[2];

    struct AlongRow {
        double v[2];
    };
    AlongRow Along(double fromX) const {
        AlongRow part;
#if defined(__SSE2__) && defined(__x86_64__)
        _mm_storeu_pd(part.v, _mm_add_pd(_mm_loadu_pd(at0), _mm_mul_pd(_mm_loadu_pd(dx), _mm_set1_pd(fromX))));
#else
        part.v[0] = at0[0] + dx[0] * fromX;
        part.v[1] = at0[1] + dx[1] * fromX;
#endif
        return part;
    }

    void Down(const AlongRow& part, double fromY, std::int64_t& first, std::int64_t& second) const {
#if defined(__SSE2__) && defined(__x86_64__)
        const __m128d v = _mm_add_pd(_mm_loadu_pd(part.v), _mm_mul_pd(_mm_loadu_pd(dy), _mm_set1_pd(fromY)));
        __m128d m = _mm_mul_pd(v, _mm_set1_pd(kFixedOne));
        m = _mm_max_pd(_mm_min_pd(m, _mm_set1_pd(kFixedLimit)), _mm_set1_pd(-kFixedLimit));
        m = _mm_and_pd(m, _mm_cmpord_pd(v, v));  // not a number: 0
        first = _mm_cvtsd_si64(m);
        second = _mm_cvtsd_si64(_mm_unpackhi_pd(m, m));
#else
        first = ToFixed(part.v[0] + dy[0] * fromY);
        second = ToFixed(part.v[1] + dy[1] * fromY);
#endif
    }

    void At(double fromX, double fromY, std::int64_t& first, std::int64_t& second) const {
        Down(Along(fromX), fromY, first, second);
    }
};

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
    std::size_t texPitch;  // texels from one texture row to the next
    bool wrapU;
    bool wrapV;
    StageKind stage;
    bool whiteDiffuse;  // constant diffuse 0xFFFFFFFF
    std::uint32_t constDiffuse;
    bool depthTest;
    bool depthWrite;
    bool lessEqual;     // the usual depth test
    bool alphaGreater;  // the usual alpha test
    int repeat;         // how many times an additive blend is applied (PreparedFan::Repeat)
    // per-pixel steps of the 16.16 interpolants
    std::int64_t dz, ds, dt, da, dr, dg, db;
    // An untextured quad of one colour through a general blend: each
    // channel's result for every back-buffer value, worked out once (a fade
    // over the whole screen is then a look-up a pixel).
    std::uint8_t blendTable[3][256];
    // The same entries in their places in a pixel, red's with the opaque
    // alpha: a pixel's result is the three looked up, or-ed.
    std::uint32_t blendPixel[3][256];
};

struct SpanStart {
    std::int64_t z, s, t, a, r, g, b;
};

inline int Address(std::int64_t i, int size, bool wrap) {
    if (i >= 0 && i < size) return static_cast<int>(i);  // inside: no division on the usual path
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
        return c.texels[static_cast<std::size_t>(y) * c.texPitch + x];
    } else {
        std::int64_t s1 = s - 0x8000, t1 = t - 0x8000;
        int fx = static_cast<int>((s1 >> 8) & 0xFF), fy = static_cast<int>((t1 >> 8) & 0xFF);
        int x0 = Address(s1 >> 16, c.texWidth, c.wrapU), x1 = Address((s1 >> 16) + 1, c.texWidth, c.wrapU);
        int y0 = Address(t1 >> 16, c.texHeight, c.wrapV), y1 = Address((t1 >> 16) + 1, c.texHeight, c.wrapV);
        const std::uint32_t* row0 = c.texels + static_cast<std::size_t>(y0) * c.texPitch;
        const std::uint32_t* row1 = c.texels + static_cast<std::size_t>(y1) * c.texPitch;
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

// The depth buffer's value of the 16.16 depth z.
inline std::uint16_t DepthOf(std::int64_t z) {
    const std::int64_t d = (z + 0x8000) >> 16;
    return static_cast<std::uint16_t>(d < 0 ? 0 : (d > 65535 ? 65535 : d));
}

// Whether a draw of one colour passes the alpha test (everywhere or nowhere).
inline bool PassesAlpha(const Context& c) {
    const PixelState& st = *c.state;
    const int sa = Channel(c.constDiffuse, 24);
    return !st.alphaTest || (c.alphaGreater ? sa > static_cast<int>(st.alphaRef)
                                            : Compare(st.alphaFunc, sa, static_cast<int>(st.alphaRef)));
}

inline int LowestDepth(const std::uint16_t* depth, int count) {
    std::uint16_t lowest = 0xFFFF;
    for (int x = 0; x < count; ++x) lowest = std::min(lowest, depth[x]);
    return lowest;
}

template <int Tex, bool ConstColour, int Blend>
void Span(const Context& c, int y, int xBegin, int xEnd, SpanStart v) {
    std::uint32_t* out = c.colour + static_cast<std::size_t>(y) * c.width;
    std::uint16_t* depth = c.depth ? c.depth + static_cast<std::size_t>(y) * c.width : nullptr;
    const PixelState& st = *c.state;
    if constexpr (Tex == kNoTexture && ConstColour && Blend == kGeneralBlend) {
        if (!c.depthWrite && (!c.depthTest || c.dz == 0)) {
            // One colour, no depth writes and one depth along the row: the
            // alpha test passes for all or none, the depth test pixel by pixel
            // against that one depth.
            if (!PassesAlpha(c)) return;
            const auto blended = [&c](std::uint32_t dst) {
                return c.blendPixel[0][Channel(dst, 16)] | c.blendPixel[1][Channel(dst, 8)] |
                       c.blendPixel[2][Channel(dst, 0)];
            };
            if (c.depthTest) {
                const int d = DepthOf(v.z);
                if (!c.lessEqual || LowestDepth(depth + xBegin, xEnd - xBegin + 1) < d) {
                    for (int x = xBegin; x <= xEnd; ++x)
                        if (c.lessEqual ? d <= depth[x] : Compare(st.zFunc, d, depth[x])) out[x] = blended(out[x]);
                    return;
                }
            }
            // Every pixel passes (the usual case: nothing nearer drawn yet).
            for (int x = xBegin; x <= xEnd; ++x) out[x] = blended(out[x]);
            return;
        }
    }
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
            d = DepthOf(v.z);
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
                r = dr;
                g = dg;
                b = db;
                for (int n = 0; n < c.repeat; ++n) {
                    r = Sat(Div255(sr * sa + r * 255));
                    g = Sat(Div255(sg * sa + g * 255));
                    b = Sat(Div255(sb * sa + b * 255));
                }
            } else if constexpr (Tex == kNoTexture && ConstColour) {
                r = c.blendTable[0][dr];
                g = c.blendTable[1][dg];
                b = c.blendTable[2][db];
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

void PlaceBlendTable(Context& c) {
    for (int d = 0; d < 256; ++d) {
        c.blendPixel[0][d] = 0xFF000000u | std::uint32_t{c.blendTable[0][d]} << 16;
        c.blendPixel[1][d] = std::uint32_t{c.blendTable[1][d]} << 8;
        c.blendPixel[2][d] = c.blendTable[2][d];
    }
}

// The general blend of the constant source colour over every back-buffer
// channel value, as the span would work it out pixel by pixel.
void FillBlendTable(Context& c, const PixelState& st) {
    const std::uint32_t src = c.constDiffuse;
    const int sa = Channel(src, 24);
    const int shifts[3] = {16, 8, 0};
    for (int ch = 0; ch < 3; ++ch) {
        const int s = Channel(src, shifts[ch]);
        for (int d = 0; d < 256; ++d)
            c.blendTable[ch][d] = static_cast<std::uint8_t>(
                Sat(Div255(s * BlendFactor(st.srcBlend, s, sa, d) + d * BlendFactor(st.destBlend, s, sa, d))));
    }
    PlaceBlendTable(c);
}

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
    out.x = RoundToInt(static_cast<double>(v.x) * kSubpixel);
    out.y = RoundToInt(static_cast<double>(v.y) * kSubpixel);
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

// An edge walked down the rows: its value at x = 0 on the current row and
// that value's quotient by |a|, kept exact with a remainder instead of a
// division per row.
class EdgeWalk {
public:
    EdgeWalk() = default;
    EdgeWalk(const Edge& e, std::int64_t py) : a_(e.a), c_(e.b * py + e.base), step_(e.b * 256) {
        if (a_ != 0) {
            div_ = a_ > 0 ? a_ : -a_;
            q_ = FloorDiv(c_, div_);
            r_ = c_ - q_ * div_;
            qStep_ = FloorDiv(step_, div_);
            rStep_ = step_ - qStep_ * div_;
        }
    }

    // Narrows [lo, hi] to the pixels of the current row inside the edge.
    void Clip(std::int64_t& lo, std::int64_t& hi) const {
        if (a_ > 0)
            lo = std::max(lo, -q_);  // ceil(-c / a)
        else if (a_ < 0)
            hi = std::min(hi, q_);  // floor(c / -a)
        else if (c_ < 0)
            hi = lo - 1;
    }

    // A side along a column clips every row alike; one along a row keeps a
    // row whole or shuts it (and then only c changes from row to row).
    bool AlongColumn() const { return a_ != 0 && step_ == 0; }
    bool AlongRow() const { return a_ == 0; }

    // For a side along a row, whose current row is `at`: narrows the rows
    // [from, to] to those it keeps.
    void KeepRows(std::int64_t at, std::int64_t& from, std::int64_t& to) const {
        if (step_ > 0)
            from = std::max(from, at + CeilDiv(-c_, step_));  // c + k step >= 0
        else if (step_ < 0)
            to = std::min(to, at + FloorDiv(c_, -step_));
        else if (c_ < 0)
            to = from - 1;
    }

    void NextRow() {
        c_ += step_;
        q_ += qStep_;
        r_ += rStep_;
        if (r_ >= div_) {
            r_ -= div_;
            ++q_;
        }
    }

private:
    std::int64_t a_ = 0, c_ = 0, step_ = 0;
    std::int64_t div_ = 1, q_ = 0, r_ = 0, qStep_ = 0, rStep_ = 0;
};

// The states of a triangle whose rows go through DrawPixelRun (see
// rasterizer_run.h): what a row's run shares.
struct RunSetup {
    bool use = false;
    bool textured = false;
    bool linear = false;  // rows are sampled first, then drawn as a run of the samples
    PixelRun shared;
    PixelRunFn draw = nullptr;
};

RunSetup PlanRuns(const Context& c, const PixelState& st, bool textured, bool constColour, int blend) {
    RunSetup plan;
    if (!constColour || blend == kGeneralBlend) return plan;
    const bool linear = textured && st.linear;
    if (textured && c.stage != kTexTimesDiffuse) return plan;
    // A point-sampled row follows one texture row; a filtered row may cross
    // them (a turned sprite), where its texels clamp on both axes.
    if (textured && !linear && (c.dt != 0 || (c.ds != 65536 && c.ds != -65536))) return plan;
    if (linear && (c.wrapU || (c.dt != 0 && c.wrapV))) return plan;
    if ((c.depthTest || c.depthWrite) && c.dz != 0) return plan;
    if (c.depthTest && !c.lessEqual) return plan;
    if (st.alphaTest && !c.alphaGreater) return plan;
    plan.use = true;
    plan.textured = textured;
    plan.linear = linear;
    PixelRun& r = plan.shared;
    r.depthWrite = c.depthWrite;
    r.alphaRef = st.alphaTest ? static_cast<int>(st.alphaRef) : -1;
    r.diffuse = c.constDiffuse;
    r.texelStep = c.ds > 0 ? 1 : -1;
    r.blend = blend == kOpaque ? RunBlend::kOpaque : (blend == kAlphaBlend ? RunBlend::kAlpha : RunBlend::kAdd);
    if (linear) r.texelStep = 1;  // the samples of a row follow one another
    plan.draw = PickPixelRun(r, textured);
    return plan;
}

// Asks for the cache lines of `count` texels from `first` on (step +1) or
// down (step -1) ahead of their use: texture rows lie far apart, too far for
// the processor to see the next one coming.
inline void PrefetchTexels(const std::uint32_t* first, std::int64_t count, int step) {
    const std::uint32_t* low = step > 0 ? first : first - (count - 1);
    for (std::int64_t x = 0; x < count; x += 16) __builtin_prefetch(low + x);
    __builtin_prefetch(low + count - 1);
}

// One row of a planned triangle: the pixels whose texels lie inside the
// texture row as one run, any others (clamped or wrapped) by the span.
// Where a filtered row starts again from a second triangle's own position
// and step, from its pixel `at` on.
struct Restart {
    std::int64_t at, s, ds;
};

// Of n pixels whose texels start at column `first` and go on by `step`,
// the pixels kA..kB whose texels lie inside the texture row (none: kA > kB).
inline void InsideRow(std::int64_t first, int step, int texWidth, std::int64_t n, std::int64_t& kA, std::int64_t& kB) {
    const std::int64_t last = texWidth - 1;
    if (step > 0) {
        kA = std::max<std::int64_t>(0, -first);
        kB = std::min(n - 1, last - first);
    } else {
        kA = std::max<std::int64_t>(0, first - last);
        kB = std::min(n - 1, first);
    }
}

// Puts a run at pixel lo of row y with the depth of the 16.16 value z.
inline void PlaceRun(const Context& c, std::int64_t y, std::int64_t lo, std::int64_t z, PixelRun& r) {
    const std::size_t at = static_cast<std::size_t>(y) * c.width + lo;
    r.colour = c.colour + at;
    r.depth = c.depthTest ? c.depth + at : nullptr;
    if (c.depthTest || c.depthWrite) r.z = DepthOf(z);
}

// A filtered row of n pixels crossing texture rows (dt not 0), from the
// run r placed at its first: its samples, then drawn as runs of them.
void SlopedRow(const Context& c, const RunSetup& plan, const PixelRun& placed, std::int64_t n, const SpanStart& s) {
    constexpr int kChunk = 256;
    std::uint32_t samples[kChunk];
    PixelRun r = placed;
    r.texels = samples;
    for (std::int64_t start = 0; start < n; start += kChunk) {
        r.count = static_cast<int>(std::min<std::int64_t>(kChunk, n - start));
        SampleLinearSloped(c.texels, c.texPitch, c.texWidth, c.texHeight, s.s - 0x8000 + start * c.ds,
                           s.t - 0x8000 + start * c.dt, c.ds, c.dt, r.count, samples);
        plan.draw(r);
        r.colour += r.count;
        if (r.depth) r.depth += r.count;
    }
}

// A filtered row of n pixels from the run r placed at its first: its
// samples, then drawn as runs of them (a row crossing texture rows by
// SlopedRow; no restart then).  The run is a copy of its own: its texels may
// be samples that end with the row.
void FilteredRow(const Context& c, const RunSetup& plan, PixelRun r, std::int64_t n, const SpanStart& s,
                 const Restart* restart) {
    if (c.dt != 0) {
        SlopedRow(c, plan, r, n, s);
        return;
    }
    const std::int64_t t = s.t - 0x8000;
    const int fy = static_cast<int>((t >> 8) & 0xFF);
    const std::uint32_t* row0 = c.texels + static_cast<std::size_t>(Address(t >> 16, c.texHeight, c.wrapV)) * c.texPitch;
    const std::uint32_t* row1 =
        c.texels + static_cast<std::size_t>(Address((t >> 16) + 1, c.texHeight, c.wrapV)) * c.texPitch;
    // Where the samples start again from the restart's own position and step;
    // not at all where those go on from the first's.
    std::int64_t at = n;
    if (restart && (restart->ds != c.ds || restart->s != s.s + restart->at * c.ds)) at = restart->at;
    // Texel centres on pixel centres (a sprite at its own size on whole
    // pixels): every sample is its texel, (256 256 c + 32768) >> 16, and the
    // row is drawn from the texels themselves.  The next row of pixels reads
    // the second row.
    const std::int64_t first = (s.s - 0x8000) >> 16;
    if (fy == 0 && at == n && c.ds == 65536 && (((s.s - 0x8000) >> 8) & 0xFF) == 0 && first >= 0 &&
        first + n <= c.texWidth) {
        PrefetchTexels(row1 + first, n, 1);
        r.texels = row0 + first;
        r.count = static_cast<int>(n);
        plan.draw(r);
        return;
    }
    // On a texel row (fy 0) the second row weighs nothing and need not be
    // read: the next row of pixels mixes the one after.  Otherwise the
    // texels of the row after these two are fetched ahead: the next row of
    // pixels mixes them, and a texture row lies far from the one before.
    if (fy == 0) row1 = row0;
    if (const std::int64_t next = (t >> 16) + (fy == 0 ? 1 : 2); next >= 0 && next < c.texHeight) {
        const std::int64_t from = std::clamp<std::int64_t>(std::min(s.s, s.s + (n - 1) * c.ds) >> 16, 0, c.texWidth - 1);
        const std::int64_t to = std::clamp<std::int64_t>((std::max(s.s, s.s + (n - 1) * c.ds) >> 16) + 1, 0, c.texWidth - 1);
        PrefetchTexels(c.texels + static_cast<std::size_t>(next) * c.texPitch + from, to - from + 1, 1);
    }
    constexpr int kChunk = 256;
    std::uint32_t samples[kChunk];
    r.texels = samples;
    if (n <= kChunk) {  // the usual row: one chunk
        const std::int64_t split = std::clamp<std::int64_t>(at, 0, n);
        if (split > 0) SampleLinearRow(row0, row1, c.texWidth, fy, s.s - 0x8000, c.ds, static_cast<int>(split), samples);
        if (split < n)
            SampleLinearRow(row0, row1, c.texWidth, fy, restart->s - 0x8000 + (split - restart->at) * restart->ds,
                            restart->ds, static_cast<int>(n - split), samples + split);
        r.count = static_cast<int>(n);
        plan.draw(r);
        return;
    }
    for (std::int64_t start = 0; start < n; start += kChunk) {
        r.count = static_cast<int>(std::min<std::int64_t>(kChunk, n - start));
        const std::int64_t end = start + r.count;
        const std::int64_t split = std::clamp(at, start, end);
        if (split > start)
            SampleLinearRow(row0, row1, c.texWidth, fy, s.s - 0x8000 + start * c.ds, c.ds,
                            static_cast<int>(split - start), samples);
        if (split < end)
            SampleLinearRow(row0, row1, c.texWidth, fy, restart->s - 0x8000 + (split - restart->at) * restart->ds,
                            restart->ds, static_cast<int>(end - split), samples + (split - start));
        plan.draw(r);
        r.colour += r.count;
        if (r.depth) r.depth += r.count;
    }
}

void RowOfRuns(const Context& c, const RunSetup& plan, SpanFn span, int y, int lo, int hi, const SpanStart& s,
               const Restart* restart = nullptr) {
    PixelRun r = plan.shared;
    PlaceRun(c, y, lo, s.z, r);
    const std::int64_t n = hi - lo + 1;
    if (!plan.textured) {
        r.count = static_cast<int>(n);
        plan.draw(r);
        return;
    }
    if (plan.linear) {
        FilteredRow(c, plan, r, n, s, restart);
        return;
    }
    const std::int64_t first = s.s >> 16;
    std::int64_t kA, kB;
    InsideRow(first, r.texelStep, c.texWidth, n, kA, kB);
    if (kA > kB) {
        span(c, y, lo, hi, s);
        return;
    }
    if (kA > 0) span(c, y, lo, lo + static_cast<int>(kA) - 1, s);
    const int row = Address(s.t >> 16, c.texHeight, c.wrapV);
    r.texels = c.texels + static_cast<std::size_t>(row) * c.texPitch + (first + r.texelStep * kA);
    r.colour += kA;
    if (r.depth) r.depth += kA;
    r.count = static_cast<int>(kB - kA + 1);
    plan.draw(r);
    if (kB < n - 1) {
        SpanStart rest = s;
        rest.s += (kB + 1) * c.ds;
        rest.z += (kB + 1) * c.dz;
        span(c, y, lo + static_cast<int>(kB) + 1, hi, rest);
    }
}

// RunsDown where the depth stays and every texture row lies inside: its own
// function, to keep its few values in registers across the calls.
template <bool Textured, bool Depth>
[[gnu::noinline]] void RunsDownFlat(PixelRunFn draw, PixelRun& r, std::int64_t rows, std::size_t width,
                                    const std::uint32_t* texels, std::size_t texPitch, std::int64_t t,
                                    std::int64_t stepT) {
    std::uint32_t* colour = r.colour;
    std::uint32_t* const end = colour + static_cast<std::size_t>(rows) * width;
    std::uint16_t* depth = r.depth;
    if (Textured && (stepT & 0xFFFF) == 0) {  // whole texture rows a row (a sprite at its own height)
        const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(stepT >> 16) * static_cast<std::ptrdiff_t>(texPitch);
        const std::uint32_t* row = texels + static_cast<std::size_t>(t >> 16) * texPitch;
        for (;;) {
            r.colour = colour;
            if constexpr (Depth) {
                r.depth = depth;
                depth += width;
            }
            r.texels = row;
            if (colour + width != end) PrefetchTexels(row + rowStep, r.count, r.texelStep);
            draw(r);
            colour += width;
            if (colour == end) return;
            row += rowStep;
        }
    }
    for (; colour != end; colour += width, t += stepT) {
        r.colour = colour;
        if constexpr (Depth) {
            r.depth = depth;
            depth += width;
        }
        if constexpr (Textured) {
            r.texels = texels + static_cast<std::size_t>(t >> 16) * texPitch;
            if (colour + width != end)
                PrefetchTexels(texels + static_cast<std::size_t>((t + stepT) >> 16) * texPitch, r.count, r.texelStep);
        }
        draw(r);
    }
}

// Draws `rows` runs like r, r at the top row and each next one a row
// below with its depth stepped by stepZ (16.16) and its texels from the
// texture row of the 16.16 position t, stepped by stepT (the steps of exact
// planes: small enough that no sum overflows).  `texels`: the runs' first
// column in texture row 0; null: untextured.
void RunsDown(const Context& c, PixelRunFn draw, PixelRun r, std::int64_t rows, const std::uint32_t* texels,
              std::int64_t t, std::int64_t z, std::int64_t stepZ, std::int64_t stepT) {
    const std::size_t width = static_cast<std::size_t>(c.width);
    const bool depth = r.depth != nullptr;
    const std::int64_t lastT = t + (rows - 1) * stepT;
    const bool rowsInside = texels && (t >> 16) >= 0 && (t >> 16) < c.texHeight && (lastT >> 16) >= 0 &&
                            (lastT >> 16) < c.texHeight;
    if (((c.depthTest || c.depthWrite) && stepZ != 0) || (texels && !rowsInside)) {
        for (std::int64_t i = 0; i < rows; ++i, t += stepT, z += stepZ) {
            if (c.depthTest || c.depthWrite) r.z = DepthOf(z);
            if (texels) r.texels = texels + static_cast<std::size_t>(Address(t >> 16, c.texHeight, c.wrapV)) * c.texPitch;
            draw(r);
            r.colour += width;
            if (depth) r.depth += width;
        }
        return;
    }
    // The usual sprite: one depth, every texture row inside (t moves one way).
    const std::size_t texPitch = c.texPitch;
    if (texels)
        depth ? RunsDownFlat<true, true>(draw, r, rows, width, texels, texPitch, t, stepT)
              : RunsDownFlat<true, false>(draw, r, rows, width, texels, texPitch, t, stepT);
    else
        depth ? RunsDownFlat<false, true>(draw, r, rows, width, texels, texPitch, t, stepT)
              : RunsDownFlat<false, false>(draw, r, rows, width, texels, texPitch, t, stepT);
}

// Whether a plane's value at any pixel of the guard band comes out without
// rounding: on a grid of 1/65536 (so its 16.16 value is exact, and stepping
// it along a row gives what evaluating it gives), or constant.
bool ExactPlane(double at0, double dx, double dy) {
    if (dx == 0.0 && dy == 0.0) return true;
    // Pixel offsets are multiples of 1/256 below 2^21: with these bounds
    // every product and sum is a multiple of 1/65536 below 2^28.
    auto onGrid = [](double v, double scale, double limit) {
        const double scaled = v * scale;
        return std::fabs(v) < limit && static_cast<double>(RoundToInt(scaled)) == scaled;  // a whole number
    };
    return onGrid(at0, 65536.0, 134217728.0) && onGrid(dx, 256.0, 32.0) && onGrid(dy, 256.0, 32.0);
}

// One row of a triangle: its pixels lo..hi and the interpolants at lo.
struct RowSpan {
    int y, lo, hi;
    SpanStart s;
};

// A triangle set up for drawing, walked one row at a time from its first
// row to its last.
class TriangleRows {
    friend class QuickRows;

public:
    // False when nothing is drawn: no area, culled, outside the target or
    // the guard band.
    bool Setup(const RenderTarget& target, const PixelState& state, const RasterVertex& a0, const RasterVertex& b0,
               const RasterVertex& c0);
    // The same with the corners' snapped positions.
    bool Setup(const RenderTarget& target, const PixelState& state, const RasterVertex& a0, const RasterVertex& b0,
               const RasterVertex& c0, const Snapped& pa, const Snapped& pb, const Snapped& pc);
    // Only what SharesExactPlanes compares, for a triangle that Setup would
    // set up (as the second of an upright quad whose first it did).
    void SetupPlanes(const PixelState& state, const RasterVertex& a0, const RasterVertex& b0, const RasterVertex& c0,
                     const Snapped& pa, const Snapped& pb, const Snapped& pc);

    std::int64_t FirstRow() const { return y0_; }
    std::int64_t LastRow() const { return y1_; }

    // The pixels of row y, for every row from FirstRow() to LastRow() in
    // turn; false when the row has none.
    bool Row(std::int64_t y, RowSpan& out);

    void Draw(const RowSpan& row) const {
        if (plan_.use)
            RowOfRuns(c_, plan_, span_, row.y, row.lo, row.hi, row.s);
        else
            span_(c_, row.y, row.lo, row.hi, row.s);
    }

    bool SharesExactPlanes(const TriangleRows& other) const;

    // Takes in `next`, set up for the same target and drawn right after this
    // one over the same pixels, when both are one colour through a general
    // blend without depth writes, meeting the same depth test: this one then
    // gives every pixel what the two give in turn (one look-up where there
    // were two).  False, and nothing changed, otherwise.
    bool Absorb(const TriangleRows& next);

    // Whether drawing it twice in a row is drawing it once with every
    // pixel's additive sum taken twice: an additive blend (the sum depends
    // on the source alone) without depth writes.
    bool Repeatable() const { return blend_ == kAdditive && !c_.depthWrite; }
    // Draws it once more over itself (Repeatable only).
    void Repeat() {
        ++c_.repeat;
        ++plan_.shared.repeat;
    }

    // Whether both triangles' rows are filtered runs of the same states.
    bool FilteredLike(const TriangleRows& other) const {
        return plan_.use && plan_.linear && other.plan_.use && other.plan_.linear && plan_.draw == other.plan_.draw &&
               c_.constDiffuse == other.c_.constDiffuse;
    }

    // This triangle's run as its rows share it, for DrawJoined.
    const PixelRun& SharedRun() const { return plan_.shared; }

    // Draws `left` of this triangle and `right` of `next`, when `right`
    // goes on where `left` ends with the same texture row and depth, as one
    // run whose samples start again at `right`; false (nothing drawn)
    // otherwise, and for rows that cross texture rows.  `run`: SharedRun(),
    // kept by the caller from row to row.
    bool DrawJoined(const RowSpan& left, const TriangleRows& next, const RowSpan& right, PixelRun& run) const {
        if (left.hi + 1 != right.lo || left.s.t != right.s.t || c_.dt != 0 || next.c_.dt != 0) return false;
        if ((c_.depthTest || c_.depthWrite) && ((left.s.z + 0x8000) >> 16) != ((right.s.z + 0x8000) >> 16)) return false;
        const Restart restart{right.lo - left.lo, right.s.s, next.c_.ds};
        PlaceRun(c_, left.y, left.lo, left.s.z, run);
        FilteredRow(c_, plan_, run, right.hi - left.lo + 1, left.s, &restart);
        return true;
    }

    // Pixels lo..hi of rows top..bottom with this triangle's planes,
    // wherever they lie, when SharesExactPlanes holds for them.
    void DrawRect(std::int64_t top, std::int64_t bottom, std::int64_t lo, std::int64_t hi) const;

    // As PreparedFan::Covers, for the rectangle DrawRect draws with these
    // arguments.
    // Without exact planes a pixel's texel may lie one beyond the corners'.
    bool CoversRect(std::int64_t top, std::int64_t bottom, std::int64_t lo, std::int64_t hi, int depth, bool exact,
                    PixelBox& texels) const;

    std::int64_t FirstColumn() const { return x0_; }
    std::int64_t LastColumn() const { return x1_; }

private:
    void SetPlanes(const PixelState& state, const RasterVertex* const (&v)[3], const Snapped (&p)[3]);

    Context c_{};
    RunSetup plan_;
    SpanFn span_ = nullptr;
    EdgeWalk walks_[3];
    PlanePair zs_{}, ta_{}, rg_{}, bb_{};
    double px0_ = 0, py0_ = 0;
    std::int64_t x0_ = 0, x1_ = 0, y0_ = 0, y1_ = -1;
    bool constColour_ = true;
    bool tableBlend_ = false;  // one colour through a general blend: c_.blendTable
    int blend_ = kOpaque;
};

bool TriangleRows::Setup(const RenderTarget& target, const PixelState& state, const RasterVertex& a0,
                         const RasterVertex& b0, const RasterVertex& c0) {
    Snapped pa, pb, pc;
    if (!Snap(a0, pa) || !Snap(b0, pb) || !Snap(c0, pc)) return false;
    return Setup(target, state, a0, b0, c0, pa, pb, pc);
}

bool TriangleRows::Setup(const RenderTarget& target, const PixelState& state, const RasterVertex& a0,
                         const RasterVertex& b0, const RasterVertex& c0, const Snapped& pa, const Snapped& pb,
                         const Snapped& pc) {
    if (!target.colour || target.width <= 0 || target.height <= 0) return false;
    const RasterVertex* v[3] = {&a0, &b0, &c0};
    Snapped p[3] = {pa, pb, pc};

    std::int64_t area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (area == 0) return false;
    // Positive area: clockwise on the screen (y grows downward).
    if (state.cull == D3DCULL_CCW && area < 0) return false;
    if (state.cull == D3DCULL_CW && area > 0) return false;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(p[1], p[2]);
        area = -area;
    }

    std::int64_t minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    std::int64_t minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    x0_ = std::max<std::int64_t>(CeilDiv(minX, 256), 0);
    x1_ = std::min<std::int64_t>(FloorDiv(maxX, 256), target.width - 1);
    y0_ = std::max<std::int64_t>(CeilDiv(minY, 256), std::max(target.top, 0));
    y1_ = std::min<std::int64_t>(FloorDiv(maxY, 256), std::min(target.bottom, target.height - 1));
    if (x0_ > x1_ || y0_ > y1_) return false;

    Edge edges[3] = {MakeEdge(p[0], p[1]), MakeEdge(p[1], p[2]), MakeEdge(p[2], p[0])};
    SetPlanes(state, v, p);
    const bool textured = state.texture.texels && state.texture.width > 0 && state.texture.height > 0;

    Context& c = c_;
    c.state = &state;
    c.repeat = 1;
    c.colour = target.colour;
    c.depth = target.depth;
    c.width = target.width;
    c.texels = state.texture.texels;
    c.texWidth = state.texture.width;
    c.texPitch = static_cast<std::size_t>(state.texture.Pitch());
    c.texHeight = state.texture.height;
    c.wrapU = state.addressU == D3DTADDRESS_WRAP;
    c.wrapV = state.addressV == D3DTADDRESS_WRAP;
    c.constDiffuse = v[0]->diffuse;
    c.whiteDiffuse = constColour_ && v[0]->diffuse == 0xFFFFFFFFu;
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
    c.dz = ToFixed(zs_.dx[0]);
    c.ds = ToFixed(zs_.dx[1]);
    c.dt = ToFixed(ta_.dx[0]);
    if (!constColour_) {
        c.da = ToFixed(ta_.dx[1]);
        c.dr = ToFixed(rg_.dx[0]);
        c.dg = ToFixed(rg_.dx[1]);
        c.db = ToFixed(bb_.dx[0]);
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
    blend_ = blend;
    tableBlend_ = !textured && constColour_ && blend == kGeneralBlend;
    if (tableBlend_) FillBlendTable(c, state);
    span_ = PickSpan(textured ? (state.linear ? kLinear : kPoint) : kNoTexture, constColour_, blend);
    plan_ = PlanRuns(c, state, textured, constColour_, blend);
    for (int i = 0; i < 3; ++i) walks_[i] = EdgeWalk(edges[i], y0_ * 256);
    return true;
}

void TriangleRows::SetPlanes(const PixelState& state, const RasterVertex* const (&v)[3], const Snapped (&p)[3]) {
    // Attribute planes over the snapped positions, in pixels.
    px0_ = p[0].x / kSubpixel;
    py0_ = p[0].y / kSubpixel;
    const double ex1 = p[1].x / kSubpixel - px0_, ey1 = p[1].y / kSubpixel - py0_;
    const double ex2 = p[2].x / kSubpixel - px0_, ey2 = p[2].y / kSubpixel - py0_;
    const double det = ex1 * ey2 - ex2 * ey1;
    struct Plane {
        double at0, dx, dy;
    };
    auto plane = [&](double a, double b, double c) {
        double d1 = b - a, d2 = c - a;
        Plane pl;
        pl.at0 = a;
        pl.dx = (d1 * ey2 - d2 * ey1) / det;
        pl.dy = (d2 * ex1 - d1 * ex2) / det;
        return pl;
    };
    auto channel = [&](int i, int shift) { return static_cast<double>((v[i]->diffuse >> shift) & 0xFFu); };

    const bool textured = state.texture.texels && state.texture.width > 0 && state.texture.height > 0;
    const double tw = textured ? state.texture.width : 0.0, th = textured ? state.texture.height : 0.0;
    Plane zp = plane(v[0]->z * 65535.0, v[1]->z * 65535.0, v[2]->z * 65535.0);
    Plane sp = plane(v[0]->u * tw, v[1]->u * tw, v[2]->u * tw);
    Plane tp = plane(v[0]->v * th, v[1]->v * th, v[2]->v * th);
    constColour_ = v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse;
    Plane ap{}, rp{}, gp{}, bp{};
    if (!constColour_) {
        ap = plane(channel(0, 24), channel(1, 24), channel(2, 24));
        rp = plane(channel(0, 16), channel(1, 16), channel(2, 16));
        gp = plane(channel(0, 8), channel(1, 8), channel(2, 8));
        bp = plane(channel(0, 0), channel(1, 0), channel(2, 0));
    }

    auto pair = [](const Plane& a, const Plane& b) {
        return PlanePair{{a.at0, b.at0}, {a.dx, b.dx}, {a.dy, b.dy}};
    };
    zs_ = pair(zp, sp);
    ta_ = pair(tp, ap);
    rg_ = pair(rp, gp);
    bb_ = pair(bp, bp);
}

void TriangleRows::SetupPlanes(const PixelState& state, const RasterVertex& a0, const RasterVertex& b0,
                               const RasterVertex& c0, const Snapped& pa, const Snapped& pb, const Snapped& pc) {
    const RasterVertex* v[3] = {&a0, &b0, &c0};
    Snapped p[3] = {pa, pb, pc};
    const std::int64_t area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(p[1], p[2]);
    }
    SetPlanes(state, v, p);
    c_.constDiffuse = v[0]->diffuse;
}

bool TriangleRows::Row(std::int64_t y, RowSpan& out) {
    std::int64_t lo = x0_, hi = x1_;
    for (EdgeWalk& w : walks_) {
        w.Clip(lo, hi);
        w.NextRow();
    }
    if (lo > hi) return false;
    // Untextured, the texture planes are 0 (as their starts); of one colour, the colour planes are unused.
    const double fromX = static_cast<double>(lo) - px0_, fromY = static_cast<double>(y) - py0_;
    SpanStart& s = out.s;
    s = SpanStart{};
    zs_.At(fromX, fromY, s.z, s.s);
    ta_.At(fromX, fromY, s.t, s.a);
    if (!constColour_) {
        rg_.At(fromX, fromY, s.r, s.g);
        std::int64_t unused;
        bb_.At(fromX, fromY, s.b, unused);
    }
    out.y = static_cast<int>(y);
    out.lo = static_cast<int>(lo);
    out.hi = static_cast<int>(hi);
    return true;
}

// The rows of a triangle exactly as its Row() gives them, for one walk from
// its FirstRow() to its LastRow(), with less work a row: its sides along a
// column clip every row alike, so once; its sides along a row keep a run of
// whole rows, found once; and the planes' part that depends on the column
// alone is kept while the rows start at the same column.
class QuickRows {
public:
    explicit QuickRows(const TriangleRows& t)
        : t_(t), lo_(t.x0_), hi_(t.x1_), first_(t.y0_), last_(t.y1_), walkAt_(t.y0_) {
        for (const EdgeWalk& w : t.walks_) {
            if (w.AlongColumn())
                w.Clip(lo_, hi_);
            else if (w.AlongRow())
                w.KeepRows(t.y0_, first_, last_);
            else
                sloped_[slopedCount_++] = w;
        }
        // Of one colour and one depth (every sprite), only the texture
        // position moves: its two planes side by side, the depth once, and
        // the colour planes are 0 everywhere.
        const PlanePair &zs = t.zs_, &ta = t.ta_;
        flat_ = t.constColour_ && zs.dx[0] == 0.0 && zs.dy[0] == 0.0;
        if (flat_) {
            stPlanes_ = PlanePair{{zs.at0[1], ta.at0[0]}, {zs.dx[1], ta.dx[0]}, {zs.dy[1], ta.dy[0]}};
            flatZ_ = ToFixed(zs.at0[0]);
        }
    }

    [[gnu::always_inline]] bool Row(std::int64_t y, RowSpan& out) {
        if (y < first_ || y > last_) return false;
        for (; walkAt_ < y; ++walkAt_)
            for (int i = 0; i < slopedCount_; ++i) sloped_[i].NextRow();
        std::int64_t lo = lo_, hi = hi_;
        for (int i = 0; i < slopedCount_; ++i) {
            sloped_[i].Clip(lo, hi);
            sloped_[i].NextRow();
        }
        ++walkAt_;
        if (lo > hi) return false;
        const double fromY = static_cast<double>(y) - t_.py0_;
        if (flat_) {
            if (lo != keptLo_) {
                st_ = stPlanes_.Along(static_cast<double>(lo) - t_.px0_);
                keptLo_ = lo;
            }
            out.s = SpanStart{flatZ_, 0, 0, 0, 0, 0, 0};
            stPlanes_.Down(st_, fromY, out.s.s, out.s.t);
            out.y = static_cast<int>(y);
            out.lo = static_cast<int>(lo);
            out.hi = static_cast<int>(hi);
            return true;
        }
        const bool colours = !t_.constColour_;
        if (lo != keptLo_) {
            const double fromX = static_cast<double>(lo) - t_.px0_;
            zs_ = t_.zs_.Along(fromX);
            ta_ = t_.ta_.Along(fromX);
            if (colours) {
                rg_ = t_.rg_.Along(fromX);
                bb_ = t_.bb_.Along(fromX);
            }
            keptLo_ = lo;
        }
        SpanStart& s = out.s;
        s = SpanStart{};
        t_.zs_.Down(zs_, fromY, s.z, s.s);
        t_.ta_.Down(ta_, fromY, s.t, s.a);
        if (colours) {
            t_.rg_.Down(rg_, fromY, s.r, s.g);
            std::int64_t unused;
            t_.bb_.Down(bb_, fromY, s.b, unused);
        }
        out.y = static_cast<int>(y);
        out.lo = static_cast<int>(lo);
        out.hi = static_cast<int>(hi);
        return true;
    }

private:
    const TriangleRows& t_;
    EdgeWalk sloped_[3];
    int slopedCount_ = 0;
    std::int64_t lo_, hi_;        // the clip of the sides along a column
    std::int64_t first_, last_;   // the rows the sides along a row keep
    std::int64_t walkAt_;         // the row the sloped sides' walks are on
    std::int64_t keptLo_ = std::numeric_limits<std::int64_t>::min();
    PlanePair::AlongRow zs_{}, ta_{}, rg_{}, bb_{};
    bool flat_ = false;
    PlanePair stPlanes_{};  // the texture position's planes, when flat_
    PlanePair::AlongRow st_{};
    std::int64_t flatZ_ = 0;
};

// Whether the attribute planes of both triangles are one and the same and
// every value of them on a pixel comes out exact: then any row of pixels
// gets, pixel by pixel, the values either triangle would give it.
bool TriangleRows::SharesExactPlanes(const TriangleRows& other) const {
    if (constColour_ != other.constColour_ || c_.constDiffuse != other.c_.constDiffuse) return false;
    const PlanePair* mine[4] = {&zs_, &ta_, &rg_, &bb_};
    const PlanePair* theirs[4] = {&other.zs_, &other.ta_, &other.rg_, &other.bb_};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) {
            const PlanePair &m = *mine[i], &t = *theirs[i];
            if (m.at0[k] != t.at0[k] || m.dx[k] != t.dx[k] || m.dy[k] != t.dy[k]) return false;
            if (!ExactPlane(m.at0[k], m.dx[k], m.dy[k])) return false;
        }
    return px0_ == other.px0_ && py0_ == other.py0_;
}

bool TriangleRows::Absorb(const TriangleRows& next) {
    Context& a = c_;
    const Context& b = next.c_;
    if (!tableBlend_ || !next.tableBlend_ || a.depthWrite || b.depthWrite || a.depthTest != b.depthTest) return false;
    if (a.depthTest && (a.state->zFunc != b.state->zFunc || zs_.at0[0] != next.zs_.at0[0] ||
                        zs_.dx[0] != next.zs_.dx[0] || zs_.dy[0] != next.zs_.dy[0] || px0_ != next.px0_ ||
                        py0_ != next.py0_))
        return false;
    if (!PassesAlpha(a)) return false;  // this one draws nothing, the next may
    if (!PassesAlpha(b)) return true;   // the next draws nothing
    for (int ch = 0; ch < 3; ++ch)
        for (int d = 0; d < 256; ++d) a.blendTable[ch][d] = b.blendTable[ch][a.blendTable[ch][d]];
    PlaceBlendTable(a);
    return true;
}

void TriangleRows::DrawRect(std::int64_t top, std::int64_t bottom, std::int64_t lo, std::int64_t hi) const {
    SpanStart s{};
    const double fromX = static_cast<double>(lo) - px0_, fromY = static_cast<double>(top) - py0_;
    zs_.At(fromX, fromY, s.z, s.s);
    ta_.At(fromX, fromY, s.t, s.a);
    if (!constColour_) {
        rg_.At(fromX, fromY, s.r, s.g);
        std::int64_t unused;
        bb_.At(fromX, fromY, s.b, unused);
    }
    // With exact planes a row's values are the row above's plus one row's
    // step, just as evaluating the planes there gives them.
    SpanStart step{ToFixed(zs_.dy[0]), ToFixed(zs_.dy[1]), ToFixed(ta_.dy[0]), ToFixed(ta_.dy[1]), 0, 0, 0};
    if (!constColour_) {
        step.r = ToFixed(rg_.dy[0]);
        step.g = ToFixed(rg_.dy[1]);
        step.b = ToFixed(bb_.dy[0]);
    }
    const std::int64_t n = hi - lo + 1;
    const Context& c = c_;
    if (plan_.use && (!plan_.textured || (!plan_.linear && step.s == 0))) {
        // Every row is one whole run: only its place, depth and texture row change.
        const std::int64_t first = s.s >> 16;
        std::int64_t kA = 0, kB = n - 1;
        if (plan_.textured) InsideRow(first, plan_.shared.texelStep, c.texWidth, n, kA, kB);
        if (kA == 0 && kB == n - 1) {
            PixelRun r = plan_.shared;
            r.count = static_cast<int>(n);
            PlaceRun(c, top, lo, s.z, r);
            RunsDown(c, plan_.draw, r, bottom - top + 1, plan_.textured ? c.texels + first : nullptr, s.t, s.z, step.z,
                     step.t);
            return;
        }
    }
    RowSpan row{static_cast<int>(top), static_cast<int>(lo), static_cast<int>(hi), s};
    for (std::int64_t y = top; y <= bottom; ++y) {
        row.y = static_cast<int>(y);
        Draw(row);
        row.s.z += step.z;
        row.s.s += step.s;
        row.s.t += step.t;
        row.s.a += step.a;
        row.s.r += step.r;
        row.s.g += step.g;
        row.s.b += step.b;
    }
}

bool TriangleRows::CoversRect(std::int64_t top, std::int64_t bottom, std::int64_t lo, std::int64_t hi, int depth,
                              bool exact, PixelBox& texels) const {
    const Context& c = c_;
    const PixelState& st = *c.state;
    const bool alphaBlend = st.blend && st.srcBlend == D3DBLEND_SRCALPHA && st.destBlend == D3DBLEND_INVSRCALPHA;
    if (st.blend && !alphaBlend) return false;
    if (!constColour_) return false;
    const bool textured = c.stage != kDiffuseOnly;
    if (textured && c.stage != kTexTimesDiffuse) return false;
    // Where the source's alpha counts (blended or tested) it must be opaque
    // everywhere: the diffuse's, and the texels' when they are mixed in.
    const bool alphaCounts = alphaBlend || st.alphaTest;
    if (alphaCounts && Channel(c.constDiffuse, 24) != 255) return false;
    if (st.alphaTest && !Compare(st.alphaFunc, 255, static_cast<int>(st.alphaRef))) return false;
    SpanStart corner[4]{};
    const double xs[2] = {static_cast<double>(lo) - px0_, static_cast<double>(hi) - px0_};
    const double ys[2] = {static_cast<double>(top) - py0_, static_cast<double>(bottom) - py0_};
    for (int i = 0; i < 4; ++i) {
        zs_.At(xs[i % 2], ys[i / 2], corner[i].z, corner[i].s);
        ta_.At(xs[i % 2], ys[i / 2], corner[i].t, corner[i].a);
    }
    if (c.depthTest) {
        if (depth < 0 || zs_.dx[0] != 0.0 || zs_.dy[0] != 0.0) return false;
        const int d = DepthOf(corner[0].z);
        if (!(c.lessEqual ? d <= depth : Compare(st.zFunc, d, depth))) return false;
    }
    texels = PixelBox{};
    if (!textured || !alphaCounts) return true;
    // The texel columns and rows any pixel reads: the corners' (the planes
    // are exact), with the second of a filtered pair, clamped to the texture.
    std::int64_t s0 = corner[0].s, s1 = s0, t0 = corner[0].t, t1 = t0;
    for (const SpanStart& k : corner) {
        s0 = std::min(s0, k.s);
        s1 = std::max(s1, k.s);
        t0 = std::min(t0, k.t);
        t1 = std::max(t1, k.t);
    }
    const std::int64_t half = st.linear ? 0x8000 : 0, margin = exact ? 0 : 1, next = (st.linear ? 1 : 0) + margin;
    const std::int64_t u0 = ((s0 - half) >> 16) - margin, u1 = ((s1 - half) >> 16) + next;
    const std::int64_t v0 = ((t0 - half) >> 16) - margin, v1 = ((t1 - half) >> 16) + next;
    // Past an edge the texels clamp, or wrap to anywhere in the texture.
    const bool wrapsU = c.wrapU && (u0 < 0 || u1 >= c.texWidth), wrapsV = c.wrapV && (v0 < 0 || v1 >= c.texHeight);
    texels.x0 = wrapsU ? 0 : Address(u0, c.texWidth, false);
    texels.x1 = wrapsU ? c.texWidth - 1 : Address(u1, c.texWidth, false);
    texels.y0 = wrapsV ? 0 : Address(v0, c.texHeight, false);
    texels.y1 = wrapsV ? c.texHeight - 1 : Address(v1, c.texHeight, false);
    return true;
}

// Every row of a triangle set up, in turn.
void DrawRows(TriangleRows& t) {
    RowSpan row{};
    for (std::int64_t y = t.FirstRow(); y <= t.LastRow(); ++y)
        if (t.Row(y, row)) t.Draw(row);
}

// The corners of the fan a b c d, when they make a rectangle with its sides
// along the rows and columns (in either turning).
bool IsUpright(const RasterVertex* const (&v)[4], Snapped (&p)[4]) {
    for (int i = 0; i < 4; ++i)
        if (!Snap(*v[i], p[i])) return false;
    return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
           (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
}

// Two filtered triangles drawn row by row together: on each line the row
// of the first, then of the second (so each pixel meets them in their
// order), or both as one run where one goes on where the other ends.
// Only rows from..to when given.
[[gnu::noinline]] void DrawFilteredPair(const TriangleRows& first, const TriangleRows& second,
                                        std::int64_t from = std::numeric_limits<std::int64_t>::min(),
                                        std::int64_t to = std::numeric_limits<std::int64_t>::max()) {
    const std::int64_t top = std::max(from, std::min(first.FirstRow(), second.FirstRow()));
    const std::int64_t bottom = std::min(to, std::max(first.LastRow(), second.LastRow()));
    QuickRows rowsA(first), rowsB(second);
    PixelRun runA = first.SharedRun(), runB = second.SharedRun();
    for (std::int64_t y = top; y <= bottom; ++y) {
        RowSpan a, b;
        const bool hasA = y >= first.FirstRow() && y <= first.LastRow() && rowsA.Row(y, a);
        const bool hasB = y >= second.FirstRow() && y <= second.LastRow() && rowsB.Row(y, b);
        if (hasA && hasB && (first.DrawJoined(a, second, b, runA) || second.DrawJoined(b, first, a, runB))) continue;
        if (hasA) first.Draw(a);
        if (hasB) second.Draw(b);
    }
}

// Rows from..to of a triangle set up, exactly as drawing all its rows gives them.
void DrawRowsOf(const TriangleRows& t, std::int64_t from, std::int64_t to) {
    QuickRows rows(t);
    RowSpan row{};
    for (std::int64_t y = std::max(from, t.FirstRow()); y <= std::min(to, t.LastRow()); ++y)
        if (rows.Row(y, row)) t.Draw(row);
}

// How the fan a b c d is drawn: as one rectangle of exact planes, as a
// filtered pair walked together, or as its triangles one after the other.
class QuadPlan {
public:
    void Set(const RenderTarget& target, const PixelState& state, const RasterVertex& a, const RasterVertex& b,
             const RasterVertex& c, const RasterVertex& d) {
        const RasterVertex* const corners[4] = {&a, &b, &c, &d};
        Snapped p[4];
        kind_ = Kind::kTriangles;
        // Upright, the second triangle has the first's turning and bounds:
        // it is set up exactly when the first is.
        upright_ = IsUpright(corners, p);
        if (upright_) {
            // The two triangles cover the rectangle's pixels once each, by the
            // fill rule: left and top sides in, right and bottom out.
            const std::int64_t left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
            const std::int64_t top = std::min(p[0].y, p[2].y), bottom = std::max(p[0].y, p[2].y);
            rect_ = PixelBox{static_cast<int>(std::max<std::int64_t>(CeilDiv(left, 256), 0)),
                             static_cast<int>(std::min<std::int64_t>(CeilDiv(right, 256) - 1, target.width - 1)),
                             static_cast<int>(std::max<std::int64_t>(CeilDiv(top, 256), std::max(target.top, 0))),
                             static_cast<int>(std::min<std::int64_t>(CeilDiv(bottom, 256) - 1,
                                                                     std::min(target.bottom, target.height - 1)))};
            hasFirst_ = first_.Setup(target, state, a, b, c, p[0], p[1], p[2]);
            if (hasFirst_) {
                second_.SetupPlanes(state, a, c, d, p[0], p[2], p[3]);
                if (first_.SharesExactPlanes(second_)) {
                    x0_ = rect_.x0;
                    x1_ = rect_.x1;
                    y0_ = rect_.y0;
                    y1_ = rect_.y1;
                    kind_ = Kind::kRect;
                    if (x0_ > x1_) y1_ = y0_ - 1;
                    return;
                }
            }
            hasSecond_ = hasFirst_ && second_.Setup(target, state, a, c, d, p[0], p[2], p[3]);
        } else {
            hasFirst_ = first_.Setup(target, state, a, b, c);
            hasSecond_ = second_.Setup(target, state, a, c, d);
        }
        if (hasFirst_ && hasSecond_ && first_.FilteredLike(second_)) kind_ = Kind::kFilteredPair;
        y0_ = std::min(hasFirst_ ? first_.FirstRow() : kNone, hasSecond_ ? second_.FirstRow() : kNone);
        y1_ = std::max(hasFirst_ ? first_.LastRow() : -1, hasSecond_ ? second_.LastRow() : -1);
    }

    std::int64_t FirstRow() const { return y0_; }
    std::int64_t LastRow() const { return y1_; }

    PixelBox Footprint() const {
        if (kind_ == Kind::kRect)
            return {static_cast<int>(x0_), static_cast<int>(x1_), static_cast<int>(y0_), static_cast<int>(y1_)};
        PixelBox box{std::numeric_limits<int>::max(), -1, static_cast<int>(y0_), static_cast<int>(y1_)};
        for (const auto& [has, t] : {std::pair{hasFirst_, &first_}, std::pair{hasSecond_, &second_}})
            if (has) {
                box.x0 = std::min(box.x0, static_cast<int>(t->FirstColumn()));
                box.x1 = std::max(box.x1, static_cast<int>(t->LastColumn()));
            }
        return box;
    }

    bool Covers(int depth, PixelBox& pixels, PixelBox& texels) const {
        if (!upright_ || !hasFirst_ || rect_.x0 > rect_.x1 || rect_.y0 > rect_.y1) return false;
        pixels = rect_;
        if (kind_ == Kind::kRect) return first_.CoversRect(y0_, y1_, x0_, x1_, depth, true, texels);
        // Each triangle over its part of the rectangle; their texels together.
        PixelBox other;
        if (!hasSecond_ || !first_.CoversRect(rect_.y0, rect_.y1, rect_.x0, rect_.x1, depth, false, texels) ||
            !second_.CoversRect(rect_.y0, rect_.y1, rect_.x0, rect_.x1, depth, false, other))
            return false;
        if (other.x0 <= other.x1) {
            if (texels.x0 > texels.x1) return false;  // one reads texels, the other not: different states
            texels = PixelBox{std::min(texels.x0, other.x0), std::max(texels.x1, other.x1), std::min(texels.y0, other.y0),
                              std::max(texels.y1, other.y1)};
        }
        return true;
    }

    // As TriangleRows::Repeatable and Repeat, for whichever triangles it draws.
    bool Repeatable() const {
        const bool second = hasSecond_ && kind_ != Kind::kRect;
        return hasFirst_ && first_.Repeatable() && (!second || second_.Repeatable());
    }
    void Repeat() {
        first_.Repeat();
        if (hasSecond_ && kind_ != Kind::kRect) second_.Repeat();
    }

    // As TriangleRows::Absorb, for two rectangles of the same pixels.
    bool Absorb(const QuadPlan& next) {
        return kind_ == Kind::kRect && next.kind_ == Kind::kRect && x0_ == next.x0_ && x1_ == next.x1_ &&
               y0_ == next.y0_ && y1_ == next.y1_ && first_.Absorb(next.first_);
    }

    // Rows from..to (all rows when not given).
    void Draw(std::int64_t from = std::numeric_limits<std::int64_t>::min(),
              std::int64_t to = std::numeric_limits<std::int64_t>::max()) const {
        switch (kind_) {
            case Kind::kRect: {
                const std::int64_t top = std::max(from, y0_), bottom = std::min(to, y1_);
                if (top <= bottom) first_.DrawRect(top, bottom, x0_, x1_);
                return;
            }
            case Kind::kFilteredPair:
                DrawFilteredPair(first_, second_, from, to);
                return;
            case Kind::kTriangles:
                if (hasFirst_) DrawRowsOf(first_, from, to);
                if (hasSecond_) DrawRowsOf(second_, from, to);
                return;
        }
    }

private:
    static constexpr std::int64_t kNone = std::numeric_limits<int>::max();
    enum class Kind { kRect, kFilteredPair, kTriangles };
    Kind kind_ = Kind::kTriangles;
    TriangleRows first_, second_;
    bool hasFirst_ = false, hasSecond_ = false;
    std::int64_t x0_ = 0, x1_ = -1, y0_ = 0, y1_ = -1;  // the rectangle; the rows
    bool upright_ = false;
    PixelBox rect_;  // upright: the pixels of the rectangle
};

}  // namespace

void DrawTriangle(const RenderTarget& target, const PixelState& state, const RasterVertex& a, const RasterVertex& b,
                  const RasterVertex& c) {
    TriangleRows t;
    if (t.Setup(target, state, a, b, c)) DrawRows(t);
}

void DrawQuad(const RenderTarget& target, const PixelState& state, const RasterVertex& a, const RasterVertex& b,
              const RasterVertex& c, const RasterVertex& d) {
    QuadPlan plan;
    plan.Set(target, state, a, b, c, d);
    plan.Draw();
}

struct PreparedFan::Plan {
    PixelState state;  // what the triangles' set-ups point at
    QuadPlan quad;     // four corners
    std::vector<TriangleRows> triangles;  // any other fan: the triangles that are drawn
    bool isQuad = false;
    bool writesDepth = false;
};

PreparedFan::PreparedFan() : plan_(std::make_unique<Plan>()) {}
PreparedFan::~PreparedFan() = default;

void PreparedFan::Prepare(const RenderTarget& target, const PixelState& state, const RasterVertex* v,
                          std::size_t count) {
    Plan& p = *plan_;
    p.state = state;
    p.triangles.clear();
    p.isQuad = count == 4;
    p.writesDepth = state.zEnable && state.zWrite && target.depth;
    if (p.isQuad) {
        p.quad.Set(target, p.state, v[0], v[1], v[2], v[3]);
        return;
    }
    for (std::size_t i = 1; i + 1 < count; ++i) {
        TriangleRows t;
        if (t.Setup(target, p.state, v[0], v[i], v[i + 1])) p.triangles.push_back(t);
    }
}

int PreparedFan::FirstRow() const {
    const Plan& p = *plan_;
    if (p.isQuad) return static_cast<int>(p.quad.FirstRow());
    std::int64_t first = std::numeric_limits<int>::max();
    for (const TriangleRows& t : p.triangles) first = std::min(first, t.FirstRow());
    return static_cast<int>(first);
}

int PreparedFan::LastRow() const {
    const Plan& p = *plan_;
    if (p.isQuad) return static_cast<int>(p.quad.LastRow());
    std::int64_t last = -1;
    for (const TriangleRows& t : p.triangles) last = std::max(last, t.LastRow());
    return static_cast<int>(last);
}

bool PreparedFan::Repeatable() const {
    const Plan& p = *plan_;
    if (p.isQuad) return p.quad.Repeatable();
    return !p.triangles.empty() &&
           std::all_of(p.triangles.begin(), p.triangles.end(), [](const TriangleRows& t) { return t.Repeatable(); });
}

bool PreparedFan::Repeat() {
    if (!Repeatable()) return false;
    Plan& p = *plan_;
    if (p.isQuad)
        p.quad.Repeat();
    else
        for (TriangleRows& t : p.triangles) t.Repeat();
    return true;
}

bool PreparedFan::Absorb(const PreparedFan& next) {
    Plan& p = *plan_;
    return p.isQuad && next.plan_->isQuad && p.quad.Absorb(next.plan_->quad);
}

void PreparedFan::DrawRows(int top, int bottom) const {
    const Plan& p = *plan_;
    if (p.isQuad) {
        p.quad.Draw(top, bottom);
        return;
    }
    for (const TriangleRows& t : p.triangles) DrawRowsOf(t, top, bottom);
}

PixelBox PreparedFan::Footprint() const {
    const Plan& p = *plan_;
    if (p.isQuad) return p.quad.Footprint();
    PixelBox box{std::numeric_limits<int>::max(), -1, std::numeric_limits<int>::max(), -1};
    for (const TriangleRows& t : p.triangles) {
        box.x0 = std::min(box.x0, static_cast<int>(t.FirstColumn()));
        box.x1 = std::max(box.x1, static_cast<int>(t.LastColumn()));
        box.y0 = std::min(box.y0, static_cast<int>(t.FirstRow()));
        box.y1 = std::max(box.y1, static_cast<int>(t.LastRow()));
    }
    return box;
}

bool PreparedFan::WritesDepth() const { return plan_->writesDepth; }

bool PreparedFan::Covers(int depth, PixelBox& pixels, PixelBox& texels) const {
    const Plan& p = *plan_;
    return p.isQuad && p.quad.Covers(depth, pixels, texels);
}

}  // namespace platform::d3d
