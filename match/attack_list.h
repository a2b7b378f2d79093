// The attack boxes of the current update step.  (Least body for now.)
#pragma once

class AttackList {
public:
};

AttackList* GetAttackList();
