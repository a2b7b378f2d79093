#include "match/pickup_list.h"
