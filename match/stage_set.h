// The loaded stages and the current one.  (Least body for now.)
#pragma once

class StageSet {
public:
    // Releases every loaded stage; harmless when none is loaded.
    void Destroy();
};

StageSet* GetStageSet();
