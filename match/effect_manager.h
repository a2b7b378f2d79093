// The effects in play, kept sorted by depth.  (Least body for now.)
#pragma once

class EffectManager {
public:
};

EffectManager* GetEffectManager();
