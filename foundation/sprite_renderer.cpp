#include "foundation/sprite_renderer.h"

bool SpriteRenderer::InitRenderState(IDirect3DDevice9*) { return true; }
