// The field objects in play.  (Least body for now.)
#pragma once

class FieldObjectList {
public:
};

FieldObjectList* GetFieldObjectList();
