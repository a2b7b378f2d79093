// Everything is drawn as textured, coloured, pre-transformed quads.
// (Least body for now: filled in with the Direct3D stand-in.)
#pragma once

struct IDirect3DDevice9;

class SpriteRenderer {
public:
    bool InitRenderState(IDirect3DDevice9* device);
};

SpriteRenderer* GetSpriteRenderer();
