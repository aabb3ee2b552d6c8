#include "members/uBirthDayCalcu.h"
