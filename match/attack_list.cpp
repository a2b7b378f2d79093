#include "match/attack_list.h"
