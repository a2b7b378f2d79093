// The pickups in play.  (Least body for now.)
#pragma once

class PickupList {
public:
};

PickupList* GetPickupList();
