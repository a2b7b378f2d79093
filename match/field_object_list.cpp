#include "match/field_object_list.h"
