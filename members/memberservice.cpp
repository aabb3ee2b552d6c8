#include "members/memberservice.h"
