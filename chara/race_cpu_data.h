// The course data of the computer racers for the current section.  (Least
// body for now.)
#pragma once

class RaceCPUDataSet {
public:
    // Releases the loaded course data; harmless when none is loaded.
    void Destroy();
};

RaceCPUDataSet* GetRaceCPUDataSet();
