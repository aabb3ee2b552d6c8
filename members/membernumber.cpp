#include "members/membernumber.h"
